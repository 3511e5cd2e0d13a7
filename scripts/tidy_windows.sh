#!/usr/bin/env bash
# Runs clang-tidy, with the repository's .clang-tidy, over our sources in the Windows build's compile
# database: usage scripts/tidy_windows.sh build/windows. Any finding fails it.
#
# The database holds MinGW-w64 GCC commands. clang reads the target from the compiler's name, but it
# would take the host's C++ library and include folder; so the cross compiler's own search list is used
# in their place, less GCC's builtin headers, whose place clang's take.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 <Windows build folder>}
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 1; }

compiler=x86_64-w64-mingw32-g++-posix
gcc_builtin=$(realpath "$(dirname "$("$compiler" -print-libgcc-file-name)")")
args=(-extra-arg=-nostdinc -extra-arg=-Wno-unknown-warning-option
      "-extra-arg=-isystem$(clang -print-resource-dir)/include")
while read -r folder; do
  folder=$(realpath "$folder")
  case $folder in "$gcc_builtin"/include | "$gcc_builtin"/include-fixed) continue ;; esac
  args+=("-extra-arg=-isystem$folder")
done < <("$compiler" -E -x c++ -v - </dev/null 2>&1 |
         sed -n '/^#include <...> search starts here:/,/^End of search list/p' | sed -n 's/^ //p')

# Our C++ sources only: not the resource scripts, nor the assets the build generates, nor yet the
# stand-in web engine of the Wine tests (tests/wine/stand_in), whose findings are still open. Only
# findings are shown, not the counts of what was suppressed in the headers of the system and the SDK.
status=0
run-clang-tidy -quiet -j 2 -p "$build" "${args[@]}" "^$(pwd)/(app|tests(?!/wine/stand_in/)|tools)/.*\.cpp\$" \
  >"$build/clang-tidy.log" 2>&1 || status=$?
grep -v -E '^clang-tidy-14 |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=' \
  "$build/clang-tidy.log" || true
exit "$status"
