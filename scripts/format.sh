#!/usr/bin/env bash
# Checks that every tracked C and C++ file is as clang-format 14 lays it out with the repository's
# .clang-format, and names each one that is not: usage scripts/format.sh; scripts/format.sh --fix
# rewrites them. The configure-time templates (*.in) are left out: they are not C++ until CMake fills
# them in.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  "" | --fix) ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 2 clang-format-14 -i
  exit
fi

# Each finding starts with its file's name; the names are what is reported.
findings=$(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 2 clang-format-14 --dry-run -Werror 2>&1 || true)
unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$findings" |
              sort -u)
if [ -n "$unformatted" ]; then
  echo "not as clang-format-14 lays them out (scripts/format.sh --fix rewrites them):"
  sed 's/^/  /' <<<"$unformatted"
  exit 1
elif [ -n "$findings" ]; then
  echo "$findings" >&2  # clang-format itself failed
  exit 1
fi
echo "format: all ${#files[@]} C and C++ files as clang-format-14 lays them out"
