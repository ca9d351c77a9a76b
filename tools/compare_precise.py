#!/usr/bin/env python3
"""Runs one kageo binary on the same generated exchange files with and without
-p and checks that only what -p may change differs: line for line, the two
exchange files hold the same records, and a line that differs is either a
record kageo built whose numbers are the same under "%e" (the shortest text
against the seven-digit one) or a figure kept whole that -p writes back as
read. The console, the exit status and the files left must not differ.

-p also joins kept pieces that meet, keeps whole a figure all of whose
pieces are kept, keeps a piece whose ends only print alike and locates a line
of length zero as a point: a file with such a figure breaks the line-for-line
rule by design. The tool then shows where -p changed which pieces are
written; differential.py judges whether it did so by its rules.

Usage: tools/compare_precise.py KAGEO [first-seed] [last-seed] [generator ...]

The generators are those of tools/model/differential.py; all of them when
none is named. Prints the count of lines of each kind and every file that
breaks the rule."""
import ctypes
import math
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "model"))
from differential import GENERATORS, run_binary  # noqa: E402

libc = ctypes.CDLL("libc.so.6")
BINARY = None


def fe(v):
    if v != v:
        return "-nan" if math.copysign(1.0, v) < 0 else "nan"
    return "%e" % v


def read_double(text):
    value = ctypes.c_double(0)
    used = libc.sscanf(ctypes.c_char_p(text), b"%le", ctypes.byref(value))
    return value.value if used == 1 else None


def same_numbers(plain, precise):
    """True when the two built records differ only in how their numbers are
    written: the same words, and each number of the -p record prints as the
    other under "%e"."""
    a, b = plain.split(b" "), precise.split(b" ")
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if x == y:
            continue
        value = read_double(y)
        if value is None or fe(value).encode() != x:
            return False
    return True


def records_of(data):
    k = data.find(b"\x1a")
    if k >= 0:
        data = data[:k]
    return set(data.replace(b"\r", b"").split(b"\n"))


def compare(job):
    generator, seed = job
    data, args = GENERATORS[generator](seed)
    args = [a.encode() if isinstance(a, str) else a for a in args]
    plain = run_binary(data, args, BINARY)
    precise = run_binary(data, args + [b"-p"], BINARY)
    counts = {"same": 0, "numbers": 0, "as read": 0}
    problems = [key for key in ("stdout", "stderr", "rc") if plain[key] != precise[key]]
    if sorted(plain["files"]) != sorted(precise["files"]):
        problems.append("files left")
    if problems:
        return generator, seed, counts, problems
    inputs = records_of(data)
    for name in plain["files"]:
        if name != "jwc_temp.txt":
            if plain["files"][name] != precise["files"][name]:
                problems.append(name)
            continue
        a = plain["files"][name].split(b"\r\n")
        b = precise["files"][name].split(b"\r\n")
        if len(a) != len(b):
            problems.append("%d lines against %d" % (len(a), len(b)))
            continue
        for n, (x, y) in enumerate(zip(a, b)):
            if x == y:
                counts["same"] += 1
            elif y in inputs and x[:2] == y[:2] or y in inputs and x[:1] == y[:1] == b" ":
                counts["as read"] += 1
            elif same_numbers(x, y):
                counts["numbers"] += 1
            else:
                problems.append("line %d: %r against %r" % (n + 1, x[:60], y[:60]))
    return generator, seed, counts, problems


def init(binary):
    global BINARY
    BINARY = binary


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    generators = sys.argv[4:] or sorted(GENERATORS)
    jobs = [(g, s) for g in generators for s in range(first, last)]
    with multiprocessing.Pool(min(os.cpu_count(), 8), initializer=init, initargs=(binary,)) as pool:
        results = pool.map(compare, jobs, chunksize=20)
    total = {"same": 0, "numbers": 0, "as read": 0}
    bad = 0
    for generator, seed, counts, problems in results:
        for key in total:
            total[key] += counts[key]
        if problems:
            bad += 1
            if bad <= 20:
                print("%s seed %d: %s" % (generator, seed, "; ".join(problems[:3])))
    print("%d files: %d lines alike, %d with only their number texts changed, %d figures kept "
          "whole written as read; %d files break the rule"
          % (len(results), total["same"], total["numbers"], total["as read"], bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
