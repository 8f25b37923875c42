# ORBIT_SIM_ONLY: the engine core, the game and orbithop-determinism, and
# nothing that needs SDL, curl, libpng or the server's libraries, so that a
# cross compiler with no libraries but its C++ library builds it (the ARM64
# build and the release runners of scripts/build-determinism-runner). PNG
# writing is left out for its twin.
include(cmake/json_headers.cmake)
set(ORBIT_NATIVE_ONLY_SOURCES "/png_writer\\.cpp$")
set(ORBIT_WEB_TWINS "/png_writer_web\\.cpp$")
