#!/usr/bin/env bash
# What a frame costs the CPU: instructions executed inside the plug-in's
# plugMain per steady frame, counted by callgrind with Mesa's no-op driver
# (GALLIUM_NOOP=1 skips all rendering, so only the CPU side is left: our
# code, the GL calls and the driver's state handling). Counts instructions,
# not seconds, so the figures repeat on a busy machine.
#
# Usage: scripts/cpu-cost.sh [--plugin FILE] [--size WxH] [--case "NAME: --set A=x ..."]...
#   Each case is one run: callgrind writes the count of every frame apart
#   (all the plug-in's calls since the frame before, parameters and time
#   included), and the median of the frames after the first few is the
#   steady cost (instantiation, compiles and the first frames fall out).
#   Default cases: defaults, and debris on (Material Auto, Debris 1); plus
#   the passthrough fixture plug-in as the floor when the tests are built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
plugin=$build/KivLumivane.so
size=320x180
cases=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --plugin) plugin=${2:?--plugin needs a file}; shift 2 ;;
    --size) size=${2:?--size needs WxH}; shift 2 ;;
    --case) cases+=("${2:?--case needs \"NAME: options\"}"); shift 2 ;;
    *) echo "error: unknown argument '$1'; see --help" >&2; exit 2 ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=("defaults:" "debris: --set Material=Auto --set Debris=1")
command -v valgrind >/dev/null || { echo "error: valgrind is missing; apt-get install valgrind" >&2; exit 1; }
[ -x "$build/ffglhost" ] || { echo "error: no $build/ffglhost; run scripts/build.sh first" >&2; exit 1; }
[ -f "$plugin" ] || { echo "error: no plug-in $plugin; run scripts/build.sh first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=24 warm=8

# The median instructions per steady frame of one run: callgrind counts only
# inside plugMain and writes a part after each frame the host processed.
per_frame() {
  local label=$1 lib=$2 run
  shift 2
  echo "measuring $label ..." >&2
  run=$work/run.$RANDOM
  mkdir "$run"
  GALLIUM_NOOP=1 valgrind --tool=callgrind --callgrind-out-file="$run/part" --toggle-collect='plugMain' \
    --dump-after='ffglhost::PluginInstance::ProcessFrame(std::vector*' \
    "$build/ffglhost" render "$lib" --frames "$frames" --size "$size" --out "$run/frames" \
    --no-sheet --no-preview --no-video "$@" >"$run/log" 2>&1 ||
    { cat "$run/log" >&2; echo "error: ffglhost failed under valgrind (log above)" >&2; exit 1; }
  # part.1 ends with frame 1, part.N with frame N; the part without a number
  # is what came after the last frame.
  for ((n = warm + 1; n <= frames; ++n)); do
    [ -f "$run/part.$n" ] || { echo "error: callgrind wrote no count for frame $n" >&2; exit 1; }
    sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$run/part.$n" | tail -n 1
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf '%-28s %14s\n' "case ($size)" "instr./frame"
fixture=$build/fixture_plugins/fixture_passthrough.so
if [ -f "$fixture" ]; then
  printf '%-28s %14s\n' "passthrough fixture" "$(per_frame "passthrough fixture" "$fixture")"
fi
for c in "${cases[@]}"; do
  name=${c%%:*}
  read -r -a opts <<<"${c#*:}"
  printf '%-28s %14s\n' "$name" "$(per_frame "$name" "$plugin" "${opts[@]}")"
done
