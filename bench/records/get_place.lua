-- wrk script: the place GETs of random players among $BENCH_PLACES ranked
-- ones ("place1".."placeN", each with a best on level 0 and on endless),
-- level and endless in turn.
dofile(os.getenv("BENCH_DIR") .. "/report.lua")

local players = tonumber(os.getenv("BENCH_PLACES"))
local level = "/KORVU/Tiko_Brum_1.0/get_level_place.php?level_index=0&username=place"
local endless = "/KORVU/Tiko_Brum_1.0/get_edless_place.php?username=place"
local n = 0
function request()
  n = n + 1
  local prefix = (n % 2 == 0) and level or endless
  return wrk.format("GET", prefix .. math.random(players))
end
