# nlohmann-json for builds that must not search the host's /usr/include (the
# browser, ARM64): its headers from a folder that holds only them, since all
# of /usr/include would bring the host's C library headers.
set(json_root ${CMAKE_BINARY_DIR}/include/nlohmann-json)
file(MAKE_DIRECTORY ${json_root})
file(CREATE_LINK /usr/include/nlohmann ${json_root}/nlohmann SYMBOLIC)
if(NOT EXISTS ${json_root}/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install the Debian package nlohmann-json3-dev (scripts/install-deps)")
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${json_root})
