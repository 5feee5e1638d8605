#!/usr/bin/env bash
# Builds lectern from scratch and runs every test twice: in a normal build
# (build/) and under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); then builds the fuzz target with clang (build-fuzz/) and
# gives it a short run. Exits non-zero when anything fails.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "${CI:-}" = true ] && jobs=2

"$root/scripts/setup.sh" || exit 1

status=0
summaries=()
run_suite() {
    local name="$1" dir="$2"
    shift 2
    echo "== $name: configure and build in $dir"
    if ! cmake -S "$root" -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log"
        summaries+=("$name: configure failed")
        status=1
        return
    fi
    if ! cmake --build "$dir" -j "$jobs"; then
        summaries+=("$name: build failed")
        status=1
        return
    fi
    echo "== $name: tests"
    local log="$dir/ctest.log"
    if ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"; then
        :
    fi
    if ! grep -q "100% tests passed" "$log"; then
        status=1
    fi
    summaries+=("$name: $(grep -E '^[0-9]+% tests passed' "$log" || echo 'no test summary')")
    # ctest keeps every test's output there, passing ones included.
    local programs
    # The program tests' own summary: the first such line after their
    # heading (other tests print lines of the same form).
    programs="$(awk '/ Testing: programs$/ { inside = 1; next }
                     / Testing: / { inside = 0 }
                     inside && /^[0-9]+ passed, [0-9]+ failed$/ { print; exit }' \
                "$dir/Testing/Temporary/LastTest"*.log 2>/dev/null)"
    [ -n "$programs" ] && summaries+=("$name, program tests: $programs")
}

mkdir -p "$root/build" "$root/build-asan"
run_suite "normal build" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    run_suite "sanitizer build" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DLECTERN_SANITIZE=ON
# The fuzz targets run lessons made by mutating the tests and examples
# (tests/fuzz/run_fuzz.py), 2,000 of them each; scripts/fuzz.sh runs one
# for longer.
mkdir -p "$root/build-fuzz"
CC=clang-14 CXX=clang++-14 \
    run_suite "fuzz build" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLECTERN_FUZZ=ON -DLECTERN_TESTS=OFF

# The web build: scripts/build-web.sh builds it in build-web/; the
# end-to-end program tests run again on its interpreter under Node, and the
# page runs in Debian's chromium (tests/web, puppeteer-core from its
# package-lock), compared with the native build's runs.
run_web_suite() {
    local dir="$root/build-web"
    echo "== web build: build in $dir"
    if ! JOBS="$jobs" nice "$root/scripts/build-web.sh" "$dir"; then
        summaries+=("web build: build failed")
        status=1
        return
    fi
    if ! (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error); then
        summaries+=("web build: npm ci failed")
        status=1
        return
    fi
    local name command log line
    for name in "program tests under Node" "page tests in chromium"; do
        echo "== web build: $name"
        if [ "$name" = "program tests under Node" ]; then
            log="$dir/programs.log"
            command=(python3 "$root/tests/programs/run_programs.py" --lectern "$dir/lectern-node"
                     --pixtool "$root/build/pixtool" --jobs "$jobs" "$root/tests/programs" "$root/examples")
        else
            log="$dir/page-tests.log"
            command=(node "$root/tests/web/run_web_tests.js" --lectern "$root/build/lectern"
                     --pixtool "$root/build/pixtool" --web "$dir")
        fi
        "${command[@]}" 2>&1 | tee "$log"
        [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
        line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)"
        summaries+=("web build, $name: ${line:-no test summary}")
        [ -n "$line" ] || status=1
    done
}
run_web_suite

echo
echo "== summary"
for line in "${summaries[@]}"; do
    echo "$line"
done
if [ "$status" -eq 0 ]; then
    echo "all tests passed"
else
    echo "FAILED"
fi
exit "$status"
