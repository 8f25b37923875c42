-- wrk script for the nginx baseline: plain GETs of the static file.
dofile(os.getenv("BENCH_DIR") .. "/report.lua")
