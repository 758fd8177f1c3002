#!/usr/bin/env bash
# Installs what is missing, builds, and renders the built-in performer clip
# through the plug-in into out/demo/: the frames, a contact sheet, an animated
# preview.gif and preview.mp4 (H.264, for any player); then the materials sheet,
# the same moment with each of the ten debris materials. Extra arguments go to
# 'ffglhost render' (e.g. --set Hue=0.3 --seconds 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
"$build/ffglhost" render "$build/KivLumivane.so" --input clip --out "$root/out/demo" "$@"
"$build/ffglhost" sheet "$build/KivLumivane.so" --set Debris=1 --size 320x180 --at 1.5 --columns 5 \
    --vary "Material=Fragment,Solid,Leaf Paper,Water,Viscous,Gas Fire,Light,Sparks,Sand Dust,Digital" \
    --out "$root/out/demo/materials.png"
