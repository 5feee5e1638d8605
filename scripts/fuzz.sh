#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs one of them for
# MINUTES (default 30): fuzz_lesson (the default) or fuzz_line_cache. What it
# learns stays in build-fuzz/TARGET-corpus for the next run; inputs that
# crash, hang or leak land in build-fuzz/TARGET-long/artifacts.
#   scripts/fuzz.sh [MINUTES] [TARGET]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-30}"
target="${2:-fuzz_lesson}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

"$root/scripts/setup.sh"
mkdir -p "$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-fuzz" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLECTERN_FUZZ=ON -DLECTERN_TESTS=OFF >"$root/build-fuzz/configure.log"
cmake --build "$root/build-fuzz" -j "$jobs" --target "$target"
exec python3 "$root/tests/fuzz/run_fuzz.py" --fuzzer "$root/build-fuzz/tests/fuzz/$target" \
    --work "$root/build-fuzz/$target-long" --corpus "$root/build-fuzz/$target-corpus" --minutes "$minutes"
