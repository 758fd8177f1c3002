#!/usr/bin/env bash
# Reads the macOS release zip back (no Mac needed), as CI does after
# scripts/package-macos.sh:
#   bash scripts/check-macos.sh [ZIP]     default: the one in build-macos/
# It unpacks the zip into a folder whose name has spaces and non-ASCII letters
# and checks the bundle: both architectures; for each slice macOS 11 as the
# minimum, a code signature, only system libraries loaded and no path of this
# machine, exactly the two exports and no GL symbol left to the linker;
# Info.plist; the version against the Linux and Windows builds; the notices.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR_MACOS:-$root/build-macos}
fail() { echo "error: $*" >&2; exit 1; }
for tool in llvm-lipo-14 llvm-objdump-14 llvm-nm-14 python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/package-macos.sh (it installs llvm-14)"
done

zip=${1:-$(ls "$build"/kiv-lumivane-*-macos-universal.zip 2>/dev/null | head -n1)}
[ -f "$zip" ] || fail "no release zip in $build; run scripts/package-macos.sh first"
name=$(basename "$zip" .zip)
version=${name#kiv-lumivane-}
version=${version%-macos-universal}

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
folder="$unpacked/Mac Plug-ins ünd Effekte"
mkdir -p "$folder"
python3 -m zipfile -e "$zip" "$folder"
top="$folder/$name"
bundle="$top/KivLumivane.bundle"
for file in INSTALL.txt LICENSE THIRD-PARTY-NOTICES KivLumivane.bundle/Contents/Info.plist; do
  [ -f "$top/$file" ] || fail "the zip has no $name/$file"
done

problems=0
check() {  # check CONDITION-TEXT ok|fail
  if [ "$2" = ok ]; then echo "ok    $1"; else echo "FAIL  $1" >&2; problems=$((problems + 1)); fi
}
result() { if eval "$1"; then echo ok; else echo fail; fi; }

# --- Info.plist --------------------------------------------------------------
read -r executable package_type plist_version minimum < <(python3 - "$bundle/Contents/Info.plist" <<'EOF'
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    info = plistlib.load(f)
print(info.get("CFBundleExecutable", "-"), info.get("CFBundlePackageType", "-"),
      info.get("CFBundleShortVersionString", "-"), info.get("LSMinimumSystemVersion", "-"))
EOF
)
binary="$bundle/Contents/MacOS/$executable"
check "Info.plist parses and names the executable Contents/MacOS/$executable" "$(result '[ -f "$binary" ]')"
check "Info.plist: package type $package_type (BNDL), minimum macOS $minimum (11.0)" \
  "$(result '[ "$package_type" = BNDL ] && [ "$minimum" = 11.0 ]')"

# --- The version: one number everywhere ---------------------------------------
versions="zip $version, Info.plist $plist_version"
same=ok
[ "$plist_version" = "$version" ] || same=fail
linux=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/CMakeCache.txt" 2>/dev/null || true)
windows=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-windows/CMakeCache.txt" 2>/dev/null || true)
source_version=$(sed -n 's/^project(KivLumivane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
versions+=", CMakeLists.txt $source_version"
[ "$source_version" = "$version" ] || same=fail
if [ -n "$linux" ]; then versions+=", Linux build $linux"; [ "$linux" = "$version" ] || same=fail; fi
if [ -n "$windows" ]; then versions+=", Windows build $windows"; [ "$windows" = "$version" ] || same=fail; fi
check "one version: $versions" "$same"

# --- The two slices ---------------------------------------------------------------
archs=$(llvm-lipo-14 -archs "$binary" | tr -s ' ' '\n' | grep . | sort | paste -sd' ')
check "universal binary: $archs (arm64 x86_64)" "$(result '[ "$archs" = "arm64 x86_64" ]')"
for arch in arm64 x86_64; do
  slice="$unpacked/$arch"
  llvm-lipo-14 -thin "$arch" -output "$slice" "$binary" || { check "$arch slice" fail; continue; }
  # Without the first line, which names the slice's file here.
  headers=$(llvm-objdump-14 --macho --private-headers "$slice" | tail -n +2)
  filetype=$(echo "$headers" | awk 'f { print $5; exit } /magic/ { f = 1 }')
  check "$arch: a Mach-O bundle ($filetype)" "$(result '[ "$filetype" = BUNDLE ]')"
  minos=$(echo "$headers" | awk '/cmd LC_BUILD_VERSION/ { f = 1 } f && /minos/ { print $2; exit }')
  platform=$(echo "$headers" | awk '/cmd LC_BUILD_VERSION/ { f = 1 } f && /platform/ { print $2; exit }')
  check "$arch: platform $platform (macos), minimum macOS $minos (11.0)" \
    "$(result '[ "$platform" = macos ] || [ "$platform" = 1 ]; [ "$minos" = 11.0 ]')"
  libraries=$(echo "$headers" | awk '/cmd LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD)_DYLIB/ { f = 1 } f && /name / { print $2; f = 0 }')
  foreign=$(echo "$libraries" | grep -v -E '^(/usr/lib/|/System/Library/)' || true)
  check "$arch: loads only system libraries ($(echo $libraries))" "$(result '[ -n "$libraries" ] && [ -z "$foreign" ]')"
  # Paths of this machine: the source and build folders, home, temporary folders.
  local_paths=$(echo "$headers" | grep -E "$root|$build|/home/|/root/|/tmp/|/work/" || true)
  rpaths=$(echo "$headers" | grep -c "cmd LC_RPATH" || true)
  check "$arch: no run path and no path of this machine in the load commands" \
    "$(result '[ -z "$local_paths" ] && [ "$rpaths" = 0 ]')"
  embedded=$(strings -a "$slice" | grep -c -E "$root|$build|/home/|/root/|/work/" || true)
  check "$arch: no path of this machine anywhere in the binary ($embedded found)" "$(result '[ "$embedded" = 0 ]')"
  exports=$(llvm-nm-14 -gU --defined-only "$slice" | awk '{ print $3 }' | sort | paste -sd' ')
  check "$arch: exports $exports (_SetLogCallback _plugMain)" "$(result '[ "$exports" = "_SetLogCallback _plugMain" ]')"
  gl_imports=$(llvm-nm-14 -u "$slice" | grep -E '^ *_(gl|CGL)[A-Z]' | paste -sd' ' || true)
  check "$arch: no GL symbol left to the linker${gl_imports:+ ($gl_imports)}" "$(result '[ -z "$gl_imports" ]')"
  signature=$(python3 - "$slice" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
ncmds = struct.unpack_from("<I", data, 16)[0]
offset = 32
for _ in range(ncmds):
    cmd, size = struct.unpack_from("<II", data, offset)
    if cmd == 0x1D:  # LC_CODE_SIGNATURE
        dataoff, datasize = struct.unpack_from("<II", data, offset + 8)
        blob = data[dataoff:dataoff + datasize]
        magic, _, count = struct.unpack_from(">III", blob, 0)
        if magic != 0xFADE0CC0:
            break
        for i in range(count):
            kind, at = struct.unpack_from(">II", blob, 12 + 8 * i)
            if struct.unpack_from(">I", blob, at)[0] == 0xFADE0C02:  # code directory
                flags = struct.unpack_from(">I", blob, at + 12)[0]
                print("ad-hoc" if flags & 0x2 else "signed")
                sys.exit()
        break
    offset += size
print("none")
EOF
)
  check "$arch: code signature ($signature)" "$(result '[ "$signature" = ad-hoc ]')"
done

# --- What the zip says ------------------------------------------------------------
# The components that scripts/notices.py lists for the macOS build, each with
# its section in the zipped notices.
notices_missing=$(python3 - "$root/scripts/notices.py" "$top/THIRD-PARTY-NOTICES" <<'EOF'
import importlib.util, sys
module_spec = importlib.util.spec_from_file_location("notices", sys.argv[1])
notices = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(notices)
text = open(sys.argv[2], encoding="utf-8").read()
rule = "=" * 78
print("; ".join(name for name, _, _, _, builds in notices.COMPONENTS
                if "macos" in builds and f"{rule}\n{name}\n" not in text))
EOF
)
check "THIRD-PARTY-NOTICES has a section for everything the bundle links${notices_missing:+; missing: $notices_missing}" \
  "$(result '[ -z "$notices_missing" ]')"
install_missing=""
for text in "Extra Effects" "com.apple.quarantine" "perf.log"; do
  grep -q "$text" "$top/INSTALL.txt" || install_missing+=" '$text'"
done
check "INSTALL.txt: the hosts' folders, the quarantine attribute, perf.log${install_missing:+; missing:$install_missing}" \
  "$(result '[ -z "$install_missing" ]')"

echo "$zip: $(du -k "$zip" | cut -f1) KiB"
[ "$problems" -eq 0 ] || fail "$problems check(s) failed"
echo "all checks passed"
