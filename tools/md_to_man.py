#!/usr/bin/env python3
"""Turns the lesson authors' guide (Markdown) into the manual page
lectern-language(7), so that the two never say different things.

    md_to_man.py GUIDE.md OUTPUT.7      write the page
    md_to_man.py --check GUIDE.md PAGE.7
                                        exit 1 when PAGE.7 is not what GUIDE.md gives

It reads the Markdown the guide is written in, no more: headings, paragraphs,
bullet lists, pipe tables, fenced blocks, images, HTML comments (dropped),
and inline code, bold, italics and links. Tables become tbl(1) tables, so the
page starts with the line that asks man(1) for tbl.
"""

import argparse
import re
import sys
from pathlib import Path

NAME_LINE = "lectern-language \\- the lesson language of lectern, a guide for teachers"
FENCE = re.compile(r"^```(\S*)\s*$")
IMAGE = re.compile(r"^!\[([^\]]*)\]\(([^)\s]+)\)\s*$")
TABLE_RULE = re.compile(r"^\|(\s*:?-+:?\s*\|)+\s*$")


def escape(text):
    """Plain text as roff: backslashes, minus signs and anything beyond ASCII."""
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\e")
        elif ch == "-":
            out.append("\\-")
        elif ord(ch) > 126:
            out.append(f"\\[u{ord(ch):04X}]")
        else:
            out.append(ch)
    return "".join(out)


INLINE = re.compile(r"`([^`]+)`|\*\*([^*]+)\*\*|\*([^*\s][^*]*)\*|\[([^\]]+)\]\(([^)]+)\)")


def inline(text):
    """Markdown inline markup as roff font changes."""
    out, pos = [], 0
    for match in INLINE.finditer(text):
        out.append(escape(text[pos:match.start()]))
        code, bold, italic, link = match.group(1), match.group(2), match.group(3), match.group(4)
        if code is not None:
            out.append("\\fB" + escape(code) + "\\fR")
        elif bold is not None:
            out.append("\\fB" + inline(bold) + "\\fR")
        elif italic is not None:
            out.append("\\fI" + inline(italic) + "\\fR")
        else:
            out.append(inline(link))
        pos = match.end()
    out.append(escape(text[pos:]))
    return "".join(out)


def text_line(roff):
    """A line of running text: one that starts with a dot or quote is not a request."""
    return "\\&" + roff if roff[:1] in (".", "'") else roff


def table_cells(line):
    cells = re.split(r"(?<!\\)\|", line.strip())[1:-1]
    return [cell.strip().replace("\\|", "|") for cell in cells]


def table(rows):
    out = [".TS", "tab(\t) box;", " ".join(["l"] * (len(rows[0]) - 1) + ["lx"]) + "."]
    for number, cells in enumerate(rows):
        out.append("\t".join("T{\n" + text_line(inline(cell)) + "\nT}" for cell in cells))
        if number == 0:
            out.append("_")
    out.append(".TE")
    return out


def convert(markdown):
    lines = markdown.split("\n")
    out = ["'\\\" t", ".TH LECTERN\\-LANGUAGE 7 \"\" \"lectern\" \"Lesson authors' guide\"",
           ".SH NAME", NAME_LINE, ".SH DESCRIPTION"]
    paragraph = []

    def flush():
        if paragraph:
            out.append(".PP")
            out.append(text_line(inline(" ".join(paragraph))))
            paragraph.clear()

    i = 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if "<!--" in line:
            flush()
            while "-->" not in lines[i]:
                i += 1
            i += 1
            continue
        fence = FENCE.match(line)
        if fence:
            flush()
            i += 1
            out += [".PP", ".RS 4", ".nf"]
            while not lines[i].startswith("```"):
                out.append(text_line(escape(lines[i])) if lines[i] else "")
                i += 1
            out += [".fi", ".RE"]
            i += 1
            continue
        if line.startswith("# "):
            i += 1  # the title: the page's name line stands for it
            continue
        if line.startswith("## "):
            flush()
            out.append(".SH " + '"' + inline(line[3:].strip()).upper() + '"')
        elif line.startswith("### "):
            flush()
            out.append(".SS " + '"' + inline(line[4:].strip()) + '"')
        elif IMAGE.match(line):
            flush()
            out += [".PP", "[Picture: " + inline(IMAGE.match(line).group(1)) + "]"]
        elif stripped.startswith("|") and i + 1 < len(lines) and TABLE_RULE.match(lines[i + 1].strip()):
            flush()
            rows = [table_cells(line)]
            i += 2
            while i < len(lines) and lines[i].strip().startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            out += table(rows)
            continue
        elif line.startswith("- "):
            flush()
            item = [line[2:].strip()]
            i += 1
            while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
                item.append(lines[i].strip())
                i += 1
            out += [".IP \\(bu 2", text_line(inline(" ".join(item)))]
            continue
        elif not stripped:
            flush()
        else:
            paragraph.append(stripped)
        i += 1
    flush()
    out += [".SH SEE ALSO", "\\fBlectern\\fR(1), \\fBpixtool\\fR(1)"]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Makes lectern-language(7) from the guide.")
    parser.add_argument("--check", action="store_true", help="compare with PAGE instead of writing it")
    parser.add_argument("guide")
    parser.add_argument("page")
    args = parser.parse_args()
    page = convert(Path(args.guide).read_text("utf-8"))
    if args.check:
        current = Path(args.page).read_text("utf-8") if Path(args.page).exists() else ""
        if current != page:
            print(f"{args.page} is out of date with {args.guide}: run\n"
                  f"    python3 tools/md_to_man.py {args.guide} {args.page}")
            return 1
        return 0
    Path(args.page).write_text(page, "utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
