#!/usr/bin/env bash
# Makes the Debian package of the plug-in and ffglhost from build/ (or
# $BUILD_DIR; run scripts/build.sh first) into build/packages/.
#   --install-check   then installs the package on this machine (as root),
#                     runs the installed ffglhost info on the installed
#                     plug-in, and removes the package again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "error: no build in $build; run scripts/build.sh first" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target KivLumivane ffglhost >/dev/null
# The licence texts we ship cover everything the two programs link.
python3 "$root/scripts/notices.py" --check "$build"
log="$build/packages/cpack.log"
mkdir -p "$build/packages"
if ! (cd "$build" && cpack -G DEB -B "$build/packages" >"$log" 2>&1); then
  cat "$log" >&2
  echo "error: cpack could not make the package (log above)" >&2
  exit 1
fi
deb=$(ls -t "$build"/packages/kiv-lumivane_*.deb | head -n 1)
echo "package: $deb"
[ "${1:-}" = "--install-check" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "error: --install-check installs the package; run as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
trap 'dpkg --purge kiv-lumivane >/dev/null' EXIT
plugin=/usr/lib/ffgl/KivLumivane.so
info=$(/usr/bin/ffglhost info "$plugin")
echo "$info" | head -n 3
echo "installed package works: /usr/bin/ffglhost info $plugin"
