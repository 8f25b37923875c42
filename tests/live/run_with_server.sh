#!/usr/bin/env bash
# Runs scenario scripts against a real records server of their own: starts
# orbithop-records on a free loopback port over a fresh SQLite store, runs
# the scripts with --records pointing at it, stops the server.
#   run_with_server.sh SERVER SIM SCENES SCRIPT...
set -euo pipefail
server=$1 sim=$2 scenes=$3
shift 3

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$server" --listen 127.0.0.1:0 --db "sqlite:$work/records.db" --rate-limit 0 >"$work/server.log" 2>&1 &
pid=$!
addr=""
for _ in $(seq 100); do
  addr=$(sed -n 's/.*listening on \(127\.0\.0\.1:[0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$addr" ] && break
  sleep 0.05
done
if [ -z "$addr" ]; then
  echo "the records server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
"$sim" run "$@" --scenes "$scenes" --records "http://$addr"
