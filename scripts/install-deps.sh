#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(cmake g++ make libglew-dev libegl-dev libgl-dev libgles-dev
          libgl1-mesa-dri libegl-mesa0 libpng-dev libgtest-dev googletest
          libglfw3-dev libimgui-dev libstb-dev xvfb xauth ffmpeg help2man dpkg-dev python3)
# More for one script, e.g. EXTRA_PACKAGES="clang libclang-rt-14-dev".
read -r -a extra <<<"${EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing packages: ${missing[*]}; run 'sudo apt-get install ${missing[*]}' or run this script as root" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
