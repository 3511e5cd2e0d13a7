#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kavri needs.
# Idempotent: prints nothing and touches nothing when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev clang-tidy clang-format
  libbrotli-dev brotli libicu-dev libpng-dev libgtest-dev libbenchmark-dev nlohmann-json3-dev
  # Linux shell
  libgtk-4-dev libwebkitgtk-6.0-dev
  # end-to-end tests: display, screenshots, local TLS service, page tests
  xvfb xauth xdotool imagemagick openssl python3 chromium
  # end-to-end tests of dialogs and notifications, and the startup benchmark: a small window manager, a
  # session bus (as a desktop session has), a stand-in notification service
  openbox dbus-daemon python3-gi gir1.2-glib-2.0
  # end-to-end tests of the desktops people use: a headless Wayland compositor that leaves the title
  # bar to the window, the spelling dictionaries of the languages tried, and the accessibility bus as a
  # screen reader reads it
  weston hunspell-en-us hunspell-de-at hunspell-fr at-spi2-core gir1.2-atspi-2.0
  # icons
  librsvg2-bin icnsutils icoutils
  # Windows build and its tests
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 x11-utils
  # packaging
  nsis lintian appstream dpkg-dev desktop-file-utils file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine's own Node.js (with npm) serves when present; Debian's otherwise.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

# The Windows build cross-compiles libbrotli from Debian's source package (apt-get source), so apt needs
# the source indexes of the archive it already uses: a deb-src twin of each entry but the security
# archive's, whose pool need not carry the sources of what it lists.
src822="" srclist=""
if ! grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
  src822=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/-security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
             /dev/null /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  srclist=$(sed -n '/-security/!s/^deb /deb-src /p' /dev/null /etc/apt/sources.list 2>/dev/null || true)
fi

[ ${#missing[@]} -eq 0 ] && [ -z "$src822$srclist" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
[ -z "$src822" ] || printf '%s\n' "$src822" | $sudo tee /etc/apt/sources.list.d/kavri-deb-src.sources >/dev/null
[ -z "$srclist" ] || printf '%s\n' "$srclist" | $sudo tee /etc/apt/sources.list.d/kavri-deb-src.list >/dev/null
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
