"""Generator of host-like exchange files for the corner and erase modes: -m
(up to 99 corners) and -o (keep only the inside), mixed with -b, -e, -u, -c.

Regions of 3 to 99 corners (regular polygons, stars, star polygons, spirals,
combs and zigzags, grids with collinear corners, random ones), repeated
corners, gaps in the numbering, counts beyond 99 and every spelling of a
corner record the host or a hand could write (hp7+, hp07+, hp 7+, hp12-,
hp0+, hp100+, hp-3+, numbers that overflow "%d"). Figures cross many edges:
long lines through the whole region, zigzag polylines, circles between the
inner and outer radius, arcs, whole turns with a tilt, points and texts on
and near corners. The same seed gives the same file every time."""
import math
import random

import gen_host_like as G

WHOLE_TURNS = [(0, 360), (0.1, 360.1), (360, 720), (720, 0), (30, 390), (-360, 0), (45, 45), (90, 450), (0, 0),
               (10, -350), (200, 560)]
ODD_TILTS = [33.3333333, -12.3456789, 0.1, 1e-7, 17.77777777, 123.456, -0.3]
ODD_CORNERS = ["hp0+ 1 1", "hp100+ 1 1", "hp-3+ 2 2", "hp7 1 2", "hp7x 1 2", "hp 7 + 1 2", "hp", "hp+", "hp+ 1 1",
               "hp4294967299+ 1 2", "hp99999999999999999999+ 1 1", "hp-4294967295+ 1 1", "hp12+", "hp5+ abc def",
               "hp3+ 1", "hp99- 5 5", "hp101- 1 1", "hp00+ 0 0", "hp1e1+ 1 1", "hp0x5+ 1 1", "hp7.5+ 1 1"]
ODD_OPTIONS = ["/M", "-Mx", "-m2", "/o", "-O", "-ob", "-b1", "-b2"]


# ---------------------------------------------------------------- regions
def regular(rng, n, c=(5.0, 5.0), R=None, rot=None):
    R = R if R is not None else rng.choice([5.0, 6.0, 7.5, 10.0])
    rot = rot if rot is not None else rng.choice([0.0, 90.0 / n, rng.uniform(0, 360)])
    return [(c[0] + R * math.cos(math.radians(rot + 360.0 * i / n)),
             c[1] + R * math.sin(math.radians(rot + 360.0 * i / n))) for i in range(n)]


def star(rng, k):
    R, r = rng.choice([(8.0, 3.0), (6.0, 5.0), (10.0, 1.0), (7.0, 6.9)])
    rot = rng.choice([0.0, rng.uniform(0, 360)])
    pts = []
    for i in range(2 * k):
        rad = R if i % 2 == 0 else r
        a = math.radians(rot + 180.0 * i / k)
        pts.append((5 + rad * math.cos(a), 5 + rad * math.sin(a)))
    return pts


def star_polygon(rng, n):
    step = rng.choice([s for s in range(2, max(3, n // 2)) if math.gcd(n, s) == 1] or [1])
    ring = regular(rng, n)
    return [ring[(i * step) % n] for i in range(n)]


def spiral(rng, n):
    turns = rng.choice([1.5, 2.0, 3.0, 4.5])
    a, b = rng.choice([(0.5, 1.0), (1.0, 0.5), (0.2, 2.0)])
    pts = []
    for i in range(n):
        t = turns * 2 * math.pi * i / max(1, n - 1)
        rad = a + b * t / (2 * math.pi) * 2
        pts.append((5 + rad * math.cos(t), 5 + rad * math.sin(t)))
    return pts


def comb(rng, teeth):
    """A comb with integer corners: its teeth point up from the base."""
    w = rng.choice([1, 2])
    h = rng.choice([5, 10])
    pts = [(0, 0), (teeth * 2 * w, 0)]
    x = teeth * 2 * w
    for _ in range(teeth):
        pts += [(x, h), (x - w, h), (x - w, 2), (x - 2 * w, 2)]
        x -= 2 * w
    pts[-1] = (x, h) if rng.random() < 0.5 else pts[-1]
    return [(float(px), float(py)) for px, py in pts]


def zigzag(rng, n):
    """Corners on both sides of the line y = 5 by turns, so that a line along it
    meets every edge; sometimes one corner lies on the line itself."""
    n -= n % 2
    h = rng.choice([1.0, 3.0, 0.5])
    pts = [(-5 + 20.0 * i / (n - 1), 5 + (h if i % 2 == 0 else -h)) for i in range(n)]
    if rng.random() < 0.3:
        pts.insert(rng.randrange(1, n), (rng.uniform(-5, 15), 5.0))
    return pts


def grid(rng, n):
    return [(float(rng.randint(0, 10)), float(rng.randint(0, 10))) for _ in range(n)]


def region(rng):
    """The corners, and lines that cross many of the region's edges."""
    k = rng.random()
    n = rng.choice([3, 4, 5, 9, 10, 12, 17, 25, 32, 50, 64, 98, 99])
    centre = [((-10.0, 5.0), (20.0, 5.0)), ((5.0, -10.0), (5.0, 20.0)), ((-5.0, -5.0), (15.0, 15.0))]
    through = []
    if k < 0.14:
        pts = regular(rng, n)
    elif k < 0.26:
        pts = star(rng, max(2, min(49, n // 2)))
    elif k < 0.34:
        pts = star_polygon(rng, max(5, n))
        through = centre
    elif k < 0.42:
        pts = spiral(rng, max(4, n))
        through = centre
    elif k < 0.50:
        pts = comb(rng, rng.randint(1, 24))
        right = max(x for x, _ in pts) + 1
        through = [((-1.0, y), (right, y)) for y in (2.5, 5.0, 9.75, 2.0, 10.0)]
    elif k < 0.60:
        pts = zigzag(rng, max(4, n))
        through = [((-10.0, 5.0), (20.0, 5.0)), ((20.0, 5.0), (-10.0, 5.0)), ((-10.0, 4.9), (20.0, 5.1))]
    elif k < 0.68:
        pts = grid(rng, n)
    elif k < 0.76:
        pts = [(rng.uniform(-5, 15), rng.uniform(-5, 15)) for _ in range(n)]
    elif k < 0.84:
        pts = [(float(x), float(y)) for x, y in G.region(rng)]
    elif k < 0.90:
        pts = regular(rng, rng.choice([99, 100, 101, 110]))
    else:
        pts = [(float(x), float(y)) for x, y in G.region(rng)][:2] or [(0.0, 0.0)]
    if rng.random() < 0.2:
        pts = [(round(x, rng.choice([0, 1, 3])), round(y, rng.choice([0, 1, 3]))) for x, y in pts]
    if rng.random() < 0.2 and pts:
        for _ in range(rng.randint(1, 3)):
            i = rng.randrange(len(pts))
            j = rng.choice([i, i + 1, len(pts), rng.randrange(len(pts) + 1)])
            pts.insert(j, pts[i])
    if rng.random() < 0.1 and pts:
        pts.append(pts[0])
    return pts, through


def corner_record(rng, i, x, y):
    form = rng.choice(["hp%d+", "hp%d+", "hp%d+", "hp%d+", "hp%d-", "hp%02d+", "hp %d+", "hp%02d-", "hp+%d+",
                       "hp\t%d+", "hp  %d-", "hp%03d+"])
    sep = rng.choice([" ", " ", " ", "  ", "", "\t"])
    return (form % i) + sep + G.fmtnum(rng, x) + " " + G.fmtnum(rng, y)


def corner_records(rng, pts):
    recs = [corner_record(rng, i, x, y) for i, (x, y) in enumerate(pts, 1)]
    k = rng.random()
    if k < 0.08 and len(recs) > 3:
        del recs[rng.randrange(len(recs) - 1)]      # a gap in the numbering
    elif k < 0.13:
        rng.shuffle(recs)
    elif k < 0.18 and len(recs) > 4:
        x, y = pts[2]
        recs.append(corner_record(rng, 3, x, y))      # the count falls back to 3
    if rng.random() < 0.15:
        for _ in range(rng.randint(1, 2)):
            recs.insert(rng.randrange(len(recs) + 1), rng.choice(ODD_CORNERS))
    if rng.random() < 0.05:
        recs.append(rng.choice(ODD_CORNERS))
    return recs


# ---------------------------------------------------------------- figures
class Ctx(G.Ctx):
    def __init__(self, rng, pts, through):
        super().__init__(rng, pts)
        self.through = through

    def far(self):
        """A point well away from the region, so that a line to another far
        point runs through all of it."""
        a = self.rng.uniform(0, 2 * math.pi)
        d = self.rng.choice([15.0, 20.0, 40.0])
        return (5 + d * math.cos(a), 5 + d * math.sin(a))

    def point(self):
        return self.far() if self.rng.random() < 0.2 else self.ipoint()


def num(rng, v):
    return G.fmtnum(rng, v)


def line(ctx, a, b):
    return " %s %s %s %s" % (num(ctx.rng, a[0]), num(ctx.rng, a[1]), num(ctx.rng, b[0]), num(ctx.rng, b[1]))


def edge_distance(c, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((c[0] - a[0]) * dx + (c[1] - a[1]) * dy) / (dx * dx + dy * dy)))
    return math.hypot(a[0] + t * dx - c[0], a[1] + t * dy - c[1])


def circle(ctx, ring=False):
    rng = ctx.rng
    k = 0.0 if ring else rng.random()
    c = (5.0, 5.0) if k < 0.5 else ctx.ipoint()
    dist = [math.hypot(x - c[0], y - c[1]) for x, y in ctx.pts] or [3.0]
    lo, hi = min(dist), max(dist)
    near = min(edge_distance(c, a, b) for a, b in zip(ctx.pts, ctx.pts[1:] + ctx.pts[:1]))
    r = rng.choice([(lo + hi) / 2, rng.uniform(lo, hi) if hi > lo else 3.0, hi, lo or 1.0, rng.choice(dist) or 2.0,
                    (near + hi) / 2, (near + lo) / 2, 3.0, 9.5, 30.0])
    if k < 0.45 and near < hi:
        r = (near + hi) / 2      # about the centre of a ring of corners: it crosses most edges
    nums = [c[0], c[1], r]
    form = rng.random()
    if form < 0.35:
        pass
    elif form < 0.65:
        nums += [rng.choice([0, 30, 90, 180, 270, 359, 1, -10, 400, 45.5]),
                 rng.choice([0, 60, 90, 180, 360, 720, 10, 1, 359]),
                 rng.choice([1, 1, 1, 2, 0, -1, 0.5]), rng.choice([0, 0, 20, -20, 90, 360, 33.3333333])]
    else:
        st, en = rng.choice(WHOLE_TURNS)
        nums += [st, en, rng.choice([1, 1, 2]), rng.choice(ODD_TILTS + [0, 20])]
    return "ci " + " ".join(num(rng, v) for v in nums)


def ellipse(ctx):
    """An ellipse about the centre of a ring of corners, with a semi-axis
    between the nearest edge and the farthest corner, so that it crosses
    many edges; or one of the host-like ellipses."""
    rng = ctx.rng
    if rng.random() < 0.3:
        return G.ellipse_rec(ctx)
    c = (5.0, 5.0) if rng.random() < 0.6 else ctx.ipoint()
    dist = [math.hypot(x - c[0], y - c[1]) for x, y in ctx.pts] or [3.0]
    near = min(edge_distance(c, a, b) for a, b in zip(ctx.pts, ctx.pts[1:] + ctx.pts[:1]))
    hi = max(dist)
    k = rng.choice([0.5, 0.8, 0.9, 1.25, 2.0, 0.2])
    # the longer semi-axis beyond the nearest edge, the shorter one within the farthest corner
    r = rng.uniform(near, hi) if hi > near else 3.0
    if k > 1:
        r = r / k
    st, en = rng.choice(G.ELLIPSE_ANGLES)
    nums = [c[0], c[1], r, st, en, k, rng.choice(G.ELLIPSE_TILTS + ODD_TILTS)]
    return "ci " + " ".join(num(rng, v) for v in nums)


def figure(ctx):
    rng = ctx.rng
    k = rng.random()
    if k < 0.25:
        return [line(ctx, ctx.point(), ctx.point())]
    if k < 0.35:
        if ctx.through and rng.random() < 0.7:
            return [line(ctx, *rng.choice(ctx.through))]
        a = ctx.far()
        return [line(ctx, a, (10 - a[0], 10 - a[1]))]
    if k < 0.40:
        y = rng.choice([5.0, 5.0, 4.999, 5.5])
        return [line(ctx, (-10.0, y), (20.0, rng.choice([y, 5.0, 6.0])))]
    if k < 0.55:
        out = ["pl"]
        p = ctx.point()
        for _ in range(rng.randint(1, 10)):
            q = ctx.point()
            if rng.random() < 0.1:
                out.append("z%d" % rng.choice([2, 0, 5]))
            out.append(line(ctx, p, q))
            p = q if rng.random() < 0.9 else ctx.point()
        if rng.random() < 0.9:
            out.append(rng.choice(["#", "#", "##"]))
        return out
    if k < 0.65:
        return [circle(ctx)]
    if k < 0.75:
        return [ellipse(ctx)]
    if k < 0.85:
        a = ctx.point()
        d = rng.choice([(0, 0), (1, 0), (3, 1), (0, 5), (12, 0), (-2, -2)])
        return ['ch %s %s %s %s "t' % (num(rng, a[0]), num(rng, a[1]), num(rng, d[0]), num(rng, d[1]))]
    if k < 0.95:
        a = ctx.point()
        return ["pt %s %s" % (num(rng, a[0]), num(rng, a[1]))]
    return G.figure(ctx, rng)


def options(rng):
    args = rng.choice([["-u", "-c"], ["-u", "-c"], ["-u", "-c"], ["-c"], []])[:]
    if rng.random() < 0.7:
        args.append("-m")
    if rng.random() < 0.5:
        args.append("-o")
    if rng.random() < 0.2:
        args.append(rng.choice(["-b", "-b2", "-b1"]))
    if rng.random() < 0.15:
        args.append(rng.choice(["-e11", "-e0", "-e23"]))
    if rng.random() < 0.1:
        args.append(rng.choice(ODD_OPTIONS))
    rng.shuffle(args)
    return args


def gen_modes(seed):
    rng = random.Random(seed * 7331 + 12)
    recs = ["hq"]
    scale = rng.choice(["1", "1", "1", "1", "10", "0.5", "2.5"])
    recs.append("hs " + " ".join([scale] * 16))
    pts, through = region(rng)
    recs += corner_records(rng, pts)
    recs.append("lg0")
    if rng.random() < 0.3:
        recs += ["lc1", "lt1"]
    recs.append(rng.choice(["#", "#", "# region"]))
    ctx = Ctx(rng, [(float(x), float(y)) for x, y in pts], through)
    heavy = len(pts) > 40
    for _ in range(rng.choice([3, 5, 8, 12] if heavy else [5, 10, 20, 30])):
        if rng.random() < 0.08:
            recs.append("z%d" % rng.choice([1, 3, -1]))
        if rng.random() < 0.05:
            recs.append(G.attr_rec(rng))
        recs += figure(ctx)
    if rng.random() < 0.4:
        recs.append(circle(ctx, ring=True))
    enc = [r.encode("latin-1") if all(ord(ch) < 256 for ch in r) else r.encode("cp932") for r in recs]
    data = b"".join(r + b"\r\n" for r in enc)
    return data, options(rng)
