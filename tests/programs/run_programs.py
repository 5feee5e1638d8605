#!/usr/bin/env python3
"""End-to-end program tests for lectern.

    run_programs.py --lectern PATH --pixtool PATH [--jobs N] DIR_OR_FILE...

Every *.pil file directly inside a DIR (or named itself) is one test: a plain
program that carries its own key script and expectations in remark lines.
R: does nothing when lectern runs the program, so the file runs unchanged.
For each test the runner makes a temporary directory, scrambles the program
(its lines ended by CR LF, as in a DOS text file, whatever line ends the test
file has) into NAME.PIX there with pixtool (NAME is the file's stem in
capitals), lays
out the fixtures, runs

    lectern --display=none --max-statements=1000000 --dump-screen=..
            --dump-cells=.. --keys=.. NAME

with that directory as the working directory, and checks every expectation.
It prints one FAIL line per failing test, followed by the differences, and
ends with the line "N passed, N failed"; the exit status is 1 when any test
fails (or none is found).

Directives, one per remark line, "R: name: value" (leading and trailing
blanks of the value are dropped; write significant ones as escapes):

  keys: SCRIPT          key script for --keys; repeated lines are joined
  args: OPTIONS         extra lectern options (shell words), before the name
  argv: WORDS           replaces the positional arguments (default: the stem
                        of the test file); "R: argv:" with nothing gives none
  env: NAME=VALUE       environment setting (PIPATH and LECTERN_PIX_KEY of
                        the caller's environment are never passed on)
  program: PATH         where the test's own text goes (default NAME.PIX);
                        "none" leaves it out
  pad-to: BYTES         pads the test's own text with remark lines and line
                        ends to exactly BYTES bytes before it is written
  file: DEST <- SRC     copies fixtures/SRC (beside the test file) to DEST;
                        without such a fixture, the program SRC beside
                        the test file (its line ends made CR LF)
  file: DEST text: T    a file holding exactly the bytes T (escapes)
  file: DEST            followed by block lines: the file's lines, each
                        ended by CR LF (none at all: an empty file)
  file: DEST pad-to: N  the same, padded like the program to N bytes
                        A DEST ending in .PIX is scrambled on the way,
                        unless an "unscrambled: DEST" line names it
  link: DEST -> TARGET  a symbolic link DEST that points at TARGET
  stdin: TEXT           standard input (escapes below); "self" is the
                        test's own plain text
  timeout: SECONDS      default 20
  file-size-limit: BYTES
                        lectern may make no file larger than BYTES (a
                        full disk, as far as its writes can tell); its
                        own dumps are files too, so such a test usually
                        also says "dump: none"
  dump: none            run without --dump-screen and --dump-cells

Expectations (a run is always checked for the exit status, standard output
and standard error; by default 0, nothing and nothing):

  exit: N
  stdout: TEXT          exact standard output (escapes); lines are joined
  stderr: TEXT          exact standard error (escapes); lines are joined
  screen: ROW |TEXT     screen row ROW (from 0), trailing blanks ignored
  screen: ROW           followed by block lines: rows ROW, ROW+1, ...
  screen:               followed by block lines: the whole screen from row
                        0; every row after the block must be blank
  cells: ROW COL HHHH.. cells from (ROW, COL) on, each as --dump-cells
                        writes it: character and attribute in hex
  wrote: PATH text: T   a file the program left in its directory (escapes)
  wrote: PATH hex: HH.. the same, as bytes in hex; lines for one PATH are
                        joined
  video-sha1: HEX       SHA-1 of the --dump-video bytes
  tones: HZ:MS ...      what the speaker played, from --wav: the whole run
                        as steady tones and silences (HZ 0), in order, each
                        within 1% of HZ and 2 ms of MS; repeated lines are
                        joined
  check: FILE:LINE: M   a line that "lectern --check" prints about the
                        test's program (run first, with the test's args,
                        argv, env and stdin); without any, it must print
                        nothing and exit 0; "check: skip" checks nothing

Block lines are remark lines that begin with "|": "R: |Hello world". They
belong to the directive above them. Any other remark is prose, except that
one starting with a lower-case word and a colon must be a directive: a
misspelt expectation fails the test instead of passing unchecked.
Escapes: \\n \\r \\t \\e \\\\ \\xHH.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import resource
import shlex
import struct
import subprocess
import sys
import tempfile
import wave
from dataclasses import dataclass, field
from pathlib import Path

SCREEN_ROWS = 25
DEFAULT_TIMEOUT_S = 20
# A program that loops for ever ends at once with exit status 4 instead of
# waiting for the timeout; a test may raise the budget with "R: args:".
STATEMENT_BUDGET = 1_000_000
MAX_DETAILS = 12  # difference lines shown for one failing test
DIRECTIVE = re.compile(r"([a-z][a-z0-9-]*):(.*)$")
BLOCK_DIRECTIVES = {"file", "screen"}
KNOWN_DIRECTIVES = {
    "keys", "args", "unscrambled", "link", "argv", "env", "program", "pad-to", "file", "stdin", "timeout", "file-size-limit", "dump",
    "exit", "stdout", "stderr", "screen", "cells", "wrote", "video-sha1", "tones", "check",
}


class TestError(Exception):
    """A test file that cannot be understood."""


def unescape(text):
    out = bytearray()
    i = 0
    simple = {"n": b"\n", "r": b"\r", "t": b"\t", "e": b"\x1b", "\\": b"\\"}
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            out += ch.encode("utf-8", "surrogateescape")
            i += 1
            continue
        nxt = text[i + 1:i + 2]
        if nxt in simple:
            out += simple[nxt]
            i += 2
        elif nxt == "x" and re.fullmatch(r"[0-9a-fA-F]{2}", text[i + 2:i + 4]):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            raise TestError(f"bad escape in {text!r}")
    return bytes(out)


@dataclass
class Directive:
    name: str
    value: str
    line: int
    block: list = field(default_factory=list)


@dataclass
class Test:
    path: Path
    source: bytes
    directives: list

    @property
    def name(self):
        return self.path.name

    @property
    def program(self):
        """The program text with DOS line ends, whatever the file has."""
        return self.source.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")

    def all(self, name):
        return [d for d in self.directives if d.name == name]

    def last(self, name):
        found = self.all(name)
        return found[-1] if found else None


def parse_test(path):
    source = path.read_bytes()
    directives = []
    for number, raw in enumerate(source.split(b"\n"), start=1):
        line = raw.rstrip(b"\r").decode("utf-8", "surrogateescape").lstrip(" ")
        if not line[:2].lower() == "r:":
            continue
        body = line[2:].lstrip(" ")
        if body.startswith("|"):
            if not directives or directives[-1].name not in BLOCK_DIRECTIVES:
                raise TestError(f"line {number}: block line without a screen: or file: above it")
            directives[-1].block.append(body[1:])
            continue
        match = DIRECTIVE.match(body)
        if not match:
            continue  # an ordinary remark
        name, value = match.group(1), match.group(2).strip()
        if name not in KNOWN_DIRECTIVES:
            raise TestError(f"line {number}: unknown directive {name}:")
        directives.append(Directive(name, value, number))
    return Test(path, source, directives)


def padded(source, size):
    if len(source) > size:
        raise TestError(f"pad-to: {size} is below the program's {len(source)} bytes")
    if source and not source.endswith(b"\n"):
        source += b"\r\n"
    filler = bytearray()
    remark = b"R:" + b"-" * 96 + b"\r\n"
    while len(source) + len(filler) + len(remark) <= size:
        filler += remark
    # What is left is shorter than a remark line; control bytes between lines
    # are skipped by the line fetch, so line ends make up the rest.
    while len(source) + len(filler) < size:
        filler += b"\r\n"[: size - len(source) - len(filler)]
    return bytes(source + filler)


FILE_FORM = re.compile(r"(\S+)(?:\s*<-\s*(\S+)|\s+text:\s?(.*)|\s+pad-to:\s*(\d+))?$")


def file_content(test, d):
    """The destination and the bytes of a file: directive."""
    match = FILE_FORM.match(d.value)
    if not match:
        raise TestError(f"line {d.line}: cannot read file: {d.value}")
    dest, source, text, pad = match.groups()
    if (source is not None or text is not None) and d.block:
        raise TestError(f"line {d.line}: file: {dest} has block lines and another content")
    if source is not None:
        # A fixture, or a companion program beside the test (a lesson's modules).
        fixture = test.path.parent / "fixtures" / source
        if fixture.exists():
            return dest, fixture.read_bytes()
        # Program files are kept with plain line ends; DOS wants CR LF.
        text = (test.path.parent / source).read_bytes()
        return dest, text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    if text is not None:
        return dest, unescape(text)
    content = b"".join(line.encode("utf-8", "surrogateescape") + b"\r\n" for line in d.block)
    return dest, padded(content, int(pad)) if pad else content


class Runner:
    def __init__(self, lectern, pixtool):
        self.lectern = lectern
        self.pixtool = pixtool

    def environment(self, test):
        env = {k: v for k, v in os.environ.items() if k not in ("PIPATH", "LECTERN_PIX_KEY")}
        for d in test.all("env"):
            key, sep, value = d.value.partition("=")
            if not sep:
                raise TestError(f"line {d.line}: env: needs NAME=VALUE")
            env[key] = value
        return env

    def place(self, workdir, dest, content, env, scramble=True):
        target = workdir / dest
        target.parent.mkdir(parents=True, exist_ok=True)
        if scramble and dest.upper().endswith(".PIX"):
            plain = target.with_name(target.name + ".plain")
            plain.write_bytes(content)
            # --force: a test may mean to scramble what is no program text.
            result = subprocess.run([self.pixtool, "--force", "scramble", str(plain), str(target)],
                                    env=env, capture_output=True, text=True)
            plain.unlink()
            if result.returncode != 0:
                raise TestError(f"pixtool failed on {dest}: {result.stderr.strip()}")
        else:
            target.write_bytes(content)

    def lay_out(self, test, workdir, env):
        program = test.program
        pad = test.last("pad-to")
        if pad:
            program = padded(program, int(pad.value))
        where = test.last("program")
        dest = where.value if where else test.path.stem.upper() + ".PIX"
        if dest != "none":
            self.place(workdir, dest, program, env)
        unscrambled = {d.value for d in test.all("unscrambled")}
        for d in test.all("file"):
            dest, content = file_content(test, d)
            self.place(workdir, dest, content, env, dest not in unscrambled)
        for d in test.all("link"):
            dest, arrow, target = d.value.partition(" -> ")
            if not arrow:
                raise TestError(f"line {d.line}: link: needs DEST -> TARGET")
            os.symlink(target.strip(), workdir / dest.strip())

    def command(self, test, outdir):
        cmd = [self.lectern, "--display=none", f"--max-statements={STATEMENT_BUDGET}"]
        dump = test.last("dump")
        if not (dump and dump.value == "none"):
            cmd += [f"--dump-screen={outdir / 'screen.txt'}", f"--dump-cells={outdir / 'cells.txt'}"]
        if test.last("video-sha1"):
            cmd.append(f"--dump-video={outdir / 'video.bin'}")
        if test.last("tones"):
            cmd.append(f"--wav={outdir / 'speaker.wav'}")
        keys = "".join(d.value for d in test.all("keys"))
        if keys:
            cmd.append(f"--keys={keys}")
        return cmd + self.arguments(test)

    def arguments(self, test):
        """The test's own options and the positional arguments."""
        words = [word for d in test.all("args") for word in shlex.split(d.value)]
        argv = test.last("argv")
        return words + (shlex.split(argv.value) if argv else [test.path.stem])

    def check(self, test, workdir, env):
        """Compares what "lectern --check" lists with the test's check: lines."""
        expected = [d.value for d in test.all("check")]
        if expected == ["skip"]:
            return []
        result = subprocess.run([self.lectern, "--check"] + self.arguments(test), cwd=workdir, env=env,
                                input=self.stdin_bytes(test), capture_output=True, timeout=DEFAULT_TIMEOUT_S)
        listed = result.stdout.decode("utf-8", "surrogateescape").splitlines()
        problems = [] if listed == expected else [f"check: expected {expected!r}, got {listed!r}"]
        if result.returncode != (1 if expected else 0) or result.stderr:
            problems.append(f"check: exit status {result.returncode}, standard error {result.stderr!r}")
        return problems

    def limits(self, test):
        """What the child sets up before lectern starts, or None."""
        d = test.last("file-size-limit")
        if not d:
            return None
        size = int(d.value)
        return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

    def stdin_bytes(self, test):
        d = test.last("stdin")
        if not d:
            return b""
        return test.program if d.value == "self" else unescape(d.value)

    def run(self, test):
        """Returns a list of problems; empty when the test passes."""
        return self.run_with(test)[0]

    def run_with(self, test, options=None, inspect=None):
        """Runs `test` with options(outdir) added to lectern's options; returns
        its problems and what inspect(checker, outdir) makes of the run before
        its files go (None when it timed out or there is no inspect)."""
        with tempfile.TemporaryDirectory(prefix="lectern-") as tmp:
            workdir, outdir = Path(tmp) / "run", Path(tmp) / "out"
            workdir.mkdir()
            outdir.mkdir()
            env = self.environment(test)
            self.lay_out(test, workdir, env)
            problems = self.check(test, workdir, env)
            command = self.command(test, outdir)
            if options:
                command[1:1] = options(outdir)
            timeout = float(test.last("timeout").value) if test.last("timeout") else DEFAULT_TIMEOUT_S
            try:
                result = subprocess.run(command, cwd=workdir, env=env,
                                        input=self.stdin_bytes(test), capture_output=True,
                                        timeout=timeout, preexec_fn=self.limits(test))
            except subprocess.TimeoutExpired:
                return [f"timed out after {timeout:g} s"], None
            checker = Checker(test, result, workdir, outdir)
            return problems + checker.problems(), inspect(checker, outdir) if inspect else None


class Checker:
    def __init__(self, test, result, workdir, outdir):
        self.test = test
        self.result = result
        self.workdir = workdir
        self.outdir = outdir
        self.found = []
        self._screen = None
        self._cells = None

    def problems(self):
        d = self.test.last("exit")
        want_exit = int(d.value) if d else 0
        if self.result.returncode != want_exit:
            self.found.append(f"exit status {self.result.returncode}, expected {want_exit}")
        self.check_stream("stdout", self.result.stdout)
        self.check_stream("stderr", self.result.stderr)
        for d in self.test.all("screen"):
            self.check_screen(d)
        for d in self.test.all("cells"):
            self.check_cells(d)
        wrote = {}
        for d in self.test.all("wrote"):
            name, form, data = re.match(r"(\S+)\s+(text|hex):\s?(.*)$", d.value).groups()
            wrote[name] = wrote.get(name, b"") + (unescape(data) if form == "text" else bytes.fromhex(data))
        for name, expected in wrote.items():
            self.check_wrote(name, expected)
        d = self.test.last("video-sha1")
        if d:
            self.check_video(d)
        if self.test.last("tones"):
            self.check_tones()
        return self.found

    def check_stream(self, name, actual):
        expected = b"".join(unescape(d.value) for d in self.test.all(name))
        if actual != expected:
            self.found.append(f"{name}: expected {expected!r}, got {actual!r}")

    def dump_lines(self, filename):
        path = self.outdir / filename
        if not path.exists():
            self.found.append(f"lectern wrote no {filename}")
            return None
        lines = path.read_text("utf-8", "replace").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        return lines

    def screen(self):
        if self._screen is None:
            self._screen = self.dump_lines("screen.txt")
        return self._screen

    def check_screen(self, d):
        rows = self.screen()
        if rows is None:
            return
        first_row, sep, inline = d.value.partition("|")
        if sep:
            expected = {int(first_row): inline}
        else:
            start = int(first_row) if first_row.strip() else 0
            expected = {start + i: text for i, text in enumerate(d.block)}
            if not first_row.strip():
                expected.update({row: "" for row in range(len(d.block), SCREEN_ROWS)})
        for row, want in sorted(expected.items()):
            got = rows[row] if row < len(rows) else ""
            if got.rstrip(" ") != want.rstrip(" "):
                self.found.append(f"screen row {row}: expected {want.rstrip(' ')!r}, got {got!r}")

    def check_cells(self, d):
        if self._cells is None:
            self._cells = self.dump_lines("cells.txt")
        if self._cells is None:
            return
        words = d.value.split()
        row, column, want = int(words[0]), int(words[1]), [w.lower() for w in words[2:]]
        line = self._cells[row].split() if row < len(self._cells) else []
        got = [c.lower() for c in line[column:column + len(want)]]
        if got != want:
            self.found.append(f"cells at row {row} column {column}: expected {' '.join(want)}, "
                              f"got {' '.join(got)}")

    def check_wrote(self, name, expected):
        path = self.workdir / name
        if not path.exists():
            self.found.append(f"the program wrote no file {name}")
        elif path.read_bytes() != expected:
            self.found.append(f"{name}: expected {expected!r}, got {path.read_bytes()!r}")

    def check_video(self, d):
        path = self.outdir / "video.bin"
        if not path.exists():
            self.found.append("lectern wrote no video dump")
            return
        digest = hashlib.sha1(path.read_bytes()).hexdigest()
        if digest != d.value.lower():
            self.found.append(f"video-sha1: expected {d.value.lower()}, got {digest}")

    def check_tones(self):
        path = self.outdir / "speaker.wav"
        if not path.exists():
            self.found.append("lectern wrote no WAV file")
            return
        expected = []
        for d in self.test.all("tones"):
            for item in d.value.split():
                hz, _, ms = item.partition(":")
                expected.append((float(hz), float(ms)))
        got = tone_segments(path)
        shown = " ".join(f"{hz:g}:{ms:g}" for hz, ms in got)
        if len(got) != len(expected):
            self.found.append(f"tones: expected {len(expected)} segments, got {len(got)}: {shown}")
            return
        for n, ((want_hz, want_ms), (hz, ms)) in enumerate(zip(expected, got)):
            if abs(hz - want_hz) > 0.01 * want_hz or abs(ms - want_ms) > 2:
                self.found.append(f"tones: segment {n} expected {want_hz:g}:{want_ms:g}, got {hz:g}:{ms:g} "
                                  f"(all: {shown})")


def tone_segments(path):
    """A 16-bit mono WAV of square waves and silence as (Hz, ms) pairs:
    silences (runs of zero samples) and steady tones, one pair each. A tone
    is a run of half-waves of like length; a new pitch starts a new wave, so
    the last half-wave before it may be cut short, or run on into the new
    pitch's first half-wave."""
    with wave.open(str(path), "rb") as w:
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    runs = []  # [sign, samples]
    for (sample,) in struct.iter_unpack("<h", data):
        sign = (sample > 0) - (sample < 0)
        if runs and runs[-1][0] == sign:
            runs[-1][1] += 1
        else:
            runs.append([sign, 1])

    def alike(a, b):
        return abs(a - b) <= max(1.5, 0.04 * b)

    segments = []
    i = 0
    while i < len(runs):
        if runs[i][0] == 0:
            segments.append((0.0, runs[i][1] * 1000 / rate))
            i += 1
            continue
        waves = [runs[i][1]]
        i += 1
        while i < len(runs) and runs[i][0] != 0:
            length, mean = runs[i][1], sum(waves) / len(waves)
            if alike(length, mean):
                waves.append(length)
                i += 1
                continue
            follows = runs[i + 1] if i + 1 < len(runs) else [0, 0]
            if length < mean and (follows[0] == 0 or not alike(length, follows[1])):
                waves.append(length)  # the cut-off end of this tone
                i += 1
            elif length > follows[1] and follows[0] != 0 and not alike(length, follows[1]):
                # The cut-off end of this tone ran on into the first half-wave
                # of the next, which has the same sign.
                waves.append(length - follows[1])
                runs[i][1] = follows[1]
            break
        full = waves[:-1] if len(waves) > 1 else waves
        segments.append((rate * len(full) / (2 * sum(full)), sum(waves) * 1000 / rate))
    return [(round(hz, 1), round(ms, 1)) for hz, ms in segments]


def collect(paths):
    tests = []
    for given in paths:
        path = Path(given)
        if path.is_file():
            tests.append(path)
        elif path.is_dir():
            tests += sorted(p for p in path.iterdir() if p.suffix == ".pil" and p.is_file())
        else:
            print(f"note: {given} does not exist; skipped", file=sys.stderr)
    return tests


def run_one(runner, path):
    try:
        test = parse_test(path)
        return runner.run(test)
    except (TestError, ValueError, OSError, IndexError, AttributeError) as error:
        return [f"bad test: {error}"]


def main():
    parser = argparse.ArgumentParser(description="Runs lectern's end-to-end program tests.")
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("paths", nargs="+", metavar="DIR_OR_FILE")
    args = parser.parse_args()

    runner = Runner(os.path.abspath(args.lectern), os.path.abspath(args.pixtool))
    tests = collect(args.paths)
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, problems in zip(tests, pool.map(lambda p: run_one(runner, p), tests)):
            if problems:
                failed += 1
                print(f"FAIL {path}: {problems[0]}")
                for problem in problems[1:MAX_DETAILS]:
                    print(f"    {problem}")
                if len(problems) > MAX_DETAILS:
                    print(f"    ... and {len(problems) - MAX_DETAILS} more")
            else:
                passed += 1
    sys.stdout.flush()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
