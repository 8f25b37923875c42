# `PROGRAM solve --all` over the fixture scenes, once level after level
# (--jobs 1) and once side by side (--jobs 3, each level's search and player
# model in a process of its own): the two outputs must be the same to the
# byte but for the closing line that says how long it took.
foreach(jobs 1 3)
  execute_process(COMMAND ${PROGRAM} solve --all --no-write --scenes ${SCENES} --jobs ${jobs}
                          --player-sigma 3 --player-runs 4
    RESULT_VARIABLE status_${jobs} OUTPUT_VARIABLE out_${jobs} ERROR_VARIABLE err)
  string(REGEX REPLACE "solved 15 levels in [0-9.]+ s\n$" "" out_${jobs} "${out_${jobs}}")
endforeach()
# The fixtures' second level has no way through and the rest do not exist.
if(NOT status_1 STREQUAL "1" OR NOT status_3 STREQUAL "1")
  message(FATAL_ERROR "exit statuses ${status_1} and ${status_3}, expected 1 and 1")
endif()
if(NOT out_1 MATCHES "100.0% in play \\(4 of 4 runs won\\)")
  message(FATAL_ERROR "the first level's player model is missing:\n${out_1}")
endif()
if(NOT out_1 STREQUAL out_3)
  file(WRITE ${WORK}/one_by_one.txt "${out_1}")
  file(WRITE ${WORK}/side_by_side.txt "${out_3}")
  message(FATAL_ERROR "side by side the output differs: diff ${WORK}/one_by_one.txt ${WORK}/side_by_side.txt")
endif()
