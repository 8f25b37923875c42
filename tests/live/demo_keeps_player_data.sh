#!/usr/bin/env bash
# `make run` without a display plays the headless demo: it must leave the
# player's own data as it was (no best of the bot's becomes the player's,
# nothing is marked to be sent under the player's name).
#   demo_keeps_player_data.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"

cat >"$work/register.scn" <<'SCN'
pref string username "player"
SCN
"$build/orbithop-sim" run "$work/register.scn" --scenes "$source/scenes" --data-dir "$data" >/dev/null

(cd "$source" && env -u DISPLAY -u WAYLAND_DISPLAY BUILD_DIR="$build" DATA_DIR="$data" \
  scripts/run-local) >"$work/run.log" 2>&1 || {
  cat "$work/run.log" >&2
  exit 1
}
grep -q "its own data in $data/demo" "$work/run.log" || {
  echo "the demo did not say where it keeps its data:" >&2
  cat "$work/run.log" >&2
  exit 1
}

cat >"$work/check.scn" <<'SCN'
expect-pref string username == "player"
expect-pref float level_0_record == 0
expect-pref int edless_record == 0
SCN
"$build/orbithop-sim" run "$work/check.scn" --scenes "$source/scenes" --data-dir "$data"
