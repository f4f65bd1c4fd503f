#!/usr/bin/env bash
# soak_plain_host.sh HOST SOURCE OUT [CALLS]: the plain host, which has no Qt of its own (the library
# makes and destroys an application object on every call), calls ShowDlg CALLS times under a private
# X server. Each dialog is worked from the keyboard as a person would (year, code, query, now and then
# the lookup opened and cancelled) and closed, by turns, with its exit button and with the close of
# the frame's system menu (Alt+Space, C). The host's memory and open files
# at call 10 and at the last call must not grow, and no call may leave an attachment on the server.
# Needs the test server (VANTREL_FBSERVER_DIR).
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output} CALLS=${4:-50}
WARMUP=10
[ "$CALLS" -gt "$WARMUP" ] || { echo "soak: more than $WARMUP calls, please" >&2; exit 2; }
MAX_GROWTH_PER_CALL_KB=50
mkdir -p "$OUT"

fail() {
  echo "soak: FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$OUT/failure.png" 2>/dev/null || true
  exit 1
}

. "$SRC/tests/server/xvfb.sh"

start_x() {
  xvfb_start "$OUT/xvfb.log" || fail "no X server"
}

# Waits for a visible window titled $1 while the host runs; prints its id.
window() {
  local id
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$HOST_PID" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

shot() { import -window root "$OUT/$1.png" 2>/dev/null || true; }

FBDIR=${VANTREL_FBSERVER_DIR:?the test server folder}
[ -s "$FBDIR/port" ] || fail "the test server is not running ($FBDIR)"
ISC_USER=$(cat "$FBDIR/user")
ISC_PASSWORD=$(cat "$FBDIR/password")
export ISC_USER ISC_PASSWORD # isql reads them: no password on a command line
DB_PATH=$FBDIR/db/soak-plain-$$.fdb
DB=127.0.0.1/$(cat "$FBDIR/port"):$DB_PATH

cleanup() {
  [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
  if [ -n "${DB_MADE:-}" ]; then
    echo "connect '$DB'; drop database;" | timeout 60 isql-fb -q >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

isql() { timeout 60 isql-fb -q -b -ch UTF8 "$@"; }

# The host's attachments, as the server's monitoring tables count them.
attachments() {
  printf "set heading off;\nselect count(*) from MON\$ATTACHMENTS where MON\$REMOTE_PID = %s;\n" "$HOST_PID" \
    | isql "$DB" | tr -d '[:space:]'
}

# Threads of Qt's GUI thread pool come and go with the work (one event descriptor each).
pooled_threads() {
  cat /proc/"$HOST_PID"/task/*/comm 2>/dev/null | grep -c '^Thread (pooled)$' || true
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' /proc/"$HOST_PID"/status; }
open_files() { ls /proc/"$HOST_PID"/fd | wc -l; }
measure() { echo "$(rss_kb) $(open_files) $(pooled_threads)"; }

returned() { [ "$(grep -c '^ShowDlg returned' "$OUT/host.log" || true)" -ge "$1" ]; }
attached() { [ "$(attachments)" = 1 ]; }
host_gone() { ! kill -0 "$HOST_PID" 2>/dev/null; }
lookup_gone() { ! xdotool search --onlyvisible --name '^資料查詢擷取$' >/dev/null 2>&1; }

wait_until() { # tries seconds command...
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

start_x
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-soak-XXXXXX")
mkdir -p "$WORK/lock" "$WORK/config/Vantrel"
export FIREBIRD_LOCK=$WORK/lock XDG_CONFIG_HOME=$WORK/config

echo "create database '$DB' page_size 8192 default character set UTF8;" | isql >/dev/null
DB_MADE=1
{ echo "connect '$DB';"; cat "$SRC/sampledb/schema.sql" "$SRC/sampledb/data.sql"; echo "commit;"; } | isql >/dev/null
VANTREL_DRIVER=${VANTREL_DRIVER:-VANTRELFB} "$SRC/sampledb/write-definitions.sh" "$WORK" "$DB" "$(dirname "$HOST")/sqldrivers" >/dev/null
chmod 600 "$WORK/dbxconnections.ini"
sed -i "s|^User_Name=.*|User_Name=$ISC_USER|; s|^Password=.*|Password=$ISC_PASSWORD|" "$WORK/dbxconnections.ini"
printf '[General]\nConnection Registry File=%s\nDriver Registry File=%s\n' \
  "$WORK/dbxconnections.ini" "$WORK/dbxdrivers.ini" >"$WORK/config/Vantrel/Connections.conf"

QT_QPA_PLATFORM=xcb "$HOST" --times "$CALLS" >"$OUT/host.log" 2>"$OUT/host.err" &
HOST_PID=$!
for call in $(seq 1 "$CALLS"); do
  win=$(window '收入費用分析') || fail "call $call: no dialog ($(cat "$OUT/host.err"))"
  timeout 10 xdotool windowfocus --sync "$win" || fail "call $call: the dialog took no focus"
  if [ $((call % 10)) -eq 0 ] || [ "$call" -eq "$CALLS" ]; then
    # The previous call's connection is closed and this one has not opened its own yet.
    left=$(attachments)
    [ "$left" = 0 ] || fail "call $call: $left attachments before the first action"
  fi
  # From the year box: year, Enter, code; Enter shows the name; Enter, Space runs the query.
  xdotool type --delay 10 2025
  xdotool key Return
  xdotool type --delay 10 4101
  if [ $((call % 5)) -eq 0 ]; then
    xdotool key F4
    lookup=$(window '資料查詢擷取') || fail "call $call: no lookup"
    # A key sent before the new window has the keyboard is lost (a slow machine, a sanitizer
    # build): give it the focus first, and once more if it is still open.
    for attempt in 1 2; do
      timeout 10 xdotool windowfocus --sync "$lookup" 2>/dev/null || true
      xdotool key alt+c
      wait_until 10 lookup_gone && break
      [ "$attempt" -eq 2 ] && fail "call $call: the lookup ($lookup) stayed open"
    done
    timeout 10 xdotool windowfocus --sync "$win" || fail "call $call: the dialog took no focus back"
  fi
  xdotool key Return Return space
  if [ "$call" -eq "$WARMUP" ] || [ "$call" -eq "$CALLS" ]; then
    wait_until 10 attached || fail "call $call: the dialog did not attach"
    sleep 0.3 # the query (twelve statements, a few milliseconds) has run by now
    shot "call-$call"
    if [ "$call" -eq "$WARMUP" ]; then read -r rss0 files0 pool0 <<<"$(measure)"; else read -r rss1 files1 pool1 <<<"$(measure)"; fi
  fi
  if [ $((call % 2)) -eq 0 ]; then
    xdotool key Tab space # from the query button to the exit button
  else
    xdotool key alt+space c # the frame's system menu, Close
  fi
  wait_until 15 returned "$call" || fail "call $call did not return: $(tail -n 3 "$OUT/host.log")"
done
wait_until 10 host_gone || fail "the host did not end"
wait "$HOST_PID" || fail "the host exited with $?"
HOST_PID=
[ "$(grep -c '^ShowDlg returned 0$' "$OUT/host.log")" -eq "$CALLS" ] || fail "host printed: $(sort "$OUT/host.log" | uniq -c)"

growth=$((rss1 - rss0))
echo "soak (plain host): $CALLS calls; VmRSS $rss0 kB at call $WARMUP, $rss1 kB at call $CALLS ($growth kB," \
  "$(awk -v g="$growth" -v n=$((CALLS - WARMUP)) 'BEGIN { printf "%.1f", g / n }') kB per call)"
echo "soak (plain host): open files $files0 at call $WARMUP, $files1 at call $CALLS, of which Qt's pooled threads" \
  "hold $pool0 and $pool1; attachments 1 while open, 0 before each tenth call"
[ $((files1 - pool1)) -eq $((files0 - pool0)) ] || fail "open files went from $files0 to $files1"
# A sanitizer build keeps freed memory in quarantine, so its RSS says nothing of leaks; its leak
# checker does instead.
if [ -z "${ASAN_OPTIONS:-}" ]; then
  [ "$growth" -le $((MAX_GROWTH_PER_CALL_KB * (CALLS - WARMUP))) ] || fail "VmRSS grew by $growth kB"
fi
echo "soak (plain host): passed"
