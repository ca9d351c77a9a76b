#!/usr/bin/env python3
"""The property of -l: every elliptic arc that a run with -l writes for an
ellipse lies on the side it was kept for, and every end of it that is a cut
lies on an edge of the region.

For every generated file the run is made twice, with -l and with -l -o, the
erase key set to one that no generated file uses and a marker record before
every record, as complement.py does. For each ellipse record (a finite ratio
above 0 and not 1) that reaches the clipper, each arc written for it is
checked from its numbers as printed:

- its middle point, at the middle of its parametric angles, lies outside the
  region in the run without -o and inside it in the run with -o, by the
  even-odd rule; middle points within a margin of an edge are not judged;
- each end that is not the record's own start or end (after the out-of-range
  rule) lies within the tolerance of an edge, widened by what printing seven
  digits may move it.

Ellipses of negative radius, whose pieces the rules find half a turn apart
from where they lie, and ones with huge or non-finite numbers are left out.

Usage: tools/model/ellipse_pieces.py (path/to/kageo | --model) [first-seed] [last-seed] [generator[:option...]]

Fails at once against a binary that does not know -l (or the other options
the run has)."""
import math
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import complement  # noqa: E402
import differential  # noqa: E402
import model  # noqa: E402

RUNNER = None


def region_of(records, args):
    """The region's corners and tolerance as a run of these records sets them
    up (repeated corners removed), or None when set-up fails."""
    run = model.Run(args)
    for rec in records:
        rec = rec + b"\n"
        if rec.startswith(b"#"):
            if run.setup_region() != 1:
                return None
            corners = [(run.PX[i], run.PY[i]) for i in range(1, run.vc + 1)]
            return corners, run.tol
        run.dispatch(rec)
    return None


def fold(a):
    """Start and end after the out-of-range rule, the tilt not added."""
    if a < 0 or a >= 720:
        a = math.fmod(a, 360)
        if a < 0:
            a += 360
        if a == 0:
            a = 0.0  # no -0
    return a


def bounds(start, end):
    s, e = fold(start), fold(end)
    if s >= 360:
        s -= 360
    if e > 360:
        e -= 360
    if s == 0 and e == 0:
        e = 360.0
    return s, e


def point_at(cx, cy, r, k, tilt, t):
    th, tt = math.radians(tilt), math.radians(t)
    u, w = r * math.cos(tt), k * r * math.sin(tt)
    return cx + u * math.cos(th) - w * math.sin(th), cy + u * math.sin(th) + w * math.cos(th)


def edge_distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2))
    return math.hypot(a[0] + t * dx - p[0], a[1] + t * dy - p[1])


def nearest_edge(p, corners):
    return min(edge_distance(p, a, b) for a, b in zip(corners, corners[1:] + corners[:1]))


def inside(p, corners):
    """Even-odd rule."""
    x, y = p
    odd = False
    for (xa, ya), (xb, yb) in zip(corners, corners[1:] + corners[:1]):
        if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
            odd = not odd
    return odd


def check_arc(line, rec_values, corners, tolerance, keep_inside):
    f = line.split()
    if len(f) != 8:
        return "not a seven-number record: %r" % line
    cx, cy, r, s, e, k, tilt = (float(v) for v in f[1:])
    start, end = rec_values[3], rec_values[4]
    reach = abs(r) * max(abs(k), 1.0)
    if not all(math.isfinite(v) for v in (cx, cy, r, s, e, k, tilt)) or reach == 0:
        return None
    # A negative radius has its crossings found on the circle of radius |r|
    # (only r² enters them) but its middle point taken with r itself: its arcs
    # are those of the ellipse turned half a turn, as for circles.
    if r < 0:
        return None
    if max(abs(cx), abs(cy), reach) > 1e6:
        return None
    # What printing seven digits may move a point of the arc.
    slack = 1e-6 * (abs(cx) + abs(cy)) + 1e-5 * reach * (1 + abs(tilt) / 57.0) + 1e-12
    S, E = bounds(start, end)
    own = {complement.fe(v) for v in (S, E, start, end)}
    if (S, E) == (0.0, 360.0):
        own |= {"0.000000e+00", "3.600000e+02"}
    for text, angle in ((f[4].decode(), s), (f[5].decode(), e)):
        # As printed with "%e", or in the shortest form under -p.
        if complement.fe(angle) in own:
            continue
        distance = nearest_edge(point_at(cx, cy, r, k, tilt, angle), corners)
        if distance > 1.5 * tolerance + slack:
            return "the end at %s lies %g from every edge" % (text, distance)
    a, b = bounds(s, e)
    m = (a + b) / 2 if a < b else math.fmod((a + b + 360) / 2, 360)
    middle = point_at(cx, cy, r, k, tilt, m)
    if nearest_edge(middle, corners) < 10 * tolerance + 10 * slack:
        return None
    if inside(middle, corners) != keep_inside:
        return "its middle (%g, %g) lies %s" % (middle[0], middle[1], "outside" if keep_inside else "inside")
    return None


def check_file(seed):
    data, args = differential.generate(seed)
    # A request for help (-? or /?) would leave the file untouched.
    args = [a for a in args if a[1:2].lower() not in (b"o", b"e", b"l", b"?")] + [complement.NO_KEY, b"-l"]
    records = complement.records_of(data)
    region = region_of(records, args)
    if region is None:
        return seed, []
    corners, tolerance = region
    if not all(math.isfinite(v) and abs(v) < 1e6 for c in corners for v in c) or not math.isfinite(tolerance):
        return seed, []
    # An edge whose slope overflows (corners 1e-308 apart in x) is met by no
    # ray of the inside test, whose answers then follow no even-odd rule.
    if any(a[0] != b[0] and not math.isfinite(model.fdiv(a[1] - b[1], a[0] - b[0]))
           for a, b in zip(corners, corners[1:] + corners[:1])):
        return seed, []
    marked_data = complement.marked(records)
    problems = []
    for keep_inside in (False, True):
        run_args = args + ([b"-o"] if keep_inside else [])
        groups = complement.segments(RUNNER(marked_data, run_args)["files"].get("jwc_temp.txt", b""))
        pending = True
        for i, rec in enumerate(records):
            if rec.startswith(b"#"):
                pending = False
            if pending or not rec.startswith(b"ci") or i not in groups:
                continue
            n, values = complement.numbers(rec[2:], 7, [0, 0, 0, 0, 360, 1, 0])
            if n < 3 or not complement.is_ellipse(values[5]):
                continue
            for line in complement.pieces(groups[i], b"ci"):
                problem = check_arc(line, values, corners, tolerance, keep_inside)
                if problem:
                    problems.append("record %d (%r)%s: %s" % (i, rec[:50], " -o" if keep_inside else "", problem))
    return seed, problems


def init(runner, generator, extra):
    global RUNNER
    differential.init(runner if runner != "model" else None, generator, extra, True)
    RUNNER = model.run_model if runner == "model" else differential.run_binary


def main():
    target = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    selection = sys.argv[4] if len(sys.argv) > 4 else "host_like"
    generator, extra = differential.split_generator(selection)
    runner = "model" if target == "--model" else os.path.abspath(target)
    if runner != "model":
        missing = differential.missing_options(runner, generator, extra, ellipses=True)
        if missing:
            return differential.refuse(missing, selection)
    with multiprocessing.Pool(os.cpu_count(), initializer=init, initargs=(runner, generator, extra)) as pool:
        results = pool.map(check_file, range(first, last), chunksize=10)
    bad = [(seed, p) for seed, p in results if p]
    for seed, p in bad[:20]:
        print("seed %d (%s): %s" % (seed, selection, "; ".join(p[:3])))
    print("%d passed, %d failed" % (len(results) - len(bad), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
