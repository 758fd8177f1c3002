#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ (or $SANITIZE_BUILD_DIR),
# runs the whole test suite there, then fuzzes plugMain for $FUZZ_SECONDS
# seconds (default 60). Leak detection is off: Mesa keeps allocations of its
# own until the process ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
fuzz_seconds=${FUZZ_SECONDS:-60}
EXTRA_PACKAGES="clang libclang-rt-14-dev" bash "$root/scripts/install-deps.sh"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DKIV_SANITIZE=ON -DKIV_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 1800)
echo "fuzzing plugMain for ${fuzz_seconds} s"
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$build/fuzz_plugmain" -max_total_time="$fuzz_seconds" -timeout=300 -rss_limit_mb=4096 -max_len=1024 -len_control=0 \
    -artifact_prefix="$build/fuzz-" -print_final_stats=1 "$corpus"
