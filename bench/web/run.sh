#!/usr/bin/env bash
# The browser page on a slow phone (phone_frames.py): frame times of a level
# 15 run and a 100-planet endless run at 1x, 4x and 6x CPU throttle, and a
# cold first visit on a slow network. Needs the page (make web) and the
# records server of a native build.
#   bench/web/run.sh BUILD_DIR [WEB_DIR] [phone_frames.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
web=${2:-build/web}
shift $(( $# < 2 ? $# : 2 ))
exec /usr/bin/python3 "$here/phone_frames.py" "$web" "$(realpath "$build/orbithop-records")" "$@"
