#!/usr/bin/env python3
"""The terminal host as a user meets it: lectern runs in a shell inside a
detached tmux session, keys go in with send-keys, and the screen (with its
colours) comes back with capture-pane. Checks the lesson's text and colours,
the cursor, escape sequences turned into PC keys, a terminal too small for
the screen, and that the terminal settings (stty) are the same after the run
as before it, however the run ends.

Exits 77 (counted as skipped) when tmux is missing."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT_S = 10
HERE = os.path.dirname(os.path.abspath(__file__))


class Tmux:
    """One tmux server of our own (its own socket), one window with a shell."""

    def __init__(self, workdir, width, height):
        self.socket = "lectern-test-%d" % os.getpid()
        self.base = ["tmux", "-L", self.socket, "-f", "/dev/null"]
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        env.pop("COLORTERM", None)  # the 16 PC colours as ANSI colours
        env.pop("TMUX", None)
        subprocess.run(self.base + ["-u", "new-session", "-d", "-s", "t", "-x", str(width), "-y", str(height),
                                    "-c", workdir, "bash --norc --noprofile"], check=True, env=env)
        try:
            self.wait_for("bash")  # the prompt
        except AssertionError:
            self.close()
            raise

    def close(self):
        subprocess.run(self.base + ["kill-server"], stderr=subprocess.DEVNULL)

    def keys(self, *names):
        subprocess.run(self.base + ["send-keys", "-t", "t"] + list(names), check=True)

    def text(self, literal):
        subprocess.run(self.base + ["send-keys", "-t", "t", "-l", literal], check=True)

    def command(self, line):
        self.text(line)
        self.keys("Enter")

    def lines(self, colours=False):
        out = subprocess.run(self.base + ["capture-pane", "-t", "t", "-p"] + (["-e"] if colours else []),
                             check=True, capture_output=True, text=True).stdout
        return out.split("\n")

    def cursor(self):
        out = subprocess.run(self.base + ["display-message", "-t", "t", "-p", "#{cursor_x} #{cursor_y}"],
                             check=True, capture_output=True, text=True).stdout.split()
        return int(out[0]), int(out[1])

    def wait_for(self, text, timeout_s=TIMEOUT_S):
        deadline = time.time() + timeout_s
        while time.time() < deadline:
            if any(text in line for line in self.lines()):
                return
            time.sleep(0.05)
        raise AssertionError("%r never appeared; the screen:\n%s" % (text, "\n".join(self.lines())))

    def shell_pid(self):
        return int(subprocess.run(self.base + ["display-message", "-t", "t", "-p", "#{pane_pid}"],
                                  check=True, capture_output=True, text=True).stdout)


def child_of(pid):
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            children = f.read().split()
        if children:
            return int(children[0])
    raise AssertionError("lectern is not running")


def row_with(lines, text):
    for index, line in enumerate(lines):
        if text in line:
            return index
    raise AssertionError("no line with %r in:\n%s" % (text, "\n".join(lines)))


def lines_start(lines, column):
    """The text of the screen starts at `column`: nothing to its left."""
    texts = [line for line in lines if line.strip()]
    return bool(texts) and all(len(line) - len(line.lstrip()) >= column for line in texts) and \
        any(len(line) - len(line.lstrip()) == column for line in texts)


def sgr_before(coloured_line, text):
    """The colour codes set on a captured line before `text` starts."""
    head = coloured_line[:coloured_line.index(text)]
    return {code for group in re.findall(r"\x1b\[([0-9;]*)m", head) for code in group.split(";")}


class Run:
    """lectern with a lesson in the tmux shell, framed by stty -a before
    and after and the exit status."""

    def __init__(self, tmux, workdir, lectern, lesson):
        self.tmux, self.workdir = tmux, workdir
        for name in ("before", "after", "status"):
            path = os.path.join(workdir, name)
            if os.path.exists(path):
                os.remove(path)
        # Start from a blank screen, so that nothing of the run before is
        # taken for this one.
        tmux.command("clear")
        deadline = time.time() + TIMEOUT_S
        while sum(1 for line in tmux.lines() if line.strip()) > 1 and time.time() < deadline:
            time.sleep(0.05)
        tmux.command("stty -a > before; %s --display=terminal %s; echo \"status=[$?]\"; stty -a > after"
                     % (lectern, lesson))

    def finished(self):
        self.tmux.wait_for("status=[")
        deadline = time.time() + TIMEOUT_S
        while not os.path.exists(os.path.join(self.workdir, "after")) and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.1)
        with open(os.path.join(self.workdir, "before")) as b, open(os.path.join(self.workdir, "after")) as a:
            # The window size is not a setting lectern keeps.
            before, after = (re.sub(r"rows \d+; columns \d+; ", "", f.read()) for f in (b, a))
        assert before == after, "terminal settings changed:\n%s\n---\n%s" % (before, after)
        assert "icanon" in after and "-icanon" not in after, after
        lines = self.tmux.lines()
        line = lines[row_with(lines, "status=[")]
        return int(line.split("status=[")[1].split("]")[0]), lines


def test_quiz_right_answer(tmux, workdir, lectern):
    run = Run(tmux, workdir, lectern, "quiz")
    tmux.wait_for("What is 6 times 7?")
    coloured = tmux.lines(colours=True)
    assert {"93", "40"} <= sgr_before(coloured[0], "What"), repr(coloured[0])  # yellow on black
    # The 40-column screen sits in the middle of the 100 columns; A: waits
    # on the next line.
    assert lines_start(tmux.lines(), 30), tmux.lines()[:3]
    assert tmux.cursor() == (30, 1), tmux.cursor()
    tmux.text("42")
    tmux.keys("Enter")
    tmux.wait_for("Right, well done!")
    coloured = tmux.lines(colours=True)
    row = row_with(tmux.lines(), "Right")
    assert "92" in sgr_before(coloured[row], "Right"), repr(coloured[row])  # bright green
    tmux.wait_for("Press any key")
    tmux.keys("x")
    status, lines = run.finished()
    assert status == 0, status
    # The last screen stays, top rows and all, and the shell goes on right
    # below the last line it shows.
    assert lines[0].strip().startswith("What is 6 times 7?") and lines[1].strip().startswith("42"), lines[:4]
    assert row_with(lines, "status=[") == row_with(lines, "Press any key") + 1, lines


def test_small_terminal_says_so(tmux, workdir, lectern):
    subprocess.run(tmux.base + ["resize-window", "-t", "t", "-x", "36", "-y", "12"], check=True)
    try:
        run = Run(tmux, workdir, lectern, "quiz")
        tmux.wait_for("What is 6 times")
        tmux.wait_for("terminal 36x12")
        tmux.text("41")
        tmux.keys("Enter")
        tmux.wait_for("Not quite")
        tmux.keys("Space")
        status, lines = run.finished()
        assert status == 0
        # The notice was for while the lesson ran.
        assert not any("terminal 36x12" in line for line in lines), lines
    finally:
        subprocess.run(tmux.base + ["resize-window", "-t", "t", "-x", "100", "-y", "30"], check=True)


def test_keys_become_pc_key_codes(tmux, workdir, lectern):
    run = Run(tmux, workdir, lectern, "keys")
    tmux.wait_for("Press keys")
    expected = []
    for key, code in (("F1", 187), ("Up", 200), ("NPage", 209), ("M-a", 158), ("Home", 199),
                      ("S-F1", 212), ("F12", 134), ("Escape", 27), ("BSpace", 8)):
        tmux.keys(key)
        expected.append(code)
        time.sleep(0.08)  # Esc stands alone only when nothing follows at once
    tmux.text("é")
    expected.append(130)
    text = ",".join(str(code) for code in expected) + ","
    tmux.wait_for(text)
    tmux.keys("C-c")
    status, lines = run.finished()
    assert status == 0, status
    # DOS's break report, below the screen, which keeps its top row.
    assert row_with(lines, "^C") == 2 and "Press keys" in lines[0], lines


def test_terminal_restored_when_killed(tmux, workdir, lectern):
    for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV):
        run = Run(tmux, workdir, lectern, "keys")
        tmux.wait_for("Press keys")
        os.kill(child_of(tmux.shell_pid()), signal_number)
        status, lines = run.finished()
        if signal_number == signal.SIGSEGV:
            # A sanitizer build reports the crash itself, over the screen, and exits 1.
            assert status != 0, status
            continue
        assert status == 128 + signal_number, (signal_number, status)
        assert any("Press keys" in line for line in lines), lines


def test_last_drawing_shown_while_waiting(tmux, workdir, lectern):
    """A lesson that draws and at once waits for an answer shows its last
    drawing (the lower half in yellow) while it waits, with no key to wake it."""
    run = Run(tmux, workdir, lectern, "drawwait")
    deadline = time.time() + 3
    while True:
        coloured = tmux.lines(colours=True)
        codes = set()
        for line in coloured[15:22]:
            codes |= {code for group in re.findall(r"\x1b\[([0-9;]*)m", line) for code in group.split(";")}
        if codes & {"93", "103"}:
            break
        assert time.time() < deadline, "the lower half was never drawn:\n%s" % "\n".join(map(repr, coloured[12:22]))
        time.sleep(0.1)
    tmux.keys("Enter")
    status, _ = run.finished()
    assert status == 0, status


def test_ctrl_z_suspends_and_fg_draws_again(tmux, workdir, lectern):
    """Ctrl-Z stops lectern with the terminal given back; fg draws the lesson
    again, and the answer holds only what was typed, not the Ctrl-Z."""
    tmux.command("clear")
    time.sleep(0.3)
    tmux.command("%s --display=terminal quiz; echo \"status=[$?]\"" % lectern)
    tmux.wait_for("What is 6 times 7?")
    tmux.text("4")
    tmux.keys("C-z")
    tmux.wait_for("Stopped")
    tmux.command("stty -a | grep -o -- '-*icanon'")
    tmux.wait_for("icanon")
    assert not any("-icanon" in line for line in tmux.lines()), tmux.lines()
    tmux.command("clear; fg")
    tmux.wait_for("What is 6 times 7?")
    tmux.text("2")
    tmux.keys("Enter")
    tmux.wait_for("Right, well done!")
    tmux.keys("x")
    # A stopped job leaves the rest of its command line undone: the shell's
    # prompt under the lesson says it ended.
    deadline = time.time() + TIMEOUT_S
    while not tmux.lines()[row_with(tmux.lines(), "Press any key") + 1].startswith("bash"):
        assert time.time() < deadline, tmux.lines()
        time.sleep(0.05)


def test_ctrl_backslash_quits_from_a_busy_loop(tmux, workdir, lectern):
    """Ctrl-\\ ends lectern at once, even in a loop that never waits, and
    gives the terminal back."""
    run = Run(tmux, workdir, lectern, "busy")
    tmux.wait_for("Busy")
    time.sleep(0.3)
    tmux.keys("C-\\")
    status, lines = run.finished()
    assert status == 0, status
    assert any("Busy" in line for line in lines), lines


def test_no_sound_device_said_once_below_the_screen(tmux, workdir, lectern):
    """Without a sound device one line says so, under the lesson's last
    screen rather than over it or scrolled away before it."""
    tmux.command("clear")
    time.sleep(0.3)
    tmux.command("SDL_AUDIODRIVER=alsa AUDIODEV=lectern_no_such_device %s --display=terminal tone; "
                 "echo \"status=[$?]\"" % lectern)
    tmux.wait_for("status=[0]")
    lines = tmux.lines()
    said = [i for i, line in enumerate(lines) if "the lesson plays silently" in line]
    assert len(said) == 1 and said[0] == row_with(lines, "Tone done") + 1, lines[:6]
    assert "Tone next" in lines[0], lines[:6]


TESTS = [test_quiz_right_answer, test_last_drawing_shown_while_waiting, test_small_terminal_says_so, test_keys_become_pc_key_codes,
         test_terminal_restored_when_killed, test_ctrl_z_suspends_and_fg_draws_again,
         test_ctrl_backslash_quits_from_a_busy_loop, test_no_sound_device_said_once_below_the_screen]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        print("SKIP: tmux is not installed; the terminal host tests did not run")
        return SKIP
    lectern = os.path.abspath(args.lectern)
    with tempfile.TemporaryDirectory() as workdir:
        for name in ("quiz", "keys", "drawwait", "busy", "tone"):
            subprocess.run([args.pixtool, "scramble", os.path.join(HERE, name + ".pil"),
                            os.path.join(workdir, name.upper() + ".PIX")], check=True)
        tmux = Tmux(workdir, 100, 30)
        passed = failed = 0
        try:
            for test in [t for t in TESTS if os.environ.get("LECTERN_ONLY", t.__name__) in t.__name__]:
                try:
                    test(tmux, workdir, lectern)
                    passed += 1
                    print("ok   %s" % test.__name__)
                except Exception as error:  # report every test, then fail
                    failed += 1
                    print("FAIL %s: %s" % (test.__name__, error))
                    tmux.keys("C-c")
                    time.sleep(0.3)
        finally:
            tmux.close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
