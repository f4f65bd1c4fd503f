#!/usr/bin/env bash
# run.sh BUILD [RUNS]: every startup figure in one go: bench_startup on the offscreen platform and on
# xcb under a private Xvfb (RUNS calls per process, default 15), then sizes.sh and memory.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-15}
bench=$build/bench/startup/bench_startup
[ -x "$bench" ] || { echo "run.sh: $bench not built (cmake --build $build --target bench_startup)" >&2; exit 1; }
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"

QT_QPA_PLATFORM=offscreen "$bench" --runs "$runs"

. "$here/../../tests/server/xvfb.sh"
XVFB_PID=
trap '[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT
if xvfb_start; then
  echo
  QT_QPA_PLATFORM=xcb "$bench" --runs "$runs"
  kill "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
  unset DISPLAY
else
  echo "run.sh: no Xvfb, xcb skipped" >&2
fi
echo
"$here/sizes.sh" "$build"
echo
"$here/memory.sh" "$build"
