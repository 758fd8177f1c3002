#!/usr/bin/env bash
# Installs what is missing, builds, and renders the built-in performer clip
# through the plug-in into out/demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
"$build/ffglhost" render "$build/KivLumivane.so" --out "$root/out/demo" "$@"
