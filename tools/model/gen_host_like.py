"""Generator of host-like exchange files full of degenerate geometry."""
import random

ARGSETS = [
    ["-u", "-c"],
    ["-u", "-c", "-b"],
    ["-c", "-e11"],
    ["-u", "-e23", "-b2"],
    [],
    ["-u", "-c", "-e0"],
    ["/U", "/c", "-e12", "-b1"],
    ["-u", "-c", "-x", "-e-13", "foo", "-"],
]

SQUARE = [(0, 0), (10, 0), (10, 10), (0, 10)]


def fmtnum(rng, v):
    c = rng.random()
    if isinstance(v, str):
        return v
    if c < 0.55 and float(v).is_integer() and abs(v) < 1e15:
        return str(int(v))
    if c < 0.75:
        return repr(float(v))
    if c < 0.85:
        return "%e" % v
    if c < 0.92:
        return "%.17g" % v
    return "%.3f" % v


def region(rng):
    k = rng.random()
    if k < 0.35:
        pts = list(SQUARE)
        if rng.random() < 0.3:
            pts = pts[::-1]
        if rng.random() < 0.2:
            r = rng.randrange(4)
            pts = pts[r:] + pts[:r]
    elif k < 0.45:
        pts = [(0, 0), (10, 0), (10, 10), (6, 10), (6, 4), (4, 4), (4, 10), (0, 10)]  # notch
    elif k < 0.52:
        pts = [(0, 0), (10, 0), (5, 8)]
    elif k < 0.58:
        pts = [(0, 0), (5, 0), (10, 0), (10, 10), (0, 10)]  # collinear corner
    elif k < 0.63:
        pts = [(0, 0), (0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]  # repeats
    elif k < 0.67:
        s = rng.choice([1e-4, 1e-3, 1e6, 1e9])
        pts = [(x * s, y * s) for x, y in SQUARE]
    elif k < 0.72:
        pts = [(0, 0), (10, 10), (10, 0), (0, 10)]  # bow tie
    elif k < 0.80:
        n = rng.randint(3, 9)
        pts = [(rng.randint(-3, 13), rng.randint(-3, 13)) for _ in range(n)]
    elif k < 0.85:
        import math
        pts = [(10 * math.cos(math.radians(20 + 40 * i)), 10 * math.sin(math.radians(20 + 40 * i))) for i in range(9)]
    elif k < 0.90:
        n = rng.randint(0, 12)
        pts = [(rng.uniform(-5, 15), rng.uniform(-5, 15)) for _ in range(n)]
    elif k < 0.95:
        pts = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0), (5, 5), (10, 0)][:rng.randint(2, 7)]
    else:
        pts = [(rng.randint(0, 3), rng.randint(0, 3)) for _ in range(rng.randint(0, 12))]
    return pts


def hp_records(rng, pts):
    recs = []
    for i, (x, y) in enumerate(pts, 1):
        flag = rng.choice(["+", "+", "+", "-", "-"] + ([" "] if rng.random() < 0.05 else []))
        sp = " " if flag == "+" else "  "
        if i >= 10:
            recs.append("hp%d%s%s%s %s" % (i, flag, sp, fmtnum(rng, x), fmtnum(rng, y)))
        else:
            recs.append("hp%d%s%s%s %s" % (i, flag, sp, fmtnum(rng, x), fmtnum(rng, y)))
    if rng.random() < 0.1 and recs:
        rng.shuffle(recs)
    return recs


class Ctx:
    def __init__(self, rng, pts):
        self.rng = rng
        self.pts = pts or [(0, 0)]

    def ipoint(self):
        rng = self.rng
        k = rng.random()
        pts = self.pts
        if k < 0.25:
            return rng.choice(pts)
        if k < 0.4:
            a, b = rng.choice(pts), rng.choice(pts)
            return ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        if k < 0.5:
            a, b = rng.choice(pts), rng.choice(pts)
            t = rng.choice([-1, -0.5, 1.5, 2, 0.25, 3])
            return (a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]))
        if k < 0.65:
            a = rng.choice(pts)
            d = rng.choice([0.0002, 0.00032, 0.0004, 0.0001, 0.00031, 0.0032, 0.000032, 0.00016, 1e-9])
            return (a[0] + rng.choice([-d, 0, d]), a[1] + rng.choice([-d, 0, d]))
        if k < 0.9:
            return (rng.randint(-8, 18), rng.randint(-8, 18))
        return (round(rng.uniform(-8, 18), rng.choice([1, 3, 6])), round(rng.uniform(-8, 18), rng.choice([1, 3, 6])))

    def num(self):
        return fmtnum(self.rng, self.rng.choice([0, 1, 2, 5, 10, -1, 3.5]))


MALFORMED = ["1e", "0x1p3", "inf", "nan", "1.5.3", "-", "+", "abc", "1e400", "-0", ".5", "5.", "1e-400", "0x10", "-inf", "1,5"]


def line_rec(ctx):
    rng = ctx.rng
    a = ctx.ipoint()
    k = rng.random()
    if k < 0.1:
        b = a
    elif k < 0.2:
        b = (a[0], ctx.ipoint()[1])
    elif k < 0.3:
        b = (ctx.ipoint()[0], a[1])
    elif k < 0.38:
        d = rng.choice([0.0001, 0.0002, 0.00031, 0.0004])
        b = (a[0] + d, a[1] + rng.choice([0, d, -d]))
    else:
        b = ctx.ipoint()
    nums = [fmtnum(rng, v) for v in (a[0], a[1], b[0], b[1])]
    if rng.random() < 0.04:
        nums = nums[:rng.randint(0, 3)]
    if rng.random() < 0.04 and nums:
        nums[rng.randrange(len(nums))] = rng.choice(MALFORMED)
    sep = rng.choice(["  ", " ", "\t", "   "]) if rng.random() < 0.1 else " "
    tail = rng.choice(["", "", "", " extra", " 1 2"]) if rng.random() < 0.1 else ""
    return " " + sep.join(nums) + tail


def circle_rec(ctx):
    rng = ctx.rng
    c = ctx.ipoint()
    k = rng.random()
    if k < 0.08:
        r = 0
    elif k < 0.3:
        v = rng.choice(ctx.pts)
        r = ((v[0] - c[0]) ** 2 + (v[1] - c[1]) ** 2) ** 0.5
        if r == 0:
            r = 3
    else:
        r = rng.choice([1, 3, 5, 2.5, 10, 20, 0.0001, 7.0710678118654755, 9.5, -3])
    nums = [c[0], c[1], r]
    n = rng.choice([3, 3, 3, 4, 5, 5, 6, 7, 7, 7, 7])
    angs = [0, 360, 720, -90, 90, 180, 270, 45, 30, 60, 300, 350, -360, 1080, 359, 1, 0.5, 233.13010235415598]
    st = rng.choice(angs)
    en = rng.choice(angs)
    ratio = rng.choice([1, 1, 1, 0.5, 2, 0, -1, 1.0000001, 0.999])
    tilt = rng.choice([0, 0, 20, -20, 45, 180, 360, -45, 90])
    nums += [st, en, ratio, tilt]
    nums = [fmtnum(rng, v) for v in nums[:n]]
    if rng.random() < 0.04:
        nums[rng.randrange(len(nums))] = rng.choice(MALFORMED)
    if rng.random() < 0.03:
        nums = nums[:rng.randint(0, 2)]
    return "ci " + " ".join(nums)


ELLIPSE_RATIOS = [0.5, 0.5, 0.25, 2, 3, 0.1, 0.001, 1000, 0.999999, 1.000001, 1e-9, 0.75]
ELLIPSE_TILTS = [0, 0, 30, 45, 90, -20, 33.3333333, 180, 360, 1e-7, -135, 12.3456789]
ELLIPSE_ANGLES = [(0, 360), (0, 360), (0, 0), (30, 300), (300, 30), (350, 10), (90, 270), (-90, 90), (0, 720),
                  (30, 390), (400, 100), (359, 1), (45, 45), (360, 720), (10, -350), (1, 359)]


def ellipse_rec(ctx):
    """An ellipse or elliptic arc that the region's edges cut: its centre near
    the corners and a semi-axis that reaches them, or one that touches an
    edge's line; ratios on both sides of 1, tilts, arcs through 0 and whole
    turns; now and then radius 0 or no tilt given."""
    rng = ctx.rng
    c = ctx.ipoint()
    k = rng.choice(ELLIPSE_RATIOS)
    tilt = rng.choice(ELLIPSE_TILTS)
    kk = rng.random()
    if kk < 0.05:
        r = 0
    elif kk < 0.4:
        v = rng.choice(ctx.pts)
        r = ((v[0] - c[0]) ** 2 + (v[1] - c[1]) ** 2) ** 0.5 or 3
    elif kk < 0.5:
        # the semi-axis across the tilt reaches from the centre to a corner's height
        v = rng.choice(ctx.pts)
        r = abs(v[1] - c[1]) / k if tilt == 0 and v[1] != c[1] and k < 1e6 else 4
    else:
        r = rng.choice([1, 3, 5, 2.5, 10, 20, 7.0710678118654755, 9.5, -3])
    st, en = rng.choice(ELLIPSE_ANGLES)
    nums = [c[0], c[1], r, st, en, k, tilt]
    if rng.random() < 0.1:
        nums = nums[:6]
    return "ci " + " ".join(fmtnum(rng, v) for v in nums)


def text_rec(ctx):
    rng = ctx.rng
    a = ctx.ipoint()
    d = rng.choice([(0, 0), (1, 0), (5, 0), (0, 5), (10, 10), (-3, 2), (20, 0)])
    kind = rng.choice(["ch", "cv", "ch", "c0", "cx", "c"])
    nums = [fmtnum(rng, v) for v in (a[0], a[1], d[0], d[1])]
    if rng.random() < 0.05:
        nums = nums[:rng.randint(0, 3)]
    txt = rng.choice(['"abc', '"テキスト', '"', ' 1 2 "x y', '', '"ﾃｽﾄ\\表'])
    return (kind + " " + " ".join(nums) + " " + txt)


def point_rec(ctx):
    rng = ctx.rng
    a = ctx.ipoint()
    nums = [fmtnum(rng, v) for v in a]
    if rng.random() < 0.05:
        nums = nums[:rng.randint(0, 1)]
    if rng.random() < 0.03:
        nums[0:1] = [rng.choice(MALFORMED)]
    extra = rng.choice(["", "", "", " 1 2 3", " x"])
    return "pt " + " ".join(nums) + extra


def attr_rec(rng):
    k = rng.choice(["lc", "lt", "lg", "ly", "cn", "pn"])
    if k in ("lc", "lt"):
        v = rng.choice(["0", "1", "2", "3", "1", "20", "-1", "70000", "", " 5", "x"])
    else:
        v = rng.choice(["0", "1", "a", "f", "10", "1f", "ffff", "12345", "-1", "", "20", "14"])
    if k == "cn":
        # The host's font records and sized text types, and what only looks
        # so, in place of some values (no draw more: the files stay as they were
        # but for these records).
        v = CN_FORMS.get(v, v)
    return k + v


CN_FORMS = {"1f": '"$<ＭＳ ゴシック>', "12345": '"$<ＭＳ 明朝>/', "ffff": "0 3.5 3.5 0.5 2", "10": "0 ",
            "-1": "00 1 2", "f": "0\t1"}


def figure(ctx, rng):
    k = rng.random()
    if k < 0.35:
        return [line_rec(ctx)]
    if k < 0.5:
        out = ["pl"]
        p = ctx.ipoint()
        for _ in range(rng.randint(0, 6)):
            q = ctx.ipoint()
            if rng.random() < 0.15:
                out.append("z%d" % rng.choice([0, 2, -1, 5]))
            out.append(" %s %s %s %s" % (fmtnum(rng, p[0]), fmtnum(rng, p[1]), fmtnum(rng, q[0]), fmtnum(rng, q[1])))
            p = q if rng.random() < 0.85 else ctx.ipoint()
        if rng.random() < 0.85:
            out.append(rng.choice(["#", "#", "#", "##", "# comment"]))
        return out
    if k < 0.62:
        return [circle_rec(ctx)]
    if k < 0.72:
        return [ellipse_rec(ctx)]
    if k < 0.82:
        return [text_rec(ctx)]
    if k < 0.92:
        return [point_rec(ctx)]
    return [attr_rec(rng)]


def noise(rng):
    return rng.choice(["", "x junk", "hk 0", "hq", "hs 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2", "hp1+ 0 0", "lx", "l",
                       "pq 1 2", "p", "ab", "\u8868\u793a".encode("cp932").decode("latin-1"), "z", "z3", "z-2", "z0",
                       "zz", "#", "# note", "h", "c", "ci", "pt", "pn", "cn", "ly", "lg", "lt", "lc", " ", "  ",
                       "ce 1 2 3 4", "hcw 1", "BL 1", "z70000"])


def generate(seed):
    rng = random.Random(seed)
    recs = []
    if rng.random() < 0.9:
        recs.append("hq")
    if rng.random() < 0.3:
        recs.append("hk 0")
    sc = rng.random()
    scale = rng.choice(["1", "1", "1", "10", "0", "-1", "0.5", "100", "2.5", "1e-3", "inf", "nan", "abc"])
    if sc < 0.85:
        if rng.random() < 0.15:
            vals = [rng.choice(["1", "10", "0", "-5", "0.5", "3"]) for _ in range(rng.randint(0, 16))]
        else:
            vals = [scale] * 16
        recs.append(rng.choice(["hs ", "hs ", "hs  ", "hs"]) + " ".join(vals))
    pts = region(rng)
    hps = hp_records(rng, pts)
    recs += hps
    if rng.random() < 0.8:
        recs.append("lg" + rng.choice(["0", "0", "1", "f", "10", "ff", "-1", "", "3"]))
    if rng.random() < 0.5:
        recs.append("ly" + rng.choice(["0", "1", "a"]))
    if rng.random() < 0.6:
        recs.append("lc" + rng.choice(["0", "1", "2", "3"]))
    if rng.random() < 0.6:
        recs.append("lt" + rng.choice(["0", "1", "2", "3"]))
    if rng.random() < 0.4:
        recs.append("cn" + rng.choice(["1", "a", "10"]))
    ctx = Ctx(rng, [(float(x), float(y)) for x, y in pts])
    # figures before the region
    if rng.random() < 0.15:
        for _ in range(rng.randint(1, 3)):
            recs += figure(ctx, rng)
    if rng.random() < 0.05:
        recs.insert(rng.randrange(len(recs) + 1), "z4")
    if rng.random() < 0.97:
        recs.append(rng.choice(["#", "#", "#", "# start", "##"]))
    if rng.random() < 0.05:
        recs += hp_records(rng, region(rng))
    nfig = rng.choice([1, 2, 3, 5, 8, 15, 30, 50])
    for _ in range(nfig):
        k = rng.random()
        if k < 0.12:
            recs.append("z%d" % rng.choice([1, 3, 0, -2, 7]))
        elif k < 0.2:
            recs.append(attr_rec(rng))
        elif k < 0.25:
            recs.append(noise(rng))
        elif k < 0.27:
            recs.append(rng.choice(["#", "# c"]))
        recs += figure(ctx, rng)
    if rng.random() < 0.03:
        recs.append(" " + " ".join(["1.0"] * 100))  # long line record
    if rng.random() < 0.03:
        recs.append('ch 20 20 1 0 "' + "x" * 300)
    if rng.random() < 0.02:
        recs.append("#" + "c" * 400)
    # assemble bytes
    enc = [r.encode("latin-1") if all(ord(ch) < 256 for ch in r) else r.encode("cp932") for r in recs]
    eol = b"\r\n" if rng.random() < 0.85 else b"\n"
    parts = []
    for r in enc:
        e = eol
        if rng.random() < 0.01:
            r = r[:len(r) // 2] + b"\r" + r[len(r) // 2:]
        if rng.random() < 0.01:
            e = b"\r\r\n"
        parts.append(r + e)
    data = b"".join(parts)
    if rng.random() < 0.1 and data.endswith(eol):
        data = data[:-len(eol)]
    if rng.random() < 0.03:
        pos = rng.randrange(len(data) + 1)
        data = data[:pos] + b"\x1a" + data[pos:]
    if rng.random() < 0.02:
        data += b"\r"
    if rng.random() < 0.01:
        data = b""
    args = rng.choice(ARGSETS)
    return data, args
