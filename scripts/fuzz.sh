#!/usr/bin/env bash
# Builds the fuzz target with clang (build-fuzz/) and runs it for MINUTES
# (default 30), keeping what it learns in build-fuzz/fuzz-corpus for the next
# run. Inputs that crash, hang or leak land in build-fuzz/fuzz-long/artifacts.
#   scripts/fuzz.sh [MINUTES]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-30}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

"$root/scripts/setup.sh"
mkdir -p "$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-fuzz" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLECTERN_FUZZ=ON -DLECTERN_TESTS=OFF >"$root/build-fuzz/configure.log"
cmake --build "$root/build-fuzz" -j "$jobs" --target lectern_fuzz
exec python3 "$root/tests/fuzz/run_fuzz.py" --fuzzer "$root/build-fuzz/tests/fuzz/lectern_fuzz" \
    --work "$root/build-fuzz/fuzz-long" --corpus "$root/build-fuzz/fuzz-corpus" --minutes "$minutes"
