#!/usr/bin/env python3
"""pixtool as a teacher uses it: it never destroys a file, and findkey says
only what is true.

    pixtool_cli.py --lectern PATH --pixtool PATH

Ends with the line "N passed, N failed"; status 1 when any case fails.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

LESSON = b"".join(b"T:Line %d of the lesson\r\nA:\r\nM:yes!y\r\nTY:Right\r\n" % i for i in range(12))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    args = parser.parse_args()
    args.lectern, args.pixtool = os.path.abspath(args.lectern), os.path.abspath(args.pixtool)
    env = {k: v for k, v in os.environ.items() if k != "LECTERN_PIX_KEY"}
    results = []

    def pixtool(*words, cwd, key=None):
        run_env = dict(env, **({"LECTERN_PIX_KEY": key} if key else {}))
        return subprocess.run([args.pixtool, *words], cwd=cwd, env=run_env, capture_output=True, text=True)

    def check(name, condition, detail=""):
        results.append(condition)
        if not condition:
            print(f"FAIL {name} {detail}")

    with tempfile.TemporaryDirectory() as scratch:
        d = Path(scratch)
        (d / "quiz.pil").write_bytes(LESSON)

        # Refusals leave every file as it was; each names the way out.
        r = pixtool("scramble", "quiz.pil", "quiz.pil", cwd=d)
        check("same input and output", r.returncode == 1 and "is the input file" in r.stderr, r.stderr)
        r = pixtool("--force", "scramble", "quiz.pil", "./quiz.pil", cwd=d)
        check("same file, --force", r.returncode == 1 and (d / "quiz.pil").read_bytes() == LESSON, r.stderr)
        os.link(d / "quiz.pil", d / "hard.pil")
        r = pixtool("--force", "scramble", "quiz.pil", "hard.pil", cwd=d)
        check("a hard link to the input", r.returncode == 1 and (d / "quiz.pil").read_bytes() == LESSON)

        r = pixtool("scramble", "quiz.pil", "QUIZ.PIX", cwd=d)
        check("scramble", r.returncode == 0, r.stderr)
        scrambled = (d / "QUIZ.PIX").read_bytes()
        (d / "keep.pil").write_bytes(b"T:my only copy\r\n")
        r = pixtool("scramble", "quiz.pil", "keep.pil", cwd=d)
        check("existing output", r.returncode == 1 and "--force" in r.stderr and
              (d / "keep.pil").read_bytes() == b"T:my only copy\r\n", r.stderr)
        r = pixtool("--force", "scramble", "quiz.pil", "keep.pil", cwd=d)
        check("existing output, --force", r.returncode == 0 and (d / "keep.pil").read_bytes() == scrambled)

        r = pixtool("scramble", "QUIZ.PIX", "TWICE.PIX", cwd=d)
        check("scramble a scrambled file", r.returncode == 1 and "scrambled already" in r.stderr and
              not (d / "TWICE.PIX").exists(), r.stderr)
        r = pixtool("unscramble", "quiz.pil", "back.pil", cwd=d)
        check("unscramble a plain file", r.returncode == 1 and "plain text" in r.stderr and
              not (d / "back.pil").exists(), r.stderr)
        r = pixtool("--key=1234:abcd", "unscramble", "QUIZ.PIX", "back.pil", cwd=d)
        check("unscramble with the wrong key", r.returncode == 1 and "findkey" in r.stderr, r.stderr)
        r = pixtool("unscramble", "QUIZ.PIX", "back.pil", cwd=d)
        check("unscramble", r.returncode == 0 and (d / "back.pil").read_bytes() == LESSON, r.stderr)
        r = pixtool("--force", "scramble", "QUIZ.PIX", "TWICE.PIX", cwd=d)
        check("scramble twice, --force", r.returncode == 0, r.stderr)
        check("no stray temporary files", sorted(p.name for p in d.iterdir()) ==
              ["QUIZ.PIX", "TWICE.PIX", "back.pil", "hard.pil", "keep.pil", "quiz.pil"])

        # findkey: a key only when lectern accepts the file with it.
        for name, words in [("plain", ["quiz.pil"]), ("twice", ["TWICE.PIX"])]:
            r = pixtool("findkey", *words, cwd=d)
            check(f"findkey {name}", r.returncode == 1 and "LECTERN_PIX_KEY" not in r.stdout, r.stdout)
        check("findkey says plain", "plain text" in pixtool("findkey", "quiz.pil", cwd=d).stdout)
        check("findkey says twice", "scrambled twice" in pixtool("findkey", "TWICE.PIX", cwd=d).stdout)
        rng = random.Random(14)
        (d / "noise.PIX").write_bytes(bytes(rng.randrange(256) for _ in range(300)))
        r = pixtool("findkey", "noise.PIX", cwd=d)
        check("findkey noise", r.returncode == 1 and "no key found" in r.stdout, r.stdout)

        other = d / "other"
        other.mkdir()
        for n, extra in enumerate([0, 3, 7]):
            text = LESSON + b"R:" + b"x" * (extra * 37 + n) + b"\r\n"
            (other / f"p{n}.pil").write_bytes(text)
            r = pixtool("scramble", f"p{n}.pil", f"P{n}.PIX", cwd=other, key="1234:abcd")
            check("scramble with another key", r.returncode == 0, r.stderr)
        r = pixtool("findkey", "P0.PIX", "P1.PIX", "P2.PIX", cwd=other)
        setting = r.stdout.strip().splitlines()[-1] if r.stdout.strip() else ""
        check("findkey other key", r.returncode == 0 and setting.startswith("LECTERN_PIX_KEY="), r.stdout)
        if setting.startswith("LECTERN_PIX_KEY="):
            run = subprocess.run([args.lectern, "--display=none", "--keys=y\r" * 12, "p2"], cwd=other,
                                 env=dict(env, LECTERN_PIX_KEY=setting.split("=", 1)[1]),
                                 capture_output=True, text=True)
            check("lectern runs it with the key found", run.returncode == 0 and "Line 11" in run.stdout,
                  run.stderr)

        r = pixtool("--version", cwd=d)
        check("--version", r.returncode == 0 and r.stdout.startswith("pixtool "), r.stdout)

    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
