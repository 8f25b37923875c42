#!/usr/bin/env bash
# Load benchmark of orbithop-records beside nginx, both on loopback in the
# same run: wrk at 64 and 256 keep-alive connections against the level
# and endless rating GETs, the place GETs of random players among a million
# ranked ones, the level record POST (valid tokens) and, as the baseline,
# nginx serving static files with open_file_cache: for each board GET a file
# of the size of the board body it measures (read from the server before
# the first round), and the 40-byte file earlier runs were measured against.
# Servers are pinned to two cores and wrk to the others where the machine
# has more than two. Prints req/s, p99 and the ratio to nginx, and under
# each ratio the per-round pairs it is the median of. The targets are
# reported (met or missed), not enforced: the script fails only when a
# bench could not run, since a noisy machine moves them.
#
# usage: bench/records/run.sh [BUILD_DIR]   (default build/release)
# env:   BENCH_SECONDS per wrk run (4), BENCH_ROUNDS (5),
#        BENCH_THREADS (server threads and nginx workers, 2),
#        BENCH_ACCESS_LOG=1 (the server logs every request to a file),
#        BENCH_CONNS (the connection counts, "64 256"),
#        BENCH_PLACES (players ranked on level 0 and endless, 1000000),
#        BENCH_STORE (sqlite, or postgres: a throwaway cluster in a temporary
#        folder, started and stopped by tests/server/pg_cluster.sh),
#        BENCH_WRK_CPUS (the cores wrk runs on, "2-LAST" by default; a range
#        such as 2-8 leaves the other cores to other work)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build/release}"
server_bin="$build/orbithop-records"
seconds="${BENCH_SECONDS:-4}"
rounds="${BENCH_ROUNDS:-5}"
threads="${BENCH_THREADS:-2}"
users=256
store="${BENCH_STORE:-sqlite}"
case "$store" in
  sqlite | postgres) ;;
  *) echo "bench: BENCH_STORE is sqlite or postgres, not $store" >&2; exit 1 ;;
esac
pg_cluster="$here/../../tests/server/pg_cluster.sh"

tools="wrk nginx curl"
[ "$store" = sqlite ] && tools+=" sqlite3"
[ "$store" = postgres ] && tools+=" psql"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "bench: $tool not found (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "bench: $server_bin not built (cmake --build --preset release --target orbithop-records)" >&2; exit 1; }

work="$(mktemp -d /tmp/orbit-records-bench.XXXXXX)"
chmod 755 "$work"
server_pid="" nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  [ "$store" = postgres ] && "$pg_cluster" destroy "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cores="$(nproc)"
if [ "$cores" -gt 2 ]; then
  pin_server=(taskset -c 0,1)
  wrk_cpus="${BENCH_WRK_CPUS:-2-$((cores - 1))}"
  pin_wrk=(taskset -c "$wrk_cpus")
  wrk_cores=$(taskset -c "$wrk_cpus" nproc)
  wrk_threads=$(( wrk_cores < 8 ? wrk_cores : 8 ))
else
  pin_server=() pin_wrk=()
  wrk_threads=2
  echo "bench: only $cores cores; servers and wrk share them" >&2
fi

free_port() {
  # A loopback port nothing listens on (checked, then used: racy but fine here).
  local p
  while :; do
    p=$(( 20000 + RANDOM % 20000 ))
    (echo >"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}

# nginx, in the foreground of its own master process, with our own prefix.
nginx_port="$(free_port)"
mkdir -p "$work/www" "$work/nginx"
printf '%s' "0123456789012345678901234567890123456789" >"$work/www/static.txt"
chmod -R a+rX "$work/www"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  default_type text/plain;
  open_file_cache max=64 inactive=60s;
  open_file_cache_valid 60s;
  keepalive_requests 100000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
"${pin_server[@]}" nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!

if [ "$store" = postgres ]; then
  db="$("$pg_cluster" start "$work/pg")"
  psql_db() { psql -X -q -v ON_ERROR_STOP=1 "$db" "$@"; }
else
  db="sqlite:$work/records.db"
fi

# A million ranked players, written straight into the store
# (fill-store.sh); the boards load them all when the server starts again.
places="${BENCH_PLACES:-1000000}"
if [ "$places" -gt 0 ]; then
  "$here/fill-store.sh" "$server_bin" "$db" "$places" >&2
fi

# The records server on the store, rate limits off (all load comes from
# one address). The POSTs carry no run: --accept-unproven times the store's
# write path on its own (proving a run is proof_bench's figure). Like nginx
# here it keeps no access log, unless
# BENCH_ACCESS_LOG=1 sends its per-request lines to a file.
access_log=off
[ "${BENCH_ACCESS_LOG:-0}" = 1 ] && access_log="$work/access.log"
"${pin_server[@]}" "$server_bin" --listen 127.0.0.1:0 --db "$db" \
  --threads "$threads" --rate-limit 0 --name-rate-limit 0 --max-connections-per-address 0 \
  --accept-unproven --access-log "$access_log" \
  2>"$work/server.log" &
server_pid=$!
started=$(date +%s%N)
for _ in $(seq 600); do
  grep -q "listening on" "$work/server.log" 2>/dev/null && break
  sleep 0.1
done
load_ms=$(( ($(date +%s%N) - started) / 1000000 ))
server_port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log" | head -1)"
[ -n "$server_port" ] || { echo "bench: server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/static.txt" >/dev/null && break; sleep 0.1; done
base="http://127.0.0.1:$server_port/KORVU/Tiko_Brum_1.0"

# Users with tokens for the POSTs, registered over one keep-alive curl, and
# a full board on every level for the GETs.
config="$work/register.curl"
: >"$config"
for i in $(seq "$users"); do
  printf 'next\nurl = "%s/registration.php"\ndata = "username=bench%d&active_index=0"\nwrite-out = "\\n"\n' \
    "$base" "$i" >>"$config"
done
curl -s -K "$config" | awk 'NF { printf "bench%d %s\n", NR, $0 }' >"$work/users.txt"
[ "$(wc -l <"$work/users.txt")" -eq "$users" ] || { echo "bench: registration failed" >&2; exit 1; }
fill="$work/fill.curl"
: >"$fill"
while read -r name token; do
  for level in $(seq 0 14); do
    printf 'next\nurl = "%s/insert_level_record.php"\ndata = "username=%s&record=3599.9&level_index=%d&token=%s"\n' \
      "$base" "$name" "$level" "$token" >>"$fill"
  done
  printf 'next\nurl = "%s/insert_edless_record.php"\ndata = "username=%s&edless_record=1&token=%s"\n' \
    "$base" "$name" "$token" >>"$fill"
done < <(head -20 "$work/users.txt")
curl -s -K "$fill" >/dev/null

median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The baselines: nginx serving files of the sizes of the board bodies the
# GETs fetch (the level GET goes through the fifteen levels in turn, so its
# file has their mean size), and the 40-byte file of earlier runs.
level_bytes=0
for level in $(seq 0 14); do
  level_bytes=$(( level_bytes + $(curl -s "$base/get_level_raiting.php?level_index=$level" | wc -c) ))
done
level_bytes=$(( (level_bytes + 7) / 15 ))
endless_bytes=$(curl -s "$base/get_edless_raiting.php" | wc -c)
head -c "$level_bytes" /dev/zero | tr '\0' l >"$work/www/level.txt"
head -c "$endless_bytes" /dev/zero | tr '\0' e >"$work/www/endless.txt"
chmod a+r "$work/www/"*.txt

# The store's own board query at this many players, the level top a
# shared store's servers ask for when another process changed the board
# (GETs are answered from memory; the SQLite store is never asked for a
# board): the median of five runs, in PostgreSQL's own timing.
board_query=""
if [ "$places" -gt 0 ] && [ "$store" = postgres ]; then
  top="SELECT b.user_id, b.tenths, b.seq, u.name FROM level_bests b JOIN users u ON u.id = b.user_id
       WHERE b.level_index = 0 ORDER BY b.tenths, b.seq LIMIT 10"
  board_query=$(for _ in 1 2 3 4 5; do psql_db -At -c "EXPLAIN ANALYZE $top"; done |
    awk '/^Execution Time/ { print $3 }' | median)
fi

export BENCH_DIR="$here" BENCH_USERS="$work/users.txt" BENCH_WRK_THREADS="$wrk_threads" BENCH_PLACES="$places"

# run URL CONNECTIONS SCRIPT -> "req/s p99 non2xx errors"; a wrk that does
# not report stops the bench.
run() {
  local out
  out=$("${pin_wrk[@]}" wrk -t "$wrk_threads" -c "$2" -d "${seconds}s" --timeout 2s -s "$here/$3" "$1" |
    awk '/^RESULT/ { print $2, $3, $4, $5 }')
  [ -n "$out" ] || { echo "bench: wrk against $1 reported nothing" >&2; exit 1; }
  echo "$out"
}

# Other work on the machine moves every figure; the servers are therefore
# measured in alternation, round after round, and each figure is the median
# of its rounds (ratios: the median of same-round ratios, each listed under
# the table with the two req/s figures it divides). Each board GET is
# set against the nginx file of its body's size; the place GET and the POST,
# and the board GETs once more in the notes, against the 40-byte file.
printf '%-30s %6s %10s %9s %9s  %s\n' target conns "req/s" "p99 ms" "vs nginx" notes
post_round=0
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
# pair SERVER_RPS BASE_RPS -> "server/base=ratio", as the rounds list shows it
pair() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f/%.0f=%.3f", a, b, a / b }'; }
store_name=$([ "$store" = postgres ] && echo PostgreSQL || echo SQLite)
for conns in ${BENCH_CONNS:-64 256}; do
  declare -A rps=() p99=() ratio=() ratio40=() bad=() pairs=() pairs40=()
  for round in $(seq "$rounds"); do
    read -r n_rps n_p99 n_bad n_err < <(run "http://127.0.0.1:$nginx_port/static.txt" "$conns" static.lua)
    read -r nl_rps nl_p99 nl_bad nl_err < <(run "http://127.0.0.1:$nginx_port/level.txt" "$conns" static.lua)
    read -r ne_rps ne_p99 ne_bad ne_err < <(run "http://127.0.0.1:$nginx_port/endless.txt" "$conns" static.lua)
    read -r g_rps g_p99 g_bad g_err < <(run "$base/get_level_raiting.php?level_index=0" "$conns" get_level.lua)
    read -r e_rps e_p99 e_bad e_err < <(run "$base/get_edless_raiting.php" "$conns" get_endless.lua)
    if [ "$places" -gt 0 ]; then
      read -r q_rps q_p99 q_bad q_err < <(run "$base/get_edless_place.php" "$conns" get_place.lua)
      rps[place]+="$q_rps " p99[place]+="$q_p99 " ratio[place]+="$(ratio_of "$q_rps" "$n_rps") "
      pairs[place]+="$(pair "$q_rps" "$n_rps") "
      bad[place]=$(( ${bad[place]:-0} + q_bad + q_err ))
    fi
    # Each POST run starts below the times of the runs before it, so that
    # every submission is a new best and reaches the store.
    export BENCH_START=$(( 35999 - 3000 * post_round ))
    post_round=$(( post_round + 1 ))
    read -r p_rps p_p99 p_bad p_err < <(run "$base/insert_level_record.php" "$conns" post_level.lua)
    rps[nginx]+="$n_rps " p99[nginx]+="$n_p99 "
    rps[nginx_level]+="$nl_rps " p99[nginx_level]+="$nl_p99 " ratio[nginx_level]+="$(ratio_of "$nl_rps" "$n_rps") "
    pairs[nginx_level]+="$(pair "$nl_rps" "$n_rps") " pairs[nginx_endless]+="$(pair "$ne_rps" "$n_rps") "
    pairs[get]+="$(pair "$g_rps" "$nl_rps") " pairs40[get]+="$(pair "$g_rps" "$n_rps") "
    pairs[endless]+="$(pair "$e_rps" "$ne_rps") " pairs40[endless]+="$(pair "$e_rps" "$n_rps") "
    pairs[post]+="$(pair "$p_rps" "$n_rps") "
    rps[nginx_endless]+="$ne_rps " p99[nginx_endless]+="$ne_p99 " ratio[nginx_endless]+="$(ratio_of "$ne_rps" "$n_rps") "
    rps[get]+="$g_rps " p99[get]+="$g_p99 " ratio[get]+="$(ratio_of "$g_rps" "$nl_rps") "
    ratio40[get]+="$(ratio_of "$g_rps" "$n_rps") "
    rps[endless]+="$e_rps " p99[endless]+="$e_p99 " ratio[endless]+="$(ratio_of "$e_rps" "$ne_rps") "
    ratio40[endless]+="$(ratio_of "$e_rps" "$n_rps") "
    rps[post]+="$p_rps " p99[post]+="$p_p99 " ratio[post]+="$(ratio_of "$p_rps" "$n_rps") "
    bad[nginx]=$(( ${bad[nginx]:-0} + n_bad + n_err ))
    bad[nginx_level]=$(( ${bad[nginx_level]:-0} + nl_bad + nl_err ))
    bad[nginx_endless]=$(( ${bad[nginx_endless]:-0} + ne_bad + ne_err ))
    bad[get]=$(( ${bad[get]:-0} + g_bad + g_err ))
    bad[endless]=$(( ${bad[endless]:-0} + e_bad + e_err ))
    bad[post]=$(( ${bad[post]:-0} + p_bad + p_err ))
  done
  kinds="nginx nginx_level nginx_endless get endless"
  [ "$places" -gt 0 ] && kinds+=" place"
  for kind in $kinds post; do
    r=$(echo ${rps[$kind]} | median)
    p=$(echo ${p99[$kind]} | median)
    x=$([ "$kind" = nginx ] && echo 1 || echo ${ratio[$kind]} | median)
    note=""
    case "$kind" in
      nginx) label="nginx static 40 B" ;;
      nginx_level) label="nginx static $level_bytes B (level)"; note="vs the 40 B file" ;;
      nginx_endless) label="nginx static $endless_bytes B (endless)"; note="vs the 40 B file" ;;
      get | endless)
        label="$([ "$kind" = get ] && echo "level rating GET" || echo "endless rating GET")"
        note="vs $([ "$kind" = get ] && echo "$level_bytes" || echo "$endless_bytes") B;"
        note="$note $(echo ${ratio40[$kind]} | median | awk '{ printf "%.2fx", $1 }') vs 40 B"
        if [ "$conns" = 64 ]; then
          if awk -v r="$x" -v p="$p" 'BEGIN { exit !(r >= 1.2 && p < 2) }'; then note="$note; target met (>= 1.2x, p99 < 2 ms)"
          else note="$note; target missed (>= 1.2x, p99 < 2 ms)"; fi
        fi ;;
      place)
        label="place GET ($places)"
        note="vs 40 B"
        if [ "$conns" = 64 ]; then
          if awk -v r="$r" 'BEGIN { exit !(r >= 50000) }'; then note="$note; target met (>= 50000/s)"
          else note="$note; target missed (>= 50000/s)"; fi
        fi ;;
      post)
        label="record POST ($store_name)"
        note="vs 40 B"
        # The POST target is SQLite's (group commit against one sync per
        # write); PostgreSQL's figure is shown beside it without one.
        if [ "$store" = postgres ]; then :
        elif awk -v r="$r" -v p="$p" 'BEGIN { exit !(r >= 15000 && p < 50) }'; then note="$note; target met (>= 15000/s, p99 < 50 ms)"
        else note="$note; target missed (>= 15000/s, p99 < 50 ms)"; fi ;;
    esac
    [ "${bad[$kind]}" = 0 ] || note="$note; $((bad[$kind])) failed or non-2xx replies"
    printf '%-30s %6d %10.0f %9.3f %8.2fx  %s\n' "$label" "$conns" "$r" "$p" "$x" "$note"
  done
  # The median of same-round ratios is not the ratio of the two medians
  # above it; here is what it was taken from.
  echo "  per-round req/s pairs behind each ratio at $conns connections (server/baseline=ratio):"
  for kind in nginx_level nginx_endless get endless place post; do
    [ -n "${pairs[$kind]:-}" ] || continue
    printf '    %-14s %s\n' "$kind" "${pairs[$kind]}"
    [ -z "${pairs40[$kind]:-}" ] || printf '    %-14s %s\n' "$kind vs 40 B" "${pairs40[$kind]}"
  done
  unset rps p99 ratio ratio40 bad pairs pairs40
done
echo "medians of $rounds rounds of ${seconds} s; $store_name store; server $threads threads, nginx $threads workers$([ ${#pin_server[@]} -gt 0 ] && echo ", both on cores 0-1"); wrk $wrk_threads threads; $cores cores"
echo "server start with $places ranked players: $load_ms ms$([ -n "$board_query" ] && echo "; board query in the store (level top 10): $board_query ms")"
