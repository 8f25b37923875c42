# libFuzzer targets, built with ORBIT_FUZZ=ON by clang only (the `fuzz`
# preset): every library gets the fuzzer's coverage hooks
# (fuzzer-no-link) and ASan + UBSan; each fuzz_<name> program links
# libFuzzer's main and lands in the build directory, where
# scripts/run-fuzzers (make fuzz) finds it. Its seed corpus is
# tests/fuzz/<name>/ and the folders tests/fuzz/<name>.seeds lists, one a
# line from the source root (real files read where they are, never
# copied); tests/fuzz/<name>.dict, if present, is its dictionary.
option(ORBIT_FUZZ "Build the libFuzzer targets (clang) with ASan and UBSan" OFF)

if(ORBIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORBIT_FUZZ needs clang: configure with the fuzz preset (clang++-14)")
  endif()
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Outside the fuzz build (tests on) the same program is built with a main
# that runs the inputs it is given, and ctest runs it over its seeds.
function(orbit_add_fuzzer name)
  cmake_parse_arguments(FUZZER "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(ORBIT_FUZZ)
    add_executable(fuzz_${name} ${FUZZER_SOURCES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${FUZZER_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    set(seeds)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fuzz/${name})
      list(APPEND seeds ${PROJECT_SOURCE_DIR}/tests/fuzz/${name})
    endif()
    set(list_file ${PROJECT_SOURCE_DIR}/tests/fuzz/${name}.seeds)
    if(EXISTS ${list_file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
      file(STRINGS ${list_file} folders REGEX "^[^#]")
      foreach(folder IN LISTS folders)
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
          message(FATAL_ERROR "${list_file}: no folder ${folder}")
        endif()
        list(APPEND seeds ${PROJECT_SOURCE_DIR}/${folder})
      endforeach()
    endif()
    add_test(NAME fuzz/${name}_seeds COMMAND fuzz_${name} ${seeds})
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${FUZZER_LIBRARIES})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
