#!/usr/bin/env bash
# The pictures of the player's place on the boards (docs/screens/place_*.png):
# a real records server on a free loopback port, filled through its own
# exchanges with curl (10,234 players with a level 1 time and an endless
# score each), then the game drawn against it: the level's rating panel after
# a run of level 1 and the endless start panel, once for a player far outside
# the top ten ("you", #1,532) and once for one inside it ("ace"), each at
# 540x960 and 1080x1920.
#
#   bench/records/place-screens.sh [OUT_DIR]     (default docs/screens)
#
# BUILD_DIR (default build/release) holds orbithop-records and orbithop-sim;
# PLAYERS (default 10232) is how many filler players are registered. The
# endless panel at 1080x1920 is drawn by the window program on a virtual
# display (xvfb-run); without xvfb-run that picture is left out.
set -euo pipefail

build=${BUILD_DIR:-build/release}
out=${1:-docs/screens}
players=${PLAYERS:-10232}
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$build/orbithop-records" --listen 127.0.0.1:0 --db "sqlite:$work/records.db" --rate-limit 0 \
  --access-log off 2>"$work/server.log" &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "place-screens: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port/KORVU/Tiko_Brum_1.0"

# One curl for many requests, 32 at a time; each reply into its own file.
requests() { curl --silent --no-progress-meter --show-error --fail --parallel --parallel-max 32 --config "$1"; }

# Filler player i: the first 1530 are ahead of "you" on both boards, the
# rest behind; "ace" is ahead of all but a few.
awk -v n="$players" -v base="$base" -v dir="$work/tokens" 'BEGIN {
  for (i = 0; i < n; i++) printf "url = \"%s/registration.php\"\ndata = \"username=p%05d\"\noutput = \"%s/p%05d\"\nnext\n", base, i, dir, i
  printf "url = \"%s/registration.php\"\ndata = \"username=you\"\noutput = \"%s/you\"\nnext\n", base, dir
  printf "url = \"%s/registration.php\"\ndata = \"username=ace\"\noutput = \"%s/ace\"\n", base, dir
}' >"$work/register.cfg"
mkdir -p "$work/tokens"
requests "$work/register.cfg"

awk -v n="$players" -v base="$base" -v dir="$work/tokens" '
  function post(name, time, score,   token) {
    getline token < (dir "/" name); close(dir "/" name)
    printf "url = \"%s/insert_level_record.php\"\ndata = \"username=%s&level_index=0&record=%s&token=%s\"\noutput = \"/dev/null\"\nnext\n", base, name, time, token
    printf "url = \"%s/insert_edless_record.php\"\ndata = \"username=%s&edless_record=%d&token=%s\"\noutput = \"/dev/null\"\n", base, name, score, token
    if (name != "ace") print "next"
  }
  BEGIN {
    for (i = 0; i < n; i++) {
      name = sprintf("p%05d", i)
      if (i < 1530) post(name, sprintf("%.1f", 5.5 + 8.6 * i / 1530), 2000 - i)
      else post(name, sprintf("%.1f", 14.3 + (i - 1530) / 100), 1 + i % 41)
    }
    post("you", "14.2", 42)
    post("ace", "5.2", 1998)
  }' >"$work/post.cfg"
requests "$work/post.cfg"

mkdir -p "$out"
# The level board: level 1 won from its replay; the stored best is better than
# the run, so nothing is sent and the board shows the server's best.
level_scenario() {  # name file
  cat <<EOF
records http://127.0.0.1:$port
ads never
pref string username $1
pref string user_token $(cat "$work/tokens/$1")
pref float level_0_record 1.0
EOF
  grep -v '^expect-pref' scenes/level/replays/level_00.scn
  echo "frames 200"
  echo "screenshot $2"
}
# The endless board: one tap into empty space, lost adrift; the stored best
# is higher than the run's score, so again only the boards are fetched.
endless_scenario() {  # name file
  cat <<EOF
seed 1
records http://127.0.0.1:$port
ads never
pref string username $1
pref string user_token $(cat "$work/tokens/$1")
pref int edless_record 1000000
load EdlessModeGameplay
frames 120
tap
frames 900
screenshot $2
EOF
}
for who in you ace; do
  shot=$([ "$who" = you ] && echo outside || echo inside)
  level_scenario "$who" "$out/place_level_$shot.png" >"$work/level_$who.scn"
  endless_scenario "$who" "$out/place_endless_$shot.png" >"$work/endless_$who.scn"
  "$build/orbithop-sim" run --data-dir "$work/level_$who" "$work/level_$who.scn"
  "$build/orbithop-sim" run --data-dir "$work/endless_$who" "$work/endless_$who.scn"
  # The same runs at 1080x1920, from the stored values the runs above left.
  "$build/orbithop-sim" autoplay --level 0 --records "http://127.0.0.1:$port" \
    --data-dir "$work/level_$who" --screenshots "$work/big_$who" --screenshot-size 1080x1920
  mv "$work/big_$who/level_00_won.png" "$out/place_level_${shot}_1080x1920.png"
  if command -v xvfb-run >/dev/null; then
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x2000x24" "$build/orbithop" \
      --scene EdlessModeGameplay --records "http://127.0.0.1:$port" --data-dir "$work/endless_$who" \
      --ads never --mute --size 1080x1920 --frames 300 \
      --screenshot "$out/place_endless_${shot}_1080x1920.png"
  fi
done
echo "place-screens: pictures in $out"
