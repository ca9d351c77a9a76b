#!/usr/bin/env python3
"""Runs the end-to-end cases of tests/e2e against a Windows build under wine
and reports every case whose exchange file, console, status or files left
differ from the expected ones.

Usage: tools/e2e_wine.py path/to/kageo.exe [path/to/wine]
(Debian: packages g++-mingw-w64-x86-64-posix and wine64; cmake --preset windows.)"""
import os
import subprocess
import sys
import tempfile

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e")


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def main():
    exe = os.path.abspath(sys.argv[1])
    wine = sys.argv[2] if len(sys.argv) > 2 else "/usr/lib/wine/wine64"
    env = dict(os.environ, WINEDEBUG="-all")
    failed = 0
    names = sorted(os.listdir(CASES))
    for name in names:
        case = os.path.join(CASES, name)
        args_text = read(case, "args")
        args = args_text.decode().split("\n") if args_text is not None else []
        if args and args[-1] == "":
            args.pop()
        with tempfile.TemporaryDirectory() as folder:
            if read(case, "input.txt") is not None:
                with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
                    f.write(read(case, "input.txt"))
            run = subprocess.run([wine, exe] + args, cwd=folder, capture_output=True, env=env)
            problems = []
            if run.returncode != int((read(case, "expected.status") or b"0").decode()):
                problems.append("status %d" % run.returncode)
            expected_stdout = read(case, "expected.stdout")
            if expected_stdout is not None and run.stdout != expected_stdout:
                problems.append("stdout")
            if run.stderr != (read(case, "expected.stderr") or b""):
                problems.append("stderr")
            left = []
            for expected_name, left_name in (("expected.txt", "jwc_temp.txt"),
                                             ("expected.work", "jwc_temp.$$$")):
                expected = read(case, expected_name)
                if expected is None:
                    continue
                left.append(left_name)
                if read(folder, left_name) != expected:
                    problems.append(left_name)
            if sorted(os.listdir(folder)) != sorted(left):
                problems.append("files left: %s" % sorted(os.listdir(folder)))
            if problems:
                failed += 1
                print("%s: %s" % (name, ", ".join(problems)))
    print("%d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
