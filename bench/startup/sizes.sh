#!/usr/bin/env bash
# sizes.sh BUILD: the library and the driver plugin as built and stripped (strip --strip-unneeded on
# a copy), in bytes. Prints the figures; no pass or fail.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-sizes-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '%-28s %14s %14s\n' "" "as built" "stripped"
for f in "$build/libVantrel.so" "$build/sqldrivers/libvantrelfb.so"; do
  if [ ! -f "$f" ]; then
    printf '%-28s %14s\n' "$(basename "$f")" "not built"
    continue
  fi
  cp "$f" "$work/copy"
  strip --strip-unneeded "$work/copy"
  printf '%-28s %14s %14s\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(stat -c %s "$work/copy")"
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "build type: ${build_type:-unknown}"
