#!/usr/bin/env python3
"""Runs kageo on many generated host-like exchange files full of degenerate
geometry (figures on vertices and edges, repeated and collinear corners, huge,
tiny and non-finite numbers, malformed records) and reports any run that
crashes, ends with an unexpected status, or leaves unexpected files.

Usage: tools/stress.py path/to/kageo [count] [seed]
Meant for a sanitizer build (cmake --preset asan)."""
import os
import random
import subprocess
import sys
import tempfile

SPECIAL = ["0", "-0", "10", "1e308", "-1e308", "1e-320", "inf", "-inf", "nan", "5",
           "0.00032", "-0.0002", "9.99999", "10.0000001", "3", "7"]


def num(rng, pool):
    r = rng.random()
    if r < 0.5:
        return rng.choice(pool)
    if r < 0.8:
        return repr(rng.uniform(-20, 20))
    if r < 0.9:
        return rng.choice(SPECIAL)
    return repr(rng.choice([0.5, 1.5, 2.5]) * rng.randint(-8, 8))


def make_file(rng):
    n = rng.choice([0, 2, 3, 3, 4, 4, 5, 6, 9, 9, 10])
    corners = [(repr(rng.uniform(-10, 10)), repr(rng.uniform(-10, 10))) for _ in range(n)]
    if corners and rng.random() < 0.3:
        corners[-1] = corners[0]
    if rng.random() < 0.3:
        corners = [(str(x), str(y)) for x, y in [(0, 0), (10, 0), (10, 10), (0, 10), (5, 5),
                                                   (0, 10)][: max(3, n)]]
    pool = [c for xy in corners for c in xy] + ["0", "5", "10"]
    lines = ["hq", "hs " + " ".join(rng.choice(["1", "10", "0", "-1", "0.5"]) for _ in range(16))]
    for i, (x, y) in enumerate(corners, 1):
        flag = rng.choice(["+", "+", "-", " "])
        lines.append("hp%d%s %s %s" % (i, flag, x, y))
    lines += ["lg%x" % rng.randint(0, 16), "ly0", "lc%d" % rng.randint(0, 2), "lt%d" % rng.randint(0, 2),
              "cn1", "#"]
    for _ in range(rng.randint(0, 60)):
        k = rng.random()
        if k < 0.3:
            lines.append(" " + " ".join(num(rng, pool) for _ in range(rng.choice([4, 4, 4, 3, 5]))))
        elif k < 0.5:
            vals = [num(rng, pool) for _ in range(3)]
            if rng.random() < 0.6:
                vals += [num(rng, ["0", "360", "90", "270", "720", "-30"]) for _ in range(2)]
                vals += [rng.choice(["1", "0.5", "2", "0", "-1"]), rng.choice(["0", "45", "-20", "360"])]
            lines.append("ci " + " ".join(vals))
        elif k < 0.6:
            lines.append("pt " + num(rng, pool) + " " + num(rng, pool))
        elif k < 0.7:
            lines.append("ch %s %s %s %s \"text" % tuple(num(rng, pool) for _ in range(4)))
        elif k < 0.8:
            lines.append(rng.choice(["pl", "#", "z3", "z-1", "lc1", "lt1", "lc0", "lt0", "pn2", "cn10"]))
        else:
            lines.append(rng.choice(["", "x", "hp1+ 1 1", "c", " ", "ci", "pt", "\x1a", "h", "l"]))
    text = "\r\n".join(lines)
    if rng.random() < 0.5:
        text += "\r\n"
    return text.encode("latin-1")


def main():
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    failures = 0
    for i in range(count):
        data = make_file(rng)
        args = rng.choice([["-u", "-c"], ["-u", "-c", "-b"], ["-u", "-c", "-e11"], []])
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
                f.write(data)
            run = subprocess.run([binary] + args, cwd=folder, capture_output=True)
            left = sorted(os.listdir(folder))
            bad = run.returncode != 0 or left != ["jwc_temp.txt"] or b"runtime error" in run.stderr \
                or b"Sanitizer" in run.stderr
            if bad:
                failures += 1
                path = "/tmp/kageo-stress-%d.txt" % i
                with open(path, "wb") as f:
                    f.write(data)
                print("case %d: status %d, files %s, args %s, input kept in %s\n%s" % (
                    i, run.returncode, left, args, path, run.stderr.decode("latin-1")[:2000]))
    print("%d passed, %d failed" % (count - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
