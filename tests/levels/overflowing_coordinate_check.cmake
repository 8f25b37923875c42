# Copies the shipped level scene into WORK with the first planet of
# level_02.json and of level_07.json moved to x = -1e+308 (a double no float
# can hold), and expects `PROGRAM check` and a scenario that loads the scene
# through `PROGRAM run` both to refuse it, naming file, object and field of
# each planet, instead of aborting inside Box2D.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SCENES}/level DESTINATION ${WORK})
file(WRITE ${WORK}/build.json
  "{\"scenes\": [{\"name\": \"LevelGameplayScene\", \"file\": \"level/LevelGameplayScene.json\"}]}\n")
foreach(nn 02 07)
  file(READ ${WORK}/level/level_${nn}.json doc)
  string(JSON doc SET "${doc}" objects 0 children 0 position 0 "-1e+308")
  file(WRITE ${WORK}/level/level_${nn}.json "${doc}")
endforeach()
file(WRITE ${WORK}/load.scn "load LevelGameplayScene\n")

set(expected
  "level/level_02.json: Levels/Level_3/planet_00: position: x: -1e\\+308 is beyond the range of a float"
  "level/level_07.json: Levels/Level_8/planet_00: position: x: -1e\\+308 is beyond the range of a float")
foreach(command check run)
  if(command STREQUAL "run")
    set(args run ${WORK}/load.scn --scenes ${WORK})
  else()
    set(args check --scenes ${WORK})
  endif()
  execute_process(COMMAND ${PROGRAM} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${command}: exit status ${status}, expected a refusal; output:\n${all}")
  endif()
  foreach(pattern IN LISTS expected)
    if(NOT all MATCHES "${pattern}")
      message(FATAL_ERROR "${command}: output does not match '${pattern}':\n${all}")
    endif()
  endforeach()
endforeach()
