#!/usr/bin/env python3
"""Runs a fuzz target of tests/fuzz (built with LECTERN_FUZZ=ON).

    run_fuzz.py --fuzzer PATH --work DIR (--runs N | --minutes M) [--corpus DIR]

The seeds are made afresh in DIR/seeds from the program tests and the example
lessons, in the layout tests/fuzz/lesson_run.h gives: each one's text (lines
ended by CR LF), its key script (its "R: keys:" lines joined), the memory size
its --memory asks for, and the files its "R: file:" lines lay out. The seeds
kept in tests/fuzz/seeds (edge cases and files of random bytes where a lesson
expects a module, font, sprite sheet, picture or machine code) and the
regression inputs in tests/fuzz/regressions run too.

With --runs the fuzzer makes that many inputs from a fixed random seed into
an empty DIR/corpus, so the run is the same each time for the same build: the
test command uses it. With --minutes it runs that long from a random seed and
keeps what it learns in --corpus (default DIR/corpus) for the next long run;
it goes on after a crash, so that one run finds all it can.

A crashing, leaking, hanging or slow input is written to DIR/artifacts; run
the fuzzer on that one file to see it again. The summary counts the inputs
the run added there by kind. The run fails (status 1, or the fuzzer's own
status when that is not 0) when the fuzzer failed or when it added a crash,
leak, timeout or out-of-memory input: a long run goes on past them, and its
own status does not tell. Slow inputs are counted but do not fail it.
"""

import argparse
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SEED_SOURCES = [ROOT / "tests" / "programs", ROOT / "examples"]
MEMORY = re.compile(r"--memory=(\d+)")
DEFAULT_MEMORY_KB, LOWEST_MEMORY_KB = 640, 64
SLOW_INPUT_S = 120  # one input that runs longer than this (wall clock) is a hang
# libFuzzer's artifact names begin with their kind; all but a slow input fail
# the run.
ARTIFACT_KINDS = {"crash": True, "leak": True, "timeout": True, "oom": True, "slow-unit": False}

sys.path.insert(0, str(ROOT / "tests" / "programs"))
import run_programs  # noqa: E402  (the program tests' own reading of their directives)


def memory_byte(memory_kb):
    """The memory byte the fuzz target reads as this memory size."""
    steps = (DEFAULT_MEMORY_KB - memory_kb) * 255
    span = DEFAULT_MEMORY_KB - LOWEST_MEMORY_KB
    return max(0, min(255, -(-steps // span)))


def seed_of(path):
    test = run_programs.parse_test(path)
    program = test.program
    pad = test.last("pad-to")
    if pad:
        program = run_programs.padded(program, int(pad.value))
    keys = "".join(d.value for d in test.all("keys")).encode("utf-8", "surrogateescape")
    memory = DEFAULT_MEMORY_KB
    for d in test.all("args"):
        found = MEMORY.search(d.value)
        if found:
            memory = int(found.group(1))
    seed = program.split(b"\0")[0] + b"\0" + keys.replace(b"\0", b"") + b"\0" + bytes([memory_byte(memory)])
    for d in test.all("file"):
        name, content = run_programs.file_content(test, d)
        name = name.encode()
        if len(name) < 256 and len(content) < 65536:
            seed += bytes([len(name)]) + name + len(content).to_bytes(2, "little") + content
    return seed


def make_seeds(directory):
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    longest = 0
    for source in SEED_SOURCES:
        for path in sorted(source.glob("*.pil")):
            seed = seed_of(path)
            longest = max(longest, len(seed))
            (directory / f"{source.name}-{path.stem}").write_bytes(seed)
    return longest


def artifact_kind(name):
    for kind in ARTIFACT_KINDS:
        if name.startswith(kind + "-"):
            return kind
    return "other"


def summary(names):
    """The new artifacts counted by kind, and whether they fail the run."""
    counts = {kind: 0 for kind in ARTIFACT_KINDS}
    for name in names:
        kind = artifact_kind(name)
        counts[kind] = counts.get(kind, 0) + 1
    text = ", ".join(f"{n} {kind}" for kind, n in counts.items())
    failing = any(n and ARTIFACT_KINDS.get(kind, True) for kind, n in counts.items())
    return text, failing


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fuzzer", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    length = parser.add_mutually_exclusive_group(required=True)
    length.add_argument("--runs", type=int)
    length.add_argument("--minutes", type=float)
    parser.add_argument("--corpus", type=Path)
    args = parser.parse_args()

    work = args.work.resolve()
    seeds = work / "seeds"
    longest = make_seeds(seeds)
    corpus = (args.corpus or work / "corpus").resolve()
    if args.runs is not None:
        shutil.rmtree(corpus, ignore_errors=True)
    corpus.mkdir(parents=True, exist_ok=True)
    artifacts = work / "artifacts"
    artifacts.mkdir(parents=True, exist_ok=True)

    command = [
        str(args.fuzzer.resolve()),
        f"-dict={HERE / 'lesson.dict'}",
        f"-max_len={min(max(longest, 4096), 16384)}",
        f"-timeout={SLOW_INPUT_S}",
        "-rss_limit_mb=4096",
        "-close_fd_mask=3",  # the lessons' own output; the sanitizers' reports still appear
        "-print_final_stats=1",
        f"-artifact_prefix={artifacts}/",
    ]
    if args.runs is not None:
        command += [f"-runs={args.runs}", "-seed=1"]
    else:
        # Separate processes, so that one crash does not end the run.
        command += [f"-max_total_time={int(args.minutes * 60)}", "-fork=1", "-ignore_crashes=1",
                    "-ignore_timeouts=1", "-ignore_ooms=1"]
    command += [str(corpus), str(seeds)]
    for kept in ("seeds", "regressions"):
        if (HERE / kept).is_dir():
            command.append(str(HERE / kept))

    print("fuzz:", " ".join(command), flush=True)
    before = {p.name for p in artifacts.iterdir()}
    started = time.monotonic()
    status = subprocess.run(command).returncode
    elapsed = time.monotonic() - started
    found = sorted(p.name for p in artifacts.iterdir() if p.name not in before)
    counts, failing = summary(found)
    print(f"fuzz: {elapsed:.0f} s, status {status}; new inputs in {artifacts}: {counts}")
    if status == 0 and not failing:
        print("fuzz: no crash, hang, leak or out-of-memory input")
        return 0
    print(f"fuzz: FAILED; new inputs: {' '.join(found) or 'none'}")
    if found:
        print(f"fuzz: see one again with {args.fuzzer} {artifacts}/NAME")
    return status or 1


if __name__ == "__main__":
    sys.exit(main())
