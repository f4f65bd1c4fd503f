#!/usr/bin/env bash
# memory.sh BUILD [RUNS]: peak memory (VmHWM) of a host that opens the dialog once and closes it,
# under a private Xvfb, read just before the dialog is closed from the keyboard:
#   vantrel-host (plain C++, no Qt) calling ShowDlg: ShowDlg makes the application object itself
#   bench_startup --interactive bare: a Qt host showing a bare QDialog of its own
#   bench_startup --interactive vantrel: the same Qt host calling ShowDlg
# Each is run RUNS times (default 3); prints the median and the range. No pass or fail.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-3}
host=$build/vantrel-host
qthost=$build/bench/startup/bench_startup
for f in "$host" "$qthost"; do
  [ -x "$f" ] || { echo "memory.sh: $f not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-memory-XXXXXX")
xvfb=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/server/xvfb.sh"
xvfb_start "$work/xvfb.log" || { echo "memory.sh: no X server" >&2; exit 1; }
xvfb=$XVFB_PID
export QT_QPA_PLATFORM=xcb

# The definitions files name a small sample database, as at a site.
mkdir -p "$work/lock" "$work/config/Vantrel"
export FIREBIRD_LOCK=$work/lock XDG_CONFIG_HOME=$work/config
"$src/sampledb/make-sample.sh" "$work/sample.fdb" >/dev/null
"$src/sampledb/write-definitions.sh" "$work" "$work/sample.fdb" "$build/sqldrivers" >/dev/null
printf '[General]\nConnection Registry File=%s\nDriver Registry File=%s\n' \
  "$work/dbxconnections.ini" "$work/dbxdrivers.ini" >"$work/config/Vantrel/Connections.conf"

kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$2/status"; }

# measure TITLE EXPECTED "KEYS" COMMAND...: sets peak (kB)
measure() {
  local title=$1 expected=$2 keys=$3 win= last=
  shift 3
  peak=
  "$@" >"$work/out.log" 2>"$work/err.log" &
  app=$!
  for _ in $(seq 1 150); do
    win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1) && [ -n "$win" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "memory.sh: no window '$title'" >&2; cat "$work/err.log" >&2; exit 1; }
  # Painted and settled: the peak stops growing.
  for _ in $(seq 1 20); do
    sleep 0.2
    peak=$(kb VmHWM "$app")
    [ "$peak" = "$last" ] && break
    last=$peak
  done
  # shellcheck disable=SC2086
  xdotool key --delay 60 $keys
  for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && { echo "memory.sh: '$title' did not close" >&2; exit 1; }
  wait "$app" || { echo "memory.sh: '$title': exit status $?" >&2; app=; exit 1; }
  app=
  grep -qx "$expected" "$work/out.log" || { echo "memory.sh: '$title' printed: $(cat "$work/out.log")" >&2; exit 1; }
}

# series LABEL TITLE EXPECTED "KEYS" COMMAND...: prints a line, sets median (kB)
series() {
  local label=$1 title=$2 expected=$3 keys=$4 values=() sorted=()
  shift 4
  for _ in $(seq 1 "$runs"); do
    measure "$title" "$expected" "$keys" "$@"
    values+=("$peak")
  done
  mapfile -t sorted < <(printf '%s\n' "${values[@]}" | sort -n)
  median=${sorted[$(( ${#sorted[@]} / 2 ))]}
  printf '%-34s %10d %10d %10d\n' "$label" "$median" "${sorted[0]}" "${sorted[-1]}"
}

echo "peak memory (VmHWM, kB) with the dialog open, xcb under Xvfb, $runs runs each"
printf '%-34s %10s %10s %10s\n' "" "median" "min" "max"
series "vantrel-host (no Qt) + ShowDlg" "收入費用分析" "ShowDlg returned 0" "shift+Tab shift+Tab shift+Tab space" "$host"
plain=$median
series "Qt host + bare QDialog" "bench: bare dialog" "dialog returned 0" "Escape" "$qthost" --interactive bare
bare=$median
series "Qt host + ShowDlg" "收入費用分析" "ShowDlg returned 0" "shift+Tab shift+Tab shift+Tab space" "$qthost" --interactive vantrel
qtours=$median
echo "vantrel-host + ShowDlg against the Qt host's bare QDialog: +$(( plain - bare )) kB"
echo "in the Qt host, ShowDlg against the bare QDialog: +$(( qtours - bare )) kB"
