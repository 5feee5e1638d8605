#!/usr/bin/env python3
"""Every example command of the README works as written.

    readme_examples.py --lectern PATH --pixtool PATH --source DIR

Runs each line of the README's sh blocks that starts with build/lectern or
build/pixtool, in order, in a scratch copy of the source tree's examples/
(with the tour's capital.pil saved as the README says and build/ holding the
programs), headless and without a terminal. A command works when it exits 0,
or 3 for a lesson that waits for keys after its script (an example that
leaves the rest of the lesson to the reader), and says nothing of a file not
found. Commands about the reader's own files (~/..., old/...) are left out.
Ends with the line "N passed, N failed".
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def commands(readme):
    found = []
    for block in re.findall(r"```sh\n(.*?)```", readme, re.S):
        for line in block.splitlines():
            line = re.sub(r"\s+#.*$", "", line).strip()
            if re.match(r"build/(lectern|pixtool)\b", line) and not re.search(r"~/|\bold/", line):
                found.append(line)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    source = Path(args.source)
    readme = (source / "README.md").read_text()
    tour = re.search(r"Save this as `capital\.pil`:\n\n```\n(.*?)```", readme, re.S)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "PIPATH", "LECTERN_PIX_KEY")}
    results = []
    with tempfile.TemporaryDirectory() as scratch:
        root = Path(scratch)
        shutil.copytree(source / "examples", root / "examples")
        (root / "build").mkdir()
        os.symlink(os.path.abspath(args.lectern), root / "build" / "lectern")
        os.symlink(os.path.abspath(args.pixtool), root / "build" / "pixtool")
        if tour:
            (root / "capital.pil").write_text(tour.group(1))
        results.append(tour is not None)
        if not tour:
            print("FAIL the tour's capital.pil is not in the README")
        for command in commands(readme):
            run = subprocess.run(["bash", "-c", command], cwd=root, env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=60)
            works = run.returncode in (0, 3) and "Not found" not in run.stdout and "not found" not in run.stderr
            results.append(works)
            if not works:
                print(f"FAIL {command}: status {run.returncode}\n{run.stdout[-400:]}{run.stderr[-400:]}")
        if len(results) < 5:
            print("FAIL fewer example commands than expected: did the README's blocks change form?")
            results.append(False)
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
