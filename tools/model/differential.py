#!/usr/bin/env python3
"""Runs kageo and the independent model (model.py) on generated exchange
files and reports every file where the exchange file, the console, the exit
status or the files left differ.

Usage: tools/model/differential.py path/to/kageo [first-seed] [last-seed] [generator[:option...]]

The generators: host_like (host-like files full of degenerate geometry),
malformed (extreme and malformed numbers, odd options), geometry (rays
through vertices, points on and near edges, near-tangent circles, other
scales), modes (regions of up to 99 corners, many crossings, the options -m
and -o), integrity (regions that cannot be set up with figures after them,
records of unknown kinds, steep edges, circles of radius 0, whole turns).
Every generator draws ellipses among its figures, for runs with -l. Options
after a colon are added to every generated file's own, so host_like:-m:-o
runs the files of host_like with -m and -o, host_like:-p runs them
precise and host_like:-k with the boundary kept. A seed gives the same file every time. Needs glibc (the model reads
numbers through it).

Before the run the binary is asked what it knows: a run that needs -m and -o,
-p, -k or -l fails at once against a binary that does not take them; one that
predates the whole-turn rule for tilted circles is compared with the model
without it, and the run says so."""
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
import gen_integrity  # noqa: E402
import gen_malformed  # noqa: E402
import gen_modes  # noqa: E402
from model import run_model  # noqa: E402

GENERATORS = {
    "host_like": gen_host_like.generate,
    "malformed": gen_malformed.generate,
    "geometry": gen_geometry.generate,
    "modes": gen_modes.gen_modes,
    "integrity": gen_integrity.generate,
}
MODE_OPTIONS = {"m", "o"}
BINARY = None
GENERATOR = None
EXTRA = []
WHOLE_TURN = True
HELP = None

# A square region and a circle outside it whose angles as read are a whole
# turn apart but differ after the tilt is added.
PROBE = (b"hq\r\nhs" + b" 1" * 16 + b"\r\nhp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 10\r\nhp4+ 0 10\r\n#\r\n"
         b"lc1\r\nci 30 5 3 0 360 1 33.3333333\r\n")


def run_binary(data, args, binary=None):
    folder = tempfile.mkdtemp(prefix="kageo-diff-")
    try:
        with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
            f.write(data)
        # Arguments go as bytes: CP932 ones are no UTF-8.
        run = subprocess.run([binary or BINARY] + [a.encode() if isinstance(a, str) else a for a in args],
                             cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
        return dict(files=files, stdout=run.stdout, stderr=run.stderr, rc=run.returncode)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def knows_modes(binary):
    """Whether the binary takes -m and -o as options."""
    return b"Illegal Option" not in run_binary(PROBE, ["-u", "-c", "-m", "-o"], binary)["stderr"]


def knows_whole_turn(binary):
    """Whether the binary keeps an uncut circle whose angles are a whole turn apart as read."""
    result = run_binary(PROBE, ["-u", "-c"], binary)["files"]["jwc_temp.txt"]
    return b"ci 3.000000e+01 5.000000e+00 3.000000e+00\r\n" in result


def knows_ellipses(binary):
    """Whether the binary takes -l as an option."""
    return b"Illegal Option" not in run_binary(PROBE, ["-u", "-c", "-l"], binary)["stderr"]


def needs_ellipses(extra):
    return any(a[1:2].lower() == b"l" for a in extra)


def needs_modes(generator, extra):
    return generator == "modes" or any(a[1:2].lower().decode() in MODE_OPTIONS for a in extra)


def knows_precise(binary):
    """Whether the binary takes -p as an option."""
    return b"Illegal Option" not in run_binary(PROBE, ["-u", "-c", "-p"], binary)["stderr"]


def needs_precise(extra):
    return any(a[1:2].lower() == b"p" for a in extra)


def knows_boundary(binary):
    """Whether the binary takes -k as an option."""
    return b"Illegal Option" not in run_binary(PROBE, ["-u", "-c", "-k"], binary)["stderr"]


def needs_boundary(extra):
    return any(a[1:2].lower() == b"k" for a in extra)


def missing_options(binary, generator, extra, modes=False, ellipses=False):
    """The options that a run of the generator with the extra options needs
    (and -m and -o, or -l, when asked for) that the binary does not take."""
    missing = []
    if (modes or needs_modes(generator, extra)) and not knows_modes(binary):
        missing.append("-m and -o")
    if needs_precise(extra) and not knows_precise(binary):
        missing.append("-p")
    if needs_boundary(extra) and not knows_boundary(binary):
        missing.append("-k")
    if (ellipses or needs_ellipses(extra)) and not knows_ellipses(binary):
        missing.append("-l")
    return missing


def refuse(missing, selection):
    """Reports a run that cannot compare a binary lacking options; its status."""
    print("the binary does not know %s: %s cannot be compared" % (", ".join(missing), selection))
    return 1


def generate(seed):
    data, args = GENERATOR(seed)
    return data, [a.encode() if isinstance(a, str) else a for a in args] + EXTRA


def compare(seed):
    data, args = generate(seed)
    try:
        expected = run_model(data, args, whole_turn=WHOLE_TURN, help_text=HELP)
    except Exception:
        return seed, ["model: " + traceback.format_exc().splitlines()[-1]]
    return seed, differences_of(expected, run_binary(data, args))


def differences_of(expected, actual):
    """What differs between two runs: "files left", the names of the files
    whose bytes differ, and "stdout", "stderr" or "rc"."""
    differences = []
    if sorted(expected["files"]) != sorted(actual["files"]):
        differences.append("files left")
    else:
        differences += [name for name in expected["files"]
                        if expected["files"][name] != actual["files"][name]]
    differences += [key for key in ("stdout", "stderr", "rc") if expected[key] != actual[key]]
    return differences


def init(binary, generator, extra, whole_turn, help_text=None):
    global BINARY, GENERATOR, EXTRA, WHOLE_TURN, HELP
    BINARY, GENERATOR, EXTRA, WHOLE_TURN = binary, GENERATORS[generator], extra, whole_turn
    HELP = help_text


def help_text_of(binary):
    """What --help prints: the text that "/?" and "-?" must print too."""
    return subprocess.run([binary, "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60).stdout


def split_generator(selection):
    """host_like:-m:-o -> ("host_like", [b"-m", b"-o"])"""
    name, *extra = selection.split(":")
    return name, [a.encode() for a in extra]


def main():
    binary = os.path.abspath(sys.argv[1])
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    selection = sys.argv[4] if len(sys.argv) > 4 else "host_like"
    generator, extra = split_generator(selection)
    missing = missing_options(binary, generator, extra)
    if missing:
        return refuse(missing, selection)
    whole_turn = knows_whole_turn(binary)
    if not whole_turn:
        print("the binary predates the whole-turn rule for tilted circles: the model runs without it")
    with multiprocessing.Pool(os.cpu_count(), initializer=init,
                              initargs=(binary, generator, extra, whole_turn,
                                        help_text_of(binary))) as pool:
        results = pool.map(compare, range(first, last), chunksize=20)
    bad = [(seed, d) for seed, d in results if d]
    for seed, d in bad[:40]:
        print("seed %d (%s): %s" % (seed, selection, ", ".join(d)))
    print("%d passed, %d failed" % (len(results) - len(bad), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
