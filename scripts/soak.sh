#!/usr/bin/env bash
# Soaks the built plug-in: `ffglhost soak` for $SOAK_MINUTES minutes (default
# 2): two render threads with contexts of their own, instances created and
# destroyed, random parameter changes and resizes; fails when resident memory
# or the GL objects left alive grow through the second half. Builds only what
# it runs (into build/ or $BUILD_DIR, as scripts/build.sh does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
minutes=${SOAK_MINUTES:-2}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" -j "$(nproc)" --target KivLumivane ffglhost
# On a run this short, llvmpipe's own allocations still grow and swing by tens
# of MiB even with every thread quiet (a 30-minute run levels out), and the long-lived
# instances' objects go up and down by a pooled target or two (2 objects
# each) as their parameters change: the tolerances here catch leaks of an
# object per instance or frame and gross memory leaks; a long run keeps the
# defaults (4 MiB and 1 object per minute). A small share of the plug-in's
# allocations fails as on a GPU out of video memory ($SOAK_GL_FAULTS; 0 for
# none): what it leaves behind when a target cannot be made grows too.
faults=${SOAK_GL_FAULTS:-0.02}
fault_options=()
[ "$faults" = 0 ] || fault_options=(--gl-faults "$faults")
"$build/ffglhost" soak "$build/KivLumivane.so" --minutes "$minutes" --seed "${SOAK_SEED:-1}" \
    --sample-seconds 2 --memory-tolerance "${SOAK_MEMORY_TOLERANCE:-256}" \
    --object-tolerance "${SOAK_OBJECT_TOLERANCE:-8}" "${fault_options[@]}"
