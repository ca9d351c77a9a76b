"""Generator of clean drawings for the exact-geometry check (exact_check.py):
one region of 3 to 99 distinct corners at unit or survey scale (corners about
4.5e7), and figures that a drafter draws around it: lines through and beside
it, lines a hair off vertical or horizontal, lines and polylines on its edges
(a frame drawn by snapping to its corners), lines just beside an edge, points
on edges and corners, texts, circles and arcs (small ones at survey scale,
near-tangent ones), and ellipses and elliptic arcs for runs with -l.

Every number is written as the shortest text of its double, so the record
text says exactly which double the program reads. The same seed gives the
same drawing every time."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "model"))
import gen_modes  # noqa: E402

SURVEY = 45000000.0


def num(v):
    v = float(v)
    return str(int(v)) if v.is_integer() and abs(v) < 1e15 else repr(v)


def shape(rng):
    """Corners of a region about (5, 5), about 10 across."""
    n = rng.choice([3, 4, 4, 5, 6, 8, 9, 9, 12, 25, 50, 99])
    k = rng.random()
    if k < 0.25:
        w, h = rng.choice([(10, 10), (10, 4), (3, 10), (0.5, 7)])
        pts = [(0, 0), (w, 0), (w, h), (0, h)]
        if rng.random() < 0.5:
            pts.reverse()
    elif k < 0.45:
        pts = gen_modes.regular(rng, n)
    elif k < 0.55:
        pts = gen_modes.star(rng, max(2, n // 2))
    elif k < 0.62:
        pts = gen_modes.star_polygon(rng, max(5, n))
    elif k < 0.70:
        pts = gen_modes.comb(rng, rng.randint(1, max(1, n // 4)))
    elif k < 0.78:
        pts = gen_modes.zigzag(rng, max(4, n))
    elif k < 0.86:
        pts = gen_modes.spiral(rng, max(4, n))
    else:
        pts = [(rng.uniform(0, 10), rng.uniform(0, 10)) for _ in range(max(3, min(n, 9)))]
    if rng.random() < 0.3:
        pts = [(round(x, 3), round(y, 3)) for x, y in pts]
    corners = []
    for p in pts:
        p = (float(p[0]), float(p[1]))
        if p not in corners:
            corners.append(p)
    return corners[:99]


class Drawing:
    def __init__(self, seed):
        rng = self.rng = random.Random(seed * 7919 + 5)
        self.survey = rng.random() < 0.4
        self.scale = rng.choice([1.0, 1.0, 1.0, 10.0, 0.5, 100.0] if not self.survey else [1.0, 1.0, 1.0, 10.0])
        ox, oy = (SURVEY + rng.randint(-9999, 9999) + rng.choice([0, 0.5, 0.123]),
                  SURVEY + rng.randint(-9999, 9999) + rng.choice([0, 0.25])) if self.survey else (0.0, 0.0)
        pts = shape(rng)
        while len(pts) < 3:
            pts.append((rng.uniform(0, 10), rng.uniform(0, 10)))
        self.corners = [(ox + x, oy + y) for x, y in pts]
        self.tol = 0.00032 * self.scale
        self.figures = []   # lists of records: one figure, or the segments of one polyline

    def edge(self):
        n = len(self.corners)
        i = self.rng.randrange(n)
        return self.corners[i], self.corners[(i + 1) % n]

    def on_edge(self, t=None):
        a, b = self.edge()
        t = self.rng.choice([0.0, 0.5, 0.25, 1.0 / 3, 1.0, 0.9]) if t is None else t
        return (a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]))

    def anywhere(self, spread=1.0):
        xs = [x for x, _ in self.corners]
        ys = [y for _, y in self.corners]
        w = (max(xs) - min(xs)) or 1.0
        h = (max(ys) - min(ys)) or 1.0
        return (self.rng.uniform(min(xs) - spread * w, max(xs) + spread * w),
                self.rng.uniform(min(ys) - spread * h, max(ys) + spread * h))

    def point(self):
        k = self.rng.random()
        if k < 0.3:
            return self.on_edge()
        if k < 0.4:
            return self.rng.choice(self.corners)
        return self.anywhere()

    def beside(self, a, b, d):
        """The segment a-b moved by d across itself."""
        dx, dy = b[0] - a[0], b[1] - a[1]
        L = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / L * d, dx / L * d
        return (a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny)

    def line(self):
        rng = self.rng
        k = rng.random()
        if k < 0.3:
            a, b = self.point(), self.point()
        elif k < 0.5:
            # a hair off vertical or horizontal, through the region
            c = self.anywhere(0.2)
            length = rng.choice([5.0, 20.0, 100.0, 2000.0])
            off = rng.choice([1e-15, 2e-15, 1e-13, 1e-9, 1e-7, 1e-5]) * (SURVEY if self.survey and rng.random() < 0.5
                                                                           else 1.0)
            half = rng.uniform(0.1, 0.9)
            a = (c[0], c[1] - length * half)
            b = (c[0] + rng.choice([off, -off]), c[1] + length * (1 - half))
            if rng.random() < 0.5:
                a, b = (a[1] - c[1] + c[0], a[0] - c[0] + c[1]), (b[1] - c[1] + c[0], b[0] - c[0] + c[1])
        elif k < 0.7:
            # on an edge: the edge itself, a part of it, or it drawn on beyond the corners
            a, b = self.edge()
            t0, t1 = rng.choice([(0, 1), (0, 1), (0.25, 0.75), (-0.5, 1.5), (0, 0.5), (0.5, 2)])
            a, b = ((a[0] + t0 * (b[0] - a[0]), a[1] + t0 * (b[1] - a[1])),
                    (a[0] + t1 * (b[0] - a[0]), a[1] + t1 * (b[1] - a[1])))
        elif k < 0.85:
            a, b = self.beside(*self.edge(), self.tol * rng.choice([0.1, 0.5, -0.5, 2, -2, 5, -5, 50, -50]))
        elif k < 0.9:
            a = b = self.point()
        elif k < 0.95:
            a = self.anywhere()
            d = self.tol * rng.choice([0.5, 2, 5, 50]) + (rng.choice([0.5, 3, 10]) if self.survey else 0)
            b = (a[0] + d, a[1] + rng.choice([0, d]))
        else:
            a = self.anywhere(3)
            b = (2 * sum(x for x, _ in self.corners) / len(self.corners) - a[0],
                 2 * sum(y for _, y in self.corners) / len(self.corners) - a[1])
        if rng.random() < 0.5:
            a, b = b, a
        return " %s %s %s %s" % (num(a[0]), num(a[1]), num(b[0]), num(b[1]))

    def polyline(self):
        rng = self.rng
        if rng.random() < 0.4:
            # the region's own outline, or a run of its edges
            n = len(self.corners)
            i = rng.randrange(n)
            pts = [self.corners[(i + j) % n] for j in range(rng.randint(2, n + 1))]
        else:
            pts = [self.point() for _ in range(rng.randint(2, 6))]
        return [" %s %s %s %s" % (num(a[0]), num(a[1]), num(b[0]), num(b[1])) for a, b in zip(pts, pts[1:])]

    def circle(self):
        rng = self.rng
        k = rng.random()
        r = rng.choice([0.05, 0.2, 0.5, 1.0, 1.9] if self.survey else [0.5, 1.0, 3.0, 5.0]) * rng.choice([1, 1, 0.5, 3])
        if k < 0.45:
            # about an edge: across it, or touching it nearly from either side
            a, b = self.edge()
            t = rng.uniform(0.1, 0.9)
            c = self.beside((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])), b,
                            rng.choice([0, r / 2, -r / 2, r * 0.9, r + self.tol * 5, -r - self.tol * 5, r * 1.5]))[0]
        elif k < 0.6:
            c = rng.choice(self.corners)
            c = (c[0] + rng.uniform(-r, r), c[1] + rng.uniform(-r, r))
        else:
            c = self.anywhere()
            r = rng.choice([r, r * 10])
        nums = [c[0], c[1], r]
        if rng.random() < 0.4:
            s = rng.choice([0, 30, 90, 180, 270, 45.5, 300])
            nums += [s, (s + rng.choice([60, 120, 200, 300, 359])) % 360, 1, rng.choice([0, 0, 20, -20, 33.3333333])]
        return "ci " + " ".join(num(v) for v in nums)

    def ellipse(self):
        rng = self.rng
        c = self.point() if rng.random() < 0.6 else self.anywhere()
        r = rng.choice([0.5, 1.0, 3.0, 5.0] if not self.survey else [0.2, 1.0, 3.0])
        k = rng.choice([0.5, 0.25, 0.8, 2.0, 1.5])
        tilt = rng.choice([0, 0, 30, 90, -45, 12.3456789, 150])
        s, e = rng.choice([(0, 360), (0, 360), (30, 300), (300, 30), (90, 270), (10, 200)])
        return "ci " + " ".join(num(v) for v in [c[0], c[1], r, s, e, k, tilt])

    def text(self):
        rng = self.rng
        a = self.point()
        d = rng.choice([(0, 0), (1, 0), (5, 0), (0, 3), (10, 10), (-2, 1)])
        if rng.random() < 0.3:
            e, f = self.edge()
            a, d = e, ((f[0] - e[0]) * rng.choice([0.5, 1]), (f[1] - e[1]) * rng.choice([0.5, 1]))
        return 'ch %s %s %s %s "t' % (num(a[0]), num(a[1]), num(d[0]), num(d[1]))

    def draw(self, count):
        makers = [(0.3, lambda: [self.line()]), (0.1, self.polyline), (0.2, lambda: [self.circle()]),
                  (0.12, lambda: [self.ellipse()]), (0.13, lambda: ["pt %s %s" % tuple(map(num, self.point()))]),
                  (0.15, lambda: [self.text()])]
        for _ in range(count):
            x = self.rng.random()
            for weight, make in makers:
                x -= weight
                if x < 0:
                    break
            recs = make()
            self.figures.append((make is self.polyline, recs))
        return self

    def header(self):
        recs = ["hq", "hs " + " ".join([num(self.scale)] * 16)]
        recs += ["hp%d+ %s %s" % (i, num(x), num(y)) for i, (x, y) in enumerate(self.corners, 1)]
        return recs + ["lg0", "lc1", "lt1", "#"]


def drawing(seed, count=30):
    return Drawing(seed).draw(count)
