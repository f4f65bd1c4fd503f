#!/usr/bin/env bash
# The Windows suites' surroundings under Wine, in a folder of the build (never ~/.wine):
#   wine-env.sh start DIR QT_BIN RUNTIME_DIR...  a Wine prefix (made once), a private X server, a
#                                                wineserver kept running for the suites, and fonts
#   wine-env.sh stop DIR                         stops the wineserver and the X server
# wine-run.sh DIR runs one program there.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?folder}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
  wineserver -k 2>/dev/null || true
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -f "$dir/xvfb.pid" "$dir/display"
  fi
}

case "$cmd" in
start)
  shift 2
  qt_bin=${1:?Qt bin folder}
  shift
  stop
  # The DLLs the suites' executables import, found through Wine's PATH.
  path="Z:${qt_bin//\//\\}"
  for d in "$@"; do path="$path;Z:${d//\//\\}"; done
  echo "$path" >"$dir/winepath"
  if [ ! -f "$WINEPREFIX/.vantrel-ready" ]; then
    rm -rf "$WINEPREFIX"
    echo "wine-env: making the Wine prefix $WINEPREFIX"
    timeout -k 10 300 wineboot -i >"$dir/wineboot.log" 2>&1 || { cat "$dir/wineboot.log" >&2; exit 1; }
    # Wine has none of the fonts the dialogs name: the nearest free ones stand in, as Windows'
    # own substitutes would.
    for f in "Arial" "MS Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
      timeout -k 10 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$f" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
    done
    for f in "細明體" "新細明體" "MingLiU" "PMingLiU"; do
      timeout -k 10 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$f" /t REG_SZ /d "AR PL UMing TW" /f >/dev/null 2>&1
    done
    timeout -k 10 60 wineserver -w
    touch "$WINEPREFIX/.vantrel-ready"
  fi
  # Fonts for Qt's offscreen platform, which on Windows reads font files from one folder.
  rm -rf "$dir/fonts"
  mkdir -p "$dir/fonts"
  for f in /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf /usr/share/fonts/truetype/arphic/uming.ttc; do
    [ -f "$f" ] && cp "$f" "$dir/fonts/"
  done
  . "$here/../tests/server/xvfb.sh"
  xvfb_start "$dir/xvfb.log" || { echo "wine-env: no X server" >&2; exit 1; }
  echo "$XVFB_PID" >"$dir/xvfb.pid"
  echo "$DISPLAY" >"$dir/display"
  # One wineserver for every suite of the run, instead of one started and stopped per suite.
  # Its own words, if it has any, go to wineserver.log.
  DISPLAY=$DISPLAY wineserver -p </dev/null >"$dir/wineserver.log" 2>&1
  # Wine's own services, started now with nothing of ours open.
  DISPLAY=$DISPLAY timeout -k 10 120 wineboot </dev/null >/dev/null 2>&1 || true
  echo "wine-env: ready (display $DISPLAY)"
  ;;
stop)
  stop
  ;;
*) echo "usage: $0 start|stop DIR ..." >&2; exit 2 ;;
esac
