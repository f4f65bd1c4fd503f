#!/usr/bin/env bash
# run-windows.sh BUILD [bench_press options]: bench_press of a Windows build (build-windows/x64 or
# build-windows/x86) under Wine, against a Linux server on 127.0.0.1 of its own.
# The Wine surroundings are the suites' (windows/wine-env.sh), in a folder of the benchmark's own in
# the build (a test run in the same build keeps its own); the server is tests/server/fbserver.sh's,
# named to the program with --server-dir. Both are stopped however the program ends.
set -euo pipefail
build=$(cd "${1:?usage: run-windows.sh BUILD_WINDOWS_DIR [bench_press options]}" && pwd)
shift
src=$(cd "$(dirname "$0")/../.." && pwd)
here=$build/bench/press
exe=$here/bench_press.exe
[ -f "$exe" ] && [ -f "$here/wine-dll-dirs" ] \
  || { echo "run-windows: build it first: cmake --build $build --target bench_press" >&2; exit 1; }
mapfile -t dll_dirs <"$here/wine-dll-dirs"
wine=$here/wine
# Under the build, i.e. on the drive Wine maps to /: the server opens the program's files by their
# Unix paths.
work=$(mktemp -d "$here/run-XXXXXX")
finish() {
  "$src/tests/server/fbserver.sh" stop "$work/fbserver" >/dev/null 2>&1 || true
  "$src/windows/wine-env.sh" stop "$wine" || true
  rm -rf "$work"
}
trap finish EXIT
"$src/windows/wine-env.sh" start "$wine" "${dll_dirs[@]}" >/dev/null
"$src/tests/server/fbserver.sh" start "$work/fbserver" >/dev/null
# What the suites' runs hand the program (tests/CMakeLists.txt); wine-run.sh turns the paths into
# Windows ones.
export VANTREL_SOURCE_DIR=$src VANTREL_BINARY_DIR=$build VANTREL_FBCLIENT=$build/fbclient/fbclient.dll \
  VANTREL_TEMP_DIR=$work/tmp
# The run without the index takes longer than a suite may.
export VANTREL_WINE_TIMEOUT=${VANTREL_WINE_TIMEOUT:-1800}
server_dir="Z:${work//\//\\}\\fbserver"
# Out of the build's top folder: Windows looks for DLLs in the current folder before PATH, and the
# copies of Qt's there would make Qt look for its plugins beside them.
cd "$work"
"$src/windows/wine-run.sh" "$wine" "$exe" --server-dir "$server_dir" "$@"
