#!/usr/bin/env bash
# clang-tidy with the project's chosen checks (.clang-tidy) over the project's own sources.
# Fails on any finding.
set -euo pipefail
src=${1:?source folder} build=${2:?build folder}
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
[ -n "$tidy" ] || { echo "clang-tidy is not installed (package clang-tidy)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The build's flags are gcc's: clang does not know some of its warnings (-Wuseless-cast).
"$tidy" -p "$build" -quiet -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
  "^$src/(analysis|controls|data|fbdriver|host|library|lookup|toolkit)/.*\\.cpp\$" >"$out" 2>&1 || true
if grep -E '(warning|error): ' "$out" | grep -v 'warnings generated' >/dev/null; then
  grep -E -A3 '(warning|error): ' "$out" | grep -v 'warnings generated'
  exit 1
fi
echo "clang-tidy: clean"
