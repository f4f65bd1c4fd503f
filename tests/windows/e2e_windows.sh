#!/usr/bin/env bash
# The Windows library as a site receives it, under Wine: the folder the zip holds installed in a
# folder of its own (whose name needs wide-character calls), and the plain host in another folder
# loading Vantrel.dll by its full path, by name and by ordinal, twice in one process, and loaded,
# called and unloaded three times; then the folder copied beside the host's executable; then the
# folder with its platform plugin, or a Qt DLL, missing or broken. The real window on the Windows
# platform each time, closed from the keyboard; once a query against the run's server from the
# keyboard, whose figures the CSV it exports must hold. First, the folder's licence notices and README.
#   e2e_windows.sh BUILD SOURCE OUTPUT WINE_DIR
set -euo pipefail
BUILD=${1:?build folder} SRC=${2:?source folder} OUT=${3:?output folder} WINEDIR=${4:?wine folder}
HOST=$BUILD/vantrel-host.exe
. "$SRC/tests/windows/wine-e2e.sh"

SITE="$WORK/site/Vantrel 網站"
PROGRAM=$WORK/program
cmake --install "$BUILD" --prefix "$SITE" >/dev/null || e2e_fail "cmake --install"
# The licence notices of what the folder carries, as Windows text, and the README's word on
# replacing the folder's files.
for f in README.txt LGPL-3.0.txt GPL-3.0.txt Qt-third-party.txt GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt mingw-w64.txt; do
  [ -s "$SITE/licenses/$f" ] || e2e_fail "licenses\\$f is missing"
  [ "$(grep -c $'\r$' "$SITE/licenses/$f")" = "$(wc -l <"$SITE/licenses/$f")" ] || e2e_fail "licenses\\$f has lines without CRLF"
done
for part in 'FreeType' 'HarfBuzz' 'LibPNG' 'PCRE2' 'Data Compression Library (zlib)' 'Efficient Binary-Decimal' 'Unicode Character Database'; do
  grep -qF "$part" "$SITE/licenses/Qt-third-party.txt" || e2e_fail "Qt-third-party.txt does not name $part"
done
grep -qF "Replace this folder's" "$SITE/README.txt" && grep -qF "files only while the program is closed" "$SITE/README.txt" \
  || e2e_fail "README.txt does not say to replace the files with the program closed"

mkdir -p "$PROGRAM/platforms"
cp "$BUILD/vantrel-host.exe" "$PROGRAM/"
# Another copy of the platform plugin beside the program: the library must take the one beside it.
cp "$SITE/platforms/"*.dll "$PROGRAM/platforms/"

winpath() {
  local p
  p=$(readlink -f "$1")
  echo "Z:${p//\//\\}"
}

# start_host EXE ARGS...: the host under Wine with nothing on Wine's PATH: what the library needs
# must be found beside it.
start_host() {
  VANTREL_WINE_NO_PATH=1 "$SRC/windows/wine-run.sh" "$WINEDIR" "$@" >"$OUT/host.log" 2>"$OUT/host.err" &
  HOST_PID=$!
  STARTED=$(date +%s%N)
}

# dialog NAME: waits for the dialog, keeps a picture, leaves through the exit button by keyboard
# (back from the year box past the chart and the grid to the exit button, as on Linux).
dialog() {
  local win
  win=$(e2e_window '收入費用分析') || e2e_fail "$1: no dialog window"
  [ -n "${STARTED:-}" ] && echo "e2e: $1: the dialog was shown $((($(date +%s%N) - STARTED) / 1000000)) ms after the host started"
  STARTED=
  e2e_focus "$win"
  e2e_step "$1"
  e2e_keys shift+Tab shift+Tab shift+Tab space
  e2e_wait_gone "$win" || e2e_fail "$1: the exit button did not close the dialog"
}

# host_said N: the host ended by itself, having printed "ShowDlg returned 0" N times.
host_said() {
  local end=$((SECONDS + E2E_TIMEOUT))
  while kill -0 "$HOST_PID" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && e2e_fail "the host did not end: $(cat "$OUT/host.log")"
    sleep 0.1
  done
  wait "$HOST_PID" || e2e_fail "the host exited with $?: $(cat "$OUT/host.log" "$OUT/host.err")"
  HOST_PID=
  local said
  said=$(grep -c '^ShowDlg returned 0' "$OUT/host.log" || true)
  [ "$said" = "$1" ] || e2e_fail "the host printed: $(cat "$OUT/host.log")"
  ! grep -q '^ShowDlg returned -1' "$OUT/host.log" || e2e_fail "the host printed: $(cat "$OUT/host.log")"
}

# Every Qt DLL, the platform plugin, the runtime under its own names and the dialog's DLL came from
# the site folder, once each; no runtime DLL under its usual name was loaded.
modules_from_site() {
  local site dll
  site=$(winpath "$SITE")
  ! tr -d '\r' <"$OUT/host.log" | grep -iE '^module: .*\\lib(stdc\+\+-6|gcc_s_[a-z0-9]+-1|winpthread-1)\.dll$' \
    || e2e_fail "a runtime DLL under its usual name was loaded"
  for dll in VantrelCore.dll Qt6CoreVantrel.dll Qt6GuiVantrel.dll Qt6WidgetsVantrel.dll Qt6SqlVantrel.dll \
             Qt6PrintSupportVantrel.dll vtrstdc++-6.dll vtrwinpthread-1.dll platforms\\qwindowsVantrel.dll; do
    local lines
    lines=$(tr -d '\r' <"$OUT/host.log" | grep -iF "\\${dll##*\\}" | grep '^module: ' || true)
    [ "$(printf '%s\n' "$lines" | grep -c .)" = 1 ] || e2e_fail "$dll loaded $(printf '%s\n' "$lines" | grep -c .) times: $lines"
    [ "${lines,,}" = "module: ${site,,}\\${dll,,}" ] || e2e_fail "$dll came from elsewhere: $lines"
  done
}

library=$(winpath "$SITE/Vantrel.dll")
# Qt's own texts in the dialog's language come with the folder.
[ -s "$SITE/translations/qtbase_zh_TW.qm" ] || e2e_fail "the site folder has no translations\\qtbase_zh_TW.qm"

start_host "$PROGRAM/vantrel-host.exe" --modules "$library"
dialog by-name
host_said 1
modules_from_site

# A query from the keyboard against the sample database on the run's Linux server, through the
# folder's own Firebird client (the definitions beside the program, as a site keeps them, name it
# by its bare name); then the grid's menu the Windows way: the context-menu key, 匯出 CSV…, the
# system's save dialog with a path typed into it; the twelve months as CSV must be the figures the
# server sums (isql on Linux, the same statement).
server=${VANTREL_FBSERVER_DIR:?the folder of the test run server}
port=$(cat "$server/port") password=$(cat "$server/password")
sample=$server/db/e2e-windows-$$.fdb
{ echo "create database '127.0.0.1/$port:$sample' default character set utf8;"
  cat "$SRC/sampledb/schema.sql" "$SRC/sampledb/data.sql"; echo "commit;"; } \
  | isql-fb -q -b -user SYSDBA -password "$password" -ch UTF8 >"$OUT/sample-db.log" 2>&1 \
  || e2e_fail "export: the sample database: $(tail -5 "$OUT/sample-db.log")"
printf '[Halvane]\r\nDriverName=Interbase\r\nDatabase=127.0.0.1/%s:%s\r\nUser_Name=SYSDBA\r\nPassword=%s\r\nSQLDialect=3\r\n' \
  "$port" "$sample" "$password" >"$PROGRAM/dbxconnections.ini"
printf '[Interbase]\r\nGetDriverFunc=VANTRELFB\r\nLibraryName=vantrelfb.dll\r\nVendorLib=fbclient.dll\r\n' >"$PROGRAM/dbxdrivers.ini"
start_host "$PROGRAM/vantrel-host.exe" "$library"
win=$(e2e_window '收入費用分析') || e2e_fail "export: no dialog window"
e2e_focus "$win"
e2e_type 2025
e2e_keys Return
e2e_type 4101
e2e_keys Return Return space # the name looked up, then 查詢
# The press is over when the host's attachment has read the account's rows of the year and holds no
# transaction (the statement is let go once the press ends): the next keys go to the dialog then.
rows=$(isql-fb -q -user SYSDBA -password "$password" 2>&1 <<SQL | awk 'NF { print $1; exit }'
connect '127.0.0.1/$port:$sample';
set heading off;
select count(*) from ACC_MAST where YY = '2025' and ACC_NO = '4101';
SQL
)
press_over() {
  local n
  n=$(isql-fb -q -user SYSDBA -password "$password" 2>/dev/null <<SQL | awk 'NF { print $1; exit }'
connect '127.0.0.1/$port:$sample';
set heading off;
select count(*) from MON\$ATTACHMENTS a join MON\$RECORD_STATS r on r.MON\$STAT_ID = a.MON\$STAT_ID
 where a.MON\$ATTACHMENT_ID <> current_connection and a.MON\$REMOTE_PROCESS containing 'vantrel-host'
   and r.MON\$RECORD_IDX_READS + r.MON\$RECORD_SEQ_READS >= $rows
   and not exists (select 1 from MON\$TRANSACTIONS t where t.MON\$ATTACHMENT_ID = a.MON\$ATTACHMENT_ID);
SQL
)
  [ "${n:-0}" -ge 1 ]
}
e2e_until "$E2E_TIMEOUT" press_over || e2e_fail "export: the press did not end (the account has $rows rows in 2025)"
e2e_step export-query
e2e_keys Tab Tab # from 查詢 past the exit button to the grid
mapfile -t known < <(e2e_visible_windows)
e2e_keys Menu
menu=$(e2e_new_window "${known[@]}") || e2e_fail "export: the context-menu key opened no menu"
e2e_step export-menu
e2e_keys Down Down Return
e2e_wait_gone "$menu" || e2e_fail "export: the menu stays open"
save=$(e2e_window '匯出 CSV') || e2e_fail "export: 匯出 CSV… opened no save dialog"
e2e_focus "$save"
e2e_step export-dialog
# The name box holds the proposed name: replaced (Wine's box takes no Ctrl+A).
e2e_keys End shift+Home
e2e_type "$(winpath "$WORK")\\months.csv"
e2e_keys Return
e2e_until "$E2E_TIMEOUT" test -s "$WORK/months.csv" || e2e_fail "export: no months.csv in $WORK"
[ "$(head -c 3 "$WORK/months.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || e2e_fail "export: the CSV has no byte-order mark"
sums=$(isql-fb -q -user SYSDBA -password "$password" 2>&1 <<SQL
connect '127.0.0.1/$port:$sample';
set heading off;
select MM, sum(R_AMOUNT) from ACC_MAST where YY = '2025' and ACC_NO = '4101' group by MM;
SQL
)
expected=$(printf '月,收支金額\r\n'
  for m in 01 02 03 04 05 06 07 08 09 10 11 12; do
    v=$(awk -v m="$m" '$1 == m { v = $2; if (v ~ /\./) { sub(/0+$/, "", v); sub(/\.$/, "", v) } print v }' <<<"$sums")
    printf '%s,%s\r\n' "$m" "${v:-0}"
  done)
grep -q ',[1-9]' <<<"$expected" || e2e_fail "export: isql found no figures: $sums"
[ "$(tail -c +4 "$WORK/months.csv")" = "$expected" ] || e2e_fail "export: the CSV holds $(cat -A "$WORK/months.csv")"
e2e_wait_gone "$save" || e2e_fail "export: the save dialog stays open"
e2e_focus "$win"
e2e_keys shift+Tab space # the grid, then the exit button
e2e_wait_gone "$win" || e2e_fail "export: the exit button did not close the dialog"
host_said 1
rm -f "$PROGRAM/dbxconnections.ini" "$PROGRAM/dbxdrivers.ini"
isql-fb -q -user SYSDBA -password "$password" >/dev/null 2>&1 <<SQL || true
connect '127.0.0.1/$port:$sample';
drop database;
SQL

start_host "$PROGRAM/vantrel-host.exe" --ordinal "$library"
dialog by-ordinal
host_said 1

start_host "$PROGRAM/vantrel-host.exe" --times 2 "$library"
dialog twice-first
dialog twice-second
host_said 2

start_host "$PROGRAM/vantrel-host.exe" --cycles 3 "$library"
for n in 1 2 3; do dialog "load-call-unload-$n"; done
host_said 3

# The folder's files copied beside the program's executable.
cp "$PROGRAM/vantrel-host.exe" "$SITE/"
start_host "$SITE/vantrel-host.exe"
dialog beside-the-program
host_said 1

# A folder that cannot show the dialog: ShowDlg returns 0 and the host goes on.
broken() {
  local dir=$WORK/$1
  rm -rf "$dir"
  cp -r "$SITE" "$dir"
  shift
  (cd "$dir" && "$@")
  start_host "$PROGRAM/vantrel-host.exe" "$(winpath "$dir/Vantrel.dll")"
  host_said 1
}
broken no-platform-plugin rm -r platforms
broken broken-platform-plugin sh -c 'head -c 4096 /dev/urandom >platforms/qwindowsVantrel.dll'
broken no-qt-widgets rm Qt6WidgetsVantrel.dll
broken no-dialog-dll rm VantrelCore.dll

echo "e2e: the Windows library from its own folder, by name and ordinal, the grid's CSV through the system's save dialog, twice, three load cycles, beside the program, and four broken folders; pictures in $OUT"
