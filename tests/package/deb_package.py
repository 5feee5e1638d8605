#!/usr/bin/env python3
"""The Debian package, as a user receives it: built with CPack from the
build folder, unpacked into a scratch folder, and the unpacked lectern and
pixtool run on a lesson.

    deb_package.py --build-dir DIR --cpack PATH

Says SKIP (status 77) when dpkg-deb or dpkg-shlibdeps is missing. Ends with
the line "N passed, N failed".
"""
import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

LESSON = b"T:Hello from the package\r\nA:\r\nT:You typed $%b\r\n"
EXPECTED_FILES = [
    "usr/bin/lectern", "usr/bin/pixtool", "usr/share/man/man1/lectern.1", "usr/share/man/man1/pixtool.1",
    "usr/share/vim/vimfiles/syntax/pilot.vim", "usr/share/vim/vimfiles/ftdetect/pilot.vim",
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cpack", required=True)
    args = parser.parse_args()
    if not shutil.which("dpkg-deb") or not shutil.which("dpkg-shlibdeps"):
        print("SKIP: dpkg-deb or dpkg-shlibdeps is missing (apt-get install dpkg-dev)")
        return 77
    results = []

    def check(name, condition, detail=""):
        results.append(condition)
        if not condition:
            print(f"FAIL {name}: {detail}")

    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch)
        made = subprocess.run([args.cpack, "-G", "DEB", "--config", str(Path(args.build_dir) / "CPackConfig.cmake"),
                               "-B", str(out / "package")], capture_output=True, text=True)
        debs = list((out / "package").glob("*.deb"))
        check("cpack makes one .deb", made.returncode == 0 and len(debs) == 1, made.stdout + made.stderr)
        if not debs:
            return finish(results)
        deb = str(debs[0])
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True).stdout
        # libchafa and libpng are opened at run time, where the computed list cannot see them.
        for library in ("libx86emu", "libpng", "libc6", "libchafa0"):
            check(f"depends on {library}", library in depends, depends)
        root = out / "root"
        subprocess.run(["dpkg-deb", "-x", deb, str(root)], check=True)
        for name in EXPECTED_FILES:
            check(f"holds {name}", (root / name).is_file())

        work = out / "work"
        work.mkdir()
        (work / "hello.pil").write_bytes(LESSON)
        run = subprocess.run([str(root / "usr/bin/lectern"), "--display=none", "--keys=yes\\r", "hello.pil"],
                             cwd=work, capture_output=True, text=True)
        check("the unpacked lectern runs a plain lesson",
              run.returncode == 0 and "Hello from the package" in run.stdout and "You typed yes" in run.stdout,
              run.stdout + run.stderr)
        made = subprocess.run([str(root / "usr/bin/pixtool"), "scramble", "hello.pil", "HELLO.PIX"], cwd=work,
                              capture_output=True, text=True)
        run = subprocess.run([str(root / "usr/bin/lectern"), "--display=none", "--keys=ok\\r", "hello"],
                             cwd=work, capture_output=True, text=True)
        check("the unpacked pixtool makes a .PIX that runs",
              made.returncode == 0 and run.returncode == 0 and "You typed ok" in run.stdout,
              made.stderr + run.stdout + run.stderr)
    return finish(results)


def finish(results):
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
