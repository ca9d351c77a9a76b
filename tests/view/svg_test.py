#!/usr/bin/env python3
"""kageo-view's pictures checked with real tools: every SVG must pass xmllint
(a picture a browser would refuse fails here), hold the expected elements at
the expected places, and render with rsvg-convert to a PNG whose pixels show
the figures where the drawing puts them.

Usage: svg_test.py KAGEO_VIEW KAGEO SAMPLE
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

KAGEO_VIEW, KAGEO, SAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
SVG = "{http://www.w3.org/2000/svg}"
REGION = "#e4002b"  # the region's colour, which moved figures take
GHOST = "#d4d4d4"  # what was erased, under the figures of the after panel

# A square region (0,0)-(10,10) to read the picture's scale from, and one of
# every figure kageo-view draws; the text is CP932.
FIGURES = (
    b"hq\r\n"
    b"hp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 10\r\nhp4+ 0 10\r\n"
    b"lc1\r\n#\r\n"
    # An arc across 0 degrees: counter-clockwise from 300 to 60, its right side.
    b"ci -20 0 10 300 60 1 0\r\n"
    b"lc5\r\n"
    # A whole ellipse, tilted by 30 degrees.
    b"ci 30 0 10 0 360 0.4 30\r\n"
    b"lc3\r\n"
    # An elliptic arc tilted by 90: parametric 0 to 90 runs from (30, -20) to (25, -30).
    b"ci 30 -30 10 0 90 0.5 90\r\n"
    b"lc12\r\n"
    b" -30 -40 50 -40\r\n"
    b"lc2\r\n"
    b"pt 50 10\r\n"
    b"ch 0 -20 12 0 \"A&<\x88\x9f>\r\n"
    b"cv -5 -15 0 -4 \"\x8f\x63\x8f\x91\r\n"
    # Bytes XML must not see: a control character and a lone lead byte.
    b"ch 20 -30 4 0 \"\x01]]>\x88\r\n"
    # Records kageo does not handle as figures.
    b"BL 0 0 100 100\r\nlgn name\r\nsl 0 0 5 5\r\n"
)


def run(*args):
    return subprocess.run(list(args), capture_output=True)


def require(tool):
    if shutil.which(tool) is None:
        raise SystemExit("%s is missing (scripts/install-deps installs it)" % tool)


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG, as rsvg-convert writes them:
    (width, height, rows of RGB triples)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "not 8-bit RGB(A)"
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row[k] for x in range(width) for k in (x * bpp, x * bpp + 1, x * bpp + 2)))
        previous = row
    return width, height, rows


class Picture:
    """A rendered panel: maps drawing units to pixels by the region's corners 1 and 2
    (drawing (0, 0) and (10, 0))."""

    def __init__(self, svg_path, panel_id):
        self.root = ET.parse(svg_path).getroot()
        self.panel = self.root.find(".//%sg[@id='%s']" % (SVG, panel_id))
        corners = self.panel.find(".//%spolygon" % SVG).get("points").split()
        (x0, y0), (x1, _) = [tuple(map(float, c.split(","))) for c in corners[:2]]
        self.scale, self.x0, self.y0 = (x1 - x0) / 10.0, x0, y0

    def pixel(self, x, y):
        return self.x0 + x * self.scale, self.y0 - y * self.scale

    def drawing(self, px, py):
        return (px - self.x0) / self.scale, (self.y0 - py) / self.scale

    def all(self, tag):
        return self.panel.findall(".//%s%s" % (SVG, tag))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


class SvgTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require("xmllint")
        require("rsvg-convert")
        cls.folder = tempfile.mkdtemp()
        cls.figures = os.path.join(cls.folder, "figures.txt")
        with open(cls.figures, "wb") as f:
            f.write(FIGURES)
        cls.svg = os.path.join(cls.folder, "figures.svg")
        result = run(KAGEO_VIEW, cls.figures, "-o", cls.svg)
        assert result.returncode == 0, result.stderr
        cls.picture = Picture(cls.svg, "file")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def render(self, svg):
        png = svg[:-4] + ".png"
        result = run("rsvg-convert", svg, "-o", png)
        self.assertEqual(result.returncode, 0, result.stderr)
        return read_png(png)

    def assertInked(self, image, picture, x, y, colour):
        """The darkest pixel near drawing point (x, y) is the colour, or the colour
        blended with the white paper (a thin line covers a pixel only partly)."""
        _, _, rows = image
        px, py = picture.pixel(x, y)
        darkest = min(((rows[j][3 * i:3 * i + 3]) for j in range(round(py) - 2, round(py) + 3)
                       for i in range(round(px) - 2, round(px) + 3)), key=sum)
        ink = [c - 255 for c in hex_colour(colour)]
        seen = [c - 255 for c in darkest]
        cover = sum(a * b for a, b in zip(seen, ink)) / sum(a * a for a in ink)
        off = max(abs(s - cover * i) for s, i in zip(seen, ink))
        message = "at (%g, %g): %s, not %s" % (x, y, list(darkest), colour)
        self.assertGreater(cover, 0.35, message)
        self.assertLess(off, 40, message)

    def assertBlank(self, image, picture, x, y):
        _, _, rows = image
        px, py = picture.pixel(x, y)
        for j in range(round(py) - 2, round(py) + 3):
            for i in range(round(px) - 2, round(px) + 3):
                self.assertGreater(sum(rows[j][3 * i:3 * i + 3]), 700, "ink at (%g, %g)" % (x, y))

    def test_every_picture_is_well_formed_xml(self):
        result = run("xmllint", "--noout", self.svg)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_holds_each_figure_once(self):
        p = self.picture
        figures = p.panel.find("%sg[@class='figures']" % SVG)
        self.assertEqual(len(figures.findall("%sline" % SVG)), 1)
        self.assertEqual(len(figures.findall("%spath" % SVG)), 2)
        self.assertEqual(len(figures.findall("%sellipse" % SVG)), 1)
        self.assertEqual(len(figures.findall("%scircle[@class='point']" % SVG)), 1)
        self.assertEqual(figures.find("%sline" % SVG).get("stroke"), "#9a9a9a")  # lc12: grey
        texts = p.panel.find("%sg[@class='texts']" % SVG)
        self.assertEqual(texts.find("%stext" % SVG).text, "A&<\u4e9c>")
        self.assertEqual([t.text for t in texts.findall("%sg/%stext" % (SVG, SVG))],
                         ["\u7e26", "\u66f8"])
        numbers = [t.text for t in p.panel.find("%sg[@class='region']" % SVG).findall(
            "%stext" % SVG)]
        self.assertEqual(numbers, ["1", "2", "3", "4"])
        self.assertEqual(p.panel.find("%sg[@class='region']/%spolygon" % (SVG, SVG)).get(
            "stroke-dasharray"), "6 4")
        self.assertIsNotNone(p.panel.find("%sg[@class='scale']/%spath" % (SVG, SVG)))
        key = p.panel.find("%sg[@class='key']" % SVG)
        self.assertEqual([t.text for t in key.findall("%stext" % SVG)],
                         ["\u7dda\u8272" + n for n in "1235"] + ["\u305d\u306e\u4ed6"])  # 線色, その他

    def test_arc_across_zero_runs_counter_clockwise_on_the_right(self):
        p = self.picture
        d = p.all("path")[0].get("d")
        m = re.fullmatch(r"M (\S+) (\S+) A (\S+) (\S+) (\S+) (\d) (\d) (\S+) (\S+)", d)
        self.assertIsNotNone(m, d)
        x0, y0, rx, ry, rotation, large, sweep, x1, y1 = m.groups()
        start = p.drawing(float(x0), float(y0))
        end = p.drawing(float(x1), float(y1))
        self.assertAlmostEqual(start[0], -15.0, delta=0.01)  # 300 degrees
        self.assertAlmostEqual(start[1], -8.660, delta=0.01)
        self.assertAlmostEqual(end[0], -15.0, delta=0.01)  # 60 degrees
        self.assertAlmostEqual(end[1], 8.660, delta=0.01)
        self.assertAlmostEqual(float(rx), 10 * p.scale, delta=0.01)
        self.assertEqual(float(rx), float(ry))
        self.assertEqual((large, sweep), ("0", "0"))  # 120 degrees, counter-clockwise (y up)
        image = self.render(self.svg)
        self.assertInked(image, p, -10.0, 0.0, "#1f77b4")  # 0 degrees: on the arc
        self.assertBlank(image, p, -30.0, 0.0)  # 180 degrees: the arc's gap

    def test_tilted_ellipse_lies_along_its_tilt(self):
        p = self.picture
        e = p.all("ellipse")[0]
        cx, cy = p.drawing(float(e.get("cx")), float(e.get("cy")))
        self.assertAlmostEqual(cx, 30.0, delta=0.01)
        self.assertAlmostEqual(cy, 0.0, delta=0.01)
        self.assertAlmostEqual(float(e.get("rx")), 10 * p.scale, delta=0.01)
        self.assertAlmostEqual(float(e.get("ry")), 4 * p.scale, delta=0.01)
        self.assertEqual(e.get("transform"), "rotate(-30 %s %s)" % (e.get("cx"), e.get("cy")))
        image = self.render(self.svg)
        # The major axis points up to the right at 30 degrees.
        self.assertInked(image, p, 30 + 10 * 0.8660254, 10 * 0.5, "#c51b8a")
        self.assertBlank(image, p, 40.0, 0.0)
        # The elliptic arc turned by 90: parametric 45 drawn, 225 not.
        self.assertInked(image, p, 30 - 5 * 0.7071068, -30 + 10 * 0.7071068, "#2ca02c")
        self.assertBlank(image, p, 30 + 5 * 0.7071068, -30 - 10 * 0.7071068)
        # The point and the line.
        self.assertInked(image, p, 50.0, 10.0, "#222222")
        self.assertInked(image, p, 0.0, -40.0, "#9a9a9a")

    def sample_picture(self, name, *options, kageo_options=()):
        """The sample before and after kageo (run with kageo_options), drawn
        with the options into a well-formed picture; its path."""
        work = os.path.join(self.folder, name)
        os.mkdir(work)
        shutil.copy(SAMPLE, os.path.join(work, "jwc_temp.txt"))
        self.assertEqual(subprocess.run([KAGEO, "-u", "-c", *kageo_options], cwd=work,
                                        capture_output=True).returncode, 0)
        svg = os.path.join(self.folder, name + ".svg")
        result = run(KAGEO_VIEW, *options, SAMPLE, os.path.join(work, "jwc_temp.txt"), "-o", svg)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(run("xmllint", "--noout", svg).returncode, 0)
        return svg

    def test_before_and_after_of_the_sample_render_side_by_side(self):
        svg = self.sample_picture("sample")
        before, after = Picture(svg, "before"), Picture(svg, "after")
        self.assertAlmostEqual(before.scale, after.scale, delta=0.01)
        self.assertEqual(before.y0, after.y0)
        width, height, _ = image = self.render(svg)
        root = ET.parse(svg).getroot()
        self.assertEqual((width, height), (round(float(root.get("width"))),
                                           round(float(root.get("height")) + 0.49)))
        # The line from (-5, 5) to (15, 5) is cut at the region's edges: the
        # piece erased stays in the after panel as a pale grey ghost.
        self.assertInked(image, before, 5.0, 5.0, "#1f77b4")
        self.assertInked(image, after, -2.0, 5.0, "#1f77b4")
        self.assertInked(image, after, 2.0, 5.0, GHOST)
        self.assertBlank(image, before, 2.0, -2.0)
        self.assertBlank(image, after, 2.0, -2.0)
        titles = [t.text for t in root.findall(".//%stext[@class='title']" % SVG)]
        self.assertEqual(titles, ["\u5b9f\u884c\u524d", "\u5b9f\u884c\u5f8c"])  # 実行前, 実行後

    def test_english_titles_and_key(self):
        svg = self.sample_picture("english", "--english")
        root = ET.parse(svg).getroot()
        self.assertEqual([t.text for t in root.findall(".//%stext[@class='title']" % SVG)],
                         ["before", "after"])
        after = root.find(".//%sg[@id='after']" % SVG)
        key = [t.text for t in after.find("%sg[@class='key']" % SVG).findall("%stext" % SVG)]
        self.assertEqual(key[-1], "erased")
        self.assertTrue(all(k.startswith("colour ") or k in ("other", "erased") for k in key), key)
        self.render(svg)

    def test_moved_figures_are_drawn_dashed_in_the_region_colour(self):
        svg = self.sample_picture("moved", "-yF", kageo_options=("-yF",))
        before, after = Picture(svg, "before"), Picture(svg, "after")
        image = self.render(svg)
        # The piece of the line inside the region went onto layer F: red over
        # its ghost, the pieces outside as before.
        self.assertInked(image, before, 2.0, 5.0, "#1f77b4")
        self.assertInked(image, after, 2.0, 5.0, REGION)
        self.assertInked(image, after, -2.0, 5.0, "#1f77b4")
        dashed = [line for line in after.panel.find("%sg[@class='figures']" % SVG).findall(
            "%sline" % SVG) if line.get("stroke") == REGION]
        self.assertTrue(dashed and all(line.get("stroke-dasharray") == "3 2" for line in dashed))
        key = [t.text for t in after.panel.find("%sg[@class='key']" % SVG).findall(
            "%stext" % SVG)]
        self.assertEqual(key[-2:], ["\u79fb\u3057\u305f\u56f3\u5f62",  # 移した図形
                                    "\u6d88\u53bb\u3057\u305f\u56f3\u5f62"])  # 消去した図形
        # Nothing of the before file lies on layer F.
        self.assertNotIn(REGION, [line.get("stroke") for line in before.all("line")])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
