#!/usr/bin/env bash
# Statement-loop benchmarks against Lua 5.4: runs each program of
# bench/programs that has a Lua twin (NAME.pil and NAME.lua doing the same
# observable work) headless, best of three each, lectern and Lua back to
# back, and prints the time ratio lectern/Lua per program. Times are the
# processor time of the process (user and system), which other work on a
# shared machine disturbs far less than the wall time. Then start-up
# time and the peak memory of a headless run. The drawing benchmark is
# bench/drawing.sh.
# Usage: [ROUNDS=N] bench/run.sh [BUILD_DIR]   (default: build-release, built or updated here)
# NO_BUILD=1 times the binaries in BUILD_DIR as they stand (an older build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
# Built (or brought up to date) every time, so that no stale binary is timed.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF >/dev/null
fi
[ -n "${NO_BUILD:-}" ] || cmake --build "$build" -j"$(nproc)" --target lectern pixtool >/dev/null 2>&1
missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v bc >/dev/null || missing+=(bc)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; }
fi
command -v lua5.4 >/dev/null || { echo "bench/run.sh: lua5.4 is needed (apt-get install lua5.4)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() {  # run a command once, print its wall time in seconds
  local start end
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  echo "$end - $start" | bc -l
}
cpu_time() {  # run a command once, print its processor time in seconds (to the microsecond)
  python3 -c '
import os, subprocess, sys
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
_, _, usage = os.wait4(child.pid, 0)
print("%.6f" % (usage.ru_utime + usage.ru_stime))' "$@"
}
smaller() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

# Each program and its Lua twin run ROUNDS times (default 3), one after the
# other in every round, and the best wall time of each counts, so that a
# moment's load on the machine does not decide a comparison.
rounds=${ROUNDS:-3}
printf '%-14s %10s %10s %8s\n' program lectern/s lua/s ratio
for source in "$root"/bench/programs/*.pil; do
  name=$(basename "$source" .pil)
  [ -f "$root/bench/programs/$name.lua" ] || continue
  upper=$(echo "$name" | tr a-z A-Z)
  "$build/pixtool" --force scramble "$source" "$work/$upper.PIX"
  best_lectern="" best_lua=""
  for ((i = 0; i < rounds; i++)); do
    best_lectern=$(smaller "$best_lectern" "$(cd "$work" && cpu_time "$build/lectern" --display=none --dump-screen=/dev/null "$upper")")
    best_lua=$(smaller "$best_lua" "$(cpu_time lua5.4 "$root/bench/programs/$name.lua")")
  done
  printf '%-14s %10.3f %10.3f %7.2fx\n' "$name" "$best_lectern" "$best_lua" "$(echo "$best_lectern / $best_lua" | bc -l)"
done

# Start-up: a lesson that ends at once, best of twenty runs (the time of
# starting a process at all included).
printf 'E:\r\n' >"$work/start.pil"
"$build/pixtool" --force scramble "$work/start.pil" "$work/START.PIX"
best=""
for ((i = 0; i < 20; i++)); do
  best=$(smaller "$best" "$(cd "$work" && elapsed "$build/lectern" --display=none START)")
done
printf '\nstart-up: %.1f ms (a lesson that ends at once, best of 20)\n' "$(echo "$best * 1000" | bc -l)"

# Peak memory: the largest resident set of a headless run of the drawing
# benchmark (EGA screen, sprites, fonts) and of the strings loop.
for name in drawing strings; do
  upper=$(echo "$name" | tr a-z A-Z)
  "$build/pixtool" --force scramble "$root/bench/programs/$name.pil" "$work/$upper.PIX"
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/$name.rss" "$build/lectern" --display=none \
    --dump-screen=/dev/null "$upper" >/dev/null)
  printf 'peak memory, %-8s %6.1f MiB\n' "$name:" "$(echo "$(cat "$work/$name.rss") / 1024" | bc -l)"
done
