# The layers of src/ (docs/architecture.md): each is a static library with
# an include root of its own, a folder in the build tree holding one link,
# named after the layer's include prefix, to the layer's source folder. A
# target sees its own root and the roots of the libraries it links, nothing
# else, so a file that includes from a layer above (or from a module it does
# not link) fails to compile with "No such file or directory".

# orbit_layer(TARGET PREFIX): a library of every .cpp under the current
# source folder (an interface library when it holds headers only), whose
# headers are included as "PREFIX/...".
function(orbit_layer target prefix)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # web/ folders hold the browser build's twins of native-only sources.
  # Matched on the path inside the layer: the checkout's own path may hold
  # anything.
  set(kept)
  foreach(source ${sources})
    file(RELATIVE_PATH inside ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    if(EMSCRIPTEN)
      string(REGEX MATCH "${ORBIT_NATIVE_ONLY_SOURCES}" skip "/${inside}")
    else()
      string(REGEX MATCH "(^|/)web/" skip "${inside}")
    endif()
    if(NOT skip)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(sources ${kept})
  if(sources)
    add_library(${target} STATIC ${sources})
  else()
    add_library(${target} INTERFACE)
  endif()
  orbit_include_root(${target} ${prefix} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# orbit_include_root(TARGET PREFIX FOLDER): "PREFIX/x.h" names FOLDER/x.h for
# TARGET and for whatever links it.
function(orbit_include_root target prefix folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  # For the check of docs/architecture.md's table against the build.
  set_property(GLOBAL APPEND PROPERTY ORBIT_INCLUDE_ROOTS "${target}|${prefix}|${folder}")
  file(CREATE_LINK ${folder} ${root}/${prefix} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
