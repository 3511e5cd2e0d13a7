#!/usr/bin/env bash
# Installs what Kavri needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The page tests' browser driver, exactly as package-lock.json pins it.
npm ci --no-audit --no-fund --loglevel=error >/dev/null

step() { printf '\n=== %s\n' "$*"; }
# The layout and lint checks do not stop the tests: a finding fails the run at its end.
findings=()
check() {
  local name=$1
  shift
  "$@" || findings+=("$name")
}
# ctest -V less its own chatter and GoogleTest's: the suites' lines as they come (a PASS or FAIL per
# case, a table's reason for a skip), each test's outcome, then the count.
ctest_progress() {
  ctest "$@" -V | grep -v -E '^[0-9]+: (Test command|Working Directory|Environment variables|Test timeout computed|\[|Running main\(\)|Note: Google Test filter|$)|^[0-9]+:  [A-Z_]+=|^UpdateCTestConfiguration|^Parse|^ Add coverage|^Constructing a list|^Updating test list|^Checking test dependency|^Done constructing|^Added 0 tests|^Test project|^test [0-9]+$|^ *Start +[0-9]+:|^$'
}

step "Layout: clang-format 14 over the C and C++ files"
check format scripts/format.sh

step "Linux build and tests"
cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux

step "clang-tidy over the Linux build"
SECONDS=0
check "clang-tidy (Linux)" scripts/tidy_linux.sh build/linux
echo "clang-tidy over the Linux build took ${SECONDS} s"

step "Benchmarks (figures only; nothing is timed against a bound)"
ctest --test-dir build/linux -L bench --output-on-failure -V | grep -v '^[0-9]*: Test command\|^UpdateCTestConfiguration\|^Parse\|^ Add coverage'

step "Sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

step "Fuzzing: the URL parser and the page message reader (half a minute each)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target url_fuzz page_message_fuzz
node fuzz/seed_corpus.mjs tests/url/data/urltestdata.json build/fuzz/url_corpus
mkdir -p build/fuzz/page_message_corpus
# Progress lines (one per new input) are dropped; a failure's report and the final figures stay.
quiet_fuzz() { grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)|^[[:space:]]+NEW_FUNC'; }
build/fuzz/fuzz/url_fuzz -max_total_time=30 -print_final_stats=1 build/fuzz/url_corpus 2>&1 | quiet_fuzz
build/fuzz/fuzz/page_message_fuzz -max_total_time=30 -print_final_stats=1 -dict=fuzz/page_message.dict \
  build/fuzz/page_message_corpus fuzz/page_message_seeds 2>&1 | quiet_fuzz

step "Windows cross-build"
cmake --preset windows >/dev/null
cmake --build --preset windows

step "clang-tidy over the Windows build"
check "clang-tidy (Windows)" scripts/tidy_windows.sh build/windows

step "Windows: the unit tables and the Wine suites (the program, the stand-in engine, the installer)"
ctest_progress --preset wine

if [ ${#findings[@]} -gt 0 ]; then
  step "Failed checks: $(IFS=,; echo "${findings[*]}" | sed 's/,/, /g')"
  exit 1
fi
