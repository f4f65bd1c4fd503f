# Sourced by the scripts that need a screen: a private X server on a free display number.
#
# xvfb_start [LOG]: starts Xvfb, waits until it answers, exports DISPLAY and sets XVFB_PID; a server
# that never answers is ended and the next number tried. Returns 1 when none came up.
# -noreset: the library's connection is often the server's only client, and a server that resets
# when its last client goes refuses the next call's connection.
xvfb_start() {
  local log=${1:-/dev/null} n
  XVFB_PID=
  for n in $(shuf -i 200-899 -n 40); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >"$log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  unset DISPLAY
  return 1
}
