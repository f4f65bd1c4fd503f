#!/usr/bin/env bash
# The dialog comes up in the real window, is seen, and closes from the keyboard: the host prints
# ShowDlg's result.
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
mkdir -p "$OUT"
. "$SRC/tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_start_x
e2e_sample_db
e2e_start_host
win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
e2e_shot opened
# From the year box back round the tab order to the exit button, then press it.
e2e_keys shift+Tab shift+Tab space
e2e_expect_host_output "ShowDlg returned 0"
echo "e2e: dialog opened and closed; screenshots in $OUT"
