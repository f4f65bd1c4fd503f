#!/usr/bin/env bash
# The dialog from the keyboard alone: Enter (either one, also with Shift or Ctrl) steps through the boxes, Space presses the focused
# button, F4 opens the lookup, whose search and pick also go by keys, Alt+Y confirms, Alt+C cancels.
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
. "$SRC/tests/e2e/lib.sh"
e2e_init

# Places in the analysis form's client area (analysis/FrmVantrel.ui; 770 x 446).
FORM_W=770 FORM_H=446
ACC_BOX=(232 13 137 20)    # Ed_AccNo
NAME_BOX=(369 13 215 20)   # bsSkinEdit2
CHART=(178 43 590 360)     # Chart1
# In the lookup dialog (lookup/Getdata.ui): a blank stretch of the grid's first column.
ROW_PROBE_X=167 ROW_TOP=90 ROW_SPAN=284

crop_form() {
  local area
  e2e_capture || return 1
  area=$(e2e_form_rect "$win" "${@:2}") || return 1
  e2e_crop "$SCREEN" "$area" "$1"
}

name_differs_from() {
  crop_form "$WORK/name-now.png" "${NAME_BOX[@]}" && e2e_differ "$WORK/name-now.png" "$1"
}

chart_shows() {
  local area
  e2e_capture || return 1
  area=$(e2e_form_rect "$win" "${CHART[@]}") || return 1
  [ "$(e2e_bars "$SCREEN" "$area" '#0000FF')" = "$1" ] && [ "$(e2e_bars "$SCREEN" "$area" '#FF0000')" = "$2" ]
}

lookup_row_moved_from() {
  e2e_capture || return 1
  e2e_geometry "$lookup" || return 1
  ROW=$(e2e_highlight_row "$SCREEN" $((GX + ROW_PROBE_X)) $((GY + ROW_TOP)) "$ROW_SPAN") || return 1
  [ "$ROW" != "$1" ]
}

lookup_differs_from() {
  local area
  e2e_capture || return 1
  area=$(e2e_window_area "$lookup") || return 1
  e2e_crop "$SCREEN" "$area" "$WORK/lookup-now.png" && e2e_differ "$WORK/lookup-now.png" "$1"
}

open_lookup() {
  e2e_keys F4
  lookup=$(e2e_window '資料查詢擷取') || e2e_fail "F4 opened no lookup"
  e2e_focus "$lookup"
}

close_lookup() {
  e2e_keys "$1"
  e2e_wait_gone "$lookup" || e2e_fail "$1 did not close the lookup"
  e2e_focus "$win"
}

e2e_start_x
e2e_sample_db
e2e_start_host
win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window"
e2e_frame "$win" "$FORM_W" "$FORM_H" || e2e_fail "the dialog is not a framed $FORM_W x $FORM_H form"
e2e_focus "$win"
e2e_step opened
crop_form "$WORK/name-empty.png" "${NAME_BOX[@]}"

# Year, the keypad's Enter, code, Shift+Enter (the name shows), Ctrl with the keypad's Enter (on to
# the query button), Space: every Enter steps.
e2e_type 2025
e2e_keys KP_Enter
e2e_type 4101
e2e_keys shift+Return
e2e_until "$E2E_TIMEOUT" name_differs_from "$WORK/name-empty.png" || e2e_fail "no name shown for 4101"
crop_form "$WORK/name-4101.png" "${NAME_BOX[@]}"
e2e_keys ctrl+KP_Enter space
e2e_until "$E2E_TIMEOUT" chart_shows 12 0 || e2e_fail "the chart does not show 12 blue bars for 4101"
e2e_step queried

# Back to the account box; F4. Field chooser: Down takes its first field (會計科目); Tab to the
# match modes, Right to 字首, Tab to the search text, 71, Enter; Tab to the grid, Down twice: 7111.
e2e_keys shift+Tab shift+Tab
open_lookup
e2e_step lookup
e2e_crop "$SHOT" "$(e2e_window_area "$lookup")" "$WORK/lookup-all.png"
e2e_keys Down Tab Right Tab
e2e_type 71
e2e_keys Return
e2e_until "$E2E_TIMEOUT" lookup_differs_from "$WORK/lookup-all.png" || e2e_fail "the search showed nothing new"
e2e_until "$E2E_TIMEOUT" lookup_row_moved_from none || e2e_fail "no current row after the search"
rows=("$ROW")
e2e_keys Tab
for _ in 1 2; do
  e2e_keys Down
  e2e_until "$E2E_TIMEOUT" lookup_row_moved_from "$ROW" || e2e_fail "Down did not move the current row"
  rows+=("$ROW")
done
if [ $((rows[1] - rows[0])) -le 0 ] || [ $((rows[2] - rows[1])) -ne $((rows[1] - rows[0])) ]; then
  e2e_fail "Down twice went to rows ${rows[*]}"
fi
e2e_step picked
close_lookup alt+y
e2e_until "$E2E_TIMEOUT" name_differs_from "$WORK/name-4101.png" || e2e_fail "Alt+Y did not take the pick"

# The focus is back in the account box: Enter, Enter, Space queries 7111.
e2e_keys Return Return space
e2e_until "$E2E_TIMEOUT" chart_shows 8 4 || e2e_fail "the chart does not show 8 blue and 4 red bars for 7111"
e2e_step queried-again
# Both boxes while the focus is on the query button: no text cursor, no selection.
crop_form "$WORK/code-7111.png" "${ACC_BOX[@]}"
crop_form "$WORK/name-7111.png" "${NAME_BOX[@]}"

# The lookup once more, on another row, left with Alt+C: the account stays as it was.
e2e_keys shift+Tab shift+Tab
open_lookup
e2e_keys Return Down Down
close_lookup alt+c
e2e_keys Return Return
crop_form "$WORK/code-now.png" "${ACC_BOX[@]}"
e2e_same "$WORK/code-now.png" "$WORK/code-7111.png" || e2e_fail "Alt+C changed the code"
crop_form "$WORK/name-now.png" "${NAME_BOX[@]}"
e2e_same "$WORK/name-now.png" "$WORK/name-7111.png" || e2e_fail "Alt+C changed the name"
e2e_step cancelled

# Out through the exit button, the next in the tab order.
e2e_keys Tab space
e2e_expect_host_output "ShowDlg returned 0"
echo "e2e: the dialog and the lookup driven from the keyboard; screenshots in $OUT"
