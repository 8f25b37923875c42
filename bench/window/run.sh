#!/usr/bin/env bash
# CPU time per frame of the game window on a CPU rasteriser, at 540x960:
# each scene is started with `--scene`, runs FRAME_CPU_WARM frames (default
# 120, two seconds), then the process's CPU time over the next
# FRAME_CPU_FRAMES frames (default 300) is taken by frame_cpu.c (preloaded)
# under a private Xvfb. Two rasterisers: SDL's software renderer
# (SDL_RENDER_DRIVER=software, presenting through X11 itself rather than
# through an OpenGL texture) and OpenGL on Mesa's llvmpipe drawing on the
# game's own thread (LP_NUM_THREADS=0). The programs given are measured in
# the same run, interleaved, RUNS times (default 5); each figure is a median,
# and with two programs the ratio second / first is printed.
#   bench/window/run.sh OLD-ORBITHOP NEW-ORBITHOP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
scenes=${SCENES:-RegistrationScene IntroScen MenuScen LevelGameplayScene EdlessModeGameplay DemoScene}
drivers=${DRIVERS:-software llvmpipe}
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/frame_cpu.so" "$here/frame_cpu.c" -ldl
. "$here/../support/private_xvfb.sh"
start_private_xvfb

# one PROGRAM SCENE DRIVER: prints "CPU-US WALL-US" per frame.
one() {
  local data out
  data=$(mktemp -d -p "$work")
  local -a env=(DISPLAY="$display" SDL_AUDIODRIVER=dummy LD_PRELOAD="$work/frame_cpu.so")
  if [ "$3" = software ]; then
    env+=(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
  else
    env+=(SDL_RENDER_DRIVER=opengl LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0)
  fi
  out=$(env "${env[@]}" timeout 60 "$1" --data-dir "$data" --offline --ads never --mute --seed 1 \
        --size 540x960 --scene "$2" 2>&1 >/dev/null | sed -n 's/^frame-cpu //p')
  rm -rf "$data"
  echo "${out:-nan nan}"
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {printf "%.0f", v[int((NR+1)/2)]}'; }

programs=("$@")
declare -A cpu
for ((i = 1; i <= runs; ++i)); do
  for d in $drivers; do
    for s in $scenes; do
      for p in "${programs[@]}"; do
        read -r c _ < <(one "$p" "$s" "$d")
        cpu[$p,$d,$s]+="$c "
      done
    done
  done
done

echo "CPU time per frame at 540x960, us, median of $runs (runs in brackets)"
for d in $drivers; do
  for s in $scenes; do
    line=$(printf "%-9s %-20s" "$d" "$s")
    meds=()
    for p in "${programs[@]}"; do
      m=$(echo "${cpu[$p,$d,$s]}" | median)
      meds+=("$m")
      line+=$(printf " %8s [%s]" "$m" "$(echo ${cpu[$p,$d,$s]})")
    done
    if [ ${#programs[@]} -eq 2 ]; then
      line+=$(awk -v a="${meds[0]}" -v b="${meds[1]}" 'BEGIN {printf "  ratio %.2f", b / a}')
    fi
    echo "$line"
  done
done
