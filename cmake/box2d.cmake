# Box2D, built in this tree from Debian's source package
# (scripts/fetch-box2d-source unpacks it into a cache outside the
# repository), with the project's floating-point rules, for every target.
# Its maths header calls the C library's sinf, cosf and atan2f, whose last
# bits differ between C libraries; the copy of that header the build uses
# calls the portable ones (maths/portable_trig.h) instead. Its profiling
# clock is replaced by one that reads zero (box2d_timer.cpp), and its
# settings are the build's (box2d_user_settings.h: the same values, memory
# through operator new). Nothing else of the source changes. ORBIT_BOX2D_SOURCE names another unpacked source.
set(ORBIT_BOX2D_SOURCE "" CACHE PATH "Unpacked Box2D 2.4 source (default: scripts/fetch-box2d-source)")
if(NOT ORBIT_BOX2D_SOURCE)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-box2d-source
    OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Box2D's source could not be fetched: run scripts/install-deps "
                        "(it needs dpkg-dev and the Debian archive), or set ORBIT_BOX2D_SOURCE")
  endif()
  string(REGEX REPLACE ".*\n" "" fetched "${fetched}")
  set(ORBIT_BOX2D_SOURCE "${fetched}" CACHE PATH "Unpacked Box2D 2.4 source" FORCE)
endif()
if(NOT EXISTS ${ORBIT_BOX2D_SOURCE}/include/box2d/b2_math.h)
  message(FATAL_ERROR "ORBIT_BOX2D_SOURCE (${ORBIT_BOX2D_SOURCE}) holds no Box2D source")
endif()

# The headers, copied, with the maths header's library calls replaced; a
# source whose header no longer reads as expected stops the configure.
set(box2d_include ${CMAKE_BINARY_DIR}/box2d/include)
file(GLOB box2d_headers ${ORBIT_BOX2D_SOURCE}/include/box2d/*.h)
foreach(header ${box2d_headers})
  get_filename_component(name ${header} NAME)
  if(NOT name STREQUAL "b2_math.h")
    configure_file(${header} ${box2d_include}/box2d/${name} COPYONLY)
  endif()
endforeach()
file(READ ${ORBIT_BOX2D_SOURCE}/include/box2d/b2_math.h math_header)
foreach(pair "#include <math.h>|#include <math.h>\n\n#include \"maths/portable_trig.h\""
             "#define\tb2Atan2(y, x)\tatan2f(y, x)|#define\tb2Atan2(y, x)\torbit::portable_atan2(y, x)")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(FIND "${math_header}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Box2D's b2_math.h has no '${from}': cmake/box2d.cmake must learn this version")
  endif()
  string(REPLACE "${from}" "${to}" math_header "${math_header}")
endforeach()
# A rotation's sine and cosine come together (and are kept for angles that
# come back; see portable_sin_cos).
set(from "s = sinf(angle);\n\t\tc = cosf(angle);")
string(FIND "${math_header}" "${from}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "Box2D's b2_math.h sets no rotation from sinf and cosf: cmake/box2d.cmake must learn this version")
endif()
string(REPLACE "${from}" "orbit::portable_sin_cos(angle, s, c);" math_header "${math_header}")
foreach(call sinf cosf atan2f)
  string(REGEX MATCH "[^_a-zA-Z:]${call}\\(" left "${math_header}")
  if(left)
    message(FATAL_ERROR "Box2D's b2_math.h still calls ${call}: cmake/box2d.cmake must learn this version")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/box2d_user_settings.h
               ${box2d_include}/box2d/b2_user_settings.h COPYONLY)
# Written through a copy so that an unchanged header keeps its time stamp.
file(WRITE ${CMAKE_BINARY_DIR}/box2d/b2_math.h.new "${math_header}")
configure_file(${CMAKE_BINARY_DIR}/box2d/b2_math.h.new ${box2d_include}/box2d/b2_math.h COPYONLY)

file(GLOB_RECURSE box2d_sources ${ORBIT_BOX2D_SOURCE}/src/*.cpp)
list(FILTER box2d_sources EXCLUDE REGEX "/common/b2_timer\\.cpp$")
add_library(box2d STATIC ${box2d_sources} ${CMAKE_CURRENT_LIST_DIR}/box2d_timer.cpp)
add_library(box2d::box2d ALIAS box2d)
target_include_directories(box2d SYSTEM PUBLIC ${box2d_include})
target_compile_definitions(box2d PUBLIC B2_USER_SETTINGS)
target_include_directories(box2d PRIVATE ${ORBIT_BOX2D_SOURCE}/src)
target_link_libraries(box2d PUBLIC orbit_maths)
# Not our code: its warnings are not ours to fix.
target_compile_options(box2d PRIVATE -w)
