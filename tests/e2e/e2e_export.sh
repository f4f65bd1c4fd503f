#!/usr/bin/env bash
# The figures leave the dialog, from the keyboard alone: after a query, Tab to the chart, Shift+F10
# opens its menu, 另存圖表… opens the save dialog, which proposes the query's name in the user's
# documents, and Return saves the picture; the grid's menu from the context-menu key saves the
# twelve totals as CSV the same way.
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
. "$SRC/tests/e2e/lib.sh"
e2e_init

FORM_W=770 FORM_H=446
CHART=(178 43 590 360) # Chart1 (analysis/FrmVantrel.ui)
BLUE='#0000FF'

chart_shows() {
  local area
  e2e_capture || return 1
  area=$(e2e_form_rect "$win" "${CHART[@]}") || return 1
  [ "$(e2e_bars "$SCREEN" "$area" "$BLUE")" = "$1" ]
}

# A popup menu (it has no title) came up.
menu_open() {
  mapfile -t known < <(e2e_visible_windows)
  e2e_keys "$@"
  menu=$(e2e_new_window "${known[@]}") || e2e_fail "$* opened no menu"
}

e2e_start_x
e2e_sample_db
# The user's documents, where the save dialogs open first.
export HOME=$WORK
mkdir -p "$HOME/Documents"
DOCS=$HOME/Documents
e2e_start_host
win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window"
e2e_frame "$win" "$FORM_W" "$FORM_H" || e2e_fail "the dialog is not a framed $FORM_W x $FORM_H form"
e2e_focus "$win"

# Year, code, the query button (Space), twelve blue bars.
e2e_type 2025
e2e_keys Return
e2e_type 4101
e2e_keys Return Return space
e2e_until "$E2E_TIMEOUT" chart_shows 12 || e2e_fail "the chart does not show 12 blue bars for 4101"

# From the query button past the exit button and the grid to the chart; its menu by Shift+F10.
e2e_keys Tab Tab Tab
menu_open shift+F10
e2e_step chart-menu
e2e_keys Down Down Return
e2e_wait_gone "$menu" || e2e_fail "the chart's menu stays open"
dialog=$(e2e_window '另存圖表') || e2e_fail "另存圖表… opened no save dialog"
e2e_focus "$dialog"
e2e_step save-dialog
started=$(date +%s%N)
e2e_keys Return
png=$DOCS/收入費用分析_2025_4101.png
e2e_until "$E2E_TIMEOUT" test -s "$png" || e2e_fail "no $png: $(ls -A "$DOCS")"
echo "e2e: the picture was there $((($(date +%s%N) - started) / 1000000)) ms after Return in the dialog (key delays included)"
e2e_wait_gone "$dialog" || e2e_fail "the save dialog stays open"
# The chart's own size: its part of the panel, less the panel's border.
read -r kind pw ph < <(identify -format '%m %w %h\n' "$png")
[ "$kind" = PNG ] && [ "$pw" -le "${CHART[2]}" ] && [ "$pw" -ge $((CHART[2] - 8)) ] \
  && [ "$ph" -le "${CHART[3]}" ] && [ "$ph" -ge $((CHART[3] - 8)) ] \
  || e2e_fail "the picture is $kind ${pw}x$ph, not the chart's size"
[ "$(e2e_bars "$png" "${pw}x${ph}+0+0" "$BLUE")" = 12 ] || e2e_fail "the picture does not show 12 blue bars"
cp "$png" "$OUT/chart.png"

# The grid's menu from the context-menu key: 匯出 CSV…, Return in the dialog.
e2e_focus "$win"
e2e_keys shift+Tab
menu_open Menu
e2e_step grid-menu
e2e_keys Down Down Return
e2e_wait_gone "$menu" || e2e_fail "the grid's menu stays open"
dialog=$(e2e_window '匯出 CSV') || e2e_fail "匯出 CSV… opened no save dialog"
e2e_focus "$dialog"
e2e_keys Return
csv=$DOCS/收入費用分析_2025_4101.csv
e2e_until "$E2E_TIMEOUT" test -s "$csv" || e2e_fail "no $csv: $(ls -A "$DOCS")"
e2e_wait_gone "$dialog" || e2e_fail "the save dialog stays open"
[ "$(head -c 3 "$csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || e2e_fail "the CSV has no byte-order mark"
[ "$(tail -c +4 "$csv" | head -n 1 | tr -d '\r')" = "月,收支金額" ] || e2e_fail "the CSV's first line: $(head -n 1 "$csv")"
[ "$(grep -cE '^(0[1-9]|1[0-2]),[0-9]+(\.[0-9]+)?'$'\r''$' "$csv")" = 12 ] || e2e_fail "the CSV has not twelve months: $(cat "$csv")"
cp "$csv" "$OUT/months.csv"

# Out: back past the grid to the exit button.
e2e_focus "$win"
e2e_keys shift+Tab space
e2e_expect_host_output "ShowDlg returned 0"
echo "e2e: the chart saved as a picture and the totals as CSV from the keyboard; files and screenshots in $OUT"
