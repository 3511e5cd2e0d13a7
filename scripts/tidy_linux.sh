#!/usr/bin/env bash
# Runs clang-tidy, with the repository's .clang-tidy, over our sources in the Linux build's compile
# database, one process per core: usage scripts/tidy_linux.sh build/linux. Any finding fails it.
# The database holds GCC's commands; clang is told to pass over the warning options it lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 <Linux build folder>}
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 1; }

# Our C and C++ sources only, not those the build generates. Only findings are shown, not the counts of
# what was suppressed in the system's headers.
status=0
run-clang-tidy -quiet -j "$(nproc)" -p "$build" -extra-arg=-Wno-unknown-warning-option \
  "^$(pwd)/(app|bench|tests|tools)/.*\.(c|cpp)\$" >"$build/clang-tidy.log" 2>&1 || status=$?
grep -v -E '^clang-tidy-14 |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=' \
  "$build/clang-tidy.log" || true
exit "$status"
