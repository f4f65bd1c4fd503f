#!/usr/bin/env bash
# cppcheck over the project's own sources (warning, performance and portability checks).
# Fails on any finding that is not in cppcheck.supp.
set -euo pipefail
src=${1:?source folder} build=${2:?build folder}
command -v cppcheck >/dev/null || { echo "cppcheck is not installed" >&2; exit 1; }
cd "$src"
cppcheck --project="$build/compile_commands.json" --enable=warning,performance,portability \
  --library=qt --inline-suppr --suppressions-list="$src/tests/static/cppcheck.supp" \
  --error-exitcode=1 --quiet -j "$(nproc)" \
  -i "$build" -i "$src/tests" -i "$src/bench" --suppress='*:/usr/*'
echo "cppcheck: clean"
