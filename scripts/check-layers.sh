#!/usr/bin/env bash
# Checks that every #include points down the house or across its own floor,
# never up. Three houses, each with its floors lowest first:
#   src/                     platform  the operating system's services
#                            host      the plug-in's clock and shared program cache
#                            ffgl      our FFGL layer: plugMain, records, GL utility types
#                            shaderlib the GLSL library texts
#                            framework KivFX: FXBase, the frame pipeline and its passes
#                            effects   the product: the effects and the plug-in's registration
#   src/framework/           core gl diagnostics passes pipeline, then the author's
#                            side (FXBase and its configuration, "." below) on top
#   tools/headless_host/lib/ system media host validation commands
# And one floor of rooms: each folder of src/framework/passes/ is a pass group,
# which includes its own folder and the files of passes/ itself, never another
# group's folder; the files of passes/ include no group's.
# Usage: scripts/check-layers.sh [--root DIR]   (DIR holds src/; default: this checkout)
#        scripts/check-layers.sh --self-test    (shows that upward includes fail)
set -euo pipefail

# root | prefix of its includes | floors, lowest first ("." = files in the root itself)
houses=(
  "src||platform host ffgl shaderlib framework effects"
  "src/framework|framework/|core gl diagnostics passes pipeline ."
  "tools/headless_host/lib||system media host validation commands"
)

# Floors whose folders are rooms: root of the floor | prefix of its includes.
rooms=("src/framework/passes|framework/passes/")

usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; }

# The floor of `path` (relative to a house's root): its first folder, or "."
# for a file in the root itself.
floor_of() { case "$1" in */*) echo "${1%%/*}" ;; *) echo "." ;; esac; }

check_house() {
  local root=$1 house=$2 prefix=$3 floors=$4 bad=0 i path folder file target from to
  local -A index=()
  i=0
  for folder in $floors; do index[$folder]=$i; i=$((i + 1)); done
  [ -d "$root/$house" ] || { echo "error: $root/$house is not a folder; give --root the checkout" >&2; return 2; }
  for path in "$root/$house"/*; do
    folder=$(basename "$path")
    if [ -d "$path" ]; then
      [ -n "${index[$folder]:-}" ] || { echo "$house/$folder/ is on no floor: add it to the floors in $0" >&2; bad=1; }
    elif [[ $folder == *.h || $folder == *.cpp ]] && [ -z "${index[.]:-}" ]; then
      echo "$house/$folder is on no floor: move it into one of $house's folders ($floors)" >&2
      bad=1
    fi
  done
  local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
  while IFS=: read -r file _ target; do
    [[ $target =~ $pattern ]] || continue
    target=${BASH_REMATCH[1]}
    [[ $target == "$prefix"* ]] || continue
    target=$(floor_of "${target#"$prefix"}")
    to=${index[$target]:--1}
    [ "$to" -ge 0 ] || continue  # not a floor of this house (a system, generated or lower house's header)
    path=${file#"$root/$house"/}
    from=${index[$(floor_of "$path")]:--1}
    if [ "$to" -gt "$from" ]; then
      echo "${file#"$root"/}: includes \"$prefix$target...\", a floor above ${house}/$(floor_of "$path")" >&2
      bad=1
    fi
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$house" \
             --include='*.h' --include='*.cpp' --include='*.hpp' || true)
  return $bad
}

# The room of `path` (relative to the floor's root): its first folder, or ""
# for a file of the floor itself.
room_of() { case "$1" in */*) echo "${1%%/*}" ;; *) echo "" ;; esac; }

check_rooms() {
  local root=$1 floor=$2 prefix=$3 bad=0 file target from to
  [ -d "$root/$floor" ] || return 0
  local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
  while IFS=: read -r file _ target; do
    [[ $target =~ $pattern ]] || continue
    target=${BASH_REMATCH[1]}
    [[ $target == "$prefix"* ]] || continue
    to=$(room_of "${target#"$prefix"}")
    from=$(room_of "${file#"$root/$floor"/}")
    if [ -n "$to" ] && [ "$to" != "$from" ]; then
      echo "${file#"$root"/}: includes \"$target\", another room of $floor (${from:-the floor itself} may not)" >&2
      bad=1
    fi
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$floor" \
             --include='*.h' --include='*.cpp' --include='*.hpp' || true)
  return $bad
}

check() {
  local root=$1 bad=0 entry house prefix floors floor
  for entry in "${houses[@]}"; do
    IFS='|' read -r house prefix floors <<<"$entry"
    check_house "$root" "$house" "$prefix" "$floors" || bad=1
  done
  for entry in "${rooms[@]}"; do
    IFS='|' read -r floor prefix <<<"$entry"
    check_rooms "$root" "$floor" "$prefix" || bad=1
  done
  return $bad
}

self_test() {
  local tree failed=0
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree/src/platform" "$tree/src/host" "$tree/src/ffgl" "$tree/src/shaderlib" "$tree/src/effects" \
           "$tree/tools/headless_host/lib"
  for entry in "${houses[@]}"; do
    IFS='|' read -r house prefix floors <<<"$entry"
    for folder in $floors; do [ "$folder" = . ] || mkdir -p "$tree/$house/$folder"; done
  done
  echo '#include "ffgl/Low.h"' >"$tree/src/framework/High.h"
  echo '#include "framework/gl/Low.h"' >"$tree/src/framework/pipeline/High.h"
  echo '#include "media/Low.h"' >"$tree/tools/headless_host/lib/validation/High.h"
  mkdir -p "$tree/src/framework/passes/one" "$tree/src/framework/passes/two"
  printf '#include "framework/passes/Shared.h"\n#include "framework/passes/one/Own.h"\n' \
    >"$tree/src/framework/passes/one/Group.h"
  check "$tree" 2>/dev/null || { echo "self-test: a downward include was refused" >&2; failed=1; }
  local -a upward=(
    "src/ffgl/Low.h|#include \"framework/High.h\""
    "src/framework/gl/Low.h|#include \"framework/pipeline/High.h\""
    "src/framework/core/Low.h|#include \"framework/FXBase.h\""
    "tools/headless_host/lib/media/Low.h|#include \"validation/High.h\""
    "tools/headless_host/lib/Loose.cpp|"
    "src/framework/stray/Any.h|"
    "src/framework/passes/two/Other.h|#include \"framework/passes/one/Group.h\""
    "src/framework/passes/Shared.h|#include \"framework/passes/one/Group.h\""
  )
  local case file line
  for case in "${upward[@]}"; do
    IFS='|' read -r file line <<<"$case"
    mkdir -p "$(dirname "$tree/$file")"
    echo "$line" >"$tree/$file"
    if check "$tree" 2>/dev/null; then
      echo "self-test: not caught: $file ${line:-(a file on no floor)}" >&2
      failed=1
    fi
    rm "$tree/$file"
  done
  [ $failed = 0 ] && echo "self-test: upward includes, files on no floor and includes across rooms are caught"
  return $failed
}

case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  --self-test) self_test; exit $? ;;
  --root) check "${2:?--root needs a folder}" ;;
  "") check "$(cd "$(dirname "$0")/.." && pwd)" ;;
  *) echo "error: unknown argument '$1'; see --help" >&2; exit 2 ;;
esac
echo "includes run down the house"
