#!/usr/bin/env bash
# A query that cannot reach the database shows the error box and leaves the dialog open and
# usable: the box closes with Enter, a second query shows it again, leaving the account box shows
# it once and lets the focus go on, the exit button still ends the call, and the host gets 0. Once
# for each way the connection can be missing.
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
. "$SRC/tests/e2e/lib.sh"
e2e_init

FORM_W=770 FORM_H=446  # analysis/FrmVantrel.ui

# case name | how the settings are broken
cases=(
  "missing-database|e2e_definitions \"\$WORK/missing.fdb\""
  "missing-definitions|e2e_settings \"\$WORK/none/dbxconnections.ini\" \"\$WORK/none/dbxdrivers.ini\""
)

# Presses KEY (Space on the focused query button) and closes the error box that comes up with Enter.
fails_with() {
  local -a known
  local box
  mapfile -t known < <(e2e_visible_windows)
  e2e_keys "$1"
  shift
  # The error box carries the dialog's caption.
  box=$(e2e_new_window "${known[@]}") || e2e_fail "$name: no error box"
  [ "$(xdotool getwindowname "$box")" = '收入費用分析' ] || e2e_fail "$name: a window '$(xdotool getwindowname "$box")' came up"
  e2e_step "$name-error-$1"
  e2e_focus "$box"
  e2e_keys Return
  e2e_wait_gone "$box" || e2e_fail "$name: Enter did not close the error box"
  e2e_is_visible "$win" || e2e_fail "$name: the dialog went with the error box"
  e2e_focus "$win"
}

query_fails() { fails_with space "$1"; }

e2e_start_x
e2e_sample_db
for c in "${cases[@]}"; do
  name=${c%%|*}
  e2e_definitions "$WORK/sample.fdb"
  eval "${c#*|}"
  e2e_start_host
  win=$(e2e_window '收入費用分析') || e2e_fail "$name: no dialog window"
  e2e_frame "$win" "$FORM_W" "$FORM_H" || e2e_fail "$name: the dialog is not a framed form"
  e2e_focus "$win"
  e2e_type 2025
  # Esc in the year box steps back round the designed controls to the grid; Shift+Tab on to the
  # exit and query buttons.
  e2e_keys Escape shift+Tab shift+Tab
  query_fails 1
  e2e_step "$name-after-error"
  # Still usable: the query button has the focus and fails the same way again.
  query_fails 2
  # Back in the account box: leaving it cannot look the name up. The error once, then the focus is
  # on the name box, and Tab takes it on to the query button without asking again.
  e2e_keys shift+Tab shift+Tab
  e2e_type 4101
  fails_with Tab leave
  e2e_keys Tab
  query_fails 3
  e2e_keys Tab space
  e2e_expect_host_output "ShowDlg returned 0"
done
echo "e2e: failed queries leave the dialog usable (${#cases[@]} cases); screenshots in $OUT"
