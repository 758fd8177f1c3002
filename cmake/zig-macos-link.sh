#!/usr/bin/env bash
# Links a macOS plug-in with LLVM's ld64.lld (zig 0.11's own linker takes no
# export list and makes no bundle):
#   zig-macos-link.sh ARCH RUNTIME LIBSYSTEM [CMake's link flags, objects, archives] -o OUT
# ARCH is arm64 or x86_64; RUNTIME the folder with zig's libc++.a, libc++abi.a
# and libcompiler_rt.a for it; LIBSYSTEM a folder with zig's libSystem.tbd.
# The result is a Mach-O bundle for macOS 11 or later, signed ad hoc, that
# exports only what the -exported_symbols_list given with -Wl names.
set -euo pipefail
arch=$1 runtime=$2 libsystem=$3
shift 3
inputs=()
while [ $# -gt 0 ]; do
  case $1 in
    -Wl,*) IFS=, read -r -a options <<<"${1#-Wl,}"; inputs+=("${options[@]}") ;;
    -o) inputs+=(-o "$2"); shift ;;
    *.o | *.a) inputs+=("$1") ;;
    *) ;;  # compiler driver flags that CMake adds; ld64.lld takes none of them
  esac
  shift
done
# -S -x: no debug information (its stabs name this machine's paths) and no
# local symbols in the shipped binary.
exec ld64.lld-14 -arch "$arch" -platform_version macos 11.0 11.0 -bundle -dead_strip -S -x -adhoc_codesign \
  "${inputs[@]}" "$runtime/libc++.a" "$runtime/libc++abi.a" "$runtime/libcompiler_rt.a" \
  -L"$libsystem" -lSystem
