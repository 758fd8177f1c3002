#!/usr/bin/env bash
# Makes the Windows release zip from build-windows/ (or $BUILD_DIR_WINDOWS; run
# scripts/build-windows.sh first):
#   build-windows/kiv-lumivane-<version>-windows-x64.zip
# holding one folder of the same name with KivLumivane.dll, ffglhost.exe
# (both stripped), INSTALL.txt (where FFGL hosts look for plug-ins),
# LICENSE.txt and THIRD-PARTY-NOTICES.txt (Windows line ends).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR_WINDOWS:-$root/build-windows}
fail() { echo "error: $*" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || fail "no Windows build in $build; run scripts/build-windows.sh first"
for file in KivLumivane.dll ffglhost.exe; do
  [ -f "$build/$file" ] || fail "$build/$file is missing; run scripts/build-windows.sh first"
done
command -v python3 >/dev/null || fail "python3 is missing (it makes the zip); install it with apt-get install python3"
command -v x86_64-w64-mingw32-strip >/dev/null || fail "x86_64-w64-mingw32-strip is missing; run scripts/build-windows.sh as root (it installs mingw-w64)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt; configure the build again"
name=kiv-lumivane-$version-windows-x64
zip=$build/$name.zip

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
folder=$staging/$name
mkdir "$folder"
for file in KivLumivane.dll ffglhost.exe; do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$folder/$file" "$build/$file"
done
crlf() { sed 's/$/\r/' "$1" > "$2"; }
crlf "$root/docs/windows-install.txt" "$folder/INSTALL.txt"
crlf "$root/LICENSE" "$folder/LICENSE.txt"
crlf "$root/THIRD-PARTY-NOTICES" "$folder/THIRD-PARTY-NOTICES.txt"
rm -f "$zip"
(cd "$staging" && python3 -m zipfile -c "$zip" "$name")
echo "made $zip ($(du -k "$zip" | cut -f1) KiB):"
python3 -m zipfile -l "$zip"
