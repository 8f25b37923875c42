#!/usr/bin/env bash
# Start to first frame of the game window: the median of 7 runs of
# `orbithop` under a private Xvfb, from the moment before exec to the end of
# its first SDL_RenderPresent (first_present.c, preloaded). Prints each
# run and the median in ms; a second program given as $2 is measured in the
# same run, interleaved, and the ratio printed.
#   bench/startup/run.sh build/release/orbithop [OTHER-ORBITHOP]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/first_present.so" "$here/first_present.c" -ldl
. "$here/../support/private_xvfb.sh"
start_private_xvfb

one() {
  local data begin end
  data=$(mktemp -d -p "$work")
  begin=$(date +%s%N)
  end=$(DISPLAY=$display SDL_AUDIODRIVER=dummy LD_PRELOAD="$work/first_present.so" \
        "$1" --data-dir "$data" --offline 2>&1 >/dev/null | sed -n 's/^first-present //p')
  echo $(( (end - begin) / 1000 ))
}
median() { sort -n | awk '{v[NR]=$1} END {printf "%.1f", v[int((NR+1)/2)] / 1000}'; }

programs=("$@")
declare -A runs
for i in 1 2 3 4 5 6 7; do
  for p in "${programs[@]}"; do runs[$p]+="$(one "$p") "; done
done
for p in "${programs[@]}"; do
  m=$(echo "${runs[$p]}" | tr ' ' '\n' | grep . | median)
  echo "$p: start to first frame, median of 7: $m ms (runs, us: ${runs[$p]})"
done
if [ ${#programs[@]} -eq 2 ]; then
  a=$(echo "${runs[${programs[0]}]}" | tr ' ' '\n' | grep . | median)
  b=$(echo "${runs[${programs[1]}]}" | tr ' ' '\n' | grep . | median)
  awk -v a="$a" -v b="$b" 'BEGIN {printf "ratio %s / %s: %.2f\n", "first", "second", a / b}'
fi
