#!/usr/bin/env bash
# What the records server holds for its players: for each store and each
# number of ranked players (each with a best on level 0 and on endless, see
# fill-store.sh), a fresh store under /tmp is filled and the server started
# on it; printed are the time it took to answer, its resident memory once
# up (and the peak while loading), the bytes per player and per
# player-board beyond an empty store's, and the latency of board and place
# GETs (wrk, a few connections: latency, not throughput). Every store is
# removed when its row is printed.
#
# usage: bench/records/memory.sh [BUILD_DIR]   (default build/release)
# env:   MEMORY_PLAYERS (the player counts, "0 1000000"; 0 is the empty
#        baseline and is measured first whether listed or not),
#        MEMORY_STORES ("sqlite postgres"), MEMORY_SECONDS per GET run (3)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build/release}"
server_bin="$build/orbithop-records"
seconds="${MEMORY_SECONDS:-3}"
pg_cluster="$here/../../tests/server/pg_cluster.sh"
for tool in wrk sqlite3 psql; do
  command -v "$tool" >/dev/null || { echo "memory: $tool not found (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "memory: $server_bin not built" >&2; exit 1; }

work="$(mktemp -d /tmp/orbit-records-memory.XXXXXX)"
chmod 755 "$work"
server_pid="" pg_up=0
cleanup() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ "$pg_up" = 1 ] && "$pg_cluster" destroy "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

kib() { awk -v k="$1" '/^'"$1"':/ { print $2 }' "/proc/$2/status"; }

# row STORE PLAYERS -> one line of the table
row() {
  local store="$1" players="$2" db
  if [ "$store" = postgres ]; then
    psql -X -q "$pg_base" -c "DROP DATABASE IF EXISTS memory" -c "CREATE DATABASE memory" >/dev/null
    db="${pg_base%/*}/memory"
  else
    rm -f "$work/records.db"*
    db="sqlite:$work/records.db"
  fi
  local filled
  if [ "$players" -gt 0 ]; then
    filled=$("$here/fill-store.sh" "$server_bin" "$db" "$players")
  else
    filled=""
  fi
  local log="$work/server.log" started ms port
  started=$(date +%s%N)
  "$server_bin" --listen 127.0.0.1:0 --db "$db" --access-log off --rate-limit 0 \
    --max-connections-per-address 0 2>"$log" &
  server_pid=$!
  for _ in $(seq 6000); do grep -q "listening on" "$log" && break; sleep 0.01; done
  ms=$(( ($(date +%s%N) - started) / 1000000 ))
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -1)"
  [ -n "$port" ] || { echo "memory: server did not start:" >&2; cat "$log" >&2; exit 1; }
  local rss hwm
  rss=$(kib VmRSS "$server_pid") hwm=$(kib VmHWM "$server_pid")
  local base="/KORVU/Tiko_Brum_1.0"
  get() {
    BENCH_PATH="$1" BENCH_PLACES="$players" wrk -t 2 -c 4 -d "${seconds}s" -s "$here/latency.lua" \
      "http://127.0.0.1:$port" | awk '/^LATENCY/ { printf "%s/%s", $3, $4 }'
  }
  local board place
  board=$(get "$base/get_level_raiting.php?level_index=0")
  place=$(get "$base/get_edless_place.php?username=place\$N")
  kill -TERM "$server_pid" && wait "$server_pid" || true
  server_pid=""
  if [ "$players" -eq 0 ]; then empty_kib=$rss; fi
  awk -v s="$store" -v n="$players" -v ms="$ms" -v rss="$rss" -v hwm="$hwm" -v e="$empty_kib" \
    -v board="$board" -v place="$place" -v filled="$filled" 'BEGIN {
      per = n > 0 ? sprintf("%.0f", (rss - e) * 1024 / n) : "-"
      per_board = n > 0 ? sprintf("%.0f", (rss - e) * 1024 / (2 * n)) : "-"
      printf "%-8s %10d %8d %9.1f %9.1f %8s %8s %15s %15s  %s\n", s, n, ms, rss / 1024, hwm / 1024,
        per, per_board, board, place, filled
    }'
}

printf '%-8s %10s %8s %9s %9s %8s %8s %15s %15s\n' store players "start ms" "RSS MB" "peak MB" \
  "B/player" "B/entry" "board p50/p99" "place p50/p99"
for store in ${MEMORY_STORES:-sqlite postgres}; do
  if [ "$store" = postgres ] && [ "$pg_up" = 0 ]; then
    pg_base="$("$pg_cluster" start "$work/pg")"
    pg_up=1
  fi
  empty_kib=0
  row "$store" 0
  for players in ${MEMORY_PLAYERS:-1000000}; do
    [ "$players" -gt 0 ] && row "$store" "$players"
  done
done
echo "B/entry: bytes per player-board (each player ranks on two boards); latency in ms, wrk 2 threads, 4 connections, ${seconds} s; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
