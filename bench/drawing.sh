#!/usr/bin/env bash
# Drawing benchmark: boxes, fills, arcs, lines, sprites and font text on the
# EGA screen (bench/programs/drawing.pil), headless; prints the wall time.
# Usage: bench/drawing.sh [BUILD_DIR]     (default: build-release, built here)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
if [ ! -x "$build/lectern" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target lectern pixtool >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/pixtool" scramble "$root/bench/programs/drawing.pil" "$work/DRAWING.PIX"
start=$(date +%s.%N)
(cd "$work" && "$build/lectern" --display=none --dump-screen=/dev/null DRAWING)
end=$(date +%s.%N)
# Each round writes about 448,000 pixels by box and fill, and moves a
# 64 x 64 sprite 40 times.
printf 'drawing: %.3f s for 20 rounds (%.1f Mpixel/s by box and fill)\n' \
  "$(echo "$end - $start" | bc -l)" "$(echo "20 * 448000 / ($end - $start) / 1000000" | bc -l)"
