#!/usr/bin/env python3
"""Graphics in the terminal as real pixels: lectern draws a still picture as
a sixel image into a pseudo-terminal of known cell size, the last image it
sent is read back with ImageMagick, and compared with the headless
--screenshot of the same lesson: the 4:3 shape, the size the terminal
allows, and the colours across the picture.

Exits 77 (counted as skipped) when ImageMagick cannot read sixel."""
import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
ROWS, COLUMNS, CELL_W, CELL_H = 30, 100, 10, 20


def read_ppm(data):
    """A binary PPM (P6) as (width, height, rows of (r, g, b))."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def to_ppm(source, data=None):
    """A picture ImageMagick reads, as PPM. By way of PNG: ImageMagick 6
    reads a sixel's colours into its palette alone, which only some of its
    writers use."""
    png = subprocess.run(["convert", source, "png:-"], input=data, capture_output=True, check=True, timeout=30).stdout
    return read_ppm(subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=png, capture_output=True,
                                   check=True, timeout=30).stdout)


def run_in_pty(command, cwd, seconds):
    """The bytes `command` writes to a terminal of ROWS x COLUMNS cells of
    CELL_W x CELL_H pixels."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execvp(command[0], command)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, COLUMNS * CELL_W, ROWS * CELL_H))
    out = b""
    deadline = time.time() + seconds
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    args = parser.parse_args()
    lectern = os.path.abspath(args.lectern)
    if shutil.which("convert") is None or "SIXEL" not in subprocess.run(
            ["convert", "-list", "format"], capture_output=True, text=True).stdout:
        print("SKIP: ImageMagick with sixel is not installed; the sixel test did not run")
        return SKIP
    with tempfile.TemporaryDirectory() as workdir:
        subprocess.run([args.pixtool, "scramble", os.path.join(HERE, "fourbox.pil"),
                        os.path.join(workdir, "FOURBOX.PIX")], check=True, capture_output=True)
        shot = os.path.join(workdir, "expected.png")
        subprocess.run([lectern, "--display=none", "--keys=x", "--screenshot=" + shot, "fourbox"], cwd=workdir,
                       check=True, timeout=30)
        status, out = run_in_pty([lectern, "--display=terminal", "--terminal-graphics=sixel",
                                  "--keys={wait 1000}x", "fourbox"], workdir, 15)
        assert status == 0, status
        start = out.rfind(b"\x1bP")
        end = out.find(b"\x1b\\", start)
        assert start >= 0 and end > start, "no sixel image in the output"
        width, height, got = to_ppm("six:-", out[start:end + 2])
        if os.environ.get("LECTERN_SIXEL_OUT"):
            with open(os.environ["LECTERN_SIXEL_OUT"], "wb") as f:
                f.write(out[start:end + 2])
        want_w, want_h, want = to_ppm(shot)
        problems = []
        # As large as the 29 rows above the bottom one allow (sixel bands
        # are 6 pixels high), in the 4:3 shape.
        if not (ROWS - 2) * CELL_H <= height <= (ROWS - 1) * CELL_H:
            problems.append("height %d" % height)
        if abs(width / height - 4 / 3) > 0.02:
            problems.append("shape %dx%d" % (width, height))
        # The image is centred: its columns start where the box does.
        place = out[:start].rfind(b"\x1b[")
        if not out[place:start].startswith(b"\x1b[1;12H"):
            problems.append("placed by %r" % out[place:start])
        # A grid of samples that falls on none of the boxes' edges; scaling
        # may blur a sample next to one.
        wrong = 0
        for gy in range(22):
            for gx in range(22):
                a = got[int((gy + 0.5) * height / 22)][int((gx + 0.5) * width / 22)]
                b = want[int((gy + 0.5) * want_h / 22)][int((gx + 0.5) * want_w / 22)]
                wrong += any(abs(p - q) > 40 for p, q in zip(a, b))
        if wrong > 10:
            problems.append("%d of 484 samples differ" % wrong)
        if problems:
            print("FAIL sixel picture: " + "; ".join(problems))
            return 1
    print("ok   sixel picture read back equals the screenshot")
    return 0


if __name__ == "__main__":
    sys.exit(main())
