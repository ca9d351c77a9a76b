#!/usr/bin/env python3
"""Runs two kageo binaries on the same generated exchange files and reports
every file on which they differ in the exchange file, the console, the exit
status or the files left. Meant for a change that must keep every byte: run
the build before the change against the build after it.

Usage: tools/compare_binaries.py OLD NEW [first-seed] [last-seed] [generator ...]

The generators are those of tools/model/differential.py (host_like,
malformed, geometry, modes, integrity, drafter); all of them when none is named. As
there, options after a colon are added to every generated file's own:
host_like:-m:-o:-p:-l runs the files of host_like with all four modes. Uses
at most eight processes."""
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "model"))
from differential import GENERATORS, differences_of, run_binary, split_generator  # noqa: E402

OLD = None
NEW = None


def compare(job):
    selection, seed = job
    generator, extra = split_generator(selection)
    data, args = GENERATORS[generator](seed)
    args = [a.encode() if isinstance(a, str) else a for a in args] + extra
    return selection, seed, differences_of(run_binary(data, args, OLD), run_binary(data, args, NEW))


def init(old, new):
    global OLD, NEW
    OLD, NEW = old, new


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    old = os.path.abspath(sys.argv[1])
    new = os.path.abspath(sys.argv[2])
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    last = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    generators = sys.argv[5:] or list(GENERATORS)
    jobs = [(g, seed) for g in generators for seed in range(first, last)]
    with multiprocessing.Pool(min(8, os.cpu_count() or 1), initializer=init,
                              initargs=(old, new)) as pool:
        results = pool.map(compare, jobs, chunksize=50)
    bad = [(g, seed, d) for g, seed, d in results if d]
    for g, seed, d in bad[:40]:
        print("seed %d (%s): %s" % (seed, g, ", ".join(d)))
    print("%d same, %d differ" % (len(results) - len(bad), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
