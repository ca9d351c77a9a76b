#!/usr/bin/env python3
"""The property of -o: a run with -o and a run without it split every figure
into complementary parts. For every generated file, each line, polyline
segment and circle that reaches the clippers is written in pieces by exactly
one of the two runs, and the pieces of both together cover it once: for a
line, a chain of pieces from its start to its end with the same cut points as
printed; for a circle or arc, a chain or ring of arcs with no arc twice. A
point or text is written by exactly one of the two runs.

Usage: tools/model/complement.py (path/to/kageo | --model) [first-seed] [last-seed] [generator[:option...]]

The generators and options are those of differential.py. Each file is run
twice, as generated but with the erase key set to colour 32767 and line type 9
(which no generated file uses, so no figure passes through under the key) and
with a marker record "lx~~N~~" before every record, which is copied unchanged
and tells which record every output line comes from; the second run adds -o.
Figures before the first comment record, records whose numbers do not
convert, records of kinds kageo does not handle and every record after a
region error are copied alike by both runs; ellipses are written alike by
both, unless the runs have -l: then every ellipse (a finite ratio above 0 and
not 1) is split as a circle is, into arcs of parametric angles that one run
or the other writes.

With -p (host_like:-p) a figure that one run writes back as read is kept
whole there, and the other run must write nothing of it; the numbers of every
other piece are read back and compared as "%e" prints them, as without -p.

With -k (geometry:-k) a line piece, point or text whose probe lies on an
edge is kept by both runs: a piece may then be written by both, counted once
in the chain, and a point or text by one run or both. -k is not checked
together with -p, whose joined pieces would overlap there.

Against a binary that does not know -o (or -p or -l, when the run has them)
the run fails at once; against one that predates the whole-turn rule for tilted circles, circles
whose angles as read are a whole number of turns apart are not checked."""
import ctypes
import math
import multiprocessing
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential  # noqa: E402
from model import run_model  # noqa: E402

libc = ctypes.CDLL("libc.so.6")
NO_KEY = b"-e327679"
MARKER = re.compile(rb"lx~~(\d+)~~$")
RANGE_ERROR = "he  範囲エラー".encode("cp932")
RUNNER = None
WHOLE_TURN = True


def numbers(tail, count, defaults):
    """Up to count numbers read with "%le" as the tools read them: the number
    converted and the values, unconverted ones keeping their defaults."""
    values = [ctypes.c_double(v) for v in defaults]
    fmt = b" ".join([b"%le"] * count)
    n = libc.sscanf(ctypes.c_char_p(tail), ctypes.c_char_p(fmt), *[ctypes.byref(v) for v in values])
    return max(n, 0), [v.value for v in values]


def records_of(data):
    """The records of an exchange file as a reader sees them: carriage returns
    dropped, Ctrl-Z ends the file."""
    k = data.find(b"\x1a")
    if k >= 0:
        data = data[:k]
    lines = data.replace(b"\r", b"").split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    return lines


def marked(records):
    return b"".join(b"lx~~%d~~\r\n%s\r\n" % (i, r) for i, r in enumerate(records))


def segments(output):
    """Output lines grouped by the input record they follow."""
    groups = {}
    current = None
    for line in output.split(b"\r\n"):
        m = MARKER.match(line)
        if m:
            current = int(m.group(1))
            groups[current] = []
        elif current is not None:
            groups[current].append(line)
    return groups


def largest_tolerance(records):
    """The largest tolerance a run of this file may use."""
    scale = 1.0
    for r in records:
        if r.startswith(b"#"):
            break
        if r.startswith(b"hs"):
            values = [ctypes.c_float(0) for _ in range(16)]
            libc.sscanf(ctypes.c_char_p(r[3:]), ctypes.c_char_p(b" ".join([b"%g"] * 16)),
                        *[ctypes.byref(v) for v in values])
            scale = max([scale] + [v.value for v in values if math.isfinite(v.value)])
    return 0.00032 * scale


def fe(v):
    """%e as the C library prints it, the sign of a NaN included."""
    if v != v:
        return "-nan" if math.copysign(1.0, v) < 0 else "nan"
    return "%e" % v


def pieces(lines, prefix):
    return [l for l in lines if l.startswith(prefix)]


def check_line(rec, written, tolerance):
    """written: the pieces of both runs. They must form one chain through the
    line's start and end as printed, which are its ends unless the line is
    shorter than the tolerance (when its end merges into its start) or has
    a number that is not finite or not below 1e12 in size."""
    n, (x1, y1, x2, y2) = numbers(rec[1:], 4, [0, 0, 0, 0])
    start, end = "%s %s" % (fe(x1), fe(y1)), "%s %s" % (fe(x2), fe(y2))
    short = abs(x2 - x1) < tolerance and abs(y2 - y1) < tolerance
    steady = all(math.isfinite(v) and abs(v) < 1e12 for v in (x1, y1, x2, y2))
    if not written:
        finite = all(math.isfinite(v) for v in (x1, y1, x2, y2))
        return None if start == end or short or not finite else "no piece in either run"
    edges = []
    for p in written:
        f = p.split()
        if len(f) != 4:
            return "not a line piece: %r" % p
        edges.append((b" ".join(f[:2]).decode(), b" ".join(f[2:]).decode()))
    problem = chain(edges, directed=False)
    if problem:
        return problem
    d = degrees(edges)
    ends = sorted(k for k, v in d.items() if v == 1)
    if short:
        return None
    if steady and ends != sorted([start, end]):
        return "the chain runs between %s, not from %s to %s" % (ends, start, end)
    if start not in d or end not in d:
        return "the chain misses the start or the end"
    return None


def degrees(edges):
    d = {}
    for a, b in edges:
        d[a] = d.get(a, 0) + 1
        d[b] = d.get(b, 0) + 1
    return d


def chain(edges, directed):
    """None when the edges form one simple chain (or, directed, one ring)."""
    if len(set(edges)) != len(edges):
        return "a piece twice"
    nodes = {}
    for a, b in edges:
        nodes.setdefault(a, set()).add(b)
        nodes.setdefault(b, set()).add(a)
    seen, todo = set(), [edges[0][0]]
    while todo:
        v = todo.pop()
        if v not in seen:
            seen.add(v)
            todo += nodes[v]
    if len(seen) != len(nodes):
        return "pieces that do not meet"
    if directed:
        outs = [a for a, _ in edges]
        ins = [b for _, b in edges]
        if len(set(outs)) != len(outs) or len(set(ins)) != len(ins):
            return "arcs that overlap"
        return None
    d = degrees(edges)
    if any(v > 2 for v in d.values()) or sorted(d.values()).count(1) != 2:
        return "pieces that overlap or close a ring"
    return None


def angle(text):
    return "0.000000e+00" if text == b"3.600000e+02" else text.decode()


def check_circle(rec, written, tolerance, ellipses=False):
    """The arcs of both runs: no arc twice, each start the end of at most one
    other, all joined into one chain or ring; a whole circle stands alone.
    An arc whose start and end print alike (360 and 0 alike), other than a
    whole circle from 0 to 360, covers nothing here and is left out. A circle so
    small that the angular tolerance spans its arc may vanish in both runs, as
    may one with a number that is not finite."""
    n, (cx, cy, r, start, end, ratio, tilt) = numbers(rec[2:], 7, [0, 0, 0, 0, 360, 1, 0])
    if not written:
        finite = all(math.isfinite(v) for v in (cx, cy, r, start, end, tilt))
        turn = abs(math.fmod(end - start, 360)) if finite else 0
        # An ellipse's angular tolerance is taken at its larger semi-axis.
        reach = r * ratio if ellipses and is_ellipse(ratio) and ratio > 1 else r
        small = reach == 0 or 180 * tolerance / (math.pi * abs(reach)) > min(turn, 360 - turn)
        return None if not finite or small else "no arc in either run"
    edges, whole = [], 0
    for p in written:
        f = p.split()
        if len(f) == 4 or (len(f) == 8 and (f[4], f[5]) == (b"0.000000e+00", b"3.600000e+02")):
            whole += 1
        elif len(f) == 8:
            if angle(f[4]) != angle(f[5]):
                edges.append((angle(f[4]), angle(f[5])))
        else:
            return "not a circle record: %r" % p
    if whole and len(written) > 1:
        return "a whole circle and other arcs"
    return chain(edges, directed=True) if edges else None


def is_ellipse(ratio):
    """What -l cuts as an ellipse."""
    return math.isfinite(ratio) and ratio > 0 and ratio != 1


def whole_turn_as_read(rec):
    n, (cx, cy, r, start, end, ratio, tilt) = numbers(rec[2:], 7, [0, 0, 0, 0, 360, 1, 0])
    turns = end - start
    return math.isfinite(turns) and math.fmod(turns, 360) == 0


def as_e_texts(line, kind):
    """A piece written with -p, its numbers as "%e" prints them."""
    if kind == b" ":
        n, values = numbers(line[1:], 4, [0, 0, 0, 0])
        return (" " + " ".join(fe(v) for v in values[:n])).encode()
    n, values = numbers(line[2:], 7, [0, 0, 0, 0, 360, 1, 0])
    return ("ci " + " ".join(fe(v) for v in values[:n])).encode()


def is_point_as_e(line):
    """A line piece whose two ends print alike under "%e"."""
    f = line.split()
    return line.startswith(b" ") and len(f) == 4 and f[:2] == f[2:]


def kept_whole_problem(rec, a, b, kind):
    """With -p: None when neither run wrote rec back as read, or one did and
    the other wrote nothing of it; "" when that holds and the figure needs no
    other check."""
    prefix = b" " if kind == b" " else b"ci"
    whole_a, whole_b = rec in a, rec in b
    if not (whole_a or whole_b):
        return None
    other = b if whole_a else a
    if whole_a and whole_b or pieces(other, prefix):
        return "kept whole by one run, also written by the other"
    return ""


def check_file(seed):
    data, args = differential.generate(seed)
    precise = differential.needs_precise(args)
    boundary = differential.needs_boundary(args)
    args = [a for a in args if a[1:2].lower() not in (b"o", b"e")] + [NO_KEY]
    ellipses = any(a[1:2].lower() == b"l" for a in args)
    records = records_of(data)
    marked_data = marked(records)
    erased = segments(RUNNER(marked_data, args)["files"].get("jwc_temp.txt", b""))
    kept = segments(RUNNER(marked_data, args + [b"-o"])["files"].get("jwc_temp.txt", b""))
    tolerance = largest_tolerance(records)
    problems = []
    pending = True
    region_failed = False
    for i, rec in enumerate(records):
        a, b = erased.get(i), kept.get(i)
        if a is None or b is None:
            if a is not b:
                problems.append("record %d read by one run only" % i)
            continue
        if region_failed:
            # After a region error every record goes back as read in both runs.
            if a != b:
                problems.append("record %d (%r) written differently after a region error" % (i, rec[:20]))
            continue
        if rec.startswith(b"#"):
            region_failed = pending and RANGE_ERROR in a
            pending = False
        kind = rec[:2] if rec[:1] != b" " else b" "
        need = {b" ": 4, b"ci": 3, b"pt": 2}.get(kind, 4 if rec[:1] == b"c" and kind != b"cn" else 0)
        if need == 0:
            if a != b:
                problems.append("record %d (%r) written differently" % (i, rec[:20]))
            continue
        tail = rec[1:] if kind == b" " else rec[2:]
        count = 7 if kind == b"ci" else need
        converted, values = numbers(tail, count, [0, 0, 0, 0, 360, 1, 0][:count])
        copied = pending or converted < need
        ellipse = kind == b"ci" and 0 < values[5] < 1 and not ellipses
        if copied or ellipse:
            if a != b:
                problems.append("record %d (%r) written differently, although not clipped" % (i, rec[:20]))
            continue
        if precise and kind in (b" ", b"ci"):
            problem = kept_whole_problem(rec, a, b, kind)
            if problem is not None:
                if problem:
                    problems.append("record %d (%r): %s" % (i, rec[:40], problem))
                continue
            prefix = b" " if kind == b" " else b"ci"
            a = [as_e_texts(l, kind) if l.startswith(prefix) else l for l in a]
            b = [as_e_texts(l, kind) if l.startswith(prefix) else l for l in b]
            if kind == b" ":
                # A piece shorter than "%e" shows, kept under -p, covers
                # nothing at that precision.
                a = [l for l in a if not is_point_as_e(l)]
                b = [l for l in b if not is_point_as_e(l)]
        if kind == b" ":
            problem = None
            both = set(pieces(a, b" ")) & set(pieces(b, b" "))
            if both and not boundary:
                problem = "a piece in both runs"
            written = pieces(a, b" ") + [p for p in pieces(b, b" ") if p not in both]
            problem = problem or check_line(rec, written, tolerance)
        elif kind == b"ci":
            if not WHOLE_TURN and whole_turn_as_read(rec):
                continue
            problem = None
            if set(pieces(a, b"ci")) & set(pieces(b, b"ci")):
                problem = "an arc in both runs"
            problem = problem or check_circle(rec, pieces(a, b"ci") + pieces(b, b"ci"), tolerance, ellipses)
        else:
            prefix = b"pt" if kind == b"pt" else rec
            count = len(pieces(a, prefix)) + len(pieces(b, prefix))
            problem = None if count == 1 or (boundary and count == 2) else "written by %d runs" % count
        if problem:
            problems.append("record %d (%r): %s" % (i, rec[:40], problem))
    return seed, problems


def init(runner, generator, extra, whole_turn):
    global RUNNER, WHOLE_TURN
    differential.init(runner if runner != "model" else None, generator, extra, whole_turn)
    RUNNER = run_model if runner == "model" else differential.run_binary
    WHOLE_TURN = whole_turn


def main():
    target = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    selection = sys.argv[4] if len(sys.argv) > 4 else "host_like"
    generator, extra = differential.split_generator(selection)
    if differential.needs_boundary(extra) and differential.needs_precise(extra):
        print("-k and -p together are not checked: %s" % selection)
        return 2
    if target == "--model":
        runner, whole_turn = "model", True
    else:
        runner = os.path.abspath(target)
        missing = differential.missing_options(runner, generator, extra, modes=True)
        if missing:
            return differential.refuse(missing, selection)
        whole_turn = differential.knows_whole_turn(runner)
        if not whole_turn:
            print("the binary predates the whole-turn rule: circles a whole turn apart as read are not checked")
    with multiprocessing.Pool(os.cpu_count(), initializer=init,
                              initargs=(runner, generator, extra, whole_turn)) as pool:
        results = pool.map(check_file, range(first, last), chunksize=10)
    bad = [(seed, p) for seed, p in results if p]
    for seed, p in bad[:20]:
        print("seed %d (%s): %s" % (seed, selection, "; ".join(p[:3])))
    print("%d passed, %d failed" % (len(results) - len(bad), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
