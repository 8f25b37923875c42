# The game as a browser page: index.html, index.js, index.wasm and
# index.data (scenes, replays, fonts) in the build folder.
add_executable(orbithop-web web_main.cpp web_page.cpp)
orbit_include_root(orbithop-web app ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orbithop-web PRIVATE orbit_game orbit_window_autoplay SDL2::SDL2)
set(web ${CMAKE_CURRENT_SOURCE_DIR}/web)
set_target_properties(orbithop-web PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      LINK_DEPENDS "${web}/shell.html;${web}/pre.js;${web}/library_funcs.json")
target_link_options(orbithop-web PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sFETCH=1 -lidbfs.js -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS']"
  "-sEXPORTED_FUNCTIONS=['_main','_orbit_web_text','_orbit_web_key','_orbit_web_controls','_orbit_web_texts','_orbit_web_object','_orbit_web_step']"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library_funcs.json
  "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenes@/scenes"
  "SHELL:--preload-file ${ORBIT_WEB_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${ORBIT_WEB_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")

# The home-screen icons' drawing, run under Node by the finishing step.
add_executable(orbithop-web-icons web_icons.cpp)
target_link_libraries(orbithop-web-icons PRIVATE orbit_content)
set_target_properties(orbithop-web-icons PROPERTIES OUTPUT_NAME icons SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
# Compiled at once: this emscripten's loader would fetch() the wasm, which
# Node's own fetch cannot do for a file.
target_link_options(orbithop-web-icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
                    -sALLOW_MEMORY_GROWTH=1)

# The installable page around the game: icons, manifest, the service worker
# with this build's version, gzip copies, and the list of files to serve.
find_program(ORBIT_NODE NAMES node nodejs REQUIRED)
add_custom_target(orbithop-web-page ALL
  COMMAND /usr/bin/python3 ${web}/finish_page.py ${CMAKE_BINARY_DIR} ${web} ${ORBIT_NODE}
          $<TARGET_FILE:orbithop-web-icons>
  DEPENDS orbithop-web orbithop-web-icons ${web}/finish_page.py ${web}/sw.js
          ${web}/manifest.webmanifest
  COMMENT "The page's icons, manifest, service worker and gzip copies"
  VERBATIM)
