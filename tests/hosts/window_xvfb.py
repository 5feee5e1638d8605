#!/usr/bin/env python3
"""The window host as a user meets it: lectern opens its window on a private
X server (Xvfb, through xvfb-run), keys go in with xdotool, and screenshots
(xwd) are compared with the screen the lesson should show, cell by cell,
from a headless run of the same lesson with the same keys: each cell's
background colour, and its character's colour where it has one. Also checks
the 4:3 shape, resizing, the cursor's blink, the title, keys (an Alt
combination typed once), that the window stays after the lesson until a key,
and that the close button ends lectern with status 0.

Exits 77 (counted as skipped) when Xvfb, xvfb-run, xauth, xdotool or xwd is
missing, or when lectern was built without SDL2."""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

SKIP = 77
TIMEOUT_S = 15
HERE = os.path.dirname(os.path.abspath(__file__))
PC_COLOURS = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def rgb(colour):
    return (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF


def near(pixel, colour, slack=24):
    return all(abs(a - b) <= slack for a, b in zip(pixel, rgb(colour)))


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, timeout=TIMEOUT_S, **kwargs).stdout


def find_window(name):
    deadline = time.time() + TIMEOUT_S
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", name], capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise AssertionError("no window named %r appeared (windows: %s)" % (name, subprocess.run(["xdotool", "search", "--name", "."], capture_output=True, text=True).stdout.split()))


def screenshot(window):
    data = subprocess.run(["xwd", "-silent", "-id", window], check=True, capture_output=True,
                          timeout=TIMEOUT_S).stdout
    return pictures.read_xwd(data)


def type_keys(window, *keys, text=None):
    run(["xdotool", "windowfocus", "--sync", window])
    if text:
        run(["xdotool", "type", "--delay", "40", text])
    for key in keys:
        run(["xdotool", "key", key])


def ask_to_close(window):
    """What a window manager sends when the close button is clicked."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    display = xlib.XOpenDisplay(None)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window)
    event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def expected_cells(lectern, workdir, lesson, keys, *options):
    """The final screen of a headless run: rows of (character, attribute)."""
    path = os.path.join(workdir, "expected.cells")
    # A run cut short (status 3 or 4) writes its screen all the same.
    subprocess.run([lectern, "--display=none", "--keys=" + keys, "--dump-cells=" + path] + list(options) + [lesson],
                   cwd=workdir, timeout=TIMEOUT_S, capture_output=True)
    with open(path) as f:
        return [[(int(cell[:2], 16), int(cell[2:], 16)) for cell in line.split()] for line in f if line.strip()]


def compare_cells(shot, cells, box, skip=()):
    """Each cell of `cells` in the screenshot's 4:3 box: its inside in the
    background colour, and the character's colour where there is one."""
    _, _, rows = shot
    bx, by, bw, bh = box
    columns = len(cells[0])
    cell_w, cell_h = bw / columns, bh / len(cells)
    problems = []
    for r, line in enumerate(cells):
        for c, (char, attribute) in enumerate(line):
            if (r, c) in skip:
                continue
            fg, bg = PC_COLOURS[attribute & 15], PC_COLOURS[attribute >> 4 & 7]
            inside = [rows[y][x]
                      for y in range(int(by + r * cell_h) + 2, int(by + (r + 1) * cell_h) - 2)
                      for x in range(int(bx + c * cell_w) + 1, int(bx + (c + 1) * cell_w) - 1)]
            on_bg = sum(near(p, bg) for p in inside)
            on_fg = sum(near(p, fg) for p in inside)
            if char in (0, 32):
                if on_bg != len(inside):
                    problems.append("cell %d,%d should be blank in %06x" % (r, c, bg))
            elif on_fg == 0 or on_bg < len(inside) // 3:
                problems.append("cell %d,%d (%r) should show %06x on %06x" % (r, c, chr(char), fg, bg))
    assert not problems, "%d cells differ: %s" % (len(problems), "; ".join(problems[:8]))


def wait_for_picture(window, cells, box, skip=()):
    deadline = time.time() + TIMEOUT_S
    while True:
        shot = screenshot(window)
        try:
            compare_cells(shot, cells, box, skip)
            return shot
        except (AssertionError, IndexError):  # IndexError: not yet at its new size
            if time.time() > deadline:
                raise
            time.sleep(0.1)


def test_quiz_in_a_window(lectern, workdir):
    question = expected_cells(lectern, workdir, "quiz", "", "--max-statements=2")  # up to the A:
    cells = expected_cells(lectern, workdir, "quiz", "42\\r")
    process = subprocess.Popen([lectern, "--display=window", "quiz"], cwd=workdir)
    try:
        window = find_window("quiz - lectern")
        geometry = dict(line.split("=") for line in run(["xdotool", "getwindowgeometry", "--shell", window]).split())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        assert width * 3 == height * 4, (width, height)  # the PC's 4:3
        wait_for_picture(window, question, (0, 0, width, height), skip={(1, 0)})  # the cursor waits there
        type_keys(window, "Return", text="42")
        cursor = (4, 0)  # under "Press any key to end."
        shot = wait_for_picture(window, cells, (0, 0, width, height), skip={cursor})
        pictures.write_png(os.path.join(workdir, "window.png"), *shot)

        # The cursor blinks in the text's grey on its cell's lower lines.
        seen = set()
        for _ in range(12):
            _, _, rows = screenshot(window)
            cell_h = height / 25
            lower = [rows[int(cursor[0] * cell_h + cell_h * 0.9)][x] for x in range(2, 14)]
            seen.add(all(near(p, 0xAAAAAA) for p in lower))
            time.sleep(0.07)
        assert seen == {True, False}, "the cursor does not blink: %s" % seen

        # A window of another shape keeps the picture 4:3, as large as fits,
        # in the middle.
        # (At the screen's corner: xwd sees only what is on the screen.)
        run(["xdotool", "windowmove", "--sync", window, "0", "0"])
        run(["xdotool", "windowsize", "--sync", window, "1000", "700"])
        wait_for_picture(window, cells, (33, 0, 933, 700), skip={cursor})

        type_keys(window, "x")  # ends W:, and with it the lesson
        time.sleep(0.5)
        assert process.poll() is None, "the window closed before a key"
        wait_for_picture(window, cells, (33, 0, 933, 700), skip={cursor})
        assert "ended - press a key or close" in run(["xdotool", "getwindowname", window])
        type_keys(window, "space")
        assert process.wait(timeout=TIMEOUT_S) == 0
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def test_close_button_ends_the_lesson(lectern, workdir):
    process = subprocess.Popen([lectern, "--display=window", "quiz"], cwd=workdir)
    try:
        window = find_window("quiz - lectern")
        time.sleep(0.3)
        ask_to_close(window)
        assert process.wait(timeout=TIMEOUT_S) == 0
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def test_keys_become_pc_key_codes(lectern, workdir):
    """Keys from the X keyboard as the lesson reads them; an Alt combination
    is one key, not the key and its letter as well."""
    screen = os.path.join(workdir, "keys.txt")
    process = subprocess.Popen([lectern, "--display=window", "--dump-screen=" + screen, "keys"], cwd=workdir,
                               stdout=subprocess.PIPE, text=True)
    try:
        window = find_window("keys - lectern")
        time.sleep(0.5)
        type_keys(window, "F1", "Up", "Next", "alt+a", "Home", "shift+F1", "Escape", "BackSpace", text="x")
        time.sleep(0.5)
        type_keys(window, "ctrl+c")  # ends the lesson; the window stays
        time.sleep(0.5)
        type_keys(window, "space")
        output, _ = process.communicate(timeout=TIMEOUT_S)
        assert process.returncode == 0 and output == "^C\n", (process.returncode, output)  # DOS's break
        with open(screen, encoding="utf-8") as f:
            typed = f.read().splitlines()[1]
        assert typed == "120,187,200,209,158,199,212,27,8,", typed
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def test_last_drawing_shown_while_waiting(lectern, workdir):
    """A lesson that draws and at once waits for an answer shows its last
    drawing while it waits, with no key, resize or mouse move to wake it."""
    process = subprocess.Popen([lectern, "--display=window", "drawwait"], cwd=workdir)
    try:
        window = find_window("drawwait - lectern")
        deadline = time.time() + 3
        while True:
            _, height, rows = screenshot(window)
            middle = rows[height * 3 // 4]
            if all(near(p, 0xFFFF55) for p in middle[len(middle) // 8: len(middle) * 7 // 8]):
                break
            assert time.time() < deadline, "the lower half was never drawn: %s" % (middle[len(middle) // 2],)
            time.sleep(0.1)
        assert process.poll() is None  # still at the A:
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def window_size(window):
    geometry = dict(line.split("=") for line in run(["xdotool", "getwindowgeometry", "--shell", window]).split())
    return int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def wait_until(condition, what):
    deadline = time.time() + TIMEOUT_S
    while not condition():
        assert time.time() < deadline, what
        time.sleep(0.1)


def test_window_controls_never_reach_the_lesson(lectern, workdir):
    """F12 saves the screen as the headless --screenshot has it and names the
    file in the title; Alt+Enter and F11 make the window the screen's size and
    back; Pause holds the lesson and says so. None of them is typed into the
    A:, and neither is a key pressed while paused."""
    expected = os.path.join(workdir, "expected.png")
    subprocess.run([lectern, "--display=none", "--max-statements=2", "--screenshot=" + expected, "quiz"],
                   cwd=workdir, timeout=TIMEOUT_S, capture_output=True)
    screen = os.path.join(workdir, "controls.txt")
    saved = os.path.join(workdir, "quiz-001.png")
    if os.path.exists(saved):
        os.remove(saved)
    process = subprocess.Popen([lectern, "--display=window", "--scale=1", "--dump-screen=" + screen, "quiz"],
                               cwd=workdir)
    try:
        window = find_window("quiz - lectern")
        assert window_size(window) == (640, 480), window_size(window)
        time.sleep(0.5)
        type_keys(window, "F12")
        wait_until(lambda: "saved quiz-001.png" in run(["xdotool", "getwindowname", window]), "no name in the title")
        with open(saved, "rb") as got, open(expected, "rb") as want:
            assert got.read() == want.read(), "F12 saved another picture than --screenshot"
        for key in ("alt+Return", "F11"):
            type_keys(window, key)
            wait_until(lambda: window_size(window) == (1024, 768), "%s gave no full screen: %s" % (key, window_size(window)))
            type_keys(window, key)
            wait_until(lambda: window_size(window) == (640, 480), "%s did not come back: %s" % (key, window_size(window)))
        type_keys(window, "Pause")
        wait_until(lambda: "paused" in run(["xdotool", "getwindowname", window]), "the title does not say paused")
        type_keys(window, text="9")
        type_keys(window, "Pause")
        wait_until(lambda: "paused" not in run(["xdotool", "getwindowname", window]), "still paused")
        type_keys(window, "Return", text="42")
        time.sleep(0.5)
        type_keys(window, "x")  # ends the W:
        time.sleep(0.5)
        type_keys(window, "space")  # closes the window
        assert process.wait(timeout=TIMEOUT_S) == 0
        with open(screen, encoding="utf-8") as f:
            lines = f.read().splitlines()
        assert lines[1:3] == ["42", "Right, well done!"], lines[:4]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


TESTS = [test_quiz_in_a_window, test_last_drawing_shown_while_waiting, test_window_controls_never_reach_the_lesson, test_keys_become_pc_key_codes, test_close_button_ends_the_lesson]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    args = parser.parse_args()
    lectern = os.path.abspath(args.lectern)
    missing = [tool for tool in ("Xvfb", "xvfb-run", "xauth", "xdotool", "xwd") if shutil.which(tool) is None]
    if missing:
        print("SKIP: %s not installed; the window host tests did not run" % ", ".join(missing))
        return SKIP
    # SDL's video on X11 opens a D-Bus connection that libdbus never frees
    # (SDL 2.26 cannot be asked to shut it down), and its blocks are reported
    # without a stack to suppress them by. A sanitizer build of lectern looks
    # for leaks in every other test; here it does not.
    os.environ["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    if "LECTERN_TEST_XVFB" not in os.environ:
        # Again, on a private X server of its own. Without -noreset the
        # server resets whenever its last client leaves, and a lesson that
        # connects during the reset finds no display.
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -nolisten tcp -noreset",
                   sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
        try:
            return subprocess.run(command, env=dict(os.environ, LECTERN_TEST_XVFB="1"), timeout=300).returncode
        except subprocess.TimeoutExpired:
            print("FAIL: the window host tests took more than 300 s")
            return 1
    with tempfile.TemporaryDirectory() as workdir:
        for name in ("quiz", "keys", "drawwait"):
            subprocess.run([args.pixtool, "scramble", os.path.join(HERE, name + ".pil"),
                            os.path.join(workdir, name.upper() + ".PIX")], check=True)
        built = subprocess.run([lectern, "--display=window", "--max-statements=1", "nosuch"], cwd=workdir,
                               capture_output=True, text=True, timeout=TIMEOUT_S)
        if "without SDL2" in built.stderr:
            print("SKIP: lectern was built without SDL2; the window host tests did not run")
            return SKIP
        passed = failed = 0
        for test in [t for t in TESTS if os.environ.get("LECTERN_ONLY", t.__name__) in t.__name__]:
            try:
                test(lectern, workdir)
                passed += 1
                print("ok   %s" % test.__name__)
            except Exception as error:  # report every test, then fail
                failed += 1
                print("FAIL %s: %s" % (test.__name__, error))
        if os.environ.get("LECTERN_SCREENSHOT"):
            shutil.copy(os.path.join(workdir, "window.png"), os.environ["LECTERN_SCREENSHOT"])
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
