# Sourced by the window benchmarks: starts Xvfb on a display number nobody
# uses, so that runs never draw on (or wait for) someone else's display.
# Sets `display` (":N") and `xvfb` (its pid; the caller's trap kills it);
# exits when no display could be started.
start_private_xvfb() {
  display=""
  for n in $(shuf -i 300-900 -n 20); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    if kill -0 "$xvfb" 2>/dev/null; then
      display=":$n"
      return
    fi
  done
  echo "no free display for Xvfb"
  exit 1
}
