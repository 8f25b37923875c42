-- wrk script for the memory bench: one URL ($BENCH_PATH, with "$N" replaced
-- by a random player number up to $BENCH_PLACES), and at the end one line
-- "LATENCY <requests/s> <p50 ms> <p99 ms> <non-2xx> <socket errors>".
local path = os.getenv("BENCH_PATH")
local players = tonumber(os.getenv("BENCH_PLACES")) or 1
function request()
  return wrk.format("GET", (path:gsub("%$N", tostring(math.random(math.max(players, 1))))))
end
function done(summary, latency, requests)
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write
    + summary.errors.timeout
  io.write(string.format("LATENCY %.0f %.3f %.3f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, summary.errors.status, errors))
end
