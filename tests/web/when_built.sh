#!/bin/sh
# Runs a browser test over the page in WEB_DIR, or reports it skipped (exit
# 77, which ctest shows as "Not Run") when `make web` has not built one.
#   when_built.sh WEB_DIR PROGRAM [ARG...]
web_dir=$1
shift
if [ ! -f "$web_dir/index.html" ]; then
  echo "skipped: no browser build in $web_dir (make web builds it)"
  exit 77
fi
exec "$@"
