#!/bin/sh
# SIGTERM and SIGINT end a headless run at the next frame with the stored
# settings on disk: exit status 128 + the signal, the file whole.
# usage: sim_signal_test.sh ORBITHOP_SIM SCRIPT SCENES_DIR
set -u
sim=$1 script=$2 scenes=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for case in TERM:15 INT:2; do
  signal=${case%:*} number=${case#*:}
  rm -f "$dir/settings.json"
  "$sim" run "$script" --scenes "$scenes" --data-dir "$dir" >"$dir/out.txt" 2>&1 &
  pid=$!
  tries=0
  until grep -q '"kept"' "$dir/settings.json" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
      echo "SIG$signal: the run never stored its value"; cat "$dir/out.txt"; kill -KILL "$pid"; exit 1
    fi
    sleep 0.05
  done
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  expected=$((128 + number))
  if [ "$status" -ne "$expected" ]; then
    echo "SIG$signal: exit status $status, expected $expected"; cat "$dir/out.txt"; exit 1
  fi
  if ! grep -q "stopped by signal $number; the stored settings are saved" "$dir/out.txt"; then
    echo "SIG$signal: the run did not stop at a frame"; cat "$dir/out.txt"; exit 1
  fi
  if ! grep -q '"int": 7' "$dir/settings.json"; then
    echo "SIG$signal: the stored value is gone"; cat "$dir/settings.json"; exit 1
  fi
done
echo "both signals ended the run with the settings saved"
