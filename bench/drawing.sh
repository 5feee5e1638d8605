#!/usr/bin/env bash
# Drawing benchmark on the 640 x 350 EGA screen, headless: the wall time of
# bench/programs/drawing.pil (20 rounds of a full-screen box, a fill of the
# same area, 36 arcs, a slanted line, 40 sprite moves and a line of text in
# a font), then the time of each kind of command by itself: a lesson that
# repeats one operation, less the same lesson with the operation left out,
# divided by the operations run. Best of ROUNDS (default 3) runs each.
# Usage: [ROUNDS=N] bench/drawing.sh [BUILD_DIR]   (default: build-release, built or updated here)
# NO_BUILD=1 times the binaries in BUILD_DIR as they stand (an older build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF >/dev/null
fi
[ -n "${NO_BUILD:-}" ] || cmake --build "$build" -j"$(nproc)" --target lectern pixtool >/dev/null 2>&1
command -v bc >/dev/null || { echo "bench/drawing.sh: bc is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-3}

best_time() {  # lesson name: best wall time in seconds of ROUNDS runs
  local best="" start end t
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s.%N)
    (cd "$work" && "$build/lectern" --display=none --dump-screen=/dev/null "$1" >/dev/null)
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

"$build/pixtool" --force scramble "$root/bench/programs/drawing.pil" "$work/DRAWING.PIX"
t=$(best_time DRAWING)
# Each round writes about 448,000 pixels by box and fill.
printf 'drawing.pil: %.3f s for 20 rounds (%.1f Mpixel/s by box and fill)\n\n' "$t" \
  "$(echo "20 * 448000 / $t / 1000000" | bc -l)"

# One lesson per kind of command: the same set-up as drawing.pil (EGA
# screen, a 64 x 64 sprite, a font), then a number of rounds of one G: or T:
# line holding `per_round` operations; the lesson with an empty round gives
# what the rest of a round costs, and the lesson with one round what
# starting and setting up cost.
lesson() {  # name, rounds, statements of one round (lines joined by |)
  {
    printf 'TS:m16\r\nD:sp$(2218)\r\nD:f$(1700)\r\n'
    printf 'C:%%a=seg(f$);o=off(f$)\r\nPX:o,102\r\nPX:o+2,8\r\nPX:o+3,10\r\nPX:o+4,2\r\nPX:o+5,8\r\n'
    printf 'G:c 1;g 0,0;b 640,350;g 320,175\r\nC:i=0\r\n*round\r\n'
    echo "$3" | tr '|' '\n' | sed 's/$/\r/'
    printf 'C:i=i+1\r\nJ(i<%d):*round\r\n' "$2"
  } >"$work/$1.pil"
  "$build/pixtool" --force scramble "$work/$1.pil" "$work/$(echo "$1" | tr a-z A-Z).PIX" 2>/dev/null
}
# kind | rounds | operations per round | what one operation is | the round
kinds=(
  "start|1|1|-|G:g 320,175"
  "empty|2000|1|-|G:g 320,175"
  "fill|100|2|a fill of the whole screen|G:g 320,175;p 2;p 1"
  "box|2000|2|a box of the whole screen|G:c 3;g 0,0;b 640,350;c 1;g 0,0;b 640,350;g 320,175"
  "line|1000|2|a slanted line across the screen|G:g 0,0;d 639,349;g 0,349;d 639,0;g 320,175"
  "arc|1000|2|a circle of radius 170|G:g 320,175;a 170,360;a 170,360"
  "sprite|50|40|a move of the 64 x 64 sprite|G:o 1;s sp\$;g 0,100;s 1;*40(d xpx(0)+12,100);g 320,175;o 0"
  "text|1000|1|a line of 43 characters in a font|NS:f\$|T:The quick brown fox jumps over the lazy dog|NS:|G:g 320,175"
)
start=0 round_cost=0
printf '%-7s %10s   %s\n' command ms/op 'one operation'
for entry in "${kinds[@]}"; do
  IFS='|' read -r kind repeats per_round what round <<<"$entry"
  lesson "$kind" "$repeats" "$(echo "$entry" | cut -d'|' -f5-)"
  t=$(best_time "$(echo "$kind" | tr a-z A-Z)")
  case $kind in
    start) start=$t ;;
    empty) round_cost=$(echo "($t - $start) / $repeats" | bc -l) ;;
    *) printf '%-7s %10.4f   %s\n' "$kind" \
      "$(echo "($t - $start - $round_cost * $repeats) * 1000 / ($repeats * $per_round)" | bc -l)" "$what" ;;
  esac
done
