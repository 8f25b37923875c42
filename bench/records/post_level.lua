-- wrk script: level record POSTs with valid tokens. Users come from
-- $BENCH_USERS ("name token" per line, registered beforehand); each wrk
-- thread takes its own share of them, and every POST carries a time one
-- tenth lower than that user's last on that level, so each one is a new
-- best that the server must write to its store.
dofile(os.getenv("BENCH_DIR") .. "/report.lua")

local threads = {}
local counter = 0

function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

function init(args)
  local nthreads = tonumber(os.getenv("BENCH_WRK_THREADS"))
  users, tokens, next_tenths = {}, {}, {}
  local i = 0
  for line in io.lines(os.getenv("BENCH_USERS")) do
    local name, token = line:match("^(%S+) (%S+)$")
    if name and i % nthreads == id then
      table.insert(users, name)
      table.insert(tokens, token)
    end
    i = i + 1
  end
  n = 0
  start = tonumber(os.getenv("BENCH_START") or "35999")
end

function request()
  n = n + 1
  local u = (n % #users) + 1
  local level = math.floor(n / #users) % 15
  local key = u * 15 + level
  local tenths = (next_tenths[key] or start) - 1
  next_tenths[key] = tenths
  local body = string.format("username=%s&record=%d.%d&level_index=%d&token=%s",
    users[u], math.floor(tenths / 10), tenths % 10, level, tokens[u])
  return wrk.format("POST", "/KORVU/Tiko_Brum_1.0/insert_level_record.php",
    { ["Content-Type"] = "application/x-www-form-urlencoded" }, body)
end
