#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kavri needs.
# Idempotent: prints nothing and touches nothing when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  libbrotli-dev brotli libicu-dev libpng-dev libgtest-dev libbenchmark-dev
  # Linux shell
  libgtk-4-dev libwebkitgtk-6.0-dev
  # end-to-end tests: display, screenshots, local TLS service, page tests
  xvfb xauth xdotool imagemagick openssl python3 chromium
  # icons
  librsvg2-bin icnsutils icoutils
  # Windows build and its tests
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  # packaging
  nsis lintian appstream dpkg-dev desktop-file-utils file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine's own Node.js (with npm) serves when present; Debian's otherwise.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
