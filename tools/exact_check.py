#!/usr/bin/env python3
"""Checks kageo against exact geometry: what a drafter would call the true
result, not what the rules say (tools/model says that).

Usage: tools/exact_check.py KAGEO [first-seed] [last-seed] [--gate SETS] [--show N]
       tools/exact_check.py --dump SEED | --self-test

Each seed gives a drawing (exact_figures.py); kageo runs on it with every
combination of -o, -p, -k and -l (-m where it has more than 9 corners; -k
only when `kageo --help` names it) and each figure is judged on its own. The
truth:

- The region is the polygon of the corners, inside by the even-odd rule,
  tested in exact rationals. t is the tolerance, 0.00032 times the scale.
- Deep means farther than 3t from every edge (plus the rounding allowance
  below). A deep part of a figure that lies on the kept side (outside, or
  inside with -o) must come back ("lost" when not); a deep part on the other
  side must not ("kept"); either fault counts when it is longer than 3t (plus
  twice the allowance). Nearer the boundary a part may go either way, except
  with -k. What comes back must lie on the figure ("stray" when not).
- With -k the boundary belongs to the kept side: a point or text probe
  within t of an edge lies on it, and so does a piece of a line (between two
  places where it meets the boundary, found in exact rationals) that lies
  wholly within t of it, such as a frame drawn on the edges; such a piece
  must come back ("boundary lost" when not). Arcs have no such pieces: an
  arc cannot run along an edge.
- Lines and polyline segments are the points between their ends; circles
  and arcs turn counter-clockwise from start + tilt to end + tilt; elliptic
  arcs (-l) by their parametric angle from the axis the tilt turns. A piece
  written with equal start and end draws nothing. Points are themselves; a
  line of length 0 has no part to lose. Texts are judged by their three
  probes (start, middle and end of the baseline): one is erased when all
  three lie inside (with -o: kept when all three do); with -k a probe on an
  edge counts as on the kept side.
- Under -p a figure that is deep everywhere and on the kept side must come
  back as the record as read ("untouched"). Without -p every written number
  may be off by the 7-digit rounding of "%e", which widens deep and long by
  that much.
- Without -l an ellipse is not cut by rule, and is not judged.

The parts of a line near an edge are one interval per edge, solved in
decimal at 60 digits; along a curve, points (in decimal at 60 digits) are
taken so close that the distance cannot pass the limit between two of them
unseen for longer than t/16 plus 1/64 of the limit. Figures are told apart by marker records between them
(ly records, which kageo copies as read). Prints the faults per option set
and the first few with their records; --dump prints a seed's exchange file;
--self-test judges hand-made results, right ones and ones with each fault.
With --gate, the option sets named (such as "-p -k,-p -k -o") fail the run
when they have a fault; without it the run only reports."""
import ctypes
import itertools
import math
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal, getcontext
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_figures  # noqa: E402

getcontext().prec = 60
PI = Decimal("3.14159265358979323846264338327950288419716939937510582097494459")
DEG = PI / 180


def cos_sin(degrees):
    """cos and sin of an angle in degrees, by their series."""
    x = (Decimal(degrees) % 360) * DEG
    if x > PI:
        x -= 2 * PI
    sums, term, n = [Decimal(0)] * 4, Decimal(1), 0
    while n < 4 or abs(term) > Decimal("1e-65"):
        sums[n % 4] += term
        n += 1
        term = term * x / n
    return sums[0] - sums[2], sums[1] - sums[3]


def rounding(v):
    """The most "%e" with seven digits moves v."""
    v = abs(float(v))
    return 0.0 if v == 0 or not math.isfinite(v) else 0.5 * 10.0 ** (math.floor(math.log10(v)) - 6) * 1.0001


def remembered(method):
    """A method that gives the same answer to the same question: every run of
    a drawing asks the same of its figures."""
    def ask(self, *args):
        memo = self.__dict__.setdefault("_memo", {})
        key = (method.__name__,) + args
        if key not in memo:
            memo[key] = method(self, *args)
        return memo[key]
    return ask


# ---------------------------------------------------------------- region
class Region:
    def __init__(self, corners, tol):
        self.q = [(Fraction(x), Fraction(y)) for x, y in corners]
        self.d = [(Decimal(x), Decimal(y)) for x, y in corners]
        self.tol = tol
        n = len(corners)
        self.edges_q = [(self.q[i], self.q[(i + 1) % n]) for i in range(n)]
        self.edges_d = [(self.d[i], self.d[(i + 1) % n]) for i in range(n)]
        self.edges_f = [(corners[i], corners[(i + 1) % n]) for i in range(n)]

    @remembered
    def inside(self, p):
        """Even-odd rule for a point off the boundary, exact."""
        x, y = p
        odd = False
        for (ax, ay), (bx, by) in self.edges_q:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                odd = not odd
        return odd

    def distance2(self, p, edges):
        return min(segment_distance2(p[0], p[1], a, b) for a, b in edges)

    def distance(self, p):
        """In decimal, from the edges that floating point finds nearest."""
        x, y = float(p[0]), float(p[1])
        near = [(segment_distance2(x, y, a, b), i) for i, (a, b) in enumerate(self.edges_f)]
        least = min(near)[0]
        margin = (math.sqrt(least) + 1e-9 * (1 + abs(x) + abs(y))) ** 2
        return self.distance2(p, [self.edges_d[i] for d2, i in near if d2 <= margin]).sqrt()

    @remembered
    def within(self, p, limit):
        """Exact: p (rationals) within the distance limit of an edge."""
        return self.distance2(p, self.edges_q) < Fraction(limit) ** 2


def segment_distance2(px, py, a, b):
    """The square of the distance from (px, py) to the segment a-b, in the
    numbers given (floats, decimals or rationals)."""
    (ax, ay), (bx, by) = a, b
    dx, dy, wx, wy = bx - ax, by - ay, px - ax, py - ay
    t, L2 = wx * dx + wy * dy, dx * dx + dy * dy
    if t <= 0:
        return wx * wx + wy * wy
    if t >= L2:
        return (px - bx) ** 2 + (py - by) ** 2
    c = wx * dy - wy * dx
    return c * c / L2


def runs_above(region, at, lo, hi, speed, limit, step_min):
    """The runs of the parameter range [lo, hi] on which the figure (at(u) a
    point, speed a bound of its length per unit of u) lies farther than limit
    from every edge; distances change no faster than the length, so a step
    never passes over a change by more than step_min. Each run with the point
    farthest from the edges on it."""
    runs, u, limit, floor = [], Decimal(lo), Decimal(limit), Decimal(step_min) / speed
    hi = Decimal(hi)
    while True:
        p = at(u)
        d = region.distance(p)
        if d > limit:
            if not runs or runs[-1][1] is not None:
                runs.append([u, None, p, d])
            elif d > runs[-1][3]:
                runs[-1][2:] = [p, d]
        elif runs and runs[-1][1] is None:
            runs[-1][1] = u
        if u >= hi:
            break
        u = min(hi, u + max(abs(d - limit) / speed, floor))
    if runs and runs[-1][1] is None:
        runs[-1][1] = hi
    return [(float(a), float(b), p) for a, b, p, _ in runs]


def between_roots(a, b, c):
    """Where a t t + b t + c <= 0, a > 0: an interval, or None."""
    disc = b * b - 4 * a * c
    if disc < 0:
        return None
    root = disc.sqrt()
    return (-b - root) / (2 * a), (-b + root) / (2 * a)


def within_bounds(k, m, h):
    """Where |m + k t| <= h: an interval (infinite when k is 0), or None."""
    if k == 0:
        return (Decimal("-Infinity"), Decimal("Infinity")) if abs(m) <= h else None
    a, b = (-h - m) / k, (h - m) / k
    return min(a, b), max(a, b)


def minus(run, covered):
    """The parts of the interval run not in the union of the intervals covered."""
    a, b = run
    out = []
    for c, d in sorted(covered):
        if d <= a or c >= b:
            continue
        if c > a:
            out.append((a, c))
        a = max(a, d)
    if a < b:
        out.append((a, b))
    return out


def meet(run, covered):
    """The parts of the interval run in the union of the intervals covered."""
    a, b = run
    return minus(run, minus((a, b), covered))


# ---------------------------------------------------------------- figures
class Line:
    def __init__(self, rec):
        self.a, self.b = [float(v) for v in rec.split()[0:2]], [float(v) for v in rec.split()[2:4]]
        self.length = math.hypot(self.b[0] - self.a[0], self.b[1] - self.a[1])
        self.da = [Decimal(v) for v in self.a]
        self.db = [Decimal(v) for v in self.b]

    def at(self, u):
        return (self.da[0] + u * (self.db[0] - self.da[0]), self.da[1] + u * (self.db[1] - self.da[1]))

    def size(self):
        return max(abs(v) for v in self.a + self.b)

    def radius(self):
        return 0.0

    def domain(self):
        return 0.0, 1.0

    def piece_length(self, a, b):
        return (b - a) * self.length

    @remembered
    def runs_above(self, region, lo, hi, limit):
        """The runs of [lo, hi] farther than limit from every edge, each with
        its middle: what is left of it after the parts within limit of an
        edge, each of which is one interval (the segment is straight)."""
        (x, y), (rx, ry), limit = self.da, (self.db[0] - self.da[0], self.db[1] - self.da[1]), Decimal(limit)
        near = []
        for (ax, ay), (bx, by) in region.edges_d:
            sx, sy = bx - ax, by - ay
            L2 = sx * sx + sy * sy
            parts = [between_roots(rx * rx + ry * ry, 2 * (rx * (x - cx) + ry * (y - cy)),
                                   (x - cx) ** 2 + (y - cy) ** 2 - limit * limit) for cx, cy in ((ax, ay), (bx, by))]
            across = within_bounds(sx * ry - sy * rx, sx * (y - ay) - sy * (x - ax), limit * L2.sqrt())
            along = within_bounds(sx * rx + sy * ry, sx * (x - ax) + sy * (y - ay) - L2 / 2, L2 / 2)
            parts.append(None if across is None or along is None else
                         (max(across[0], along[0]), min(across[1], along[1])))
            parts = [q for q in parts if q is not None and q[0] <= q[1]]
            if parts:
                near.append((float(min(q[0] for q in parts)), float(max(q[1] for q in parts))))
        runs = minus((lo, hi), near)
        return [(a, b, self.at(Decimal((a + b) / 2))) for a, b in runs]

    @remembered
    def pieces_meeting_boundary(self, region):
        """Exact: the parameters where the segment meets an edge, and the
        pieces between them with their side: "in", "out" or "on" (along an edge)."""
        A = [Fraction(v) for v in self.a]
        B = [Fraction(v) for v in self.b]
        r = (B[0] - A[0], B[1] - A[1])
        cross = lambda u, v: u[0] * v[1] - u[1] * v[0]  # noqa: E731
        cuts, along = {Fraction(0), Fraction(1)}, []
        for (ax, ay), (bx, by) in region.edges_q:
            s = (bx - ax, by - ay)
            q = (ax - A[0], ay - A[1])
            den = cross(r, s)
            if den:
                t, w = cross(q, s) / den, cross(q, r) / den
                if 0 <= t <= 1 and 0 <= w <= 1:
                    cuts.add(t)
            elif cross(q, r) == 0:
                r2 = r[0] * r[0] + r[1] * r[1]
                ts = [((x - A[0]) * r[0] + (y - A[1]) * r[1]) / r2 for x, y in ((ax, ay), (bx, by))]
                lo, hi = max(Fraction(0), min(ts)), min(Fraction(1), max(ts))
                if lo <= hi:
                    cuts.update((lo, hi))
                    along.append((lo, hi))
        cuts = sorted(cuts)
        pieces = []
        for t0, t1 in zip(cuts, cuts[1:]):
            m = (t0 + t1) / 2
            if any(lo <= m <= hi for lo, hi in along):
                side = "on"
            else:
                side = "in" if region.inside((A[0] + m * r[0], A[1] + m * r[1])) else "out"
            if pieces and pieces[-1][2] == side:
                pieces[-1][1] = t1
            else:
                pieces.append([t0, t1, side])
        return [(float(t0), float(t1), side) for t0, t1, side in pieces]

    def cover(self, rec, slack):
        """The parameter interval an output line record covers, or None when
        it does not lie on the segment."""
        if not rec.startswith(" "):
            return None
        (ax, ay), (bx, by) = self.da, self.db
        dx, dy = bx - ax, by - ay
        L2 = dx * dx + dy * dy
        ts = []
        for x, y in zip(*[iter(Decimal(float(v)) for v in rec.split()[:4])] * 2):
            wx, wy = x - ax, y - ay
            if (wx * dy - wy * dx) ** 2 > Decimal(slack) ** 2 * L2:
                return None
            ts.append(float((wx * dx + wy * dy) / L2))
        lo, hi = min(ts), max(ts)
        if (-lo) * self.length > 2 * slack or (hi - 1) * self.length > 2 * slack:
            return None
        return [(max(lo, 0.0), min(hi, 1.0))]


class Curve:
    """A circle or arc (angles from the x axis, the tilt folded in) or, under
    -l, an ellipse or elliptic arc (parametric angles in its own frame)."""

    def __init__(self, rec, ellipse):
        v = [float(x) for x in rec.split()[1:]]
        self.c, self.r = v[0:2], v[2]
        start, end, self.k, tilt = (v[3:] + [0.0, 360.0, 1.0, 0.0][len(v) - 3:])[:4]
        self.ellipse = ellipse
        if not ellipse:
            start, end, self.k, tilt = start + tilt, end + tilt, 1.0, 0.0
        self.tilt = tilt
        self.start, self.extent = start, extent_of(start, end)
        self.dc = [Decimal(x) for x in self.c]
        self.dr, self.dk = Decimal(self.r), Decimal(self.k)
        self.turn = cos_sin(Decimal(tilt))

    def at(self, u):
        c, s = cos_sin(Decimal(self.start) + u)
        x, y = self.dr * c, self.dr * self.dk * s
        tc, ts = self.turn
        return (self.dc[0] + x * tc - y * ts, self.dc[1] + x * ts + y * tc)

    def size(self):
        return max(abs(self.c[0]), abs(self.c[1])) + abs(self.r) * max(1.0, abs(self.k))

    def radius(self):
        return abs(self.r) * max(1.0, abs(self.k))

    def domain(self):
        return 0.0, self.extent

    @remembered
    def runs_above(self, region, lo, hi, limit):
        step = region.tol / 16 + limit / 64
        return runs_above(region, self.at, lo, hi, DEG * self.dr * max(Decimal(1), self.dk), limit, step)

    def piece_length(self, a, b):
        n = 16
        pts = [self.at(Decimal(a + (b - a) * i / n)) for i in range(n + 1)]
        return sum(math.hypot(float(p[0] - q[0]), float(p[1] - q[1])) for p, q in zip(pts, pts[1:]))

    def cover(self, rec, slack):
        if not rec.startswith("ci"):
            return None
        v = [float(x) for x in rec.split()[1:]]
        start, end, k, tilt = (v[3:] + [0.0, 360.0, 1.0, 0.0][len(v) - 3:])[:4]
        if not self.ellipse:
            start, end, k, tilt = start + tilt, end + tilt, 1.0, 0.0
        angle = slack / max(abs(self.r) * min(1.0, abs(self.k)), 1e-300) * 180 / math.pi + 1e-9
        turned = abs((tilt - self.tilt + 180) % 360 - 180)
        if (abs(v[0] - self.c[0]) > slack or abs(v[1] - self.c[1]) > slack or abs(v[2] - self.r) > slack
                or abs(k - self.k) * abs(self.r) > slack or turned > angle):
            return None
        a = (start - self.start) % 360
        x = extent_of(start, end)
        parts = [(a, a + x)] if a + x <= 360 else [(a, 360.0), (0.0, a + x - 360)]
        if self.extent < 360 and any(min(hi, 360.0 - angle) > max(lo, self.extent + angle) for lo, hi in parts):
            return None
        return [(lo, min(hi, self.extent)) for lo, hi in parts if lo < self.extent]


def extent_of(start, end):
    """The turn of an arc from start to end, counter-clockwise; 0 when the two
    are equal (such a record draws nothing), 360 for a whole turn."""
    if start == end:
        return 0.0
    x = (end - start) % 360
    return x or 360.0


def probes(rec):
    v = [Fraction(float(x)) for x in rec.split()[1:5]]
    return [(v[0], v[1]), (v[0] + v[2] / 2, v[1] + v[3] / 2), (v[0] + v[2], v[1] + v[3])]


# ---------------------------------------------------------------- judging
class Run:
    def __init__(self, region, options, figures=None):
        self.region, self.options = region, options
        self.figures = {} if figures is None else figures     # shared by the runs of one drawing
        self.outside = "-o" not in options
        self.precise, self.boundary = "-p" in options, "-k" in options
        self.tol = region.tol

    def allowance(self, size, radius=0.0):
        """How far the written numbers may stand from the true ones: the
        coordinates, a radius and the angles of an arc of that radius."""
        if self.precise:
            return 0.0
        return 2 * (math.sqrt(2) * rounding(size) + rounding(radius) + rounding(360) * math.pi / 180 * radius)

    def kept_side(self, inside):
        return inside != self.outside

    def where(self, p, slack):
        """A probe point: "in", "out", "on" an edge (with -k), or None where
        it lies too near the boundary to tell."""
        if self.boundary and self.region.within(p, self.tol * 0.999):
            return "on"
        if self.region.within(p, 3 * self.tol + slack):
            return None
        return "in" if self.region.inside(p) else "out"

    def judge(self, kind, rec, out):
        """The faults of one figure: rec as read, out the records written for it."""
        out = [o for o in out if o not in ("#", "pl", "#pl") and not o.startswith("z")]
        if kind == "pt":
            return self.judge_point(rec, out)
        if kind == "text":
            return self.judge_text(rec, out)
        if (kind, rec) not in self.figures:
            self.figures[kind, rec] = Line(rec) if kind == "line" else Curve(rec, kind == "ellipse")
        figure = self.figures[kind, rec]
        return self.judge_figure(figure, kind, rec, out)

    def judge_point(self, rec, out):
        p = tuple(Fraction(float(v)) for v in rec.split()[1:3])
        slack = self.allowance(max(abs(float(v)) for v in p))
        at = self.where(p, slack)
        want = None if at is None else at == "on" or self.kept_side(at == "in")
        if want is False and out:
            return ["kept: an erased point came back"]
        if want:
            if not out:
                return ["lost: a kept point was erased"]
            if self.precise and at != "on" and out != [rec]:
                return ["untouched: not as read"]
        for o in out:
            q = [float(v) for v in o.split()[1:3]] if o.startswith("pt") else None
            if q is None or max(abs(q[0] - float(p[0])), abs(q[1] - float(p[1]))) > slack:
                return ["stray: %r" % o]
        return []

    def judge_text(self, rec, out):
        p = probes(rec)
        slack = self.allowance(max(abs(float(v)) for q in p for v in q))
        at = [self.where(q, slack) for q in p]
        if self.outside:        # erased when all three lie inside, none on an edge
            want = True if "out" in at or "on" in at else False if at == ["in"] * 3 else None
        else:                   # kept when each lies inside or on an edge
            want = False if "out" in at else True if None not in at else None
        if out and out != [rec]:
            return ["stray: %r" % out]
        if want and not out:
            return ["lost: a kept text was erased"]
        if want is False and out:
            return ["kept: an erased text came back"]
        return []

    def judge_figure(self, f, kind, rec, out):
        faults = []
        slack = self.allowance(f.size(), f.radius())
        deep, least = 3 * self.tol + slack, 3 * self.tol + 2 * slack
        if kind == "line" and f.length == 0:
            # no length to lose; under -p it goes back as read where it is untouched
            p = tuple(Fraction(v) for v in f.a)
            if self.precise and not self.region.within(p, deep) and self.kept_side(self.region.inside(p)) \
                    and out != [rec]:
                faults.append("untouched: not as read")
            return faults
        covered = []
        for o in out:
            c = f.cover(o, deep)
            if c is None:
                faults.append("stray: %r" % o)
            else:
                covered += c
        lo, hi = f.domain()
        runs = f.runs_above(self.region, lo, hi, deep)
        wrong = []
        for a, b, p in runs:
            kept = self.kept_side(self.region.inside(deep_point(p)))
            wrong += [[u, w, 0.0, "lost" if kept else "kept"]
                      for u, w in (minus((a, b), covered) if kept else meet((a, b), covered))]
        for part in wrong:
            part[2] = f.piece_length(part[0], part[1])
        if hi == 360 and len(wrong) > 1 and wrong[0][0] == lo and wrong[-1][1] == hi and wrong[0][3] == wrong[-1][3]:
            # a whole turn: the part across its start is one part
            wrong[0][0] = wrong[-1][0]
            wrong[0][2] += wrong.pop()[2]
        for u, w, length, what in wrong:
            if length > least:
                faults.append("%s: %.6g long from %s to %s" % (what, length, point_text(f.at(Decimal(u))),
                                                                point_text(f.at(Decimal(w)))))
        whole = len(runs) == 1 and runs[0][0] == lo and runs[0][1] == hi
        if self.precise and whole and self.kept_side(self.region.inside(deep_point(runs[0][2]))):
            if out != [rec]:
                faults.append("untouched: not as read")
        if self.boundary and kind == "line":
            for t0, t1, side in f.pieces_meeting_boundary(self.region):
                near = side == "on" or not f.runs_above(self.region, t0, t1, self.tol * 0.999)
                if near:
                    for u, w in minus((t0, t1), covered):
                        if f.piece_length(u, w) > least:
                            faults.append("boundary lost: %.6g long from %s to %s" % (
                                f.piece_length(u, w), point_text(f.at(Decimal(u))), point_text(f.at(Decimal(w)))))
        return faults


def deep_point(p):
    """A point far from every edge, rounded to doubles: on the same side."""
    return tuple(Fraction(float(v)) for v in p)


def point_text(p):
    return "(%.17g, %.17g)" % (float(p[0]), float(p[1]))


# ---------------------------------------------------------------- running
MARK = "ly0 m"


def exchange_file(drawing):
    """The drawing as an exchange file, a marker record before every figure
    and every polyline segment; and the figures in the order of the markers."""
    recs, figures = drawing.header(), []
    for polyline, body in drawing.figures:
        if polyline:
            recs.append("pl")
        for rec in body:
            recs.append(MARK + str(len(figures)))
            recs.append(rec)
            figures.append(rec)
        if polyline:
            recs.append("#")
    recs.append(MARK + "end")
    return ("\r\n".join(recs) + "\r\n").encode(), figures


def kind_of(rec, ellipses):
    if rec.startswith(" "):
        return "line"
    if rec.startswith("pt"):
        return "pt"
    if rec.startswith("ci"):
        v = [float(x) for x in rec.split()[1:]]
        ratio = v[5] if len(v) > 5 else 1.0
        if ratio != 1.0 and math.isfinite(ratio) and ratio > 0:
            return "ellipse" if ellipses else None
        return "circle"
    return "text"


def run_kageo(binary, data, options):
    folder = tempfile.mkdtemp(prefix="kageo-exact-")
    try:
        with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
            f.write(data)
        subprocess.run([binary, "-u", "-c"] + options, cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60, check=False)
        with open(os.path.join(folder, "jwc_temp.txt"), "rb") as f:
            return f.read().decode("latin-1").split("\r\n")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def written_for(lines):
    """The records written after each marker, up to the next one."""
    out, current = {}, None
    for line in lines:
        if line.startswith(MARK):
            tail = line[len(MARK):]
            current = None if tail == "end" else int(tail)
            out[current] = []
        elif current is not None:
            out[current].append(line)
    return out


def option_sets(knows_keep):
    sets = []
    for o, p, k, l in itertools.product(("", "-o"), ("", "-p"), ("", "-k"), ("", "-l")):
        if k and not knows_keep:
            continue
        sets.append(" ".join(x for x in (p, k, o, l) if x))
    return sets


def check_seed(job):
    binary, seed, sets = job
    drawing = exact_figures.drawing(seed)
    data, figures = exchange_file(drawing)
    region = Region(drawing.corners, 0.00032 * ctypes.c_float(drawing.scale).value)
    many = ["-m"] if len(drawing.corners) > 9 else []
    report, shared = {}, {}
    for name in sets:
        options = name.split()
        run = Run(region, options, shared)
        written = written_for(run_kageo(binary, data, options + many))
        faults = []
        for i, rec in enumerate(figures):
            kind = kind_of(rec, "-l" in options)
            if kind is None:
                continue
            for fault in run.judge(kind, rec, written.get(i, [])):
                faults.append((i, rec, fault))
        report[name] = (len(figures), faults)
    return seed, drawing, report


def knows_keep(binary):
    return b"[-k]" in subprocess.run([binary, "--help"], capture_output=True, stdin=subprocess.DEVNULL).stdout


def dump(seed):
    """The exchange file of a seed, as kageo reads it."""
    return exchange_file(exact_figures.drawing(seed))[0]


SQUARE = [(0.0, 0.0), (10.0, 0.0), (10.0, 10.0), (0.0, 10.0)]
SURVEY_SQUARE = [(45000000.0 + x, 45000000.0 + y) for x, y in SQUARE]
NEAR_SQUARE = [(10000002.0 + x / 5, 10000002.0 + y / 5) for x, y in SQUARE]
# Region, options, record, what kageo wrote for it, the fault it shows (None: none).
CASES = [
    (SQUARE, "-p", " 5 5 5.000000000000001 20", [" 5 5 5.000000000000001 20"], "kept"),
    (SQUARE, "-p", " 5 5 5.000000000000001 20", [" 5 10 5.000000000000001 20"], None),
    (SQUARE, "-p", " 5 -5 5.000000000000002 20", [], "lost"),
    (SQUARE, "", " -5 5 15 5", [" -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00",
                                 " 1.000000e+01 5.000000e+00 1.500000e+01 5.000000e+00"], None),
    (SQUARE, "", " -5 5 15 5", [" -5 6 0 6", " 10 5 15 5"], "stray"),
    (SQUARE, "-o", " -5 5 15 5", [" 0 5 10 5"], None),
    (SQUARE, "-o", " -5 5 15 5", [" -5 5 10 5"], "kept"),
    (SQUARE, "-p", "ci 5 13 3", ["ci 5 13 3 270 270 1 0"], "lost"),
    (SQUARE, "-p", "ci 5 13 3", ["ci 5 13 3"], None),
    (SQUARE, "-p", "ci 10 5 3 60 300", ["ci 10 5 3 60 90 1 0", "ci 10 5 3 270 300 1 0"], None),
    (SQUARE, "-p", "ci 10 5 3 60 300", ["ci 10 5 3 60 90 1 0"], "lost"),
    (SURVEY_SQUARE, "-p", "ci 45000005 45000010.2 0.5", ["ci 45000005 45000010.2 0.5 30 150 1 0"], "lost"),
    (NEAR_SQUARE, "-p", " 10000100 10000001 10000101 10000001", [], "untouched"),
    (NEAR_SQUARE, "-p", " 10000100 10000001 10000101 10000001", [" 10000100 10000001 10000101 10000001"], None),
    (SQUARE, "-p", " 20 20 20 20", [], "untouched"),
    (SQUARE, "-p -k", " 0 0 10 0", [], "boundary lost"),
    (SQUARE, "-p -k -o", " 0 0 10 0", [" 0 0 10 0"], None),
    (SQUARE, "-p", " 0 0 10 0", [], None),
    (SQUARE, "-p -k", "pt 5 0", [], "lost"),
    (SQUARE, "-p", "pt 5 0", [], None),
    (SQUARE, "-p -k -o", 'ch 0 0 10 0 "t', [], "lost"),
    (SQUARE, "-p -o", 'ch 0 0 10 0 "t', [], None),
    (SQUARE, "-p -o", 'ch 2 2 5 0 "t', ['ch 2 2 5 0 "t'], None),
    (SQUARE, "-p", 'ch 2 2 5 0 "t', ['ch 2 2 5 0 "t'], "kept"),
    (SQUARE, "-p -l", "ci 20 5 2 0 360 0.5 30", ["ci 20 5 2 0 360 0.5 30"], None),
    (SQUARE, "-p -l", "ci 20 5 2 0 360 0.5 30", ["ci 20 5 2 0 180 0.5 30"], "lost"),
    (SQUARE, "-p -l", "ci 20 5 2 0 360 0.5 30", ["ci 20 5 2 0 360 0.5 60"], "stray"),
]


def self_test():
    """The check on hand-made results: each fault it must find, and none in
    a right result."""
    wrong = 0
    for corners, options, rec, written, want in CASES:
        run = Run(Region(corners, 0.00032), options.split())
        faults = run.judge(kind_of(rec, "-l" in options), rec, written)
        kinds = {f.split(":")[0] for f in faults}
        if (want is None and faults) or (want is not None and want not in kinds):
            wrong += 1
            print("%r with %r written for %r: %s, not %s" % (options, written, rec, faults or "no fault", want))
    print("%d cases, %d wrong" % (len(CASES), wrong))
    return 1 if wrong else 0


def main():
    args = sys.argv[1:]
    gate, show = [], 3
    if "--self-test" in args:
        return self_test()
    if "--dump" in args:
        sys.stdout.buffer.write(dump(int(args[args.index("--dump") + 1])))
        return 0
    if "--gate" in args:
        i = args.index("--gate")
        gate = [g.strip() for g in args[i + 1].split(",")]
        del args[i:i + 2]
    if "--show" in args:
        i = args.index("--show")
        show = int(args[i + 1])
        del args[i:i + 2]
    binary = os.path.abspath(args[0])
    first = int(args[1]) if len(args) > 1 else 0
    last = int(args[2]) if len(args) > 2 else 100
    keep = knows_keep(binary)
    sets = option_sets(keep)
    if not keep:
        print("the binary does not know -k: the runs with it are left out")
    with multiprocessing.Pool(min(os.cpu_count() or 1, 8)) as pool:
        results = pool.map(check_seed, [(binary, s, sets) for s in range(first, last)], chunksize=1)
    failed = False
    print("seeds %d to %d; a figure may have several faults" % (first, last - 1))
    for name in sets:
        figures = sum(r[name][0] for _, _, r in results)
        faulty = [(seed, f) for seed, _, r in results for f in r[name][1]]
        kinds = {}
        for _, (_, _, fault) in faulty:
            kind = fault.split(":")[0]
            kinds[kind] = kinds.get(kind, 0) + 1
        print("%-14s %6d figures, %4d with faults, %4d faults  %s" % (
            name or "(no option)", figures, len({(seed, i) for seed, (i, _, _) in faulty}), len(faulty),
            " ".join("%s %d" % kv for kv in sorted(kinds.items()))))
        for seed, (i, rec, fault) in faulty[:show]:
            print("    seed %d figure %d %r: %s" % (seed, i, rec, fault))
        if name in gate and faulty:
            failed = True
    if any(r[name][1] for _, _, r in results for name in sets):
        print("--dump SEED prints the exchange file of a seed (figure N follows the record \"%sN\")" % MARK)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
