#!/usr/bin/env bash
# Builds the Windows DLL, ffglhost.exe and the Windows test programs
# (scripts/build-windows.sh), then runs them under Wine on a virtual X display:
#   - the DLL exports exactly plugMain and SetLogCallback and imports only
#     Windows system libraries;
#   - 'ffglhost.exe info --json' of the DLL equals the Linux build's for the .so;
#   - 'ffglhost.exe render' of the performer clip (strict) succeeds and its
#     frames match the Linux build's within 1/255 per channel, and the paths it
#     prints use one kind of separator;
#   - 'ffglhost.exe validate' gives four fixture DLLs the verdicts the Linux
#     build gives their .so, check by check (a crash included), passes
#     KivLumivane.dll with --strict (its --json progress lines say SKIP, not
#     FAIL, for the check this build cannot run), and 'soak --minutes 1' passes;
#   - a 32-bit DLL and a DLL missing a library are refused with the reason
#     (the host is 64-bit; the library that is missing), a missing file with
#     an example path of this platform;
#   - 'preview', not in this build, exits with 69 and says so;
#   - both carry a version resource with the project's version, and
#     THIRD-PARTY-NOTICES covers everything they link;
#   - the release zip (scripts/package-windows.sh), unpacked into a folder whose
#     name has spaces and non-ASCII letters, runs from there: the zipped
#     ffglhost.exe's --version and info of the zipped DLL, and a few strict
#     frames written into another such folder;
#   - the cross-compiled GoogleTest programs pass.
# Needs the Linux build in build/ (or $BUILD_DIR) for the comparisons; builds
# the two targets it compares against when they are missing.
# Nothing is left running afterwards (Xvfb, wineserver), pass or fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=${BUILD_DIR:-$root/build}
build=${BUILD_DIR_WINDOWS:-$root/build-windows}
frames=${KIV_WINDOWS_FRAMES:-4}
size=${KIV_WINDOWS_SIZE:-128x72}

started=$SECONDS
step() { echo "== [$((SECONDS - started))s] $*"; }
fail() { echo "error: $*" >&2; exit 1; }

if [ -z "${KIV_SKIP_WINDOWS_BUILD:-}" ]; then
  bash "$root/scripts/build-windows.sh"
  step "built"
fi
for tool in wine wineserver Xvfb python3 x86_64-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing; run scripts/build-windows.sh as root (it installs wine, wine64, xvfb and mingw-w64) and install python3"
done
[ -f "$build/KivLumivane.dll" ] && [ -f "$build/ffglhost.exe" ] ||
  fail "no Windows build in $build; run scripts/build-windows.sh"
if [ ! -x "$linux_build/ffglhost" ] || [ ! -f "$linux_build/KivLumivane.so" ]; then
  step "building the Linux ffglhost and plug-in to compare against"
  bash "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$linux_build" >/dev/null
  cmake --build "$linux_build" -j "$(nproc)" --target ffglhost KivLumivane >/dev/null
fi

work=$(mktemp -d)
export WINEPREFIX=${KIV_WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or a browser, and Wine would
# otherwise offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
cleanup() {
  local status=$?
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- The DLL's interface -----------------------------------------------------
step "exports and imports of KivLumivane.dll"
x86_64-w64-mingw32-objdump -p "$build/KivLumivane.dll" > "$work/dll.txt"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$work/dll.txt" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
[ "$exports" = "SetLogCallback plugMain " ] || fail "KivLumivane.dll exports '$exports'; expected exactly plugMain and SetLogCallback"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' "$work/dll.txt" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | opengl32.dll | msvcrt.dll | advapi32.dll | shell32.dll | ole32.dll | \
    ws2_32.dll | bcrypt.dll | api-ms-win-*) ;;
    *) fail "KivLumivane.dll imports $dll, which is not a Windows system library (imports: $imports)" ;;
  esac
done
echo "exports: $exports; imports: $imports"

# --- Version resources and notices ---------------------------------------------
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
step "version resources ($version)"
IFS=. read -r major minor patch <<<"$version"
for file in KivLumivane.dll ffglhost.exe; do
  x86_64-w64-mingw32-windres -i "$build/$file" -O rc > "$work/$file.rc" 2>/dev/null ||
    fail "$file has no resources to read"
  for line in "FILEVERSION $major, $minor, $patch, 0" "VALUE \"FileVersion\", \"$version\"" \
              "VALUE \"ProductVersion\", \"$version\"" "VALUE \"ProductName\", \"Kiv Lumivane\"" \
              "VALUE \"OriginalFilename\", \"$file\""; do
    grep -qF "$line" "$work/$file.rc" || fail "the version resource of $file lacks '$line'"
  done
  grep -q 'VALUE "LegalCopyright", ".*MIT licence' "$work/$file.rc" || fail "the version resource of $file names no licence"
done
python3 "$root/scripts/notices.py" --check "$build"

# --- A virtual display for Wine's OpenGL ---------------------------------------
display=
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || fail "no free X display number between :90 and :199"
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start on :$display: $(tail -n 3 "$work/xvfb.log")"
  sleep 0.1
done
export DISPLAY=":$display"
step "Xvfb on :$display"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot could not create the Wine prefix $WINEPREFIX: $(tail -n 3 "$work/wineboot.log")"
  wineserver -w
  step "Wine prefix made in $WINEPREFIX"
fi
# One server for every program of this run: a server that is shutting down
# after the last program ended would kill the next one as it starts.
wineserver -p

# Runs a Windows program under Wine (at most KIV_WINE_TIMEOUT seconds); on
# failure shows the program's own error lines and Wine's exit code, and stops
# the script.
run_wine() {
  local label=$1 out=$2
  shift 2
  local code=0
  timeout "${KIV_WINE_TIMEOUT:-900}" wine "$@" >"$out" 2>"$out.err" || code=$?
  if [ $code -ne 0 ]; then
    if [ $code -eq 124 ]; then
      echo "FAILED: $label under Wine did not finish within ${KIV_WINE_TIMEOUT:-900} s" >&2
    else
      echo "FAILED: $label under Wine (exit code $code)" >&2
    fi
    grep -v -e '^wine: ' -e ':fixme:' -e ':err:' "$out.err" | tail -n 20 >&2 || true
    tail -n 20 "$out" >&2
    exit 1
  fi
}

# --- The same info as on Linux --------------------------------------------------
step "info --json against the Linux build"
run_wine "ffglhost.exe info" "$work/info-windows.json" "$build/ffglhost.exe" info "$build/KivLumivane.dll" --json
"$linux_build/ffglhost" info "$linux_build/KivLumivane.so" --json > "$work/info-linux.json"
# The file name is the one line that may differ.
for f in info-windows info-linux; do
  tr -d '\r' < "$work/$f.json" | grep -v '^ *"path": ' > "$work/$f.cmp"
done
diff -u "$work/info-linux.cmp" "$work/info-windows.cmp" >&2 || fail "ffglhost.exe info --json differs from the Linux build's (diff above)"

# --- The same pictures as on Linux ----------------------------------------------
step "render $frames frames of the performer clip at $size (strict) against the Linux build"
options=(--input clip --size "$size" --frames "$frames" --no-sheet --no-preview --set "Render Scale=50%")
run_wine "ffglhost.exe render" "$work/render-windows.txt" \
  "$build/ffglhost.exe" render "$build/KivLumivane.dll" "${options[@]}" --out "$work/windows"
"$linux_build/ffglhost" render "$linux_build/KivLumivane.so" "${options[@]}" --out "$work/linux" > "$work/render-linux.txt"
python3 "$root/scripts/png-diff.py" "$work/linux" "$work/windows" --tolerance 1 ||
  fail "the Windows frames differ from the Linux frames by more than 1/255"
# Printed in Windows' own separators, never mixed with '/'.
frames_line=$(tr -d '\r' <"$work/render-windows.txt" | grep '^Frames: ')
case "$frames_line" in
  *\\*/* | */*\\*) fail "ffglhost.exe render prints paths with both / and \\: $frames_line" ;;
esac

# --- validate and soak under Wine, against the Linux verdicts -------------------------
# The fixtures whose verdicts tell most: a correct effect, a mixer, a source
# that draws straight colour though it declares API 2.3 (a contract fault),
# and an effect that crashes on an odd host time (a hardening fault: the
# crash of one check's process must not end the run). Level 1 with --strict;
# every check's status must equal the Linux build's for the same fixture,
# but for the checks the Windows build cannot run (marked unavailable).
validate_started=$SECONDS
validate_fixtures=(sdk_style_effect sdk_style_mixer straight_colour_source_api23 crashes_on_odd_time)
missing_linux=()
for name in "${validate_fixtures[@]}"; do
  [ -f "$linux_build/fixture_plugins/fixture_$name.so" ] || missing_linux+=("fixture_$name")
  [ -f "$build/fixture_plugins/fixture_$name.dll" ] ||
    fail "no $build/fixture_plugins/fixture_$name.dll; build the Windows fixtures (scripts/build-windows.sh with KIV_WINDOWS_TESTS=ON)"
done
if [ ${#missing_linux[@]} -gt 0 ]; then
  step "building the Linux fixtures to compare against: ${missing_linux[*]}"
  cmake --build "$linux_build" -j "$(nproc)" --target "${missing_linux[@]}" >/dev/null
fi
# Runs validate (exit code 0 or 1 expected: a verdict) and keeps its JSON report.
validate_wine() {
  local out=$1
  shift
  local code=0
  timeout "${KIV_WINE_TIMEOUT:-900}" wine "$build/ffglhost.exe" validate "$@" --json >"$out" 2>"$out.err" || code=$?
  if [ $code -gt 1 ]; then
    echo "FAILED: ffglhost.exe validate $* under Wine (exit code $code)" >&2
    grep -v -e '^wine: ' -e ':fixme:' -e ':err:' "$out.err" | tail -n 20 >&2 || true
    exit 1
  fi
  echo "$code" >"$out.code"
}
# The Linux reports come from a background job, beside the slower Wine runs.
(
  for name in "${validate_fixtures[@]}"; do
    code=0
    "$linux_build/ffglhost" validate "$linux_build/fixture_plugins/fixture_$name.so" --level 1 --strict --json \
      >"$work/validate-$name-linux.json" 2>/dev/null || code=$?
    echo "$code" >"$work/validate-$name-linux.json.code"
  done
) &
linux_validate=$!
for name in "${validate_fixtures[@]}"; do
  step "validate fixture_$name.dll --level 1 --strict"
  validate_wine "$work/validate-$name-windows.json" "$build/fixture_plugins/fixture_$name.dll" --level 1 --strict
done
wait "$linux_validate"
for name in "${validate_fixtures[@]}"; do
  echo "fixture_$name against the Linux build:"
  python3 "$root/scripts/compare-verdicts.py" "$work/validate-$name-linux.json" "$work/validate-$name-windows.json" ||
    fail "ffglhost.exe validate gives fixture_$name.dll other verdicts than the Linux build gives its .so (above)"
done
step "validate KivLumivane.dll --level 1 --strict"
validate_wine "$work/validate-kiv.json" "$build/KivLumivane.dll" --level 1 --strict
[ "$(cat "$work/validate-kiv.json.code")" = 0 ] || {
  python3 "$root/scripts/compare-verdicts.py" --show "$work/validate-kiv.json" >&2
  fail "KivLumivane.dll does not pass ffglhost.exe validate --strict"
}
python3 "$root/scripts/compare-verdicts.py" --show "$work/validate-kiv.json"
# The progress lines on stderr: a check this build cannot run is SKIP, never FAIL.
tr -d '\r' <"$work/validate-kiv.json.err" | grep -q '^SKIP hardening.gl-faults (not available on this platform)$' ||
  fail "ffglhost.exe validate --json does not show hardening.gl-faults as SKIP on stderr: $(tr -d '\r' <"$work/validate-kiv.json.err" | grep gl-faults)"
! tr -d '\r' <"$work/validate-kiv.json.err" | grep '^FAIL ' ||
  fail "ffglhost.exe validate --json shows FAIL on stderr for KivLumivane.dll, which passes"
# A check that crashes is reported with its exception and the call, and the next check runs.
grep -q '"the plug-in crashed: access violation (exception 0xC0000005) during: set time (code 20) to nan' \
  "$work/validate-crashes_on_odd_time-windows.json" ||
  fail "the crash of fixture_crashes_on_odd_time.dll is not reported with its exception and call: $(grep odd-values "$work/validate-crashes_on_odd_time-windows.json")"
step "soak KivLumivane.dll --minutes 1"
# The tolerances of scripts/soak.sh for a short run (llvmpipe's own
# allocations swing by tens of MiB); a leak of an object per instance shows.
run_wine "ffglhost.exe soak" "$work/soak.txt" "$build/ffglhost.exe" soak "$build/KivLumivane.dll" --minutes 1 \
  --sample-seconds 2 --memory-tolerance 256 --object-tolerance 8
tr -d '\r' <"$work/soak.txt"
echo "validate and soak under Wine took $((SECONDS - validate_started)) s"

# --- A DLL that does not load says why ------------------------------------------------
# Copies of a fixture DLL: one marked as built for 32-bit x86, one importing a
# library that does not exist (OPENGL32.dll renamed in its import table).
step "a 32-bit DLL and a DLL missing a library say why they do not load"
python3 - "$build/fixture_plugins/fixture_passthrough.dll" "$work" <<'PYTHON'
import struct, sys
dll = bytearray(open(sys.argv[1], "rb").read())
x86 = bytearray(dll)
struct.pack_into("<H", x86, struct.unpack_from("<I", dll, 0x3C)[0] + 4, 0x014C)
open(sys.argv[2] + "/fixture_32bit.dll", "wb").write(x86)
at = dll.find(b"OPENGL32.dll")
if at < 0:
    sys.exit("fixture_passthrough.dll imports no OPENGL32.dll")
dll[at:at + 12] = b"OPENGL99.dll"
open(sys.argv[2] + "/fixture_missing_library.dll", "wb").write(dll)
PYTHON
for case in "fixture_32bit|Bad EXE format|the plug-in is a 32-bit x86 DLL and this ffglhost.exe is 64-bit x64" \
            "fixture_missing_library|Module not found|it needs OPENGL99.dll, which is neither beside it"; do
  IFS='|' read -r name system reason <<<"$case"
  code=0
  wine "$build/ffglhost.exe" info "$work/$name.dll" >/dev/null 2>"$work/$name.err" || code=$?
  message=$(tr -d '\r' <"$work/$name.err" | grep '^ffglhost: ' || true)
  [ $code -eq 1 ] && [[ "$message" == *"$system"*"$reason"* ]] ||
    fail "ffglhost.exe info $name.dll (exit code $code) says: $message; expected \"$system ... $reason\""
done
code=0
wine "$build/ffglhost.exe" info "$work/none.dll" >/dev/null 2>"$work/none.err" || code=$?
tr -d '\r' <"$work/none.err" | grep -q 'e.g. KivLumivane.dll)$' ||
  fail "ffglhost.exe info of a missing file suggests: $(tr -d '\r' <"$work/none.err")"

# --- Commands this build does not have ---------------------------------------------
step "preview: not in this build (exit code 69), said without Linux package names"
code=0
wine "$build/ffglhost.exe" preview "$build/KivLumivane.dll" >"$work/preview.txt" 2>"$work/preview.err" || code=$?
[ $code -eq 69 ] || fail "ffglhost.exe preview exits with $code; expected 69 (not in this build)"
grep -q "'preview' is not in this build" "$work/preview.err" || fail "ffglhost.exe preview says: $(cat "$work/preview.err")"
! grep -qE -e 'apt-get|apt install' -e 'lib[a-z0-9+]*-dev' "$work/preview.err" || fail "ffglhost.exe preview names Linux packages: $(cat "$work/preview.err")"
run_wine "ffglhost.exe help preview" "$work/help-preview.txt" "$build/ffglhost.exe" help preview
grep -q "Not in this build (exit code 69)" "$work/help-preview.txt" || fail "ffglhost.exe help preview does not say that preview is not in this build"

# --- The release zip, run from a folder named with spaces and other letters ---------
step "release zip from a folder with spaces and non-ASCII letters"
bash "$root/scripts/package-windows.sh" >"$work/zip.txt" || { cat "$work/zip.txt" >&2; fail "package-windows.sh failed"; }
name=kiv-lumivane-$version-windows-x64
unpacked="$work/Kiv Lumivane – Prüfung ÄÖ 試験"
mkdir -p "$unpacked"
python3 -m zipfile -e "$build/$name.zip" "$unpacked"
zipped="$unpacked/$name"
for file in KivLumivane.dll ffglhost.exe INSTALL.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [ -f "$zipped/$file" ] || fail "the zip lacks $name/$file"
done
run_wine "zipped ffglhost.exe --version" "$work/zip-version.txt" "$zipped/ffglhost.exe" --version
[ "$(tr -d '\r' < "$work/zip-version.txt")" = "ffglhost $version" ] ||
  fail "the zipped ffglhost.exe --version says '$(cat "$work/zip-version.txt")'; expected 'ffglhost $version'"
run_wine "zipped ffglhost.exe info" "$work/zip-info.json" "$zipped/ffglhost.exe" info "$zipped/KivLumivane.dll" --json
tr -d '\r' < "$work/zip-info.json" | grep -v '^ *"path": ' > "$work/zip-info.cmp"
diff -u "$work/info-windows.cmp" "$work/zip-info.cmp" >&2 || fail "the zipped DLL's info differs from the build's (diff above)"
zip_frames=2
zip_out="$unpacked/Bilder ü 出力"
run_wine "zipped ffglhost.exe render" "$work/zip-render.txt" "$zipped/ffglhost.exe" render "$zipped/KivLumivane.dll" \
  --input clip --size "$size" --frames "$zip_frames" --no-sheet --no-preview --set "Render Scale=50%" --out "$zip_out"
for ((i = 0; i < zip_frames; ++i)); do
  frame=$(printf 'frame_%05d.png' "$i")
  [ -f "$zip_out/$frame" ] || fail "the zipped ffglhost.exe wrote no '$zip_out/$frame' (in $unpacked: $(ls "$unpacked" | tr '\n' ' '))"
done
# The first frames of the longer render above: the same pictures.
python3 "$root/scripts/png-diff.py" "$zip_out" "$work/windows" --tolerance 1 ||
  fail "the frames of the zipped DLL differ from the build's"
echo "ran from $zipped: --version, info, $zip_frames strict frames into $zip_out"

# --- GoogleTest programs ----------------------------------------------------------
tests=("$build"/test_*.exe)
if [ -e "${tests[0]}" ]; then
  export KIV_PLUGIN="$build/KivLumivane.dll" KIV_FFGLHOST="$build/ffglhost.exe" KIV_SOURCE_DIR="$root"
  for exe in "${tests[@]}"; do
    name=$(basename "$exe" .exe)
    step "$name"
    run_wine "$name" "$work/$name.txt" "$exe" --gtest_brief=1
    grep -E '^\[  (PASSED|SKIPPED) ' "$work/$name.txt" || true
  done
else
  echo "no Windows test programs in $build (built with KIV_WINDOWS_TESTS=OFF)"
fi

step "Windows build passed under Wine"
