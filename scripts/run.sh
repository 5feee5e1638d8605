#!/usr/bin/env bash
# Builds lectern and runs a lesson.
#
#   scripts/run.sh [LESSON] [OPTION...]
#
# LESSON is the path of any program file (quiz.pil, QUIZ.PIL, QUIZ.PIX, of
# any name and case), or the name of a lesson in examples/ (capitals,
# CAPITALS.PIL); without one the first lesson in examples/ runs. The options
# go to lectern as they are (see README.md), for example --display=terminal.
#
# A program file runs where it lies: its folder is the lesson's drive C:,
# where its modules and data files are found and the files it writes land.
# A lesson from examples/ runs in build/lessons/, where its companions are
# laid out as lectern expects (each program scrambled as NAME.PIX); those
# copies are removed when the run ends, and only the files the lesson wrote
# stay there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

lesson=""
options=()
for arg in "$@"; do
    if [ -z "$lesson" ] && [[ "$arg" != -* ]]; then
        lesson="$arg"
    else
        options+=("$arg")
    fi
done

# The example whose name matches $1 ignoring case, with or without .pil.
find_example() {
    local wanted="${1,,}"
    wanted="${wanted%.pil}"
    local file
    for file in "$root/examples"/*.pil; do
        [ -f "$file" ] || continue
        local stem
        stem="$(basename "$file")"
        stem="${stem%.pil}"
        if [ "${stem,,}" = "$wanted" ]; then
            echo "$file"
            return 0
        fi
    done
    return 1
}

if [ -z "$lesson" ]; then
    lesson="$(find "$root/examples" -maxdepth 1 -name '*.pil' 2>/dev/null | sort | head -n 1)"
    if [ -z "$lesson" ]; then
        echo "run.sh: there is no lesson in examples/ yet; name a program file" >&2
        exit 2
    fi
fi
example=""
if [ -f "$lesson" ]; then
    source_file="$(cd "$(dirname "$lesson")" && pwd)/$(basename "$lesson")"
    [ "$(dirname "$source_file")" = "$root/examples" ] && example="$source_file"
elif example="$(find_example "$(basename "$lesson")")"; then
    source_file="$example"
else
    echo "run.sh: no lesson $lesson (looked for it as a file and in examples/)" >&2
    exit 2
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j "$jobs" --target lectern pixtool >/dev/null

if [ -z "$example" ]; then
    cd "$(dirname "$source_file")"
    exec "$root/build/lectern" "${options[@]}" "$(basename "$source_file")"
fi

work="$root/build/lessons"
mkdir -p "$work"
made=()
remove_copies() {
    local file
    for file in "${made[@]}"; do rm -f "$work/$file"; done
}
trap remove_copies EXIT
# The example's companions: every program scrambled as NAME.PIX (modules
# and linked programs are loaded so), data files as they are.
for file in "$root/examples"/*; do
    [ -f "$file" ] || continue
    name="$(basename "$file")"
    if [[ "$name" == *.pil ]]; then
        stem="${name%.pil}"
        target="${stem^^}.PIX"
        "$root/build/pixtool" --force scramble "$file" "$work/$target" 2>/dev/null
        made+=("$target")
    else
        cp "$file" "$work/"
        made+=("$name")
    fi
done

stem="$(basename "$source_file" .pil)"
cd "$work"
status=0
"$root/build/lectern" "${options[@]}" "${stem^^}" || status=$?
exit "$status"
