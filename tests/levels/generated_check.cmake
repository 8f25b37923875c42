# Runs the level generator GENERATOR into the scratch folder WORK and fails
# unless it writes exactly the checked-in level files of SCENE_DIR (its
# replays, written by the solver, aside): the same file names and the same
# bytes. A failure lists the missing, extra and differing files, with the
# start of a unified diff of each differing one.
cmake_policy(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${PYTHON} ${GENERATOR} --out ${WORK} RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${GENERATOR} --out ${WORK} failed (${status}):\n${out}${err}")
endif()

file(GLOB shipped RELATIVE ${SCENE_DIR} ${SCENE_DIR}/*.json)
file(GLOB written RELATIVE ${WORK} ${WORK}/*.json)
set(report "")
foreach(name IN LISTS shipped)
  if(NOT name IN_LIST written)
    string(APPEND report "  ${name}: checked in, but the generator no longer writes it\n")
  endif()
endforeach()
foreach(name IN LISTS written)
  if(NOT name IN_LIST shipped)
    string(APPEND report "  ${name}: written by the generator, but not checked in\n")
    continue()
  endif()
  file(READ ${SCENE_DIR}/${name} want)
  file(READ ${WORK}/${name} got)
  if(NOT want STREQUAL got)
    execute_process(COMMAND diff -u --label checked-in/${name} --label generated/${name}
                            ${SCENE_DIR}/${name} ${WORK}/${name}
                    COMMAND head -n 30
      OUTPUT_VARIABLE delta ERROR_QUIET)
    string(APPEND report "  ${name}: differs; the start of the difference:\n${delta}")
  endif()
endforeach()
if(NOT report STREQUAL "")
  # Printed as it is (a FATAL_ERROR message would re-flow the diff).
  message("${report}")
  message(FATAL_ERROR "scenes/level/ is not what ${GENERATOR} writes (above); run the "
    "generator and commit its output, or undo the hand edit")
endif()
