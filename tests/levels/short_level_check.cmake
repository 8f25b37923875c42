# Copies the shipped level scene into WORK with the controller's array FIELD
# one entry short, runs `PROGRAM check` over the copy, and expects exit
# status 1 with a line matching PATTERN.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SCENES}/level DESTINATION ${WORK})
file(WRITE ${WORK}/build.json
  "{\"scenes\": [{\"name\": \"LevelGameplayScene\", \"file\": \"level/LevelGameplayScene.json\"}]}\n")

file(READ ${WORK}/level/controller.json doc)
string(JSON entries LENGTH "${doc}" objects 0 components 0 ${FIELD})
math(EXPR last "${entries} - 1")
string(JSON doc REMOVE "${doc}" objects 0 components 0 ${FIELD} ${last})
file(WRITE ${WORK}/level/controller.json "${doc}")

execute_process(COMMAND ${PROGRAM} check --scenes ${WORK} RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "exit status ${status}, expected 1; output:\n${all}")
endif()
if(NOT all MATCHES "${PATTERN}")
  message(FATAL_ERROR "output does not match '${PATTERN}':\n${all}")
endif()
