#!/usr/bin/env bash
# Statement-loop benchmarks: runs each program in bench/programs headless,
# reports statements per second, and runs the numeric loop in Lua 5.4 and
# CPython for comparison (installing them from Debian when missing).
# Usage: [ROUNDS=N] bench/run.sh [BUILD_DIR]   (default: build-release, built or updated here)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
# Built (or brought up to date) every time, so that no stale binary is timed.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target lectern pixtool >/dev/null 2>&1
missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each program runs ROUNDS times (default 3) and its best wall time counts,
# lectern's and the other interpreters' alike, so that a moment's load on
# the machine does not decide a comparison.
rounds=${ROUNDS:-3}
seconds() {  # run a command, print its best wall time in seconds
  local start end t best=""
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# name : statements executed
declare -A statements=([numeric]=20000001 [strings]=6000002 [match]=6000001 [type]=3000002)
printf '%-10s %10s %14s\n' program seconds statements/s
for name in numeric strings match type; do
  upper=$(echo "$name" | tr a-z A-Z)
  "$build/pixtool" scramble "$root/bench/programs/$name.pil" "$work/$upper.PIX"
  t=$(cd "$work" && seconds "$build/lectern" --display=none --dump-screen=/dev/null "$upper")
  printf '%-10s %10.3f %14.0f\n' "$name" "$t" "$(echo "${statements[$name]} / $t" | bc -l)"
  [ "$name" = numeric ] && lectern_numeric=$t
done

echo
echo "The numeric loop (n = n + 1 while n < 10000000) in other interpreters:"
cat >"$work/loop.lua" <<'LUA'
n = 0
while n < 10000000 do n = n + 1 end
LUA
cat >"$work/loop.py" <<'PY'
n = 0
while n < 10000000:
    n = n + 1
PY
for runner in "lua5.4 $work/loop.lua" "python3 $work/loop.py"; do
  set -- $runner
  if command -v "$1" >/dev/null; then
    t=$(seconds "$@")
    printf '%-10s %10.3f   lectern/%s time ratio %.2f\n' "$1" "$t" "$1" "$(echo "$lectern_numeric / $t" | bc -l)"
  else
    echo "$1 not available"
  fi
done
