# The browser build's libraries, in place of dependencies.cmake: the static
# wasm builds of SDL2, SDL2_ttf and SDL2_mixer that scripts/build-web-deps
# makes (their prefix in ORBIT_WEB_PREFIX), and nlohmann-json's headers from
# the system. Never pkg-config: it would find the host's .pc files. Box2D is
# built in the tree, as for every target (cmake/box2d.cmake).
if(NOT ORBIT_WEB_PREFIX)
  message(FATAL_ERROR "ORBIT_WEB_PREFIX is not set: configure through 'make web' (scripts/build-web-deps prints the prefix)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${ORBIT_WEB_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${ORBIT_WEB_PREFIX})
# emcc puts the SDL 1.2 headers on the include path itself; SDL2's must win,
# so imported include folders are plain -I, ahead of emcc's own.
set(CMAKE_NO_SYSTEM_FROM_IMPORTED ON)

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)

# The names the layers link, over the static libraries.
foreach(pair "SDL2::SDL2|SDL2::SDL2-static" "PkgConfig::SDL2_TTF|SDL2_ttf::SDL2_ttf-static"
             "PkgConfig::SDL2_MIXER|SDL2_mixer::SDL2_mixer-static")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 real)
  if(NOT TARGET ${name})
    add_library(${name} INTERFACE IMPORTED)
    target_link_libraries(${name} INTERFACE ${real})
  endif()
endforeach()

include(cmake/json_headers.cmake)

# Sources the browser build leaves out, each for its browser twin under a
# web/ folder: libcurl, getifaddrs and SDL's URL opening, libpng, the
# scenario interpreter of orbithop-sim (the page replays levels with the
# script reader alone), and the file writers' threads (the page has none: it
# writes at once); and the world arenas with the program's operator new
# (a page replays a run from a scene build).
set(ORBIT_NATIVE_ONLY_SOURCES
    "/(http_curl|system_device|sdl_haptics|platform_native|png_writer|interpreter|value_path|settings_writer|file_replacer|world_arena)\\.cpp$")
set(ORBIT_WEB_TWINS ".")

set(ORBIT_WEB_FONT_DIR /usr/share/fonts/truetype/dejavu)
if(NOT EXISTS ${ORBIT_WEB_FONT_DIR}/DejaVuSans.ttf)
  message(FATAL_ERROR "DejaVuSans.ttf not found: install the Debian package fonts-dejavu-core (scripts/install-deps)")
endif()
# Where the page's data puts the font (the bold one goes beside it).
set(ORBIT_FONT /fonts/DejaVuSans.ttf)

# The game's code throws in places (JSON parsing); wasm needs it asked for.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
