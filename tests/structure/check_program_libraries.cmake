# Fails when PROGRAM loads a shared library matching FORBIDDEN (a regular
# expression over its NEEDED entries), as READELF reports them.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "NEEDED[^\n]*\\[[^]]*\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${entry}")
  if(library MATCHES "${FORBIDDEN}")
    message(FATAL_ERROR "${PROGRAM} loads ${library}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: none of its libraries matches ${FORBIDDEN}")
