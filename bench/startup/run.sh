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

xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true' EXIT
for n in $(shuf -i 200-899 -n 40); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 50); do
    DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break 2
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  xvfb=
done
if [ -n "$xvfb" ]; then
  echo
  DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$bench" --runs "$runs"
  kill "$xvfb" 2>/dev/null || true
  xvfb=
else
  echo "run.sh: no Xvfb, xcb skipped" >&2
fi
echo
"$here/sizes.sh" "$build"
echo
"$here/memory.sh" "$build"
