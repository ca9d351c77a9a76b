#!/usr/bin/env python3
"""Hand-made cases for the options -m, -o and -l and for whole turns with a tilt,
each with the result reasoned out from the rules, run against the model (the
default) or against a binary.

Usage: tools/model/mode_cases.py [path/to/kageo]

Against a binary that does not know -m and -o, or -l, the run fails at once;
one that predates the whole-turn rule skips the whole-turn cases.
The case of a very long digit string checks the model alone.

The region is the square (0, 0), (10, 0), (10, 10), (0, 10) at scale 1 unless
a case gives its own corners; colour and line type are 1, so no figure
matches the erase key by chance."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from model import run_model  # noqa: E402

SCALE = "hs" + " 1" * 16
SQUARE = ["hp1+ 0 0", "hp2+ 10 0", "hp3+ 10 10", "hp4+ 0 10"]
CLOSING = ["cn14", "pn14", "lg0", "ly14", "lt1", "lc1"]
REGION_MSG = "消去範囲の指定が変です pp= %d\n"


def e(*values):
    return " ".join("%e" % v for v in values)


def line(*values):
    return " " + e(*values)


def ci(*values):
    return "ci " + e(*values)


def case(name, body, args, expected, corners=SQUARE, stdout="", tags=()):
    """expected: the exchange file's lines after the first comment record and
    before the closing attribute block."""
    data = ["hq", SCALE] + corners + ["lg0", "lc1", "lt1", "#"] + body
    return dict(name=name, data=data, args=["-u", "-c"] + args, expected=["hd", "lg0", "lc1", "lt1", "#"] + expected
                + CLOSING, stdout=stdout, tags=tags)


def failed_setup(name, corners, args, count):
    # The records after the range error go back as read.
    return case(name, [" -5 5 15 5"], args, ["he  範囲エラー", " -5 5 15 5"], corners=corners,
                stdout=REGION_MSG % count)


POLYLINE = ["pl", " -5 5 5 5", " 5 5 5 15", " 5 15 15 15", " 15 15 15 5", " 15 5 5 5", "#"]
FIGURES = ["ci 10 5 3", "ci 0 5 3", "ci 5 5 2", "ci 20 5 3", "ci 10 5 3 60 300",
           "pt 5 5", "pt 15 5", 'ch 2 2 3 0 "in', 'ch 8 5 5 0 "across', 'ch 20 20 1 0 "out']

# A cross of twelve corners, numbered in every spelling -m reads as a corner.
CROSS = ["hp1+ 3 0", "hp02+ 7 0", "hp 3+ 7 3", "hp4- 10 3", "hp+5+ 10 7", "hp6+7 7", "hp07+ 7 10", "hp8+ 3 10",
         "hp\t9+ 3 7", "hp10+ 0 7", "hp11- 0 3", "hp12+ 3 3"]


def comb(teeth, extra_corner):
    """A comb: a base from (0, 0) to (2k, 0) and k teeth of width 1 reaching
    from y = 2 to y = 10, x from 2j - 1 to 2j; 4k + 2 corners, one more when a
    corner is added halfway along the base."""
    pts = [(0, 0)] + ([(teeth, 0)] if extra_corner else []) + [(2 * teeth, 0)]
    for j in range(teeth, 0, -1):
        pts += [(2 * j, 10), (2 * j - 1, 10), (2 * j - 1, 2), (2 * j - 2, 2)]
    return ["hp%d+ %d %d" % (i, x, y) for i, (x, y) in enumerate(pts, 1)]


def regular(n, radius):
    import math
    return ["hp%d+ %r %r" % (i + 1, radius * math.cos(2 * math.pi * i / n), radius * math.sin(2 * math.pi * i / n))
            for i in range(n)]


# The upright ellipse about (5, -1), its axis of 4 turned up by the tilt of 90:
# it meets y = 0 where -1 + 4·cos t = 0.
UPRIGHT_CUT = __import__("math").degrees(__import__("math").acos(0.25))

CASES = [
    # x = 10 meets the ellipse about (10, 5) at u = 0: parametric 90 and 270;
    # the outside parts 270 to 360 and 0 to 90 are joined.
    case("-l cuts an ellipse across an edge and joins its outside parts", ["ci 10 5 4 0 360 0.5 0"], ["-l"],
         [ci(10, 5, 4, 270, 90, 0.5, 0)], tags=("ellipse",)),
    case("-l -o keeps the inside half", ["ci 10 5 4 0 360 0.5 0"], ["-l", "-o"],
         [ci(10, 5, 4, 90, 270, 0.5, 0)], tags=("ellipse",)),
    case("-l takes a ratio above 1 as an ellipse", ["ci 10 5 2 0 360 2 0"], ["/L"],
         [ci(10, 5, 2, 270, 90, 2, 0)], tags=("ellipse",)),
    case("-l: the tilt turns the frame, the angles stay parametric", ["ci 5 -1 4 0 360 0.5 90"], ["-l"],
         [ci(5, -1, 4, UPRIGHT_CUT, 360 - UPRIGHT_CUT, 0.5, 90)], tags=("ellipse",)),
    case("-l erases an ellipse inside and writes one outside as read",
         ["ci 5 5 3 0 360 0.5 15", "ci 30 5 3 -20 700 0.5 15"], ["-lx"],
         [ci(30, 5, 3, -20, 700, 0.5, 15)], tags=("ellipse",)),
    case("-l splits a cut whole turn at its start", ["ci 10 5 4 30 390 0.5 0"], ["-l"],
         [ci(10, 5, 4, 30, 90, 0.5, 0), ci(10, 5, 4, 270, 30, 0.5, 0)], tags=("ellipse",)),
    case("-o keeps the inside piece of a line, in the line's direction", [" -5 5 15 5", " 15 5 -5 5"], ["-o"],
         [line(0, 5, 10, 5), line(10, 5, 0, 5)]),
    case("without -o the same lines keep their outside pieces", [" -5 5 15 5", " 15 5 -5 5"], [],
         [line(-5, 5, 0, 5), line(10, 5, 15, 5), line(15, 5, 10, 5), line(0, 5, -5, 5)]),
    # S1 runs in and ends inside: "#", "pl", its inside piece, ending at its own end;
    # S2 continues that polyline and leaves; S3, S4 lie outside; S5 comes in again
    # and opens a new polyline, which holds one line and so loses its header.
    case("-o reopens a polyline where a piece leaves the region", POLYLINE, ["-o"],
         ["#", "pl", line(0, 5, 5, 5), line(5, 5, 5, 10), "#", "#pl", line(10, 5, 5, 5), "#"]),
    case("without -o the polyline keeps its outside pieces", POLYLINE, [],
         ["#", "#pl", line(-5, 5, 0, 5), "#", "pl", line(5, 10, 5, 15), line(5, 15, 15, 15), line(15, 15, 15, 5),
          line(15, 5, 10, 5), "#"]),
    case("-o keeps inside arcs, joins them across 0 degrees, keeps points and texts inside", FIGURES, ["-o"],
         [ci(10, 5, 3, 90, 270, 1, 0), ci(0, 5, 3, 270, 90, 1, 0), ci(5, 5, 2), ci(10, 5, 3, 90, 270, 1, 0),
          "pt " + e(5, 5), 'ch 2 2 3 0 "in']),
    case("without -o the same figures keep their outside parts", FIGURES, [],
         [ci(10, 5, 3, 270, 90, 1, 0), ci(0, 5, 3, 90, 270, 1, 0), ci(20, 5, 3), ci(10, 5, 3, 60, 90, 1, 0),
          ci(10, 5, 3, 270, 300, 1, 0), "pt " + e(15, 5), 'ch 8 5 5 0 "across', 'ch 20 20 1 0 "out']),
    case("-o writes ellipses as read, passes erase-key figures through and still writes the outline",
         ["ci 5 5 2 0 360 0.5 30", "z2", " 1 1 2 2", "lc0", "lt0", " 1 1 2 2", "ci 5 5 2"], ["-o", "-b", "-e0"],
         [line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10), line(0, 10, 0, 0), "##",
          ci(5, 5, 2, 0, 360, 0.5, 30), "z2", line(1, 1, 2, 2), "lc0", "lt0", "z0", " 1 1 2 2", "z0", "ci 5 5 2"]),
    case("-o keeps a point on the near edges and drops one on the far edges",
         ["pt 0 5", "pt 5 0", "pt 10 5", "pt 5 10"], ["-o"], ["pt " + e(0, 5), "pt " + e(5, 0)]),
    # Without -m hp02+ and hp07+ set the count, hp 3+, hp+5+ and hp\t9+ are no
    # corner records, and hp12+ leaves twelve corners: too many.
    case("-m reads every spelling of a corner number", [" -5 1.5 15 1.5"], ["-m"],
         [line(-5, 1.5, 3, 1.5), line(7, 1.5, 15, 1.5)], corners=CROSS),
    case("-m with -o on the cross", [" -5 1.5 15 1.5"], ["-m", "-o"], [line(3, 1.5, 7, 1.5)], corners=CROSS),
    failed_setup("without -m the cross has too many corners", CROSS, [], 12),
    failed_setup("-m: a gap in the numbering", ["hp1+ 0 0", "hp2+ 10 0", "hp4+ 0 10"], ["-m"], 4),
    failed_setup("-m: corner 0", SQUARE + ["hp0+ 1 1"], ["-m"], 0),
    failed_setup("-m: corner 100", SQUARE + ["hp100+ 5 5"], ["-m"], 100),
    failed_setup("-m: a negative corner", SQUARE + ["hp-3+ 5 5"], ["-m"], -3),
    failed_setup("-m: two corners", ["hp1+ 0 0", "hp2- 10 0"], ["-m"], 2),
    failed_setup("-m: three corners, two of them equal", ["hp1+ 0 0", "hp2+ 10 0", "hp3+ 0 0"], ["-m"], 2),
    # The count falls back to 3 with the last record: corners 4 and 5 are not used.
    case("-m: the count is the last corner's number", ["pt 1 1", "pt 9 9"], ["-m"], ["pt " + e(9, 9)],
         corners=["hp1+ 0 0", "hp2+ 10 0", "hp3+ 10 10", "hp4+ 20 20", "hp5+ 30 -5", "hp3+ 0 10"]),
    # Corner 3 is given but its numbers do not convert: it stays at (0, 0),
    # repeats corner 1 and goes, leaving the triangle (0, 0), (10, 0), (0, 10).
    case("-m: a corner whose numbers do not convert counts as given", ["pt 1 1", "pt 8 8"], ["-m"],
         ["pt " + e(8, 8)], corners=["hp1+ 0 0", "hp2+ 10 0", "hp3+ abc", "hp4+ 0 10"]),
    case("-m: hp7 without a flag is no corner record and sets no count", ["pt 1 1", "pt 15 15"], ["-m"],
         ["pt " + e(15, 15)], corners=SQUARE + ["hp7 5 5", "hp7x 5 5"]),
    failed_setup("without -m a comb of 99 corners has too many", comb(24, True), [], 99),
    case("-m: a line through the 24 teeth of a 99-corner comb", [" -1 5 49 5"], ["-m"],
         [line(-1, 5, 1, 5)] + [line(2 * j, 5, 2 * j + 1, 5) for j in range(1, 24)] + [line(48, 5, 49, 5)],
         corners=comb(24, True)),
    case("-m -o: the same line keeps the 24 pieces in the teeth", [" -1 5 49 5"], ["-m", "-o"],
         [line(2 * j - 1, 5, 2 * j, 5) for j in range(1, 25)], corners=comb(24, True)),
    case("-m: 98 corners in the other direction", [" 49 5 -1 5"], ["-m"],
         [line(49, 5, 48, 5)] + [line(2 * j + 1, 5, 2 * j, 5) for j in range(23, 0, -1)] + [line(1, 5, -1, 5)],
         corners=comb(24, False)),
    # Whole turns with a tilt: the angles as read are a whole number of turns
    # apart, the tilt rounds the two sums apart; uncut, they are whole circles.
    case("a whole turn with a tilt outside the region is a whole circle",
         ["ci 30 5 3 0 360 1 33.3333333", "ci 30 5 3 0.1 360.1 1 33.3333333", "ci 30 5 3 360 720 1 33.3333333",
          "ci 30 5 3 720 0 1 -12.3456789", "ci 5 5 2 0 360 1 33.3333333"], [],
         [ci(30, 5, 3)] * 4, tags=("whole-turn",)),
    case("-o keeps the whole turns inside the region",
         ["ci 30 5 3 0 360 1 33.3333333", "ci 5 5 2 0 360 1 33.3333333", "ci 5 5 2 720 0 1 -12.3456789"], ["-o"],
         [ci(5, 5, 2)] * 2, tags=("whole-turn",)),
    # Cut by an edge, a whole turn is the full circle split at its start
    # (its end, rounded to 33.33333329999999, is set back to the start).
    case("a cut whole turn with a tilt is split at its start", ["ci 10 5 3 0 360 1 33.3333333"], [],
         [ci(10, 5, 3, 33.3333333, 90, 1, 0), ci(10, 5, 3, 270, 33.3333333, 1, 0)]),
    case("-o on the cut whole turn", ["ci 10 5 3 0 360 1 33.3333333"], ["-o"], [ci(10, 5, 3, 90, 270, 1, 0)]),
    # 0.1 and 360.1 with the tilt would leave a sliver between the two sums;
    # as a whole turn it runs from its start round to it, so the edge at x = 10
    # cuts it at 90 and 270 and -o keeps the left half.
    case("a whole turn whose tilted ends round apart is cut all round",
         ["ci 10 5 3 0.1 360.1 1 33.3333333"], ["-o"], [ci(10, 5, 3, 90, 270, 1, 0)], tags=("whole-turn",)),
    # A whole turn of 720 degrees with a tilt, cut by the top edge at 0 and
    # 180: the upper half stays, split at the start 12.3456789.
    case("a cut whole turn of two turns keeps its outside half",
         ["ci 5 10 2 0 720 1 12.3456789"], [],
         [ci(5, 10, 2, 0, 12.3456789, 1, 0), ci(5, 10, 2, 12.3456789, 180, 1, 0)], tags=("whole-turn",)),
    # Records the grammar has no kind for go back as read, with no z line; a
    # p record still takes the z value, a record of another first character
    # leaves it to the next figure. Empty lines and other h records go.
    case("unknown kinds go back as read",
         ["z3", "px 1 2", "pt 20 20", "z3", "BL 1 0 0", "sl 0 0 1 0 1 1", "pt 20 20", "", "hk 0", "\tx"], [],
         ["px 1 2", "pt " + e(20, 20), "BL 1 0 0", "sl 0 0 1 0 1 1", "z3", "pt " + e(20, 20), "\tx"]),
    # The right edge leans a hair off vertical, to the corner (10.0000000004,
    # 10): solved for y, it cuts the circle at 90 and 270, and the right half
    # stays (joined across 0).
    case("a circle across an edge a hair off vertical keeps its outside half", ["ci 10 4 2"], [],
         [ci(10, 4, 2, 270, 90, 1, 0)],
         corners=["hp1+ 0 0", "hp2+ 10 0", "hp3+ 10.0000000004 10", "hp4+ 0 10"]),
    # Radius 0: no cuts; the centre decides (a point on the far edge tests
    # outside, one on the near edge inside).
    case("a circle of radius 0 is kept or erased by its centre",
         ["ci 10.000000000004 0.1 0", "ci 10.000000000004 0.1 0 30 60", "ci 0 5 0", "ci 5 5 0"], [],
         [ci(10.000000000004, 0.1, 0), ci(10.000000000004, 0.1, 0, 30, 60, 1, 0)],
         corners=["hp1+ 0 0", "hp2+ 10 0", "hp3+ 10.0000000004 10", "hp4+ 0 10"]),
    # A million and one zeros, then an exponent that takes them back: the
    # C library reads 1 (the model reads through it); the point lies inside.
    case("very long digit strings read as the C library reads them",
         ["pt 1" + "0" * 1000001 + "e-1000001 50", "pt 1" + "0" * 1000001 + "e-1000001 5"], [],
         ["pt " + e(1, 50)], tags=("model-only",)),
]


def big_cases():
    """The regular 99-gon of radius 10 about the origin, corner 1 at 0 degrees,
    and a circle of radius 9.999 that crosses every edge twice, near its ends:
    the 99 short arcs about the corners lie inside (the one about corner 1
    joined across 0 degrees), the 99 arcs along the edges outside, since the
    edges' middles lie at 9.995 from the centre."""
    results = []
    for args in (["-u", "-c", "-m"], ["-u", "-c", "-m", "-o"]):
        data = ["hq", SCALE] + regular(99, 10.0) + ["lg0", "lc1", "lt1", "#", "ci 0 0 9.999"]
        results.append((args, data))
    return results


def run(runner, data, args):
    raw = "".join(l + "\r\n" for l in data).encode("cp932")
    return runner(raw, [a.encode() for a in args])


def main():
    if len(sys.argv) > 1:
        import differential
        binary = os.path.abspath(sys.argv[1])
        missing = differential.missing_options(binary, "modes", [], ellipses=True)
        if missing:
            return differential.refuse(missing, "the hand-made cases")
        whole_turn = differential.knows_whole_turn(binary)

        def runner(d, a):
            return differential.run_binary(d, a, binary)
    else:
        whole_turn = True
        runner = run_model
    passed = failed = 0
    for c in CASES:
        if ("whole-turn" in c["tags"] and not whole_turn) or ("model-only" in c["tags"] and runner != run_model):
            continue
        r = run(runner, c["data"], c["args"])
        want = "".join(l + "\r\n" for l in c["expected"]).encode("cp932")
        got = r["files"].get("jwc_temp.txt", b"")
        if got == want and r["stdout"] == c["stdout"].encode("cp932") and r["rc"] == 0:
            passed += 1
            continue
        failed += 1
        print("FAILED: %s\n  want: %r\n  got:  %r\n  stdout: %r" % (c["name"], want, got, r["stdout"]))
    for args, data in big_cases():
        r = run(runner, data, args)
        arcs = [l for l in r["files"]["jwc_temp.txt"].split(b"\r\n") if l.startswith(b"ci ")]
        ok = len(arcs) == 99 and r["stdout"] == b"" and all(len(a.split()) == 8 for a in arcs)
        if "-o" in args:
            ok = ok and float(arcs[0].split()[4]) > 350 and float(arcs[0].split()[5]) < 10
        passed += ok
        failed += not ok
        if not ok:
            print("FAILED: 99-gon circle %s: %d arcs, stdout %r" % (" ".join(args), len(arcs), r["stdout"]))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
