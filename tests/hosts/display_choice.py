#!/usr/bin/env python3
"""--display without a terminal or a display server: auto falls back to the
headless host, and a forced terminal or window says why it cannot start, on
one line, with status 2. A dump to "-" goes to standard output."""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(lectern, workdir, *args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # A new session has no controlling terminal; input and output are not one.
    return subprocess.run([lectern] + list(args), cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=30, start_new_session=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    args = parser.parse_args()
    lectern = os.path.abspath(args.lectern)
    passed = failed = 0

    def check(name, condition, detail):
        nonlocal passed, failed
        if condition:
            passed += 1
            print("ok   " + name)
        else:
            failed += 1
            print("FAIL %s: %s" % (name, detail))

    with tempfile.TemporaryDirectory() as workdir:
        subprocess.run([args.pixtool, "scramble", os.path.join(HERE, "quiz.pil"), os.path.join(workdir, "QUIZ.PIX")],
                       check=True)
        auto = run(lectern, workdir, "--keys=42\\r", "quiz")
        check("auto runs headless", auto.returncode == 0 and "Right, well done!" in auto.stdout,
              (auto.returncode, auto.stdout, auto.stderr))
        dumped = run(lectern, workdir, "--display=none", "--keys=42\\r", "--dump-screen=-", "quiz")
        check("--dump-screen=- writes to standard output",
              dumped.returncode == 0 and "Right, well done!" in dumped.stdout
              and not os.path.exists(os.path.join(workdir, "-")), (dumped.returncode, dumped.stdout, dumped.stderr))
        for display, message in (("terminal", "lectern: --display=terminal needs a terminal\n"),
                                 ("window", "lectern: ")):
            forced = run(lectern, workdir, "--display=" + display, "quiz")
            check("forced %s cannot start" % display,
                  forced.returncode == 2 and forced.stderr.startswith(message) and forced.stderr.count("\n") == 1
                  and forced.stdout == "", (forced.returncode, forced.stdout, forced.stderr))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
