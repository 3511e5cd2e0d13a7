#!/usr/bin/env bash
# Installs what Kavri needs, builds it and runs it (in a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target kavri
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/linux/app/src/kavri
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/linux/app/src/kavri
fi
