#!/bin/sh
# Runs clang-tidy's checks (.clang-tidy) over every source of a build
# folder's compile database (default build/, made by scripts/test.sh).
# Exits non-zero on any finding.
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
sh scripts/install-deps.sh clang-tidy
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json (run scripts/test.sh)" >&2; exit 2; }
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The database holds GCC's flags; clang need not know every warning.
# Only our own sources, not the generated font table.
if ! "$tidy" -p "$build" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
    "$PWD/(platform|comm|kit|render|door|tools|examples|testing|tests|bench)/" >"$build/tidy.log" 2>&1 ||
    grep -q 'warning:\|error:' "$build/tidy.log"; then
  grep -A3 'warning:\|error:' "$build/tidy.log" >&2 || cat "$build/tidy.log" >&2
  echo "tidy: findings (whole log in $build/tidy.log)" >&2
  exit 1
fi
echo "tidy: no findings over $build/compile_commands.json"
