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
  "-sEXPORTED_FUNCTIONS=['_main','_orbit_web_text','_orbit_web_key']"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library_funcs.json
  "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenes@/scenes"
  "SHELL:--preload-file ${ORBIT_WEB_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${ORBIT_WEB_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
