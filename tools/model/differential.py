#!/usr/bin/env python3
"""Runs kageo and the independent model (model.py) on generated exchange
files and reports every file where the exchange file, the console, the exit
status or the files left differ.

Usage: tools/model/differential.py path/to/kageo [first-seed] [last-seed] [host_like|malformed|geometry]

The generators: host_like (host-like files full of degenerate geometry),
malformed (extreme and malformed numbers, odd options), geometry (rays
through vertices, points on and near edges, near-tangent circles, other
scales). A seed gives
the same file every time. Needs glibc (the model reads numbers through it)."""
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_geometry  # noqa: E402
import gen_host_like  # noqa: E402
import gen_malformed  # noqa: E402
from model import run_model  # noqa: E402

GENERATORS = {
    "host_like": gen_host_like.generate,
    "malformed": gen_malformed.generate,
    "geometry": gen_geometry.generate,
}
BINARY = None
GENERATOR = None


def run_binary(data, args):
    folder = tempfile.mkdtemp(prefix="kageo-diff-")
    try:
        with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
            f.write(data)
        run = subprocess.run([BINARY] + [a.decode() if isinstance(a, bytes) else a for a in args],
                             cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
        return dict(files=files, stdout=run.stdout, stderr=run.stderr, rc=run.returncode)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def compare(seed):
    data, args = GENERATOR(seed)
    args = [a.encode() if isinstance(a, str) else a for a in args]
    try:
        expected = run_model(data, args)
    except Exception:
        return seed, ["model: " + traceback.format_exc().splitlines()[-1]]
    actual = run_binary(data, args)
    differences = []
    if sorted(expected["files"]) != sorted(actual["files"]):
        differences.append("files left")
    else:
        differences += [name for name in expected["files"]
                        if expected["files"][name] != actual["files"][name]]
    differences += [key for key in ("stdout", "stderr", "rc") if expected[key] != actual[key]]
    return seed, differences


def init(binary, generator):
    global BINARY, GENERATOR
    BINARY, GENERATOR = binary, GENERATORS[generator]


def main():
    binary = os.path.abspath(sys.argv[1])
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    generator = sys.argv[4] if len(sys.argv) > 4 else "host_like"
    with multiprocessing.Pool(os.cpu_count(), initializer=init, initargs=(binary, generator)) as pool:
        results = pool.map(compare, range(first, last), chunksize=20)
    bad = [(seed, d) for seed, d in results if d]
    for seed, d in bad[:40]:
        print("seed %d (%s): %s" % (seed, generator, ", ".join(d)))
    print("%d passed, %d failed" % (len(results) - len(bad), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
