#!/usr/bin/env bash
# Makes the two Debian packages from build/ (or $BUILD_DIR; run scripts/build.sh
# first) into build/packages/: kiv-lumivane (the plug-in) and ffglhost (the
# tool). Checks first that THIRD-PARTY-NOTICES covers what the two programs
# link, then that the packages carry the release version of CMakeLists.txt,
# and runs lintian on them when it is installed (no errors allowed).
#   --install-check   as root: installs lintian when it is missing, then both
#                     packages, runs the installed ffglhost on the installed
#                     plug-in, checks its manual page, and purges them again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
install_check=
case "${1:-}" in
  --install-check) install_check=1 ;;
  "") ;;
  *) echo "usage: $0 [--install-check]" >&2; exit 2 ;;
esac
fail() { echo "error: $*" >&2; exit 1; }
started=$SECONDS
step() { echo "== [$((SECONDS - started))s] $*"; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  fail "no build in $build; run scripts/build.sh first"
fi
if [ -n "$install_check" ]; then
  [ "$(id -u)" -eq 0 ] || fail "--install-check installs the packages; run as root"
  if ! command -v lintian >/dev/null; then
    step "installing lintian"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends lintian >/dev/null
  fi
fi
cmake --build "$build" -j "$(nproc)" --target KivLumivane ffglhost package_files >/dev/null
# The licence texts we ship cover everything the two programs link.
step "THIRD-PARTY-NOTICES against the link lines"
python3 "$root/scripts/notices.py" --check "$build"

step "cpack"
log="$build/packages/cpack.log"
mkdir -p "$build/packages"
rm -f "$build"/packages/*.deb
if ! (cd "$build" && cpack -G DEB -B "$build/packages" >"$log" 2>&1); then
  cat "$log" >&2
  fail "cpack could not make the packages (log above)"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=()
for package in kiv-lumivane ffglhost; do
  deb=$(ls "$build"/packages/"${package}"_*.deb 2>/dev/null | head -n 1 || true)
  [ -n "$deb" ] || fail "cpack made no package $package (log: $log)"
  debs+=("$deb")
  # One version: the package's, its changelog's and the project's.
  deb_version=$(dpkg-deb -f "$deb" Version)
  case "$deb_version" in
    "$version"-*) ;;
    *) fail "$deb has version $deb_version; the project is $version" ;;
  esac
  changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/changelog.Debian.gz" |
    gzip -dc | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
  [ "$changelog_version" = "$deb_version" ] ||
    fail "the changelog in $deb starts at $changelog_version, the package is $deb_version: add an entry to cmake/debian/changelog"
  echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
  dpkg-deb -f "$deb" Depends Recommends Suggests | sed 's/^/  /'
done
tool_version=$("$build/ffglhost" --version)
[ "$tool_version" = "ffglhost $version" ] || fail "'ffglhost --version' says '$tool_version'; the project is $version"

if command -v lintian >/dev/null; then
  step "lintian"
  # Errors fail; warnings are shown.
  lintian --fail-on error "${debs[@]}" 2>/dev/null || fail "lintian found errors in the packages (above)"
else
  echo "lintian is not installed: the packages are not checked (--install-check installs it)"
fi
[ -n "$install_check" ] || exit 0

step "installing both packages"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "${debs[@]}" >/dev/null
trap 'dpkg --purge kiv-lumivane ffglhost >/dev/null' EXIT
plugin=/usr/lib/ffgl/KivLumivane.so
info=$(/usr/bin/ffglhost info "$plugin")
echo "$info" | head -n 3
json=$(/usr/bin/ffglhost info "$plugin" --json)
grep -q "\"version\": \"${version%.*}\"" <<<"$json" ||
  fail "the installed plug-in does not report version ${version%.*}"
[ "$(/usr/bin/ffglhost --version)" = "ffglhost $version" ] || fail "the installed ffglhost has another version"
for file in /usr/share/doc/kiv-lumivane/copyright /usr/share/doc/ffglhost/copyright /usr/share/man/man1/ffglhost.1.gz; do
  [ -f "$file" ] || fail "$file is missing after installing the packages"
done
if command -v man >/dev/null; then
  page=$(man -P cat ffglhost 2>/dev/null || true)
  grep -q "ffglhost" <<<"$page" || fail "'man ffglhost' shows no manual page"
fi
echo "installed packages work: /usr/bin/ffglhost info $plugin"

step "purging both packages"
trap - EXIT
dpkg --purge kiv-lumivane ffglhost >/dev/null
for file in "$plugin" /usr/bin/ffglhost /usr/share/doc/kiv-lumivane /usr/share/doc/ffglhost; do
  [ ! -e "$file" ] || fail "$file is left after purging the packages"
done
step "packages made, checked, installed and purged"
