"""Geometry-heavy generator: rays through vertices, near-tangent circles, near-parallel lines."""
import random, math
import gen_host_like as G


def near_tangent_ellipse(rng, uniq, anyp, tol):
    """An ellipse (parametric angles, a tilt turning its axes) that touches the
    line through an edge, or misses or crosses it by a hair; or one through a
    corner."""
    i = rng.randrange(len(uniq)); a = uniq[i]; b = uniq[(i + 1) % len(uniq)]
    r = rng.choice([1.0, 3.0, 0.5, 5.0, 2.0, 1e-3])
    k = rng.choice([0.5, 2.0, 0.25, 4.0, 0.9, 1e-3])
    tilt = rng.choice([0.0, 0.0, 30.0, 90.0, -45.0, 12.3456789])
    if rng.random() < 0.6:
        dx, dy = b[0] - a[0], b[1] - a[1]
        L = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / L, dx / L
        th = math.radians(tilt)
        # the ellipse's reach along the edge's normal
        reach = math.hypot(r * (nx * math.cos(th) + ny * math.sin(th)), k * r * (-nx * math.sin(th) + ny * math.cos(th)))
        t = rng.choice([0.5, 0.3, 0.0, 1.0])
        eps = rng.choice([0, 0, 1e-12, -1e-12, 1e-9, -1e-9, tol, -tol, 1e-4])
        side = rng.choice([1, -1])
        c = (a[0] + t * dx + side * nx * (reach + eps), a[1] + t * dy + side * ny * (reach + eps))
    else:
        c = anyp()
    st, en = rng.choice([(0, 360), (0, 360), (30, 300), (300, 30), (0, 720), (90, 450), (45, 45), (-90, 90)])
    nums = [c[0], c[1], r, st, en, k, tilt]
    return "ci " + " ".join(repr(float(v)) for v in nums)


def generate(seed):
    rng = random.Random(seed * 104729 + 3)
    s = rng.choice([1.0, 1.0, 10.0, 0.5, 100.0, 2.5])
    pts = G.region(rng)
    pts = [(float(x), float(y)) for x, y in pts]
    while len(pts) < 3:
        pts.append((rng.randint(0, 10) * 1.0, rng.randint(0, 10) * 1.0))
    pts = pts[:9]
    recs = ["hq", "hs " + " ".join([repr(s)] * 16), ]
    for i, (x, y) in enumerate(pts, 1):
        recs.append("hp%d+ %r %r" % (i, x, y))
    recs += ["lg0", "lc1", "lt1", "#"]
    sf = float(__import__('ctypes').c_float(s).value)
    tol = 0.00032 * sf
    uniq = []
    for p in pts:
        if p not in uniq:
            uniq.append(p)
    minx = min(p[0] for p in uniq); miny = min(p[1] for p in uniq)
    refs = [(minx - 10 * sf, miny - 8 * sf), (minx - 10.5 * sf, miny - 8 * sf), (minx - 11 * sf, miny - 8 * sf)]
    ctx = G.Ctx(rng, uniq)

    def aligned_point():
        v = rng.choice(uniq); R = rng.choice(refs)
        t = rng.choice([0.1, 0.25, 0.5, 0.3, 0.7, 1.0 / 3, -0.2, -0.5, 0.05])
        x = v[0] + t * (v[0] - R[0]); y = v[1] + t * (v[1] - R[1])
        if rng.random() < 0.3:
            e = tol / 100 * rng.choice([0.5, 1, 1.01, 0.99, 2])
            x += rng.choice([-e, e])
        return (x, y)

    def edge_point():
        i = rng.randrange(len(uniq)); a = uniq[i]; b = uniq[(i + 1) % len(uniq)]
        t = rng.choice([0, 0.5, 0.25, 1, 1.0 / 3, -0.1, 1.1])
        x = a[0] + t * (b[0] - a[0]); y = a[1] + t * (b[1] - a[1])
        if rng.random() < 0.4:
            e = tol * rng.choice([0.5, 1, 1.0000001, 0.9999999, 0.01, 0.0101, 0.0099, 0.1, 2])
            x += rng.choice([-e, 0, e]); y += rng.choice([-e, 0, e])
        return (x, y)

    def anyp():
        k = rng.random()
        if k < 0.35:
            return aligned_point()
        if k < 0.7:
            return edge_point()
        return ctx.ipoint()

    n = rng.choice([5, 10, 20, 40])
    for _ in range(n):
        k = rng.random()
        if rng.random() < 0.1:
            recs.append("z%d" % rng.choice([1, 2, -1]))
        if k < 0.25:
            a = anyp(); b = anyp()
            recs.append(" %r %r %r %r" % (a + b))
        elif k < 0.35:
            recs.append("pl")
            a = anyp()
            for _ in range(rng.randint(1, 6)):
                b = anyp()
                recs.append(" %r %r %r %r" % (a + b))
                a = b
            recs.append("#")
        elif k < 0.45:
            a = anyp(); recs.append("pt %r %r" % a)
        elif k < 0.55:
            a = anyp(); b = anyp()
            recs.append('ch %r %r %r %r "t' % (a[0], a[1], b[0] - a[0], b[1] - a[1]))
        elif k < 0.67:
            recs.append(near_tangent_ellipse(rng, uniq, anyp, tol))
        else:
            # near-tangent or through-corner circle
            i = rng.randrange(len(uniq)); a = uniq[i]; b = uniq[(i + 1) % len(uniq)]
            kk = rng.random()
            r = rng.choice([1.0, 3.0, 0.5, 5.0, 2.0, 1e-3, 1e-5])
            if kk < 0.5:
                # centre at distance r (+eps) from the edge line, above its midpoint
                dx, dy = b[0] - a[0], b[1] - a[1]
                L = math.hypot(dx, dy) or 1.0
                nx, ny = -dy / L, dx / L
                t = rng.choice([0.5, 0.0, 1.0, 0.3])
                eps = rng.choice([0, 0, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6, tol, -tol, 1e-4])
                side = rng.choice([1, -1])
                d = r + eps
                c = (a[0] + t * dx + side * nx * d, a[1] + t * dy + side * ny * d)
            elif kk < 0.8:
                c = anyp()
                r = math.hypot(a[0] - c[0], a[1] - c[1]) or 1.0
            else:
                c = anyp()
            nums = [c[0], c[1], r]
            if rng.random() < 0.5:
                nums += [rng.choice([0, 30, 90, 180, 270, 359, -10, 400]), rng.choice([0, 60, 90, 180, 360, 720, 10]),
                         rng.choice([1, 1, 2, 0, -1]), rng.choice([0, 0, 20, -20, 90, 360])]
            recs.append("ci " + " ".join(repr(float(v)) for v in nums))
    data = ("\r\n".join(recs) + "\r\n").encode()
    args = rng.choice([["-u", "-c"], ["-u", "-c", "-b"], ["-c", "-e11"], ["-u", "-e23", "-b2"], []])
    return data, args
