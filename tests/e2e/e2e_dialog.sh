#!/usr/bin/env bash
# The dialog comes up in the real window, is seen, and closes from the keyboard: the host prints
# ShowDlg's result.
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
. "$SRC/tests/e2e/lib.sh"
e2e_init
e2e_start_x
e2e_sample_db
# A plain host calling twice in one process: each call shows its own dialog and returns 0.
e2e_start_host --times 2
for call in 1 2; do
  win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window (call $call)"
  e2e_focus "$win"
  e2e_step "opened-$call"
  # From the year box back round the tab order (the chart, the grid) to the exit button, then press it.
  e2e_keys shift+Tab shift+Tab shift+Tab space
  for _ in $(seq 1 50); do
    [ "$(grep -c 'ShowDlg returned' "$OUT/host.log")" -ge "$call" ] && break
    sleep 0.1
  done
  [ "$(grep -c '^ShowDlg returned 0$' "$OUT/host.log")" -ge "$call" ] || e2e_fail "call $call: $(cat "$OUT/host.log")"
done
e2e_expect_host_output "ShowDlg returned 0"
[ "$(grep -c '^ShowDlg returned 0$' "$OUT/host.log")" -eq 2 ] || e2e_fail "host printed: $(cat "$OUT/host.log")"
echo "e2e: two dialogs opened and closed from one host; screenshots in $OUT"
