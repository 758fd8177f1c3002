#!/usr/bin/env bash
# Builds the plug-in and the test of two render threads (tests/threads) with
# clang under ThreadSanitizer into build-tsan/ (or $TSAN_BUILD_DIR) and runs
# that test: two threads, each with a GL context and instances of its own,
# processing frames at the same time. Any data race in our code fails it.
# Mesa's own threads are not built for ThreadSanitizer, so what it reports
# inside the driver is suppressed (scripts/tsan/suppressions.txt, driver
# libraries only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
EXTRA_PACKAGES="clang libclang-rt-14-dev" bash "$root/scripts/install-deps.sh"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DKIV_TSAN=ON -DKIV_BUILD_PREVIEW=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target KivLumivane test_threads
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan/suppressions.txt"
echo "running the two render threads under ThreadSanitizer"
KIV_PLUGIN="$build/KivLumivane.so" "$build/test_threads"
