# Shared steps of the end-to-end scripts: a virtual screen, a sample database, the host.
# The caller sets: HOST (vantrel-host), SRC (source folder), OUT (folder for screenshots and logs).

e2e_fail() {
  echo "e2e: FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$OUT/failure.png" 2>/dev/null || true
  exit 1
}

# A private X server on a free display number.
e2e_start_x() {
  local n
  for n in $(shuf -i 200-899 -n 40); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  e2e_fail "no X server"
}

# A sample database (embedded file) and definitions files that the user settings point at.
e2e_sample_db() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-e2e-XXXXXX")
  mkdir -p "$WORK/lock" "$WORK/config/Vantrel"
  export FIREBIRD_LOCK=$WORK/lock XDG_CONFIG_HOME=$WORK/config
  "$SRC/sampledb/make-sample.sh" "$WORK/sample.fdb" >/dev/null
  VANTREL_DRIVER=${VANTREL_DRIVER:-VANTRELFB} "$SRC/sampledb/write-definitions.sh" "$WORK" "$WORK/sample.fdb" \
    "$(dirname "$HOST")/sqldrivers" >/dev/null
  printf '[General]\nConnection Registry File=%s\nDriver Registry File=%s\n' \
    "$WORK/dbxconnections.ini" "$WORK/dbxdrivers.ini" >"$WORK/config/Vantrel/DBExpress.conf"
}

e2e_cleanup() {
  [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
}

# Starts the host in the background; its output goes to $OUT/host.log.
e2e_start_host() {
  QT_QPA_PLATFORM=xcb "$HOST" "$@" >"$OUT/host.log" 2>"$OUT/host.err" &
  HOST_PID=$!
}

# Waits for a window whose title is $1; prints its id.
e2e_window() {
  local id
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$HOST_PID" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

e2e_shot() {
  sleep 0.4
  import -window root "$OUT/$1.png" || e2e_fail "screenshot $1"
}

e2e_keys() {
  xdotool key --delay 60 "$@"
  sleep 0.3
}

e2e_type() {
  xdotool type --delay 60 "$1"
  sleep 0.3
}

# Waits for the host to end; fails unless it printed what $1 says.
e2e_expect_host_output() {
  for _ in $(seq 1 100); do
    kill -0 "$HOST_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$HOST_PID" 2>/dev/null && e2e_fail "the host did not end"
  wait "$HOST_PID" || e2e_fail "the host exited with $?"
  HOST_PID=
  grep -qx "$1" "$OUT/host.log" || e2e_fail "host printed: $(cat "$OUT/host.log")"
}
