#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and ffglhost (only these: the
# tests are built by scripts/test.sh), and renders the built-in performer clip
# through the plug-in into out/demo/: the frames, a contact sheet, an animated
# preview.gif and preview.mp4 (H.264, for any player); then the materials
# sheet, the same moment with each of the ten debris materials. Extra
# arguments go to 'ffglhost render' (e.g. --set Hue=0.3 --seconds 2).
# out/demo/ is the demo's own folder: each run replaces the files it writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" -j "$(nproc)" --target KivLumivane ffglhost
"$build/ffglhost" render "$build/KivLumivane.so" --input clip --out "$root/out/demo" --overwrite "$@"
# 1 s into the clip, when the first turn has shed the most pieces.
"$build/ffglhost" sheet "$build/KivLumivane.so" --set Debris=1 --at 1 --columns 5 \
    --vary "Material=Fragment,Solid,Leaf Paper,Water,Viscous,Gas Fire,Light,Sparks,Sand Dust,Digital" \
    --out "$root/out/demo/materials.png" --overwrite
