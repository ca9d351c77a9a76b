#!/usr/bin/env python3
"""The property of -y: a run with -y<h> writes, off layer h, the figure
records of the run without -y, and on layer h those of the run with -o
flipped (without -o for a run with it), apart from the ly lines and the
polyline framing; every other record is that of the run without -y.

Usage: tools/model/moved_layer.py (path/to/kageo | --model) [first-seed] [last-seed] [generator[:option...]]

The generators and options are those of differential.py. Under -k the
boundary stays with the kept side in both the base and the flipped run, so
there the records on layer h are not compared with the flipped run; the rest
holds as without -k. Each file is
tagged first: its z records are dropped and a z record with a number of its
own goes before every figure record (a line, a ci record, a text, a point),
so that every figure record written, preceded by its z line, tells which
record it comes from; h is a layer that no ly record of the file names. Then
three runs: as generated (the base), with -y<h>, and with -o flipped.

For every file:
- the figure records the -y run writes off layer h, with their tags, are
  those of the base run, in order, and each lies on the layer that was
  current in the input where its record stood;
- the figure records on layer h are those of the flipped run, in order, of
  every record whose figure records differ between the base and the flipped
  run (a figure that does not depend on the side, such as an erase-key
  figure or an ellipse without -l, is never moved);
- every other line, the ly lines and the polyline framing ("#", "pl", "#pl")
  left out, is that of the base run;
- the console, the exit status and the files left are those of the base run,
  except for "error oline" lines."""
import ctypes
import multiprocessing
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential  # noqa: E402
from complement import records_of  # noqa: E402
from model import run_model  # noqa: E402

libc = ctypes.CDLL("libc.so.6")
BINARY = None
Z_LINE = re.compile(rb"z(\d+)$")
FRAMING = {b"#", b"pl", b"#pl"}
MAX_TAG = 32767


def hex_value(tail, current):
    """What "%x" reads from tail, wrapped to 16 bits; current when nothing converts."""
    v = ctypes.c_uint(current & 0xFFFF)
    n = libc.sscanf(ctypes.c_char_p(tail), b"%x", ctypes.byref(v))
    if n != 1:
        return current
    value = v.value & 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def is_figure(record):
    """A line, a ci record, a text or a point: the records whose writing
    follows a z line."""
    c0, c1 = record[0:1], record[1:2]
    return c0 == b" " or (c0 == b"c" and c1 != b"n") or (c0 == b"p" and c1 == b"t")


def tagged(data):
    """The file with its z records dropped and a tag before every figure
    record; the layer current in the input at every tag; the layers the
    input's ly records name."""
    out = []
    layers = {}
    named = {0}
    layer = 0
    tag = 0
    for record in records_of(data):
        if record[0:1] == b"z":
            continue
        if record[0:2] == b"ly":
            layer = hex_value(record[2:], layer)
            named.add(layer)
        if is_figure(record) and tag < MAX_TAG:
            tag += 1
            out.append(b"z%d" % tag)
            layers[tag] = layer
        out.append(record)
    return b"".join(r + b"\r\n" for r in out), layers, named


def parse(exchange, h=None):
    """The figure records (tag, layer, line) and the other lines (ly lines
    and framing left out) of an output; the layer is tracked by its ly lines."""
    figures = []
    others = []
    layer = 0
    pending = None
    for line in records_of(exchange):
        m = Z_LINE.match(line)
        if pending is not None:
            figures.append((pending, layer, line))
            pending = None
            continue
        if m:
            pending = int(m.group(1))
            continue
        if line[0:2] == b"ly":
            layer = hex_value(line[2:], layer)
            continue
        if line in FRAMING:
            continue
        others.append(line)
    return figures, others


def by_tag(figures):
    groups = {}
    for tag, _, line in figures:
        groups.setdefault(tag, []).append(line)
    return groups


def is_option(argument, letter):
    return argument[0:1] in (b"-", b"/") and argument[1:2].lower() == letter


def flipped(args):
    without = [a for a in args if not is_option(a, b"o")]
    return without if len(without) != len(args) else without + [b"-o"]


def console(text):
    return [line for line in text.split(b"\n") if not line.startswith(b"error oline=")]


def check(seed):
    data, args = differential.generate(seed)
    args = [a for a in args if not is_option(a, b"y")]
    data, layers, named = tagged(data)
    free = [h for h in range(15, -1, -1) if h not in named]
    if not free:
        return seed, [], 0
    h = free[0]
    base = run(data, args)
    moved = run(data, args + [b"-y%x" % h])
    other = run(data, flipped(args))
    problems = []
    if sorted(base["files"]) != sorted(moved["files"]) or base["rc"] != moved["rc"]:
        return seed, ["files left or status"], 0
    if console(base["stdout"]) != console(moved["stdout"]) or base["stderr"] != moved["stderr"]:
        problems.append("console")
    if "jwc_temp.txt" not in base["files"]:
        return seed, problems, 0
    base_figures, base_others = parse(base["files"]["jwc_temp.txt"])
    figures, others = parse(moved["files"]["jwc_temp.txt"])
    other_figures, _ = parse(other["files"]["jwc_temp.txt"])
    off = [(tag, line) for tag, layer, line in figures if layer != h]
    on = [(tag, line) for tag, layer, line in figures if layer == h]
    if off != [(tag, line) for tag, _, line in base_figures]:
        problems.append("records off layer %x" % h)
    wrong_layer = [tag for tag, layer, _ in figures if layer != h and layer != layers.get(tag)]
    if wrong_layer:
        problems.append("records on another layer than the input's (tag %d)" % wrong_layer[0])
    kept, flip = by_tag(base_figures), by_tag(other_figures)
    moving = [(tag, line) for tag, _, line in other_figures if kept.get(tag) != flip.get(tag)]
    if on != moving and not any(is_option(a, b"k") for a in args):
        problems.append("records on layer %x" % h)
    if others != base_others:
        problems.append("other records")
    return seed, problems, len(on)


def init(binary, generator, extra, whole_turn):
    global BINARY
    BINARY = binary
    differential.init(binary, generator, extra, whole_turn)


def run(data, args):
    """A run of the binary, or of the model when there is none."""
    if BINARY is None:
        return run_model(data, args, help_text=b"")
    return differential.run_binary(data, args, BINARY)


def main():
    use_model = sys.argv[1] == "--model"
    binary = None if use_model else os.path.abspath(sys.argv[1])
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    selection = sys.argv[4] if len(sys.argv) > 4 else "host_like"
    generator, extra = differential.split_generator(selection)
    whole_turn = True
    if binary is not None:
        missing = differential.missing_options(binary, generator, extra, modes=True)
        if missing:
            return differential.refuse(missing, selection)
        whole_turn = differential.knows_whole_turn(binary)
    with multiprocessing.Pool(min(os.cpu_count(), 8), initializer=init,
                              initargs=(binary, generator, extra, whole_turn)) as pool:
        results = pool.map(check, range(first, last), chunksize=10)
    bad = [(seed, p) for seed, p, _ in results if p]
    for seed, p in bad[:40]:
        print("seed %d (%s): %s" % (seed, selection, ", ".join(p)))
    moving = sum(1 for _, _, moved in results if moved)
    print("%d passed, %d failed; %d files moved records" % (len(results) - len(bad), len(bad), moving))
    # A run in which nothing moved proves nothing.
    return 1 if bad or moving == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
