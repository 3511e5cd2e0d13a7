#!/usr/bin/env bash
# Makes the packaging icons from icon.svg: the three PNGs, the macOS .icns and the Windows .ico (every
# entry PNG-compressed, at 16, 24, 32, 48, 64 and 256 px). The results are committed, so a build needs
# none of these tools; run this again after changing icon.svg.
# Needs rsvg-convert (librsvg2-bin), png2icns (icnsutils) and icotool (icoutils).
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {  # size, output
  rsvg-convert --width "$1" --height "$1" --format png icon.svg --output "$2"
}

render 32 32x32.png
render 128 128x128.png
render 256 128x128@2x.png

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

png2icns icon.icns "$work/16.png" "$work/32.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null

raw=()
for size in 16 24 32 48 64 256; do
  raw+=("--raw=$work/$size.png")
done
icotool --create --output=icon.ico "${raw[@]}"
