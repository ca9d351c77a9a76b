#!/usr/bin/env python3
"""Checks that -o and the default split every figure into complementary sets.

Usage: tools/complement.py path/to/kageo [first-seed] [last-seed] [host_like|geometry] [-m]

Takes the files the differential run generates (tools/model), keeps their
header records, lines, polylines, circles and arcs, points and texts, drops
ellipses, figures whose numbers are not plain decimals or not finite, and
the attribute records (lc1 and lt1 are stated instead, so that no figure matches the erase
key), and marks every figure with a z value of its own. It then runs kageo on
each file with and without -o (both with -m when asked) and checks, per
figure, that the pieces written by the two runs together cover it exactly
once: the line pieces chain from the segment's start to its end and the arcs
from the arc's start to its end (round to where they began for a whole
turn), meeting at the same cut points as printed; a point or text is written
by exactly one of the two runs. Left out: lines shorter than 0.01 in both
directions, circles of a radius below 0.01 and figures beyond 1e6, whose
pieces merge within the tolerance or print alike."""
import math
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "model"))
import gen_geometry  # noqa: E402
import gen_host_like  # noqa: E402

GENERATORS = {"host_like": gen_host_like.generate, "geometry": gen_geometry.generate}
PLAIN = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")
BINARY = None
GENERATOR = None
MODES = []


def fe(v):
    return "%e" % v


def plain_numbers(tokens, count):
    if len(tokens) < count or not all(PLAIN.match(t) for t in tokens[:count]):
        return None
    values = [float(t) for t in tokens[:count]]
    return values if all(math.isfinite(x) for x in values) else None


def rewrite(data):
    """The file to run, and the figures in it by z value."""
    header, figures, body = [], {}, []
    records = data.replace(b"\r", b"").split(b"\x1a")[0].split(b"\n")
    seen_comment = False
    for raw in records:
        rec = raw.decode("latin1")
        if not seen_comment:
            if rec.startswith("#"):
                seen_comment = True
                body += ["lc1", "lt1", "#"]
            elif rec.startswith("h") or rec.startswith("lg"):
                header.append(rec)
            continue
        if rec.startswith("#") or rec.startswith("pl"):
            body.append(rec)
            continue
        if len(figures) >= 30000:
            continue
        figure = None
        if rec.startswith(" "):
            v = plain_numbers(rec.split(), 4)
            if v and (v[0], v[1]) != (v[2], v[3]):
                figure = ("line", v)
        elif rec.startswith("ci"):
            tokens = rec[2:].split()
            n = min(len(tokens), 7)
            v = plain_numbers(tokens, n) if n >= 3 else None
            if v:
                v += [0.0, 360.0, 1.0, 0.0][n - 3:]
                if not 0 < v[5] < 1:
                    figure = ("circle", v)
        elif rec.startswith("pt"):
            v = plain_numbers(rec[2:].split(), 2)
            if v:
                figure = ("point", v)
        elif rec.startswith("c") and not rec.startswith("cn"):
            v = plain_numbers(rec[2:].split(), 4)
            if v:
                figure = ("text", rec)
        if figure:
            z = len(figures) + 1
            figures[z] = figure
            body += ["z%d" % z, rec]
    text = "\r\n".join(header + body) + "\r\n"
    return text.encode("latin1"), figures, seen_comment


def run(data, args):
    folder = tempfile.mkdtemp(prefix="kageo-complement-")
    try:
        with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
            f.write(data)
        done = subprocess.run([BINARY] + args, cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        with open(os.path.join(folder, "jwc_temp.txt"), "rb") as f:
            return f.read().decode("latin1"), done.stdout
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def pieces_by_figure(text):
    pieces = {}
    z = None
    for line in text.split("\r\n"):
        if re.match(r"^z-?\d+$", line):
            z = int(line[1:])
        elif line.startswith((" ", "ci", "pt")) or (line.startswith("c") and not line.startswith("cn")):
            if z is not None:
                pieces.setdefault(z, []).append(line)
            z = None
    return pieces


def same_angle(a, b):
    return a == b or {a, b} == {fe(0.0), fe(360.0)}


def chain(links, start, same):
    """Follows the links (from, to) from start, each once, an exact match
    first; returns where the chain ends, or None when a link is left over."""
    left = list(links)
    at = start
    while left:
        matches = [i for i, (a, _) in enumerate(left) if a == at] or \
                  [i for i, (a, _) in enumerate(left) if same(a, at)]
        if not matches:
            return None
        at = left.pop(matches[0])[1]
    return at


def normalised(start, end, tilt):
    def fold(a):
        if a < 0 or a >= 720:
            a = math.fmod(a, 360)
            if a < 0:
                a += 360
            if a == 0:
                a = 0.0
        return a
    s, e = fold(start + tilt), fold(end + tilt)
    if s >= 360:
        s -= 360
    if e > 360:
        e -= 360
    if s == 0 and e == 0:
        e = 360.0
    return s, e


def undirected_chain(links, start):
    """chain() over pieces given both ways round: each piece once."""
    left = list(links)
    at = start
    while left:
        matches = [i for i, (a, _) in enumerate(left) if a == at]
        if not matches:
            return None
        i = matches[0]
        a, b = left[i]
        left.remove((a, b))
        left.remove((b, a))
        at = b
    return at


def angle_gap(a, b):
    d = abs(float(a) - float(b)) % 360
    return min(d, 360 - d)


def check(figure, written, tolerance):
    kind, v = figure
    if kind in ("point", "text"):
        return len(written) == 1
    if any(abs(x) > 1e6 for x in v):
        return True
    if kind == "line":
        short = 0.01 + 4 * tolerance
        if abs(v[2] - v[0]) < short and abs(v[3] - v[1]) < short:
            return True
        # A piece may run against the segment (a -0 turns it), so either way.
        links = []
        for line in written:
            t = line.split()
            links += [((t[0], t[1]), (t[2], t[3])), ((t[2], t[3]), (t[0], t[1]))]
        return undirected_chain(links, (fe(v[0]), fe(v[1]))) == (fe(v[2]), fe(v[3]))
    if abs(v[2]) < 0.01:
        return True
    # Angles closer than this merge (twice the angular tolerance, for the
    # printed digits).
    near = 2 * 180 * tolerance / (math.pi * abs(v[2]))
    links = []
    for line in written:
        t = line.split()
        links.append((t[4], t[5]) if len(t) == 8 else (fe(0.0), fe(360.0)))
    s, e = normalised(v[3], v[4], v[6])
    if not links:
        # An arc shorter than the angular tolerance merges into its start.
        return angle_gap(s, e) < near
    # From the arc's start to its end; a whole turn round from wherever its
    # first arc begins. A start or end angle merged into a crossing near it
    # starts or ends the chain there.
    tries = [(a, fe(e)) for a, _ in links if angle_gap(a, s) < near]
    tries.append((links[0][0], links[0][0]))
    for start, end in tries:
        at = chain(links, start, same_angle)
        if at is not None and (same_angle(at, end) or angle_gap(at, end) < near):
            return True
    return False


def run_tolerance(data):
    """The tolerance of the run: 0.00032 times the scale of the layer group
    in force at the first comment record (1 when it is not a positive number)."""
    scales, group = [], 0
    for rec in data.replace(b"\r", b"").split(b"\n"):
        rec = rec.decode("latin1")
        if rec.startswith("#"):
            break
        if rec.startswith("hs"):
            scales = rec[2:].split()
        elif rec.startswith("lg"):
            try:
                group = int(rec[2:].split()[0], 16)
            except (ValueError, IndexError):
                pass
    try:
        scale = float(scales[group]) if 0 <= group < 16 else 1.0
    except (ValueError, IndexError):
        scale = 1.0
    if not scale > 0 or math.isinf(scale):
        scale = 1.0
    return 0.00032 * scale


def compare(seed):
    data, _ = GENERATOR(seed)
    tolerance = run_tolerance(data)
    data, figures, has_comment = rewrite(data)
    default, console = run(data, ["-u", "-c"] + MODES)
    inside, _ = run(data, ["-u", "-c", "-o"] + MODES)
    if not has_comment or b"pp=" in console:
        return seed, []
    a = pieces_by_figure(default)
    b = pieces_by_figure(inside)
    failures = []
    for z, figure in figures.items():
        if not check(figure, a.get(z, []) + b.get(z, []), tolerance):
            failures.append("z%d %s %s: default %s, -o %s" % (z, figure[0], figure[1], a.get(z, []),
                                                              b.get(z, [])))
    return seed, failures


def init(binary, generator, modes):
    global BINARY, GENERATOR, MODES
    BINARY, GENERATOR, MODES = binary, GENERATORS[generator], modes


def main():
    binary = os.path.abspath(sys.argv[1])
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    generator = sys.argv[4] if len(sys.argv) > 4 else "host_like"
    modes = sys.argv[5:]
    failed = 0
    with multiprocessing.Pool(min(8, os.cpu_count()), initializer=init,
                              initargs=(binary, generator, modes)) as pool:
        for seed, failures in pool.imap(compare, range(first, last)):
            if failures:
                failed += 1
                print("seed %d (%s %s):" % (seed, generator, " ".join(modes)))
                for f in failures[:5]:
                    print("  " + f)
    print("%d passed, %d failed" % (last - first - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
