#!/usr/bin/env bash
# Runs a test program with an X server of its own, for tests that open the
# game's real window. Xvfb picks a free display itself (-displayfd), so
# tests run side by side never share one.
#   run_under_xvfb.sh PROGRAM [ARG...]
set -euo pipefail
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "run_under_xvfb: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "run_under_xvfb: Xvfb gave no display in 10 s" >&2; exit 1; }
display=$(head -n 1 "$work/display")
# The X and GL client libraries keep allocations to the end of the process:
# not ours to find.
DISPLAY=":$display" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
