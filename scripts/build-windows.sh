#!/usr/bin/env bash
# Cross-compiles the plug-in for 64-bit Windows into build-windows/ (or
# $BUILD_DIR_WINDOWS): KivLumivane.dll, ffglhost.exe and the test programs
# that run under Wine. Installs what is missing (the mingw-w64 cross compiler,
# Wine, Xvfb) and builds GLEW, zlib and libpng as static libraries from
# Debian's source packages of this machine's release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR_WINDOWS:-$root/build-windows}
deps=$build/deps
jobs=${JOBS:-$(nproc)}
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

step() { echo "== $*"; }
fail() { echo "error: $*" >&2; exit 1; }

# --- Packages --------------------------------------------------------------
packages=(cmake make dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          binutils-mingw-w64-x86-64 wine wine64 xvfb googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    fail "missing packages: ${missing[*]}; run 'sudo apt-get install ${missing[*]}' or run this script as root"
  fi
  step "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- Source entries --------------------------------------------------------
source "$root/scripts/lib/debian-source.sh"
ensure_deb_src_entries || exit 1

# --- Static libraries from source -------------------------------------------
mkdir -p "$deps/src" "$deps/include" "$deps/lib"

# Compiles the given C files (flags in $CFLAGS_DEP) into one static library.
static_lib() {
  local out=$1 objdir=$2
  shift 2
  rm -rf "$objdir" && mkdir -p "$objdir"
  # shellcheck disable=SC2086
  (cd "$objdir" && "$cc" $CFLAGS_DEP -c "$@")
  rm -f "$out"
  "$ar" rcs "$out" "$objdir"/*.o
}

if [ ! -f "$deps/lib/libglew32s.a" ]; then
  step "GLEW (static) from Debian's source package"
  glew=$(fetch_source glew "$deps/src") || exit 1
  CFLAGS_DEP="-O2 -DGLEW_STATIC -I$glew/include" static_lib "$deps/lib/libglew32s.a" "$deps/obj/glew" "$glew/src/glew.c"
  cp -r "$glew/include/GL" "$deps/include/"
fi
if [ ! -f "$deps/lib/libz.a" ]; then
  step "zlib (static) from Debian's source package"
  zlib=$(fetch_source zlib "$deps/src") || exit 1
  CFLAGS_DEP="-O2 -I$zlib" static_lib "$deps/lib/libz.a" "$deps/obj/zlib" \
    "$zlib"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$zlib"/zlib.h "$zlib"/zconf.h "$deps/include/"
fi
if [ ! -f "$deps/lib/libpng16.a" ]; then
  step "libpng (static) from Debian's source package"
  png=$(fetch_source libpng1.6 "$deps/src") || exit 1
  cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
  CFLAGS_DEP="-O2 -I$png -I$deps/include" static_lib "$deps/lib/libpng16.a" "$deps/obj/png" \
    "$png"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
  cp "$png"/png.h "$png"/pngconf.h "$png"/pnglibconf.h "$deps/include/"
fi

# --- The plug-in, the host and the tests ------------------------------------
step "configuring $build"
cmake -S "$root" -B "$build" --log-level=WARNING \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
  -DKIV_WINDOWS_DEPS="$deps" -DGLEW_USE_STATIC_LIBS=ON -DGLEW_STATIC_LIBRARY_RELEASE="$deps/lib/libglew32s.a" \
  -DKIV_BUILD_TOOLS=ON -DKIV_BUILD_PREVIEW=OFF -DKIV_BUILD_TESTS=${KIV_WINDOWS_TESTS:-ON} \
  -DKIV_GTEST_SOURCE_DIR=/usr/src/googletest \
  ${KIV_CCACHE:+-DCMAKE_CXX_COMPILER_LAUNCHER=ccache} >/dev/null
step "building (-j$jobs)"
cmake --build "$build" -j "$jobs" ${KIV_WINDOWS_TARGETS:+--target $KIV_WINDOWS_TARGETS}
echo "built $build/KivLumivane.dll and $build/ffglhost.exe"
