#!/usr/bin/env bash
# Builds lectern and runs a lesson.
#
#   scripts/run.sh [LESSON] [OPTION...]
#
# LESSON is the name of a lesson in examples/ (examples/LESSON.pil) or the
# path of any plain program file; without one the first lesson in examples/
# runs. The options go to lectern as they are (see README.md), for example
# --display=terminal. The lesson runs in build/lessons/, where its files are
# laid out as lectern expects: each program as NAME.PIX (scrambled) and
# NAME.PIL (plain), data files as they are. Files the lesson writes stay
# there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

lesson=""
options=()
for arg in "$@"; do
    if [ -z "$lesson" ] && [[ "$arg" != --* ]]; then
        lesson="$arg"
    else
        options+=("$arg")
    fi
done

if [ -z "$lesson" ]; then
    lesson="$(find "$root/examples" -maxdepth 1 -name '*.pil' 2>/dev/null | sort | head -n 1)"
    if [ -z "$lesson" ]; then
        echo "run.sh: there is no lesson in examples/ yet; name a program file" >&2
        exit 2
    fi
fi
if [ -f "$lesson" ]; then
    source_file="$(cd "$(dirname "$lesson")" && pwd)/$(basename "$lesson")"
elif [ -f "$root/examples/$lesson.pil" ]; then
    source_file="$root/examples/$lesson.pil"
else
    echo "run.sh: no lesson $lesson (looked for it as a file and in examples/)" >&2
    exit 2
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j "$jobs" --target lectern pixtool >/dev/null

work="$root/build/lessons"
mkdir -p "$work"
# A lesson from examples/ brings its companions (modules, data files);
# a program file from elsewhere comes alone.
files=("$source_file")
if [ "$(dirname "$source_file")" = "$root/examples" ]; then
    files=("$root/examples"/*)
fi
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    name="$(basename "$file")"
    if [[ "$name" == *.pil ]]; then
        stem="${name%.pil}"
        stem="${stem^^}"
        # Program files are DOS text: lines end in CR LF.
        sed -e 's/\r$//' -e 's/$/\r/' "$file" >"$work/$stem.PIL"
        "$root/build/pixtool" scramble "$work/$stem.PIL" "$work/$stem.PIX"
    else
        cp "$file" "$work/"
    fi
done

lesson_name="$(basename "$source_file" .pil)"
cd "$work"
exec "$root/build/lectern" "${options[@]}" "$lesson_name"
