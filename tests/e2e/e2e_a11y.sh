#!/usr/bin/env bash
# What a screen reader finds: the real host and dialog under Xvfb, read by a real AT-SPI client
# (a11y_client.py, through pyatspi) on a session bus of its own, with Qt's accessibility on as a
# screen reader turns it on. Once over the sample database (names, roles, states, the query, the
# chart's keys, the warning box, the save dialog, the lookup), once with no definitions file (the
# error box). The client's findings are printed and kept in $OUT/a11y.log.
set -euo pipefail
HOST=${1:?host} SRC=${2:?source} OUT=${3:?output}
if [ -z "${VANTREL_A11Y_BUS:-}" ]; then
  # A private session bus: the accessibility bus and registry it starts end with it. And a runtime
  # folder of its own: the accessibility bus's socket is a fixed name in it, which another run at
  # the same time would take over (and remove when it ends).
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-a11y-XXXXXX")
  rc=0
  VANTREL_A11Y_BUS=1 XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$0" "$@" || rc=$?
  rm -rf "$runtime"
  exit "$rc"
fi
. "$SRC/tests/e2e/lib.sh"
e2e_init
# The system's Python, which has pyatspi.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' 2>/dev/null || e2e_fail "no pyatspi for $PYTHON (Debian package python3-pyatspi)"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
: >"$OUT/a11y.log"

e2e_start_x
e2e_sample_db
# The accessibility bus up before the host, as a desktop session has it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null \
  || e2e_fail "no accessibility bus (Debian package at-spi2-core)"

# client PHASE: the client against the host that runs; its findings to the log, Qt 6.4's malformed
# ChildrenChanged signals (which libatspi drops with a warning) left out of what it says.
client() {
  local rc=0
  "$PYTHON" "$SRC/tests/e2e/a11y_client.py" "$1" > >(tee -a "$OUT/a11y.log") \
    2> >(grep -v -e 'dbind-WARNING' -e 'signature siis' -e '^$' | tee -a "$OUT/a11y.log" >&2) || rc=$?
  sleep 0.2
  [ "$rc" = 0 ] || e2e_fail "the screen reader's view of the $1 run (see $OUT/a11y.log)"
}

e2e_start_host
win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window"
e2e_focus "$win"
client dialog
e2e_expect_host_output "ShowDlg returned 0"

# No definitions file: the query's error box.
e2e_settings "$WORK/none/dbxconnections.ini" "$WORK/none/dbxdrivers.ini"
e2e_start_host
win=$(e2e_window '收入費用分析') || e2e_fail "no dialog window for the error run"
e2e_focus "$win"
client error
e2e_expect_host_output "ShowDlg returned 0"
echo "e2e: a screen reader finds the dialog, the lookup and the boxes as they are shown; log in $OUT/a11y.log"
