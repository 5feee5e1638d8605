#!/usr/bin/env python3
"""Runs every example of the lesson authors' guide and compares the result
with the one the guide shows.

    guide_examples.py --lectern PATH --pixtool PATH [--update] GUIDE.md

An example is a fenced block whose info string is "pilot": a whole program.
Directly above it (blank lines aside) an HTML comment may hold directives for
the run, one per line, in the form tests/programs/run_programs.py reads them
from "R:" lines (keys:, file:, args:, wrote:, tones:, exit:, check: ...);
readers of the guide do not see them. Below it
stands the result the guide shows, which every example must have (a
paragraph of prose may come between them):

  a fenced block with the info string "screen": the text screen at the end
      of the run, from row 0; rows below the block must be blank;
  an image ![...](PATH.png), PATH relative to the guide: the picture at the
      end of the run, compared pixel by pixel with lectern's --screenshot.

Each example runs as tests/programs/run_programs.py runs a test (the program
scrambled into a .PIX with pixtool, lectern --display=none), and fails when
anything differs. With --update the screens and pictures in the guide are
replaced by the ones lectern gives (read them before committing).
"""

import argparse
import re
import struct
import sys
import zlib
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "programs"))
import run_programs  # noqa: E402  (the runner of the program tests)

FENCE = re.compile(r"^```(\S*)\s*$")
IMAGE = re.compile(r"^!\[[^\]]*\]\(([^)\s]+\.png)\)\s*$")


@dataclass
class Example:
    number: int
    line: int  # of the opening fence, from 1
    program: list
    directives: list  # (name, value, block lines)
    screen: list = None  # expected rows, or None
    screen_span: tuple = None  # (first, last) line index of the screen block's contents
    picture: str = None  # PNG path relative to the guide


class GuideError(Exception):
    pass


def result_below(lines, i):
    """The line of the screen block or picture that shows an example's result:
    the first below it, with only prose between (no other block or heading)."""
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if fence:
            return i if fence.group(1) == "screen" else None
        if IMAGE.match(lines[i]):
            return i
        if lines[i].startswith("#") or "<!--" in lines[i]:
            return None
        i += 1
    return None


def fenced(lines, i):
    """The contents of the fenced block opening at line i and the index after it."""
    body = []
    j = i + 1
    while j < len(lines) and not lines[j].startswith("```"):
        body.append(lines[j])
        j += 1
    if j == len(lines):
        raise GuideError(f"line {i + 1}: the block is never closed")
    return body, j + 1


def comment_above(lines, i):
    """The directive lines of an HTML comment that ends just above line i."""
    j = i - 1
    while j >= 0 and not lines[j].strip():
        j -= 1
    if j < 0 or not lines[j].rstrip().endswith("-->"):
        return []
    end = j
    while j >= 0 and "<!--" not in lines[j]:
        j -= 1
    if j < 0:
        raise GuideError(f"line {end + 1}: a comment without its opening")
    text = "\n".join(lines[j:end + 1])
    text = text[text.index("<!--") + 4:text.rindex("-->")]
    return [line.strip() for line in text.split("\n") if line.strip()]


def parse_directives(raw, where):
    directives = []
    for line in raw:
        if line.startswith("|"):
            if not directives or directives[-1][0] not in run_programs.BLOCK_DIRECTIVES:
                raise GuideError(f"line {where}: block line without file: above it")
            directives[-1][2].append(line[1:])
            continue
        match = run_programs.DIRECTIVE.match(line)
        if not match or match.group(1) not in run_programs.KNOWN_DIRECTIVES:
            raise GuideError(f"line {where}: not a directive: {line!r}")
        if match.group(1) == "screen":
            raise GuideError(f"line {where}: the screen is shown below the example, not in its comment")
        directives.append((match.group(1), match.group(2).strip(), []))
    return directives


def extract(text):
    lines = text.split("\n")
    examples = []
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        if match.group(1) != "pilot":
            i = fenced(lines, i)[1]
            continue
        program, after = fenced(lines, i)
        example = Example(len(examples) + 1, i + 1, program, parse_directives(comment_above(lines, i), i + 1))
        j = result_below(lines, after)
        if j is None:
            raise GuideError(f"line {i + 1}: the example shows no result (a screen block or a picture below it)")
        if IMAGE.match(lines[j]):
            example.picture = IMAGE.match(lines[j]).group(1)
        else:
            example.screen, after = fenced(lines, j)
            example.screen_span = (j + 1, after - 2)
        examples.append(example)
        i = after
    return examples


def read_png(data):
    """(width, height, rows of RGB tuples) of an 8-bit, non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, palette = 8, b"", []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
        elif kind == b"PLTE":
            palette = [tuple(payload[k:k + 3]) for k in range(0, len(payload), 3)]
        elif kind == b"IDAT":
            idat += payload
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth != 8 or interlace:
        raise ValueError("only 8-bit, non-interlaced PNGs are read")
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous, k = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[k], bytearray(raw[k + 1:k + 1 + stride])
        k += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        pixels = [tuple(line[x:x + channels]) for x in range(0, stride, channels)]
        if colour == 3:
            pixels = [palette[p[0]] for p in pixels]
        elif colour in (0, 4):
            pixels = [(p[0],) * 3 for p in pixels]
        else:
            pixels = [p[:3] for p in pixels]
        rows.append(pixels)
    return width, height, rows


class GuideRunner(run_programs.Runner):
    def __init__(self, lectern, pixtool, guide):
        super().__init__(lectern, pixtool)
        self.guide = guide

    def as_test(self, example):
        path = self.guide.parent / "guide" / f"EXAMPLE{example.number}.pil"
        directives = [run_programs.Directive(n, v, example.line, b) for n, v, b in example.directives]
        if example.screen is not None:
            directives.append(run_programs.Directive("screen", "", example.line, list(example.screen)))
        # Lesson files are in the PC's own character set, code page 437.
        source = "\n".join(example.program).encode("cp437") + b"\n"
        return run_programs.Test(path, source, directives)

    def run_example(self, example):
        """(problems, rows of the screen lectern gave, PNG bytes or None)."""
        def screenshot(outdir):
            return [f"--screenshot={outdir / 'screenshot.png'}"] if example.picture else []

        def seen(checker, outdir):
            shot = outdir / "screenshot.png"
            return checker.screen() or [], shot.read_bytes() if shot.exists() else None

        problems, result = self.run_with(self.as_test(example), screenshot, seen)
        rows, picture = result or ([], None)
        if example.picture and result:
            problems += self.compare_picture(example, picture)
        return problems, rows, picture

    def compare_picture(self, example, picture):
        if picture is None:
            return ["lectern wrote no screenshot"]
        expected_path = self.guide.parent / example.picture
        if not expected_path.exists():
            return [f"{example.picture} does not exist"]
        got, want = read_png(picture), read_png(expected_path.read_bytes())
        if got[:2] != want[:2]:
            return [f"picture is {got[0]}x{got[1]}, the guide shows {want[0]}x{want[1]}"]
        differ = sum(a != b for ra, rb in zip(got[2], want[2]) for a, b in zip(ra, rb))
        return [f"{differ} pixels differ from {example.picture}"] if differ else []


def shown_rows(rows):
    rows = [row.rstrip(" ") for row in rows]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def main():
    parser = argparse.ArgumentParser(description="Runs the examples of the lesson authors' guide.")
    parser.add_argument("--lectern", required=True)
    parser.add_argument("--pixtool", required=True)
    parser.add_argument("--update", action="store_true",
                        help="write the screens and pictures lectern gives into the guide")
    parser.add_argument("guide")
    args = parser.parse_args()

    guide = Path(args.guide).resolve()
    lines = guide.read_text("utf-8").split("\n")
    try:
        examples = extract("\n".join(lines))
    except GuideError as error:
        print(f"{guide.name}: {error}")
        return 1
    runner = GuideRunner(str(Path(args.lectern).resolve()), str(Path(args.pixtool).resolve()), guide)
    failed = 0
    replacements = []
    for example in examples:
        try:
            problems, rows, picture = runner.run_example(example)
        except (run_programs.TestError, ValueError, OSError) as error:  # UnicodeError is a ValueError
            problems, rows, picture = [f"bad example: {error}"], [], None
        if args.update:
            if example.screen_span:
                replacements.append((example.screen_span, shown_rows(rows)))
            if example.picture and picture:
                (guide.parent / example.picture).write_bytes(picture)
            problems = [p for p in problems if not p.startswith("screen row") and "pixels differ" not in p
                        and "does not exist" not in p]
        if problems:
            failed += 1
            print(f"FAIL {guide.name}:{example.line} (example {example.number}): {problems[0]}")
            for problem in problems[1:run_programs.MAX_DETAILS]:
                print(f"    {problem}")
    if args.update and replacements:
        for (first, last), rows in sorted(replacements, reverse=True):
            lines[first:last + 1] = rows
        guide.write_text("\n".join(lines), "utf-8")
    print(f"{len(examples) - failed} examples passed, {failed} failed")
    return 0 if failed == 0 and examples else 1


if __name__ == "__main__":
    sys.exit(main())
