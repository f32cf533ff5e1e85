#!/usr/bin/env bash
# Fails when a file includes across the layers: src/core, src/url and src/adblock take nothing
# of Qt, src/platform, src/win or src/main (and src/url and src/adblock nothing of src/core);
# src/win is written against the platform interfaces only, never a backend (qt/, posix/,
# fake/) or Qt itself. Usage: scripts/check-layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
status=0

# check <folder> <what it may not include, as an extended regex> <why>
check() {
  local dir="$root/src/$1" pattern="$2" why="$3"
  [ -d "$dir" ] || return 0
  local found
  found="$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$dir" || true)"
  if [ -n "$found" ]; then
    echo "layering: src/$1 $why:" >&2
    echo "$found" | sed "s|^$root/||" >&2
    status=1
  fi
}

qt='Q[A-Za-z]+(/|>|\.h)|Qt[A-Za-z]+/'
for layer in core url adblock; do
  check "$layer" "$qt|platform/|win/|main/" "includes Qt, the platform, the application or the program"
done
check url "core/|adblock/" "includes a layer above it"
check adblock "core/" "includes a layer above it"
check win "$qt|platform/(qt|posix|fake)/" "includes Qt or a platform backend"
exit $status
