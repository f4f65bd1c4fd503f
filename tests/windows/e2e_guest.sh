#!/usr/bin/env bash
# The dialog as a guest of a Windows host, under Wine: the folder the zip holds installed in a folder
# of its own, and guest-host (a host with a window of its own, in another folder) calling ShowDlg from
# its message loop. While the dialog is up the host's window takes no clicks, is disabled and owns
# the dialog, which stays above it; afterwards it is enabled and active again. Closing the host's
# window (WM_CLOSE) or quitting its thread while the dialog is up, also while an error box is over
# it, ends the dialog, and the quit reaches the host once ShowDlg has returned; its system menu's
# Close does nothing while it is disabled. A native modal dialog box does the same in each case.
# Then: a host that preloaded stand-ins of the compiler's runtime DLLs under their usual names; the
# Firebird client a press loads (the folder's own, the site's beside the program or by path, never
# the current folder's); a press of seconds a month, during which the host's window keeps answering;
# DLLs missing from the folder with copies of them in the host's current
# folder; the dialog at 192 DPI on this 1280 x 800 screen; and the host's Qt variables naming other
# platforms.
#   e2e_guest.sh BUILD SOURCE OUTPUT WINE_DIR
set -euo pipefail
BUILD=${1:?build folder} SRC=${2:?source folder} OUT=${3:?output folder} WINEDIR=${4:?wine folder}
HOST=$BUILD/tests/guest-host/guest-host.exe
. "$SRC/tests/windows/wine-e2e.sh"
TITLE='收入費用分析'
HOST_SPOT=(60 100) # inside the host's window (20, 20, 400 x 300), beside the centred dialog
QUERY=(625 25)     # the dialog's 查詢 button (analysis/FrmVantrel.ui), from its top left

SITE="$WORK/site/Vantrel 網站"
PROGRAM=$WORK/program
cmake --install "$BUILD" --prefix "$SITE" >/dev/null || e2e_fail "cmake --install"
mkdir -p "$PROGRAM"
cp "$HOST" "$PROGRAM/"
cp -r "$BUILD/tests/standins" "$PROGRAM/"

winpath() {
  local p
  p=$(readlink -f "$1")
  echo "Z:${p//\//\\}"
}
library=$(winpath "$SITE/Vantrel.dll")

# start_host ARGS...: guest-host under Wine with nothing on Wine's PATH, in the current folder; the
# Windows debug output goes to its log too.
start_host() {
  VANTREL_WINE_NO_PATH=1 WINEDEBUG=-all,warn+seh "$SRC/windows/wine-run.sh" "$WINEDIR" "$PROGRAM/guest-host.exe" "$@" \
    >"$OUT/host.log" 2>&1 &
  HOST_PID=$!
}

# host_ended CODE: the host ended by itself with exit code CODE; its log is in $LOG.
host_ended() {
  local end=$((SECONDS + E2E_TIMEOUT)) rc=0
  while kill -0 "$HOST_PID" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && e2e_fail "$CASE: the host did not end: $(cat "$OUT/host.log")"
    sleep 0.1
  done
  wait "$HOST_PID" || rc=$?
  HOST_PID=
  LOG=$(tr -d '\r' <"$OUT/host.log")
  cp "$OUT/host.log" "$OUT/$CASE.log"
  [ "$rc" = "$1" ] || e2e_fail "$CASE: the host ended with $rc, not $1: $LOG"
}

said() {
  grep -qxF -- "$1" <<<"$LOG" || e2e_fail "$CASE: the host did not say '$1': $LOG"
}

click_host() {
  e2e_click "${HOST_SPOT[@]}"
}

# The exit button by keyboard, from the year box (the focus when the dialog opens).
leave() {
  e2e_focus "$1"
  e2e_keys shift+Tab shift+Tab shift+Tab space
  e2e_wait_gone "$1" || e2e_fail "$CASE: the exit button did not close the dialog"
}

# What the host reports while the dialog is up, the same for ShowDlg and a native dialog box.
up_as_native() {
  said "watch: shown enabled=0 owner=main above=1 raised-above=1"
}

# A click on the host's window after the call reaches it and closes it (so clicks did reach it).
after_call_the_host_takes_clicks() {
  sleep 1
  click_host
  host_ended 0
  said "after: enabled=1 active=1 window=1 clicks-during=0"
  said "click after the call"
  said "ended: quit 0"
}

for kind in dialog native; do
  args=("$library")
  close_keys=leave
  if [ "$kind" = native ]; then
    args=(--native)
  fi

  CASE=$kind-clicked
  start_host "${args[@]}"
  win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
  sleep 1
  click_host
  e2e_step "$CASE"
  if [ "$kind" = native ]; then
    e2e_focus "$win"
    e2e_keys Escape
    e2e_wait_gone "$win" || e2e_fail "$CASE: Esc did not close the dialog box"
  else
    $close_keys "$win"
  fi
  after_call_the_host_takes_clicks
  up_as_native
  said "watch: windows=0 enabled=1"

  CASE=$kind-wmclose
  start_host --close wmclose "${args[@]}"
  win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
  e2e_wait_gone "$win" || e2e_fail "$CASE: closing the host's window left the dialog up"
  host_ended 3
  up_as_native
  said "after: enabled=0 active=0 window=0 clicks-during=0"
  said "ended: quit 3"

  CASE=$kind-sysmenu
  start_host --close sysmenu "${args[@]}"
  win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
  sleep 2
  e2e_is_visible "$win" || e2e_fail "$CASE: the disabled window's system menu closed it"
  if [ "$kind" = native ]; then
    e2e_focus "$win"
    e2e_keys Escape
    e2e_wait_gone "$win" || e2e_fail "$CASE: Esc did not close the dialog box"
  else
    leave "$win"
  fi
  after_call_the_host_takes_clicks
  up_as_native
done

# A quit posted to the host's thread: the dialog ends, the host gets the quit afterwards, its
# window enabled and active again. (A native dialog box under Wine leaves its owner disabled here.)
CASE=dialog-quit
start_host --close quit "$library"
win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
e2e_wait_gone "$win" || e2e_fail "$CASE: a quit left the dialog up"
host_ended 5
up_as_native
said "after: enabled=1 active=1 window=1 clicks-during=0"
said "ended: quit 5"

# An error box over the dialog (no definitions files beside the host): the host stays disabled
# under both, and after the box too, until the dialog is closed.
press_query() {
  local known
  mapfile -t known < <(e2e_visible_windows)
  e2e_frame "$1" 770 446 || e2e_fail "$CASE: the dialog is not of its design size"
  e2e_click_form "$1" "${QUERY[@]}"
  BOX=$(e2e_new_window "${known[@]}") || e2e_fail "$CASE: 查詢 showed no error box"
}
CASE=error-box
start_host "$library"
win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
e2e_focus "$win"
press_query "$win"
sleep 1
click_host
e2e_step "$CASE"
e2e_focus "$BOX"
e2e_keys Return
e2e_wait_gone "$BOX" || e2e_fail "$CASE: the error box stays"
click_host
e2e_focus "$win"
e2e_keys Tab space # from 查詢 to the exit button
e2e_wait_gone "$win" || e2e_fail "$CASE: the exit button did not close the dialog"
after_call_the_host_takes_clicks
said "watch: windows=2 enabled=0"
said "watch: windows=1 enabled=0"

for close in wmclose@2:3 quit@2:5; do
  CASE=error-box-${close%%@*}
  start_host --close "${close%%:*}" "$library"
  win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
  e2e_focus "$win"
  press_query "$win"
  e2e_wait_gone "$BOX" || e2e_fail "$CASE: the error box stays"
  e2e_wait_gone "$win" || e2e_fail "$CASE: the dialog stays"
  host_ended "${close##*:}"
  said "watch: windows=2 enabled=0"
  said "ended: quit ${close##*:}"
done

# The compiler's runtime DLLs under their usual names, already loaded by the host from its own
# folder: stand-ins that end the process when used. The dialog runs on the site folder's own.
CASE=runtime-stand-ins
preload=()
for dll in "$PROGRAM"/standins/*.dll; do preload+=(--preload "$(winpath "$dll")"); done
start_host --modules "${preload[@]}" "$library"
win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
e2e_step "$CASE"
leave "$win"
after_call_the_host_takes_clicks
site_lower=$(winpath "$SITE" | tr 'A-Z' 'a-z')
program_lower=$(winpath "$PROGRAM" | tr 'A-Z' 'a-z')
modules=$(grep '^module: ' <<<"$LOG" | tr 'A-Z' 'a-z')
for dll in "$PROGRAM"/standins/*.dll; do
  name=$(basename "$dll" | tr 'A-Z' 'a-z')
  private=vtr${name#lib}
  [ "$(grep -cF "\\$name" <<<"$modules")" = 1 ] || e2e_fail "$CASE: $name loaded other than once: $modules"
  grep -qxF "module: $program_lower\\standins\\$name" <<<"$modules" || e2e_fail "$CASE: the host's $name is not its own"
  grep -qxF "module: $site_lower\\$private" <<<"$modules" || e2e_fail "$CASE: $private not from the site folder: $modules"
done

# Which Firebird client a press loads, by the definitions beside the program: a bare name finds the
# folder's own fbclient.dll when the site has none, and a site's own client first, beside the
# program or named by its path; never one in the current folder. (The server on port 1 refuses:
# the press ends in an error box, which is closed, then the dialog.)
client_case() {
  local vendor=$1 expected=$2
  CASE=client-$3
  printf '[Halvane]\r\nDriverName=Interbase\r\nDatabase=127.0.0.1/1:C:\\nowhere.fdb\r\nUser_Name=SYSDBA\r\nConnectTimeout=5\r\n' \
    >"$PROGRAM/dbxconnections.ini"
  printf '[Interbase]\r\nGetDriverFunc=VANTRELFB\r\nLibraryName=vantrelfb.dll\r\nVendorLib=%s\r\n' "$vendor" >"$PROGRAM/dbxdrivers.ini"
  cd "$WORK/current"
  start_host --modules "$library"
  cd "$WORK"
  win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
  e2e_focus "$win"
  press_query "$win"
  e2e_focus "$BOX"
  e2e_keys Return
  e2e_wait_gone "$BOX" || e2e_fail "$CASE: the error box stays"
  e2e_focus "$win"
  e2e_keys Tab space
  e2e_wait_gone "$win" || e2e_fail "$CASE: the exit button did not close the dialog"
  after_call_the_host_takes_clicks
  local loaded
  loaded=$(grep -i '^module: .*\\fbclient\.dll$' <<<"$LOG" | tr 'A-Z' 'a-z' || true)
  [ "$loaded" = "module: $(winpath "$expected" | tr 'A-Z' 'a-z')" ] || e2e_fail "$CASE: the client loaded is '$loaded', not $expected"
  rm -f "$PROGRAM/dbxconnections.ini" "$PROGRAM/dbxdrivers.ini"
}
mkdir -p "$WORK/current" "$WORK/kit"
cp "$SITE/fbclient.dll" "$WORK/current/"
client_case fbclient.dll "$SITE/fbclient.dll" folders-own
cp "$SITE/fbclient.dll" "$WORK/kit/"
client_case "$(winpath "$WORK/kit/fbclient.dll")" "$WORK/kit/fbclient.dll" "named-by-path"
cp "$SITE/fbclient.dll" "$PROGRAM/"
client_case fbclient.dll "$PROGRAM/fbclient.dll" "beside-the-program"
rm -f "$PROGRAM/fbclient.dll"

# A press whose months take seconds each, on the run's server (a view whose rows for S501 cost a
# cross join to find): the host's window keeps answering the messages sent to it meanwhile,
# as Windows asks before it calls a program "Not Responding" (the dialog waits on the connection's
# thread, its own loop serving the thread's messages); Esc stops the press.
CASE=long-statement
server=${VANTREL_FBSERVER_DIR:?the folder of the test run server}
port=$(cat "$server/port") password=$(cat "$server/password")
slow_db=$server/db/guest-slow-$$.fdb
isql-fb -q -b -user SYSDBA -password "$password" >"$OUT/slow-db.log" 2>&1 <<SQL || e2e_fail "$CASE: the slow database: $(cat "$OUT/slow-db.log")"
create database '127.0.0.1/$port:$slow_db' default character set utf8;
create table BIG (N integer);
create table MAST_BASE (YY varchar(4) not null, MM varchar(2) not null, ACC_NO varchar(20) not null, R_AMOUNT numeric(18,2));
create view ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) as
  select m.YY, m.MM, m.ACC_NO, m.R_AMOUNT from MAST_BASE m
  where m.ACC_NO <> 'S501'
     or (select count(*) from BIG a, BIG b where a.N + b.N < m.R_AMOUNT - m.R_AMOUNT - 1) = 0;
create table ACC_KIND (ACC_NO varchar(20) not null primary key, ACC_NAME varchar(25), KIND_CODE char(1), KIND_CODE_NAME varchar(10));
insert into ACC_KIND values ('S501', '慢科目', 'S', '測試');
set term ^;
execute block as declare i integer = 0; begin
  while (i < 2600) do begin insert into BIG values (:i); i = i + 1; end
  i = 1;
  while (i <= 12) do begin insert into MAST_BASE values ('2030', lpad(:i, 2, '0'), 'S501', 100 * :i); i = i + 1; end
end^
set term ;^
commit;
SQL
printf '[Halvane]\r\nDriverName=Interbase\r\nDatabase=127.0.0.1/%s:%s\r\nUser_Name=SYSDBA\r\nPassword=%s\r\n' \
  "$port" "$slow_db" "$password" >"$PROGRAM/dbxconnections.ini"
printf '[Interbase]\r\nGetDriverFunc=VANTRELFB\r\nLibraryName=vantrelfb.dll\r\nVendorLib=fbclient.dll\r\n' >"$PROGRAM/dbxdrivers.ini"
start_host --heartbeat "$library"
win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
e2e_focus "$win"
e2e_type 2030
e2e_keys Return
e2e_type S501
e2e_keys Return Return space # the name looked up, then 查詢
sleep 8                      # into the months that take seconds
e2e_step "$CASE"
e2e_keys Escape
sleep 1
e2e_keys Tab space # from 查詢 to the exit button
e2e_wait_gone "$win" || e2e_fail "$CASE: the exit button did not close the dialog"
after_call_the_host_takes_clicks
answers=$(sed -n 's/^heartbeat: answers=\([0-9]*\) longest=\([0-9]*\)$/\1 \2/p' <<<"$LOG")
read -r count longest <<<"$answers"
[ -n "$count" ] && [ "$count" -ge 50 ] && [ "$longest" -lt 1000 ] \
  || e2e_fail "$CASE: the host's window did not answer during the press: $(grep '^heartbeat:' <<<"$LOG")"
echo "e2e: during a press of seconds a month, the host's window answered $count times, the longest after $longest ms"
isql-fb -q -user SYSDBA -password "$password" >/dev/null 2>&1 <<SQL || true
connect '127.0.0.1/$port:$slow_db';
drop database;
SQL
rm -f "$PROGRAM/dbxconnections.ini" "$PROGRAM/dbxdrivers.ini"

# A folder that lacks a file, started from a folder that has a copy of it: the copy is never taken,
# ShowDlg returns 0, the host goes on, and the debug output says which file is missing (as Wine
# traces it: backslashes and quotes escaped).
traced() {
  sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$1"
}
missing() {
  local name=$1 broken="$WORK/broken-$1" cwd="$WORK/cwd-$1"
  local shown
  shown=$(traced "${2//@/$(winpath "$WORK")\\broken-$1}")
  CASE=missing-$name
  rm -rf "$broken" "$cwd"
  cp -r "$SITE" "$broken"
  mkdir -p "$cwd"
  mv "$broken/$name" "$cwd/"
  cd "$cwd"
  start_host "$(winpath "$broken/Vantrel.dll")"
  cd "$WORK"
  sleep 2
  click_host
  host_ended 0
  said "ShowDlg returned 0"
  said "after: enabled=1 active=1 window=1 clicks-during=0"
  grep -qF "Vantrel: the dialog cannot be shown: $shown" <<<"$LOG" || e2e_fail "$CASE: the debug output did not say '$shown': $LOG"
}
missing Qt6WidgetsVantrel.dll '@\Qt6WidgetsVantrel.dll is missing'
missing vtrstdc++-6.dll '@\vtrstdc++-6.dll is missing'
missing VantrelCore.dll '@\VantrelCore.dll is missing'
missing platforms 'no platform plugin for "windows" in @\platforms'

# At 192 DPI the dialog is twice its designed size, larger than this 1280 x 800 screen: it stays on
# the screen, its content scrolling, and its exit button is reached from the keyboard.
CASE=dpi-192
logpixels() {
  WINEPREFIX=$WINEDIR/prefix WINEDEBUG=-all timeout -k 10 60 wine reg "$1" 'HKCU\Control Panel\Desktop' /v LogPixels \
    "${@:2}" /f >/dev/null 2>&1
}
trap 'logpixels delete || true; e2e_cleanup' EXIT
logpixels add /t REG_DWORD /d 192 || e2e_fail "$CASE: cannot set Wine's DPI"
start_host "$library"
win=$(e2e_window "$TITLE") || e2e_fail "$CASE: no dialog"
e2e_geometry "$win" || e2e_fail "$CASE: the dialog is gone"
[ "$GW" -gt $((770 * 3 / 2)) ] || e2e_fail "$CASE: the dialog is ${GW} wide: not scaled for 192 DPI"
[ "$GX" -ge 0 ] && [ "$GY" -ge 0 ] && [ $((GX + GW)) -le 1280 ] && [ $((GY + GH)) -le 800 ] \
  || e2e_fail "$CASE: the dialog at $GX,$GY, $GW x $GH is off the 1280 x 800 screen"
e2e_step "$CASE"
e2e_focus "$win"
e2e_keys shift+Tab shift+Tab shift+Tab
e2e_step "$CASE-exit-button"
e2e_keys space
e2e_wait_gone "$win" || e2e_fail "$CASE: the exit button did not close the dialog"
after_call_the_host_takes_clicks
logpixels delete

# Qt's variables set for the host's own Qt do not switch the dialog off: it shows on its own
# platform.
for platform in offscreen direct2d xcb; do
  CASE=host-qt-$platform
  QT_QPA_PLATFORM=$platform start_host "$library"
  win=$(e2e_window "$TITLE") || e2e_fail "$CASE: QT_QPA_PLATFORM=$platform switched the dialog off"
  leave "$win"
  after_call_the_host_takes_clicks
done

echo "e2e: the dialog as a guest of a host with a window (clicks, closing, quitting, an error box, each as a native dialog box), stand-ins of the runtime DLLs, four missing files, 192 DPI, three platforms of the host's Qt; pictures and logs in $OUT"
