#!/bin/sh
# `make run` without a display plays the headless demo: it must send nothing
# to the records server at the address `make run` uses (a listener there
# notes every request), and say only its own lines.
# usage: demo_test.sh RUN_LOCAL BUILD_DIR
set -u
run_local=$1 build=$2
dir=$(mktemp -d)
listener=""
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY' &
import http.server, socket, sys
dir = sys.argv[1]
class Note(http.server.BaseHTTPRequestHandler):
    def note(self):
        with open(dir + "/requests", "a") as f:
            f.write(self.command + " " + self.path + "\n")
        self.send_response(200)
        self.end_headers()
    do_GET = do_POST = note
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Note)
with open(dir + "/port.tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(dir + "/port.tmp", dir + "/port")
server.serve_forever()
PY
listener=$!
tries=0
until [ -s "$dir/port" ]; do
  tries=$((tries + 1))
  [ "$tries" -gt 200 ] && { echo "the listener did not start"; exit 1; }
  sleep 0.05
done
port=$(cat "$dir/port")
env -u DISPLAY -u WAYLAND_DISPLAY DATA_DIR="$dir/data" RECORDS_ADDR="127.0.0.1:$port" \
  BUILD_DIR="$build" "$run_local" >"$dir/out.txt" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "the demo ended with status $status"; cat "$dir/out.txt"; exit 1
fi
if [ -s "$dir/requests" ]; then
  echo "the demo talked to the records server:"; cat "$dir/requests"; exit 1
fi
if ! ls "$dir/data/demo/screenshots/"*.png >/dev/null 2>&1; then
  echo "the demo wrote no screenshots"; cat "$dir/out.txt"; exit 1
fi
if grep -v -e '^run: ' -e 'autoplay' "$dir/out.txt"; then
  echo "^ lines that are not the demo's own"; exit 1
fi
exit 0
