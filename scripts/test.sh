#!/usr/bin/env bash
# Installs what Kavri needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The page tests' browser driver, exactly as package-lock.json pins it.
npm ci --no-audit --no-fund --loglevel=error >/dev/null

step() { printf '\n=== %s\n' "$*"; }

step "Linux build and tests"
cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux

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

step "Windows cross-build and its installer under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows
tests/packaging/installer_wine.sh build/windows || [ $? -eq 77 ]

step "clang-tidy over the Windows build"
scripts/tidy_windows.sh build/windows

step "The Windows program under Wine"
tests/wine/run.sh build/windows
