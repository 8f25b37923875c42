-- Shared by the wrk scripts: prints one parseable line at the end of a run,
-- "RESULT <requests/s> <p99 ms> <non-2xx> <socket errors>".
function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write
    + summary.errors.timeout
  io.write(string.format("RESULT %.0f %.3f %d %d\n", summary.requests / seconds,
    latency:percentile(99) / 1000, summary.errors.status, errors))
end
