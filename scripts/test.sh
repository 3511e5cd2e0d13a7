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

step "Sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
