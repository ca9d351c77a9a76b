"""Generator of the cases where a figure that is not erased must come back as
the host wrote it: regions that cannot be set up with figures after them,
records of kinds kageo does not handle, edges a hair off vertical and steep
edges far from the origin, circles of radius 0 on and near edges, and whole
turns with a tilt."""
import math
import random

SQUARE = [(0.0, 0.0), (10.0, 0.0), (10.0, 10.0), (0.0, 10.0)]
UNKNOWN = ["px 1 2 3", "p", "pq 5 5", "pk", "BL 1 0 0 block", "sl 0 0 1 0 1 1 0 1", "dm 0 0 5 5 1",
           "1 2 3 4", "LG1", "\tx", "Z3", "~", "@ 1", "y 5", "ZZ"]
DROPPED = ["", "hk 0", "hn 0 0 1 1", "hcw 1 2"]
TILTS = [0.0, 12.3456789, 33.3333333, 45.0, -12.3456789, 1e-300, 359.9999999, 720.5]
WHOLE_TURNS = [(0, 360), (0, 720), (-360, 0), (0.1, 360.1), (12.3456789, 372.3456789), (720, 0), (90, 90),
               (359, -1), (1e10, 1e10 + 360)]


def steep_region(rng):
    """A quadrilateral far from the origin whose left and right edges rise
    much more than they run."""
    base = rng.choice([1e5, 4.5e7, 1e3, -1e5])
    h = rng.choice([10.0, 1.0, 100.0])
    lean = h / rng.choice([1e5, 1e4, 3.0, 1e10, 1e12])
    w = rng.choice([10.0, 5.0, 0.5])
    return [(base, base), (base + w, base), (base + w + lean, base + h), (base - lean * rng.choice([0, 1, -1]), base + h)]


def hair_region(rng):
    corner = rng.choice([2, 3])
    pts = list(SQUARE)
    x, y = pts[corner - 1]
    pts[corner - 1] = (x + rng.choice([4e-10, -4e-10, 1e-12, 1e-6]), y)
    return pts


def bad_region(rng):
    k = rng.random()
    if k < 0.4:
        return SQUARE[:2]
    if k < 0.7:
        return [SQUARE[0], SQUARE[1], SQUARE[1]]
    return [(float(i), float(i * i % 7)) for i in range(rng.choice([10, 12]))]


def generate(seed):
    rng = random.Random(seed * 7919 + 17)
    k = rng.random()
    if k < 0.25:
        pts = bad_region(rng)
    elif k < 0.5:
        pts = hair_region(rng)
    elif k < 0.8:
        pts = steep_region(rng)
    else:
        pts = list(SQUARE)
    many = rng.random() < 0.2
    recs = ["hq", "hs" + " 1" * 16]
    if rng.random() < 0.2:
        recs.append(rng.choice(UNKNOWN))
        recs.append(rng.choice(["ci 5 5 1", " 0 0 1 1", "pt 1 1"]))
    for i, (x, y) in enumerate(pts, 1):
        recs.append("hp%d+ %r %r" % (i, x, y))
    recs += ["lg0", "lc1", "lt1", "#"]
    good = len(pts) >= 3 and pts[2] != pts[1]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    lo_x, hi_x, lo_y, hi_y = min(xs), max(xs), min(ys), max(ys)

    def on_edge():
        i = rng.randrange(len(pts))
        a, b = pts[i], pts[(i + 1) % len(pts)]
        t = rng.choice([0.5, 0.25, 0.01, 0.005, 0.75, 0.0, 1.0, 1.0 / 3])
        return a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])

    def near():
        x, y = on_edge()
        d = rng.choice([0.0, 0.0, 1.0, -1.0, 2.0, 1e-9, 3.0]) * (hi_y - lo_y + 1) / 10
        return x + d, y + rng.choice([0.0, d])

    def anywhere():
        return (rng.uniform(lo_x - 5, hi_x + 5), rng.uniform(lo_y - 5, hi_y + 5))

    def circle():
        c = rng.choice([on_edge, near, anywhere])()
        r = rng.choice([0.0, 0.0, -0.0, 1.0, 2.0, 3.0, 0.5, 1e-9, (hi_y - lo_y) / 2])
        nums = [c[0], c[1], r]
        kk = rng.random()
        if kk < 0.4:
            s, e = rng.choice(WHOLE_TURNS)
            nums += [s, e, rng.choice([1.0, 1.0, 2.0, 0.0]), rng.choice(TILTS)]
        elif kk < 0.6:
            nums += [rng.choice([0, 30, 200, 300, 359]), rng.choice([60, 90, 160, 0.5]), 1.0, rng.choice(TILTS)]
        return "ci " + " ".join(repr(float(v)) for v in nums)

    n = rng.choice([5, 10, 20, 40])
    for _ in range(n):
        k = rng.random()
        if rng.random() < 0.12:
            recs.append("z%d" % rng.choice([1, 3, -1]))
        if k < 0.35:
            recs.append(circle())
        elif k < 0.5:
            a, b = rng.choice([near, anywhere])(), rng.choice([near, anywhere])()
            recs.append(" %r %r %r %r" % (a + b))
        elif k < 0.57:
            recs.append("pl")
            a = near()
            for _ in range(rng.randint(1, 3)):
                b = rng.choice([near, anywhere])()
                recs.append(" %r %r %r %r" % (a + b))
                a = b
            recs.append("#")
        elif k < 0.65:
            a = rng.choice([near, anywhere])()
            recs.append("pt %r %r" % a + rng.choice(["", " 1 0 1", " 3 45 2.5"]))
        elif k < 0.7:
            a = anywhere()
            recs.append('ch %r %r 1 0 "t' % a)
        elif k < 0.85:
            recs.append(rng.choice(UNKNOWN))
        elif k < 0.9:
            recs.append(rng.choice(DROPPED))
        elif k < 0.95:
            recs.append(rng.choice(["lc2", "lt3", "ly1", "cn2", "pn3"]))
        else:
            recs.append('ch 1 1 1 0 "' + "x" * rng.choice([250, 253, 254, 300, 600]))
    data = ("\r\n".join(recs) + rng.choice(["\r\n", ""])).encode()
    args = rng.choice([["-u", "-c"], ["-u"], ["-u", "-c", "-b"], ["-u", "-c", "-o"]])
    if many:
        args = args + ["-m"]
    if not good and rng.random() < 0.3:
        args = args + ["-m"]
    return data, args
