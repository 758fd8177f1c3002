# Debian source packages of this machine's release, for the cross builds
# (sourced by scripts/build-windows.sh and scripts/package-macos.sh).
#   ensure_deb_src_entries    adds deb-src entries (as root) when apt has none
#   fetch_source PKG DIR      unpacks PKG into DIR once and prints its folder
# The deb-src entries are made from the machine's own apt entries, in files of
# their own, so no archive address is written into the project.

ensure_deb_src_entries() {
  has_sources() { apt-cache showsrc glew 2>/dev/null | grep -q '^Package: glew'; }
  has_sources && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: no deb-src entries for this machine's archives; run this script as root once to add them" >&2
    return 1
  fi
  local list_dir=/etc/apt/sources.list.d f
  echo "== adding deb-src entries made from this machine's apt sources"
  for f in "$list_dir"/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in *kivfx-deb-src*) continue ;; esac
    sed -E 's/^Types:.*/Types: deb-src/' "$f"
    echo
  done > "$list_dir/kivfx-deb-src.sources"
  { cat /etc/apt/sources.list "$list_dir"/*.list 2>/dev/null || true; } |
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' > "$list_dir/kivfx-deb-src.list"
  apt-get update -qq
  has_sources || {
    echo "error: apt still finds no source package of glew; check the entries in $list_dir/kivfx-deb-src.*" >&2
    return 1
  }
}

# Every version apt knows is tried, newest first: a mirror may not carry every
# version.
fetch_source() {
  local package=$1 dir=$2 version
  mkdir -p "$dir"
  if ! ls -d "$dir/$package"-*/ >/dev/null 2>&1; then
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V -u); do
      (cd "$dir" && apt-get source -qq "$package=$version" >/dev/null 2>&1) && break
    done
  fi
  ls -d "$dir/$package"-*/ 2>/dev/null | head -n1 | grep . || {
    echo "error: apt-get source $package failed; check that apt reaches the Debian archive" >&2
    return 1
  }
}
