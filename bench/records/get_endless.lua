-- wrk script: the endless rating GET.
dofile(os.getenv("BENCH_DIR") .. "/report.lua")

function request()
  return wrk.format("GET", "/KORVU/Tiko_Brum_1.0/get_edless_raiting.php")
end
