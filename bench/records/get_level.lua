-- wrk script: the level rating GET, over all fifteen levels in turn.
dofile(os.getenv("BENCH_DIR") .. "/report.lua")

local prefix = "/KORVU/Tiko_Brum_1.0/get_level_raiting.php?level_index="
local n = 0
function request()
  n = n + 1
  return wrk.format("GET", prefix .. (n % 15))
end
