#!/usr/bin/env bash
# One session with the mouse and the keyboard over the sample database: a year and a code typed
# (the account's name appears), a query (the grid and the chart fill), an account picked in the
# lookup dialog by a prefix search and the navigation buttons, a second query, the window rolled
# up and down with its caption button, and closed with the close button.
#
#   e2e_full.sh HOST SOURCE OUTPUT
# With VANTREL_UPDATE_DOCS=1 it also writes the README's pictures, docs/dialog.png and
# docs/lookup.png; it needs no CMake for that, only a built host:
#   VANTREL_UPDATE_DOCS=1 tests/e2e/e2e_full.sh build/vantrel-host . build/test-output/e2e/full
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
. "$SRC/tests/e2e/lib.sh"
e2e_init

# Places in the analysis form's client area (analysis/FrmVantrel.ui; 770 x 446).
FORM_W=770 FORM_H=446
NAME_BOX=(369 13 215 20)   # bsSkinEdit2
GRID=(2 43 176 360)        # zebdbgrid1 in bsSkinPanel4
CHART=(178 43 590 360)     # Chart1, the rest of bsSkinPanel2
ACC_BUTTON=(359 23)        # the button at the right end of Ed_AccNo (232, 13, 137 x 20)
QUERY=(625 25)             # bsSkinButton1
# Places in the lookup dialog (lookup/Getdata.ui; 543 x 415, no frame).
CHOOSER_ARROW=(144 29)     # the right end of ComboBox1 (24, 19, 129 x 21)
PREFIX=(263 25)            # 字首, the middle one of RadioGroup1's three columns (158, 8, 211 x 34)
SEARCH_TEXT=(436 27)       # Edit1
declare -A NAV_X=([首筆]=45 [前筆]=90 [次筆]=135 [末筆]=181)  # the four 45 x 38 buttons at y 44
NAV_Y=63
OK_BUTTON=(363 385)        # BTCMDOK in Panel2, the bottom 41 pixels
ROW_PROBE_X=167 ROW_TOP=90 ROW_SPAN=284  # a blank stretch of the grid's first column
FIELDS=4                   # the chooser lists ACC_KIND's four fields

BLUE='#0000FF' RED='#FF0000'

# The name box and the grid as they are now, into files.
crop_name() { e2e_capture && e2e_crop "$SCREEN" "$(e2e_form_rect "$win" "${NAME_BOX[@]}")" "$1"; }
crop_grid() { e2e_capture && e2e_crop "$SCREEN" "$(e2e_form_rect "$win" "${GRID[@]}")" "$1"; }

name_differs_from() {
  crop_name "$WORK/name-now.png" && e2e_differ "$WORK/name-now.png" "$1"
}

# The chart shows $1 blue and $2 red bars.
chart_shows() {
  local area blue red
  e2e_capture || return 1
  area=$(e2e_form_rect "$win" "${CHART[@]}") || return 1
  blue=$(e2e_bars "$SCREEN" "$area" "$BLUE")
  red=$(e2e_bars "$SCREEN" "$area" "$RED")
  [ "$blue" = "$1" ] && [ "$red" = "$2" ]
}

# The lookup grid's current row (the highlighted band) is somewhere else than $1; sets ROW.
lookup_row_moved_from() {
  local x y
  e2e_capture || return 1
  e2e_geometry "$lookup" || return 1
  x=$((GX + ROW_PROBE_X)) y=$((GY + ROW_TOP))
  ROW=$(e2e_highlight_row "$SCREEN" "$x" "$y" "$ROW_SPAN") || return 1
  [ "$ROW" != "$1" ]
}

grid_differs_from() {
  crop_grid "$WORK/grid-now.png" && e2e_differ "$WORK/grid-now.png" "$1"
}

crop_lookup() { e2e_capture && e2e_crop "$SCREEN" "$(e2e_window_area "$lookup")" "$1"; }

lookup_differs_from() {
  crop_lookup "$WORK/lookup-now.png" && e2e_differ "$WORK/lookup-now.png" "$1"
}

e2e_start_x
e2e_sample_db
e2e_start_host
win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window"
e2e_frame "$win" "$FORM_W" "$FORM_H" || e2e_fail "the dialog is $GW x $GH, not a framed $FORM_W x $FORM_H form"
e2e_geometry "$win"
full_height=$GH
e2e_focus "$win"
e2e_step opened
crop_name "$WORK/name-empty.png"
crop_grid "$WORK/grid-zero.png"

# 1. A year and a code typed; leaving the code box shows the account's name.
e2e_type 2025
e2e_keys Tab
e2e_type 4101
e2e_keys Tab
e2e_until "$E2E_TIMEOUT" name_differs_from "$WORK/name-empty.png" || e2e_fail "no name shown for 4101"
crop_name "$WORK/name-4101.png"
e2e_step code-left

# 2. The query: twelve months of sales, all positive.
e2e_click_form "$win" "${QUERY[@]}"
e2e_until "$E2E_TIMEOUT" chart_shows 12 0 || e2e_fail "the chart does not show 12 blue bars for 4101"
grid_differs_from "$WORK/grid-zero.png" || e2e_fail "the grid did not change with the query"
e2e_step queried

# 3. The lookup, opened with the button inside the account box.
e2e_click_form "$win" "${ACC_BUTTON[@]}"
lookup=$(e2e_window '資料查詢擷取') || e2e_fail "no lookup dialog"
e2e_focus "$lookup"
e2e_step lookup
# The field chooser's list: its first entry, 會計科目 (ACC_NO).
mapfile -t known < <(e2e_visible_windows)
e2e_click_window "$lookup" "${CHOOSER_ARROW[@]}"
list=$(e2e_new_window "${known[@]}") || e2e_fail "the field chooser's list did not open"
e2e_geometry "$list"
e2e_click $((GX + GW / 2)) $((GY + GH / (2 * FIELDS)))
e2e_wait_gone "$list" || e2e_fail "the field chooser's list stays open"
# Prefix 71: 7101, 7102, 7111, 7151, 7161.
e2e_click_window "$lookup" "${PREFIX[@]}"
e2e_click_window "$lookup" "${SEARCH_TEXT[@]}"
crop_lookup "$WORK/lookup-all.png"
e2e_type 71
e2e_keys Return
e2e_until "$E2E_TIMEOUT" lookup_differs_from "$WORK/lookup-all.png" || e2e_fail "the search showed nothing new"
e2e_until "$E2E_TIMEOUT" lookup_row_moved_from none || e2e_fail "no current row after the search"
row0=$ROW
e2e_step searched
# Last, prior, first, next, next: rows 4, 3, 0, 1, 2 of the five; 7111 is current at the end.
declare -A at
for move in 末筆:4 前筆:3 首筆:0 次筆:1 次筆:2; do
  button=${move%%:*}
  e2e_click_window "$lookup" "${NAV_X[$button]}" "$NAV_Y"
  e2e_until "$E2E_TIMEOUT" lookup_row_moved_from "$ROW" || e2e_fail "$button did not move the current row"
  at[${move#*:}]=$ROW
done
[ "${at[0]}" = "$row0" ] || e2e_fail "首筆 went to ${at[0]}, the search started at $row0"
step=$((at[1] - at[0]))
[ "$step" -gt 0 ] || e2e_fail "次筆 did not go down"
for i in 2 3 4; do
  [ "${at[$i]}" -eq $((at[0] + i * step)) ] || e2e_fail "row $i is at ${at[$i]}, not $((at[0] + i * step))"
done
e2e_step picked
e2e_capture
e2e_docs "$SCREEN" "$(e2e_window_area "$win")" lookup.png
e2e_click_window "$lookup" "${OK_BUTTON[@]}"
e2e_wait_gone "$lookup" || e2e_fail "確定 did not close the lookup"
e2e_focus "$win"
e2e_until "$E2E_TIMEOUT" name_differs_from "$WORK/name-4101.png" || e2e_fail "the name did not change with the pick"
e2e_step confirmed

# Query again: 7111, exchange gains and losses, four months below zero.
e2e_click_form "$win" "${QUERY[@]}"
e2e_until "$E2E_TIMEOUT" chart_shows 8 4 || e2e_fail "the chart does not show 8 blue and 4 red bars for 7111"
e2e_step queried-again
e2e_capture
e2e_docs "$SCREEN" "$(e2e_window_area "$win")" dialog.png

# 4. Rolled up to the caption bar and down again.
e2e_click_caption "$win" rollup
e2e_until "$E2E_TIMEOUT" e2e_height_is "$win" "$FRAME_CAPTION" || e2e_fail "rolled up, the window is $GH high"
e2e_step rolled-up
e2e_geometry "$win"
below="${GW}x$((full_height - FRAME_CAPTION))+${GX}+$((GY + FRAME_CAPTION))"
[ "$(e2e_pixels "$SHOT" "$below" '#000000')" -eq $((GW * (full_height - FRAME_CAPTION))) ] \
  || e2e_fail "rolled up, something is still drawn below the caption"
e2e_click_caption "$win" rollup
e2e_until "$E2E_TIMEOUT" e2e_height_is "$win" "$full_height" || e2e_fail "rolled down, the window is $GH high"
e2e_until "$E2E_TIMEOUT" chart_shows 8 4 || e2e_fail "rolled down, the chart is not back"
e2e_step rolled-down

# 5. Closed with the frame's close button.
e2e_click_caption "$win" close
e2e_expect_host_output "ShowDlg returned 0"
echo "e2e: typed, queried, picked, rolled and closed; screenshots in $OUT"
