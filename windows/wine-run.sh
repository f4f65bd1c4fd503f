#!/usr/bin/env bash
# wine-run.sh DIR PROGRAM [ARGS...]: runs a Windows program of the build under Wine, in the
# surroundings wine-env.sh made in DIR, with a time limit (Wine's loader can wait for ever when a
# DLL is missing).
set -euo pipefail
dir=${1:?folder}
shift
export WINEPREFIX=$dir/prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY
DISPLAY=$(cat "$dir/display")
if [ -z "${VANTREL_WINE_NO_PATH:-}" ]; then
  export WINEPATH
  WINEPATH=$(cat "$dir/winepath")
fi
export LC_ALL=C.UTF-8 # file names and arguments beyond ASCII
# Firebird's Windows client reads these too: the Linux side's values are no paths for it.
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
# Wine hands a program WINEX as X: Unix QT_ variables would not reach it otherwise. They are for the
# suites' own Qt; the library's Qt inside a plain host takes its platform from VANTREL_QPA_PLATFORM,
# which reaches the program as it is.
while IFS='=' read -r name _; do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
# Qt Test and qWarning write to the debugger, not the console, unless told.
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR="Z:${dir//\//\\}\\fonts"
# Files and folders handed to the suites, in the form Windows programs read.
while IFS='=' read -r name _; do
  case "$name" in VANTREL_*)
    value=${!name}
    case "$value" in /*) export "$name=Z:${value//\//\\}" ;; esac ;;
  esac
done < <(env)
# Wine starts its services (services.exe, winedevice.exe, explorer.exe ...) from whichever program
# first needs them, and they keep that program's standard output and error open for as long as the
# wineserver runs: the program writes to a file, which the caller's pipe never waits on.
log=$(mktemp "${TMPDIR:-/tmp}/wine-run-XXXXXX")
rc=0
timeout -k 10 "${VANTREL_WINE_TIMEOUT:-900}" wine "$@" </dev/null >"$log" 2>&1 &
child=$!
# Ended from outside (a test that gives up): the program ends too, rather than stay on screen until
# the time limit, where the next test would find its window.
trap 'kill -TERM "$child" 2>/dev/null || true' TERM INT HUP
while :; do
  if wait "$child"; then
    rc=0
    break
  else
    rc=$?
  fi
  kill -0 "$child" 2>/dev/null || break
done
cat "$log"
rm -f "$log"
exit "$rc"
