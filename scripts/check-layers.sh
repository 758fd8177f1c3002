#!/usr/bin/env bash
# Checks that every #include in src/ points down the house or across its own
# floor, never up. The floors, lowest first:
#   platform  the operating system's services
#   host      the clock and the shared program cache
#   ffgl      our FFGL layer: plugMain, records, GL utility types
#   shaderlib the GLSL library texts
#   framework KivFX: FXBase, the frame pipeline and its passes
#   effects   the product: the effects and the plug-in's registration
# Usage: scripts/check-layers.sh [--root DIR]   (DIR holds src/; default: this checkout)
#        scripts/check-layers.sh --self-test    (shows that an upward include fails)
set -euo pipefail
floors=(platform host ffgl shaderlib framework effects)

usage() { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; }

declare -A floor_index=()
for i in "${!floors[@]}"; do floor_index[${floors[$i]}]=$i; done

check() {
  local root=$1 bad=0 file folder target from to
  [ -d "$root/src" ] || { echo "error: $root/src is not a folder; give --root the folder that holds src/" >&2; return 2; }
  for folder in "$root"/src/*/; do
    folder=$(basename "$folder")
    [ -n "${floor_index[$folder]:-}" ] ||
      { echo "src/$folder/ is on no floor: add it to the floors in $0" >&2; bad=1; }
  done
  local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/'
  while IFS=: read -r file _ target; do
    [[ $target =~ $pattern ]] || continue
    target=${BASH_REMATCH[1]}
    folder=${file#"$root"/src/}
    folder=${folder%%/*}
    from=${floor_index[$folder]:--1}
    to=${floor_index[$target]:--1}
    [ "$to" -ge 0 ] || continue  # not a folder of src/ (a system or generated header)
    if [ "$to" -gt "$from" ]; then
      echo "${file#"$root"/}: includes \"$target/...\", a floor above $folder/" >&2
      bad=1
    fi
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$root/src" \
             --include='*.h' --include='*.cpp' --include='*.hpp' || true)
  return $bad
}

case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  --self-test)
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/src/ffgl" "$tree/src/framework"
    echo '#include "ffgl/Low.h"' >"$tree/src/framework/High.h"
    check "$tree" 2>/dev/null || { echo "self-test: a downward include was refused" >&2; exit 1; }
    echo '#include "framework/High.h"' >"$tree/src/ffgl/Low.h"
    if check "$tree" 2>/dev/null; then
      echo "self-test: an upward include (ffgl -> framework) was not caught" >&2
      exit 1
    fi
    echo "self-test: an upward include is caught"
    exit 0 ;;
  --root) check "${2:?--root needs a folder}" ;;
  "") check "$(cd "$(dirname "$0")/.." && pwd)" ;;
  *) echo "error: unknown argument '$1'; see --help" >&2; exit 2 ;;
esac
echo "includes run down the house: ${floors[*]}"
