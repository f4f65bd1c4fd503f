# Shared steps of the end-to-end scripts: a virtual screen, a sample database, the host, and ways to
# find, drive and look at its windows.
# The caller sets: HOST (vantrel-host), SRC (source folder), OUT (folder for screenshots and logs).
#
# Every wait polls with a time limit (E2E_TIMEOUT seconds, 20 unless set): on a loaded machine a
# step takes longer, so the looking is retried, never the action.

E2E_TIMEOUT=${E2E_TIMEOUT:-20}
E2E_STEP=0

e2e_fail() {
  echo "e2e: FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then import -window root "$OUT/failure.png" 2>/dev/null || true; fi
  exit 1
}

# Empties the output folder and makes sure the screen, the host and the work folder go, however the
# script ends.
e2e_init() {
  mkdir -p "$OUT"
  # Absolute, so that the definitions files name the driver wherever the script was started.
  HOST=$(readlink -f "$HOST") SRC=$(cd "$SRC" && pwd) OUT=$(cd "$OUT" && pwd)
  rm -f "$OUT"/*.png "$OUT"/*.log "$OUT"/*.err
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-e2e-XXXXXX")
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM HUP
}

. "$SRC/tests/server/xvfb.sh"

# A private X server for the test; its log goes to $OUT/xvfb.log.
e2e_start_x() {
  xvfb_start "$OUT/xvfb.log" || e2e_fail "no X server"
}

# Definitions files for DATABASE in the work folder, which the user settings point at.
e2e_definitions() {
  VANTREL_DRIVER=${VANTREL_DRIVER:-VANTRELFB} "$SRC/sampledb/write-definitions.sh" "$WORK" "$1" \
    "$(dirname "$HOST")/sqldrivers" >/dev/null
  e2e_settings "$WORK/dbxconnections.ini" "$WORK/dbxdrivers.ini"
}

# The per-user settings: where the connection and driver definitions files are.
e2e_settings() {
  mkdir -p "$WORK/config/Vantrel"
  printf '[General]\nConnection Registry File=%s\nDriver Registry File=%s\n' "$1" "$2" \
    >"$WORK/config/Vantrel/Connections.conf"
}

# A sample database (embedded file) and definitions files that the user settings point at.
e2e_sample_db() {
  [ -n "${WORK:-}" ] || WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-e2e-XXXXXX")
  mkdir -p "$WORK/lock" "$WORK/config/Vantrel"
  export FIREBIRD_LOCK=$WORK/lock XDG_CONFIG_HOME=$WORK/config
  "$SRC/sampledb/make-sample.sh" "$WORK/sample.fdb" >/dev/null
  e2e_definitions "$WORK/sample.fdb"
}

# Ends a process of ours: asked first, forced after 5 s.
e2e_stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
}

e2e_cleanup() {
  [ -n "${HOST_PID:-}" ] && e2e_stop "$HOST_PID"
  [ -n "${XVFB_PID:-}" ] && e2e_stop "$XVFB_PID"
  # Only once the host is gone: its database engine writes lock files in there until it ends.
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
  return 0
}

# Starts the host in the background; its output goes to $OUT/host.log.
e2e_start_host() {
  QT_QPA_PLATFORM=xcb "$HOST" "$@" >"$OUT/host.log" 2>"$OUT/host.err" &
  HOST_PID=$!
}

# e2e_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; fails when
# the time is up or the host has ended.
e2e_until() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    [ -n "${HOST_PID:-}" ] && ! kill -0 "$HOST_PID" 2>/dev/null && return 1
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# Waits for a window whose title is $1; prints its id.
e2e_window() {
  local end=$((SECONDS + E2E_TIMEOUT)) id
  while :; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$HOST_PID" 2>/dev/null || return 1
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# The ids of the visible windows.
e2e_visible_windows() {
  xdotool search --onlyvisible --name '' 2>/dev/null | sort || true
}

# e2e_new_window KNOWN...: waits for a visible window that is none of KNOWN (ids); prints its id.
# A message box carries its dialog's caption and a combo box's list has none: this finds them.
e2e_new_window() {
  local end=$((SECONDS + E2E_TIMEOUT)) id
  while :; do
    for id in $(e2e_visible_windows); do
      case " $* " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
    done
    kill -0 "$HOST_PID" 2>/dev/null || return 1
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

e2e_is_visible() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

e2e_is_gone() {
  ! e2e_is_visible "$1"
}

# Waits until window $1 is no longer shown.
e2e_wait_gone() {
  e2e_until "$E2E_TIMEOUT" e2e_is_gone "$1"
}

# Keyboard focus to window $1 (there is no window manager to give it).
e2e_focus() {
  xdotool windowfocus --sync "$1"
}

# e2e_geometry ID: sets GX, GY (top left on the screen), GW, GH (size) of the window.
e2e_geometry() {
  local k v
  GX='' GY='' GW='' GH=''
  while IFS='=' read -r k v; do
    case $k in X) GX=$v ;; Y) GY=$v ;; WIDTH) GW=$v ;; HEIGHT) GH=$v ;; esac
  done < <(xdotool getwindowgeometry --shell "$1" 2>/dev/null)
  [ -n "$GW" ] && [ -n "$GH" ]
}

e2e_height_is() {
  e2e_geometry "$1" && [ "$GH" -eq "$2" ]
}

# e2e_frame ID WIDTH HEIGHT: learns the skinned frame around a form whose client area is
# WIDTH x HEIGHT (its design size): FRAME_BORDER on the sides and bottom, FRAME_CAPTION on top
# (the caption strip, top border included).
e2e_frame() {
  e2e_geometry "$1" || return 1
  FRAME_BORDER=$(((GW - $2) / 2))
  FRAME_CAPTION=$((GH - $3 - FRAME_BORDER))
  [ "$FRAME_BORDER" -ge 1 ] && [ "$FRAME_CAPTION" -ge 16 ] && [ "$FRAME_CAPTION" -le 64 ]
}

# e2e_form_rect ID X Y W H: that rectangle of the client area of the framed window ID (inside
# the skinned frame), as an ImageMagick geometry on the screen.
e2e_form_rect() {
  e2e_geometry "$1" || return 1
  echo "${4}x${5}+$((GX + FRAME_BORDER + $2))+$((GY + FRAME_CAPTION + $3))"
}

# The whole window ID as an ImageMagick geometry.
e2e_window_area() {
  e2e_geometry "$1" || return 1
  echo "${GW}x${GH}+${GX}+${GY}"
}

# e2e_click X Y: a left click there; then the pointer goes to the screen's corner, so that no
# control is left looking hovered in the screenshots.
e2e_click() {
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 0.05
  xdotool mousemove 0 0
}

# e2e_click_form ID X Y: a click at X,Y of the client area of the framed window ID.
e2e_click_form() {
  e2e_geometry "$1" || e2e_fail "window $1 is gone"
  e2e_click $((GX + FRAME_BORDER + $2)) $((GY + FRAME_CAPTION + $3))
}

# e2e_click_window ID X Y: a click at X,Y of a window without a frame.
e2e_click_window() {
  e2e_geometry "$1" || e2e_fail "window $1 is gone"
  e2e_click $((GX + $2)) $((GY + $3))
}

# e2e_click_caption ID close|maximize|minimize|rollup: a click on that button of the framed
# window's caption bar. They stand right to left from the border in that order, as high as the
# strip less the borders, 6 px wider than high, 2 px apart.
e2e_click_caption() {
  local k
  case $2 in close) k=0 ;; maximize) k=1 ;; minimize) k=2 ;; rollup) k=3 ;; *) e2e_fail "no caption button $2" ;; esac
  e2e_geometry "$1" || e2e_fail "window $1 is gone"
  local bh=$((FRAME_CAPTION - 2 * FRAME_BORDER - 2))
  [ "$bh" -lt 12 ] && bh=12
  local bw=$((bh + 6)) top=$(((FRAME_CAPTION - bh) / 2 + 1))
  local right=$((GW - FRAME_BORDER - 1 - k * (bw + 2)))
  e2e_click $((GX + right - bw / 2)) $((GY + top + bh / 2))
}

# A numbered screenshot of the main steps: $OUT/NN-$1.png; its path in SHOT.
e2e_step() {
  E2E_STEP=$((E2E_STEP + 1))
  SHOT=$OUT/$(printf '%02d' "$E2E_STEP")-$1.png
  sleep 0.2
  import -window root "$SHOT" || e2e_fail "screenshot $1"
}

# The screen as it is now, in $WORK/screen.png (its path in SCREEN).
e2e_capture() {
  SCREEN=$WORK/screen.png
  import -window root "$SCREEN"
}

e2e_keys() {
  xdotool key --delay 60 "$@"
  sleep 0.3
}

e2e_type() {
  xdotool type --delay 60 "$1"
  sleep 0.3
}

# e2e_crop IMAGE GEOMETRY FILE
e2e_crop() {
  convert "$1" -crop "$2" +repage -strip "$3"
}

# True when two pictures are the same pixel for pixel.
e2e_same() {
  compare -metric AE "$1" "$2" null: >/dev/null 2>&1
}

e2e_differ() {
  ! e2e_same "$1" "$2"
}

# e2e_pixels IMAGE GEOMETRY COLOR: how many pixels of that part of IMAGE are exactly COLOR.
e2e_pixels() {
  convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:round(mean*w*h)]\n' info:
}

# e2e_bars IMAGE GEOMETRY COLOR: the runs of pixel columns in that part of IMAGE that hold COLOR
# somewhere: the bars of that colour in a bar chart. A bar keeps its exact colour in its middle.
e2e_bars() {
  local width=${2%%x*}
  convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
    -colorspace gray -scale "${width}x1!" -depth 16 -compress none pgm:- |
    awk 'BEGIN { RS = "[ \t\n]+" } NR > 4 { on = $0 + 0 > 0; if (on && !was) n++; was = on } END { print n + 0 }'
}

# e2e_highlight_row IMAGE X Y H: the middle of the highlighted (selection blue) band in the pixel
# column X from Y down H pixels, counted from Y; fails when there is none.
e2e_highlight_row() {
  convert "$1" -crop "1x$4+$2+$3" +repage -depth 8 -compress none ppm:- |
    awk 'BEGIN { RS = "[ \t\n]+" }
         NR > 4 { v[n++] = $0 + 0 }
         END {
           for (i = 0; i + 2 < n; i += 3)
             if (v[i + 2] > 150 && v[i + 2] - v[i] > 80) { sum += i / 3; rows++ }
           if (rows < 3) exit 1
           print int(sum / rows + 0.5)
         }'
}

# e2e_docs IMAGE GEOMETRY NAME: with VANTREL_UPDATE_DOCS=1, that part of IMAGE becomes docs/NAME.
e2e_docs() {
  [ "${VANTREL_UPDATE_DOCS:-0}" = 1 ] || return 0
  e2e_crop "$1" "$2" "$SRC/docs/$3" || e2e_fail "docs/$3"
  echo "e2e: wrote docs/$3"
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
