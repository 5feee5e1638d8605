#!/usr/bin/env bash
# The web build against the native one, in one run: the numeric loop and the
# drawing benchmark of bench/programs, natively (headless) and in headless
# chromium (the page of pixtool publish, served on the loopback interface),
# each the best of ROUNDS runs; the time from navigation to the page's first
# frame; and the size of lectern.wasm, plain and gzipped.
# Usage: [ROUNDS=N] bench/web.sh [BUILD_DIR] [WEB_BUILD_DIR]
#        (defaults: build-release and build-web, built or updated here)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-release}")
web=$(realpath -m "${2:-$root/build-web}")
rounds=${ROUNDS:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target lectern pixtool >/dev/null 2>&1
"$root/scripts/build-web.sh" "$web" >/dev/null
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best_native() {  # best wall time in seconds of a headless run of lesson $1
  local start end t best=""
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s.%N)
    (cd "$work/courses/$1" && "$build/lectern" --display=none --dump-screen=/dev/null "${1^^}" >/dev/null)
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

names=(numeric drawing)
for name in "${names[@]}"; do
  mkdir -p "$work/courses/$name"
  "$build/pixtool" --force scramble "$root/bench/programs/$name.pil" "$work/courses/$name/${name^^}.PIX" 2>/dev/null
  LECTERN_WEB_DIR="$web" "$build/pixtool" publish "$work/courses/$name" "$work/sites/$name" >/dev/null
done
declare -A browser first_frame
while read -r name seconds frame_ms; do
  browser[$name]=$seconds
  first_frame[$name]=$frame_ms
done < <(node "$root/bench/web_bench.js" "$work/sites" "$rounds" "${names[@]}")

printf '%-10s %10s %10s %8s %16s\n' program native_s browser_s ratio first_frame_ms
for name in "${names[@]}"; do
  native=$(best_native "$name")
  printf '%-10s %10.3f %10.3f %8.2f %16s\n' "$name" "$native" "${browser[$name]}" \
    "$(echo "${browser[$name]} / $native" | bc -l)" "${first_frame[$name]}"
done
echo
printf 'lectern.wasm: %d bytes, %d gzipped; lectern.js: %d bytes, %d gzipped\n' \
  "$(stat -c %s "$web/lectern.wasm")" "$(gzip -9 -c "$web/lectern.wasm" | wc -c)" \
  "$(stat -c %s "$web/lectern.js")" "$(gzip -9 -c "$web/lectern.js" | wc -c)"
