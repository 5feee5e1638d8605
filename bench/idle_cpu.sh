#!/usr/bin/env bash
# Idle CPU: how much processor time lectern uses while a lesson waits five
# seconds at a key read (W:50, which ends at a key or after 5 s). Measured
# from the process's own rusage with /usr/bin/time, in the terminal host
# (on a pseudo-terminal made by script(1)) and in the window host (under
# Xvfb, when xvfb-run is there). A benchmark to read, not a test.
# Usage: bench/idle_cpu.sh [BUILD_DIR]     (default: build-release, built here)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
if [ ! -x "$build/lectern" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target lectern pixtool >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same lesson with and without the wait: the difference is what the
# five seconds of waiting cost, start-up and the end of the run left out.
printf 'T:Waiting for a key, five seconds at most.\r\nW:50\r\n' >"$work/idle.pil"
printf 'T:Waiting for a key, five seconds at most.\r\nW:0\r\n' >"$work/busy.pil"
"$build/pixtool" --force scramble "$work/idle.pil" "$work/IDLE.PIX"
"$build/pixtool" --force scramble "$work/busy.pil" "$work/BUSY.PIX"

cpu_ms() {  # file written by /usr/bin/time -f '%U %S %e'
  local user system elapsed
  read -r user system elapsed <"$1"
  echo "($user + $system) * 1000" | bc -l
}

report() {  # host name
  if [ ! -s "$work/$1.idle.time" ] || [ ! -s "$work/$1.busy.time" ]; then
    echo "$1: skipped, it could not run here"
    return
  fi
  local waiting
  waiting=$(echo "$(cpu_ms "$work/$1.idle.time") - $(cpu_ms "$work/$1.busy.time")" | bc -l)
  printf '%-9s %5.0f ms of CPU for 5 s waiting at a key read (%.2f%% of a core; time counts in 10 ms steps)\n' \
    "$1" "$waiting" "$(echo "$waiting / 50" | bc -l)"
}

cd "$work"
if command -v script >/dev/null; then
  for lesson in idle busy; do
    script -qec "/usr/bin/time -f '%U %S %e' -o $work/terminal.$lesson.time $build/lectern --display=terminal $lesson" \
      /dev/null >/dev/null
  done
fi
report terminal

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  # The window stays after the lesson until a key: give it one once the
  # lesson is over.
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
    for lesson in idle busy; do
      /usr/bin/time -f '%U %S %e' -o $work/window.\$lesson.time $build/lectern --display=window \$lesson &
      sleep 1
      [ \$lesson = idle ] && sleep 5
      window=\$(xdotool search --name \${lesson^^} | head -1)
      [ -n \"\$window\" ] && xdotool windowfocus --sync \"\$window\" key space
      wait
    done" >/dev/null 2>&1 || true
fi
report window
