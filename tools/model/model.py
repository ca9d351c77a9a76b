"""An independent model of kageo in Python, written from its rules without its code.

run_model(input_bytes, args) -> dict(files={name: bytes}, stdout=bytes, stderr=bytes, rc=int)

Opt-in modes: -m (up to 99 corners, corner records
hpN+ with any spelling of N that "%d" reads), -o (keep the inside, lose
the outside), -p (precise: a figure kept whole goes back as the record it
was read from, and every number of a record the tool builds is the shortest
text that reads back to the same double; kept pieces that meet are joined,
a piece is of length zero only when its ends are equal, a figure all of
whose pieces are kept is kept whole, and a line of length zero, or an arc
none of whose pieces has a length, is located as a point), -k (a probe
point of a line piece, a point or a text that lies on an edge counts as on
the kept side) and -l (ellipses and elliptic arcs are cut too, in the frame
in which the ellipse is a circle about the origin);
they combine. -n lifts the limit of 50000 records.
-y<h> writes what would be erased on layer h, each moved record and every
other one after the ly line that puts the output on its layer when it is not
there; they combine. Under -j (as the batch files run it) the -e and -y
values are read as a drafter types them, and one that cannot be read
refuses the run.
"""
import ctypes
import decimal
import math

libc = ctypes.CDLL("libc.so.6")
libm = ctypes.CDLL("libm.so.6")
for fn in ("cos", "sin", "sqrt", "atan2", "fmod"):
    f = getattr(libm, fn)
    f.restype = ctypes.c_double
    f.argtypes = [ctypes.c_double] * (2 if fn in ("atan2", "fmod") else 1)
c_cos, c_sin, c_sqrt, c_atan2, c_fmod = libm.cos, libm.sin, libm.sqrt, libm.atan2, libm.fmod
libc.sscanf.restype = ctypes.c_int
libc.atoi.restype = ctypes.c_int
libc.atoi.argtypes = [ctypes.c_char_p]

PI = c_atan2(0.0, -1.0)


def fdiv(a, b):
    try:
        return a / b
    except ZeroDivisionError:
        if a != a or a == 0:
            return float('nan')
        neg = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
        return -math.inf if neg else math.inf


def fe(v):
    """%e as glibc prints it."""
    if v != v:
        return '-nan' if math.copysign(1.0, v) < 0 else 'nan'
    return '%e' % v


def shortest(v):
    """A double as std::to_chars writes it with no format or precision: the
    fewest significant digits that read back to the same double (Python's repr
    finds them), then fixed or scientific notation, whichever is shorter, fixed
    on a tie; a whole number in fixed notation with its exact digits.
    Infinities and NaNs as %e writes them."""
    if not math.isfinite(v):
        return fe(v)
    sign = "-" if math.copysign(1.0, v) < 0 else ""
    a = abs(v)
    if a == 0:
        return sign + "0"
    t = decimal.Decimal(repr(a)).normalize().as_tuple()
    digits = "".join(str(d) for d in t.digits)
    x = t.exponent + len(digits) - 1    # a = d.ddd * 10**x
    sci = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + \
        "e" + ("-" if x < 0 else "+") + "%02d" % abs(x)
    if x >= len(digits) - 1:
        fixed = str(int(a))              # whole: its exact digits
    elif x >= 0:
        fixed = digits[:x + 1] + "." + digits[x + 1:]
    else:
        fixed = "0." + "0" * (-x - 1) + digits
    return sign + (fixed if len(fixed) <= len(sci) else sci)


def i16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


# ---------------------------------------------------------------- sscanf helpers
def scan(tail, fmt_one, ctype, n, init):
    """One sscanf call over tail with n conversions fmt_one separated by blanks.
    Returns (number of conversions, values) where unconverted targets keep init."""
    objs = [ctype(v) for v in init]
    fmt = b" ".join([fmt_one] * n)
    r = libc.sscanf(ctypes.c_char_p(tail), ctypes.c_char_p(fmt), *[ctypes.byref(o) for o in objs])
    if r < 0:
        r = 0
    return r, [o.value for o in objs]


def tail_of(rec, pos):
    # rec is bytes including trailing b"\n"; position counts from 1
    return rec[pos - 1:] if len(rec) >= pos - 1 else b""


BANNER_LINES = [
    "■□■□■□■□■□■□■□■□■□■□■□■□■□■□■",
    "□                                                      □",
    "■      アサギリカザミドリ   外部変形 for JW_CAD        ■",
    "□      KAGEO.exe (多角形内  図形消去プログラム)        □",
    "■                                                      ■",
    "□                    Last Modified: 24Mar1998          □",
    "■                                   Version 1.2        ■",
    "□                                                      □",
    "■□■□■□■□■□■□■□■□■□■□■□■□■□■□■",
    "",
    "  外部処理実行中 (時間がかかります)     AUTO.JWCに図面を待避しました。",
    "",
]
BANNER = ("".join(l + "\n" for l in BANNER_LINES)).encode("cp932")

RANGE_ERR = "he  範囲エラー\n".encode("cp932")
# The reason of a refused run, also on standard error, ending its line.
OVER_MSG = "要素数オーバー    MAX=%u\n".encode("cp932")
REGION_MSG = "消去範囲の指定が変です pp= %d\n"

# Under -j (a run from a batch file) each message line that starts so is
# followed by the line that says what happened and what to do.
EXPLANATIONS = [(start.encode("cp932"), (line + "\n").encode("cp932")) for start, line in [
    ("Illegal Option.", "知らないオプションは無視しました。バッチファイルの kageo.exe の行を直してください。"),
    ("Cannot open file: jwc_temp.txt (changed during the run)",
     "実行中に jwc_temp.txt が変わりました。図面は変わっていません。もう一度実行してください。"),
    ("Cannot open file: jwc_temp.txt (too many open files)",
     "開いているファイルが多すぎます。図面は変わっていません。ほかのプログラムを閉じてから実行してください。"),
    ("Cannot open file: jwc_temp.txt",
     "jwc_temp.txt がありません。JW_CAD の［外部変形］からバッチファイルを選んでください。"),
    ("Cannot open file: ", "このフォルダにはファイルを作れません。書き込みのできるフォルダに移してください。"),
    ("Cannot read file: ", "ファイルを読めませんでした。図面は変わっていません。もう一度実行してください。"),
    ("Cannot write file: ", "ファイルを書けませんでした（ディスクの空きなど）。図面は変わっていません。"),
    ("Cannot lock file: ", "同じフォルダで kageo が動いています。図面は変わっていません。終わってから実行してください。"),
    ("Cannot read erase key: ",
     "消去キーは線色と線種の 2 桁の数字です（例：23）。図面は変わっていません。やり直してください。"),
    ("Cannot read layer: ",
     "移し先のレイヤは 0～9、A～F の 1 文字です（例：F）。図面は変わっていません。やり直してください。"),
    ("Cannot allocate memory", "メモリが足りません。図面は変わっていません。範囲を分けて実行してください。"),
    ("要素数オーバー", "選択した図形が多すぎます。図面は変わっていません。範囲を分けて実行してください。"),
    ("消去範囲の指定が変です pp=", "頂点の数が 3 点未満か多すぎます。図形は消えずに戻ります。頂点を指示し直してください。"),
    ("error oline=", "切れ端が多すぎて一部を書けませんでした。結果を確かめ、必要なら［戻る］で戻してください。"),
]]
IDEOGRAPHIC_SPACE = "　".encode("cp932")


def drafters_key(text):
    """The -e value as typed into the host's prompt under -j: (colour, line
    type), None for no key, or False when it is no key: two digits (ASCII or
    full-width), blanks and ideographic spaces anywhere left out."""
    digits = []
    i = 0
    while i < len(text):
        if text[i:i + 1] == b" ":
            i += 1
        elif text[i:i + 2] == IDEOGRAPHIC_SPACE:
            i += 2
        elif b"0" <= text[i:i + 1] <= b"9":
            digits.append(text[i] - 0x30)
            i += 1
        elif text[i:i + 2] in FULL_WIDTH and FULL_WIDTH[text[i:i + 2]].isdigit():
            digits.append(int(FULL_WIDTH[text[i:i + 2]]))
            i += 2
        else:
            return False
    if not digits:
        return None
    return (digits[0], digits[1]) if len(digits) == 2 else False


# The hex digits a drafter may type for -y under -j: ASCII in either case,
# and the full-width ０ to ９, Ａ to Ｆ and ａ to ｆ.
HEX_DIGITS = {}
for k, c in enumerate("0123456789abcdef"):
    HEX_DIGITS[c.encode()] = k
    HEX_DIGITS[c.upper().encode()] = k
    HEX_DIGITS[chr(0xFF10 + k if k < 10 else 0xFF21 + k - 10).encode("cp932")] = k
    if k >= 10:
        HEX_DIGITS[chr(0xFF41 + k - 10).encode("cp932")] = k


def drafters_layer(text):
    """The -y value as typed into the host's prompt under -j: the layer, or
    None when it is not one hex digit (ASCII or full-width) once blanks and
    ideographic spaces are left out."""
    digits = []
    i = 0
    while i < len(text):
        if text[i:i + 1] == b" ":
            i += 1
        elif text[i:i + 2] == IDEOGRAPHIC_SPACE:
            i += 2
        elif text[i:i + 1] in HEX_DIGITS:
            digits.append(HEX_DIGITS[text[i:i + 1]])
            i += 1
        elif text[i:i + 2] in HEX_DIGITS:
            digits.append(HEX_DIGITS[text[i:i + 2]])
            i += 2
        else:
            return None
    return digits[0] if len(digits) == 1 else None

COUNT, RECORD = 0, 1

# PointTable slots: corners 1 to MAX_CORNERS, then the query slots and the
# three reference points. Without -m only corners 1 to 9 are ever stored.
MAX_CORNERS = 99
QUERY, QUERY_END = MAX_CORNERS + 1, MAX_CORNERS + 2
REFS = (MAX_CORNERS + 3, MAX_CORNERS + 4, MAX_CORNERS + 5)


def normalised_ends(start, end, whole):
    """An arc's start and end after the out-of-range rule (an angle below 0
    or at 720 and above taken modulo 360, never -0), one 360 off a start at
    or above 360 and an end above it, and 0 to 0 as the full turn. A whole
    turn as read ends where it starts, unless it is 0 to 360: cut, it is the
    full turn split at its start."""
    def fold(a):
        if a < 0 or a >= 720:
            a = c_fmod(a, 360)
            if a < 0:
                a = a + 360
            if a == 0:
                a = 0.0
        return a
    start = fold(start)
    end = fold(end)
    if start >= 360:
        start -= 360
    if end > 360:
        end -= 360
    if start == 0 and end == 0:
        end = 360.0
    if whole and not (start == 0 and end == 360):
        end = start
    return start, end


def read_lines(data):
    """Whole lines, CR dropped, 0x1A ends the file, final LF added."""
    k = data.find(b"\x1a")
    if k >= 0:
        data = data[:k]
    data = data.replace(b"\r", b"")
    parts = data.split(b"\n")
    lines = [p + b"\n" for p in parts[:-1]]
    if parts[-1] != b"":
        lines.append(parts[-1] + b"\n")
    return lines


# What a drafter types into the host's #c prompt with the IME on: the CP932
# full-width digits ０ to ９ and the signs ＋ and －, read as their ASCII forms
# wherever the ASCII form would be read.
FULL_WIDTH = {"０１２３４５６７８９＋－"[k].encode("cp932"): "0123456789+-"[k].encode()
              for k in range(12)}
C_SPACE = b" \t\n\v\f\r"


def as_ascii_number(text):
    """The leading decimal number of text, in ASCII: white space, at most one
    sign, then digits; full-width digits and signs count, anything else ends it."""
    i = 0
    while i < len(text) and text[i:i + 1] in C_SPACE:
        i += 1
    out = text[:i]

    def char_at(i):
        two = text[i:i + 2]
        if two in FULL_WIDTH:
            return FULL_WIDTH[two], 2
        return text[i:i + 1], 1

    c, n = char_at(i)
    if c in (b"+", b"-"):
        out += c
        i += n
    while True:
        c, n = char_at(i)
        if not (len(c) == 1 and b"0" <= c <= b"9"):
            return out
        out += c
        i += n


# Arguments that ask for the help text instead of a run: nothing is read or
# written and the status is 0.
HELP_REQUESTS = (b"--help", b"/?", b"-?")


def to_dos(b):
    return b.replace(b"\n", b"\r\n")


class Run:
    def __init__(self, args):
        self.out = bytearray()      # work file (LF form)
        self.stdout = bytearray()
        self.stderr = bytearray()
        self.showBanner = True
        self.showProgress = True
        self.echo = False
        self.keyC = 0
        self.keyT = 0
        self.manyCorners = False    # -m: up to 99 corners, no nine-corner tables
        self.eraseOutside = False   # -o: keep the inside, lose the outside
        self.cutEllipses = False    # -l: ellipses are cut as well
        self.precise = False        # -p: whole figures as read, shortest numbers
        self.keepBoundary = False   # -k: a probe on an edge is on the kept side
        self.forDrafter = False     # -j: as a batch file runs it
        self.keyText = b""          # what followed the last -e
        self.noLimit = False        # -n: every record, however many
        self.moveLayer = None       # -y<h>: what would be erased goes on layer h
        self.layerTexts = []        # what followed the letter of each -y, in order
        self.outLayer = 0           # -y: the layer the output is on, by its last ly line
        self.plSide = False         # -y: whether the open output polyline is a moved one
        self.rec = b""              # the record being handled, as read
        self.wholeTurnAsRead = True
        for a in args:
            if a[:1] in (b"-", b"/"):
                self.parse_option(a)
        # By hand each -y takes one hex digit or is illegal (and leaves the
        # layer as it was); under -j, wherever it stands, the last one is read
        # as a drafter typed it, when the run begins.
        if not self.forDrafter:
            for text in self.layerTexts:
                if len(text) == 1 and text in b"0123456789abcdefABCDEF":
                    self.moveLayer = int(text, 16)
                else:
                    self.stderr += b"\nIllegal Option.\n"
        # The scan's messages wait for -j, wherever it stands.
        scanned, self.stderr = bytes(self.stderr), bytearray()
        self.tell(scanned)
        # region
        self.PX = [0.0] * (REFS[2] + 1)
        self.PY = [0.0] * (REFS[2] + 1)
        self.vc = 0
        self.given = set()          # corners some record gave (-m only)
        self.tol = 0.00032
        self.scales = [0.0] * 16
        self.regionPending = True
        # attributes
        self.cur = {k: 0 for k in ("cn", "pn", "lg", "ly", "lt", "lc")}
        self.first = {k: 20 for k in self.cur}
        self.firstSized = None      # the cn record as read that the closing block restates
        self.firstFont = None       # the first font record, restated after the cn line
        self.pendingZ = 0
        self.latchedZ = 0
        self.plMode = 0
        self.plOpen = 0
        # cut list
        self.CX = [0.0] * (2 * MAX_CORNERS + 4)
        self.CY = [0.0] * (2 * MAX_CORNERS + 4)
        self.ns = 3
        # current segment / circle
        self.x1 = self.y1 = self.x2 = self.y2 = 0.0
        self.cx = self.cy = self.r = 0.0
        self.ratio = 1.0
        self.tilt = 0.0

    # ------------------------------------------------------------ options
    def parse_option(self, a):
        letter = a[1:2].lower()
        if letter == b"u":
            self.showBanner = False
        elif letter == b"c":
            self.showProgress = False
        elif letter == b"e":
            self.keyC = 0
            self.keyT = 0
            rest = a[2:]
            self.keyText = rest
            if rest:
                n = libc.atoi(as_ascii_number(rest))
                q = abs(n) // 10
                if n < 0:
                    q = -q
                rm = n - q * 10
                self.keyC = i16(q)
                self.keyT = i16(rm)
        elif letter == b"b":
            self.echo = True
            if a[2:3] == b"1":
                self.echo = False
        elif letter == b"m":
            self.manyCorners = True
        elif letter == b"o":
            self.eraseOutside = True
        elif letter == b"l":
            self.cutEllipses = True
        elif letter == b"p":
            self.precise = True
        elif letter == b"k":
            self.keepBoundary = True
        elif letter == b"j":
            self.forDrafter = True
        elif letter == b"n":
            self.noLimit = True
        elif letter == b"y":
            self.layerTexts.append(a[2:])
        else:
            self.stderr += b"\nIllegal Option.\n"

    def tell(self, text):
        """A message for standard error; under -j each of its lines is
        followed by its explanation, after the end of an open progress line."""
        if not self.forDrafter or not text:
            self.stderr += text
            return
        if self.stdout.endswith(b"\r"):
            self.stdout += b"\n"
        for line in text.splitlines(keepends=True):
            self.stderr += line
            self.stderr += next((x for start, x in EXPLANATIONS if line.startswith(start)), b"")

    def tell_console(self, text):
        """A message that goes to the console, or under -j among the others."""
        if self.forDrafter:
            self.tell(text)
        else:
            self.stdout += text

    # ------------------------------------------------------------ kernel
    def accept(self, a, b, c, d, x, y, mode, PX, PY):
        tol = fdiv(self.tol, 100) if mode == COUNT else self.tol

        def passes(P, Q):
            okx = (PX[P] - tol < x and x < PX[Q] + tol) or (PX[Q] - tol < x and x < PX[P] + tol)
            oky = (PY[P] - tol < y and y < PY[Q] + tol) or (PY[Q] - tol < y and y < PY[P] + tol)
            return okx and oky
        if passes(a, b) and passes(c, d):
            if mode == RECORD:
                self.CX[self.ns] = x
                self.CY[self.ns] = y
            self.ns += 1

    @staticmethod
    def line_form(PX, PY, p, q):
        """The form of the line through slots p and q, not vertical: a flat
        line y = m*x + k as (False, m, k), a steep one (|dx| < |dy|, with d
        the first slot minus the second) x = n*y + h as (True, n, h)."""
        dx = PX[p] - PX[q]
        dy = PY[p] - PY[q]
        if abs(dx) < abs(dy):
            n = fdiv(dx, dy)
            return True, n, PX[p] - n * PY[p]
        m = fdiv(dy, dx)
        return False, m, PY[p] - m * PX[p]

    def intersect_edge(self, a, b, c, d, mode):
        PX, PY = self.PX, self.PY
        acc = lambda X, Y: self.accept(a, b, c, d, X, Y, mode, PX, PY)
        if PX[c] == PX[d]:
            X = PX[c]
            if PX[a] == PX[b]:
                if PX[a] == PX[c]:
                    acc(X, PY[a])
                    acc(X, PY[b])
                return
            steep1, s1, t1 = self.line_form(PX, PY, a, b)
            acc(X, fdiv(X - t1, s1) if steep1 else s1 * X + t1)
            return
        steep2, s2, t2 = self.line_form(PX, PY, c, d)
        if PX[a] == PX[b]:
            X = PX[a]
            acc(X, fdiv(X - t2, s2) if steep2 else s2 * X + t2)
            return
        steep1, s1, t1 = self.line_form(PX, PY, a, b)
        if not steep1 and steep2:
            # y = m1*x + k1 and x = n2*y + h2
            Y = fdiv(s1 * t2 + t1, 1 - s1 * s2)
            acc(s2 * Y + t2, Y)
            return
        if steep1 and not steep2:
            # x = n1*y + h1 and y = m2*x + k2
            X = fdiv(s1 * t2 + t1, 1 - s1 * s2)
            acc(X, s2 * X + t2)
            return
        # Both of one form: equal slopes coincide or are parallel.
        if s1 == s2 and t1 == t2:
            acc(PX[a], PY[a])
            acc(PX[b], PY[b])
            return
        if s1 == s2:
            return
        V = fdiv(t2 - t1, s1 - s2)
        U = s2 * V + t2
        if steep2:
            acc(U, V)
        else:
            acc(V, U)

    def edges(self):
        n = self.vc
        for i in range(1, n):
            yield i, i + 1
        yield n, 1

    def cut_segment(self):
        self.PX[QUERY], self.PY[QUERY] = self.x1, self.y1
        self.PX[QUERY_END], self.PY[QUERY_END] = self.x2, self.y2
        for i, j in self.edges():
            self.intersect_edge(i, j, QUERY, QUERY_END, RECORD)

    def point_inside(self):
        votes = 0
        for R in REFS:
            self.ns = 3
            for i, j in self.edges():
                self.intersect_edge(i, j, QUERY, R, COUNT)
            if (self.ns - 3) % 2 == 1:
                votes += 1
        return 1 if votes >= 2 else 0

    def piece_inside(self, k):
        self.PX[QUERY] = fdiv(self.CX[k] + self.CX[k + 1], 2)
        self.PY[QUERY] = fdiv(self.CY[k] + self.CY[k + 1], 2)
        return self.point_inside()

    def on_edge(self, x, y):
        """-k: whether (x, y) lies on an edge A-B: within the edge's box
        widened by the recording tolerance, strictly, and with
        d = (xb - xa)(y - ya) - (yb - ya)(x - xa) and L2 the edge's squared
        length, d*d < tol*tol*L2."""
        PX, PY, t = self.PX, self.PY, self.tol
        for a, b in self.edges():
            okx = (PX[a] - t < x and x < PX[b] + t) or (PX[b] - t < x and x < PX[a] + t)
            oky = (PY[a] - t < y and y < PY[b] + t) or (PY[b] - t < y and y < PY[a] + t)
            if not (okx and oky):
                continue
            ex = PX[b] - PX[a]
            ey = PY[b] - PY[a]
            d = ex * (y - PY[a]) - ey * (x - PX[a])
            L2 = ex * ex + ey * ey
            if d * d < t * t * L2:
                return True
        return False

    def probe(self, k):
        """The inside answer for the middle of CutList points k and k + 1 (a
        line piece, a point, a text's probe); under -k a middle on an edge
        answers as the kept side."""
        x = fdiv(self.CX[k] + self.CX[k + 1], 2)
        y = fdiv(self.CY[k] + self.CY[k + 1], 2)
        if self.keepBoundary and self.on_edge(x, y):
            return 1 if self.eraseOutside else 0
        return self.piece_inside(k)

    def num(self, v):
        """A number of a record the tool builds."""
        return shortest(v) if self.precise else fe(v)

    def kept(self, inside):
        """Whether a piece, point or text with this inside answer is written."""
        return inside == 1 if self.eraseOutside else inside == 0

    def on_side(self, inside, moved):
        """Whether the answer puts a piece on the kept side, or (moved) on the
        side -y moves."""
        return not self.kept(inside) if moved else self.kept(inside)

    def sides(self):
        """The sides that are written: the kept one, and under -y the moved one."""
        return (False,) if self.moveLayer is None else (False, True)

    def to_layer(self, moved=False):
        """-y: the ly line that puts the output on the layer of the next
        record, h for a moved one and the input's current layer for any
        other, when it is not there."""
        if self.moveLayer is None:
            return
        layer = self.moveLayer if moved else self.cur["ly"]
        if self.outLayer != layer:
            self.out += b"ly%x\n" % (layer & 0xFFFF)
            self.outLayer = layer

    # ------------------------------------------------------------ region
    def setup_region(self):
        msg = lambda n: self.tell_console((REGION_MSG % n).encode("cp932"))
        if self.vc < 3:
            msg(self.vc)
            return -1
        if self.vc > (MAX_CORNERS if self.manyCorners else 9):
            msg(self.vc)
            return -1
        if self.manyCorners and any(i not in self.given for i in range(1, self.vc + 1)):
            msg(self.vc)
            return -1
        # remove repeated vertices
        n = self.vc
        i = 1
        while i < n:
            j = i + 1
            while j <= n:
                if self.PX[j] == self.PX[i] and self.PY[j] == self.PY[i]:
                    for k in range(j, n):
                        self.PX[k] = self.PX[k + 1]
                        self.PY[k] = self.PY[k + 1]
                    n -= 1
                else:
                    j += 1
            i += 1
        self.vc = n
        if n < 3:
            msg(n)
            return -1
        if self.echo:
            f = self.num
            for i in range(1, n):
                self.out += (" %s %s %s %s\n" % (f(self.PX[i]), f(self.PY[i]), f(self.PX[i + 1]), f(self.PY[i + 1]))).encode()
            self.out += (" %s %s %s %s\n" % (f(self.PX[n]), f(self.PY[n]), f(self.PX[1]), f(self.PY[1]))).encode()
            self.out += b"##\n"
        lg = self.cur["lg"]
        s = 1.0
        if 0 <= lg <= 15:
            v = self.scales[lg]
            if v > 0 and v != math.inf:
                s = v
        self.tol = self.tol * s
        minX = self.PX[1]
        minY = self.PY[1]
        for i in range(2, n + 1):
            if self.PX[i] < minX:
                minX = self.PX[i]
            if self.PY[i] < minY:
                minY = self.PY[i]
        r1, r2, r3 = REFS
        self.PX[r1], self.PY[r1] = minX - 10 * s, minY - 8 * s
        self.PX[r2], self.PY[r2] = minX - 10.5 * s, minY - 8 * s
        self.PX[r3], self.PY[r3] = minX - 11 * s, minY - 8 * s
        return 1

    # ------------------------------------------------------------ writers
    def zline(self):
        if self.latchedZ > 0:
            self.out += b"z%d\n" % self.latchedZ

    def write_back(self, rec, moved=False):
        self.to_layer(moved)
        self.zline()
        self.out += rec

    # ------------------------------------------------------------ lines
    @staticmethod
    def dir_class(xa, ya, xb, yb):
        vx = xa - xb
        vy = ya - yb
        if vx == 0 and vy == 0:
            return 0
        th = c_atan2(vy, vx)
        h = fdiv(PI, 2)
        if 0 <= th < h:
            return 1
        if h <= th <= PI:
            return 2
        if -PI <= th <= -h:
            return 3
        return 4

    def clip_line(self):
        pieces = []
        self.CX[1], self.CY[1] = self.x1, self.y1
        self.CX[2], self.CY[2] = self.x2, self.y2
        self.ns = 3
        self.cut_segment()
        # OrderCutPoints; with -m the list holds every crossing
        if self.ns > 21 and not self.manyCorners:
            self.ns = 21
        t2 = self.tol * self.tol
        cnt = self.ns - 1
        i = 1
        while i < cnt:
            j = i + 1
            while j <= cnt:
                dx = self.CX[i] - self.CX[j]
                dy = self.CY[i] - self.CY[j]
                if dx * dx < t2 and dy * dy < t2:
                    for k in range(j, cnt):
                        self.CX[k] = self.CX[k + 1]
                        self.CY[k] = self.CY[k + 1]
                    cnt -= 1
                else:
                    j += 1
            i += 1
        # insertion sort: a steep segment by y alone, in the direction in
        # which its x ascends; any other by x then y
        dx = self.x1 - self.x2
        dy = self.y1 - self.y2
        if self.x1 != self.x2 and abs(dx) < abs(dy):
            if (dx < 0) == (dy < 0):
                later = lambda b, px, py: self.CY[b] > py
            else:
                later = lambda b, px, py: self.CY[b] < py
        else:
            later = lambda b, px, py: self.CX[b] > px or (self.CX[b] == px and self.CY[b] > py)
        for a in range(2, cnt + 1):
            px, py = self.CX[a], self.CY[a]
            b = a - 1
            while b >= 1 and later(b, px, py):
                self.CX[b + 1] = self.CX[b]
                self.CY[b + 1] = self.CY[b]
                b -= 1
            self.CX[b + 1], self.CY[b + 1] = px, py
        self.ns = cnt + 1
        n = cnt
        merged = []
        wholes = {}
        for moved in self.sides():
            pieces, wholes[moved] = self.line_side_pieces(n, moved)
            merged.append(self.oriented(pieces))
        # Both sides in their order along the line: a moved piece first only
        # when its key is strictly smaller.
        kept, moves = merged[0], merged[1] if len(merged) > 1 else []
        order = []
        while kept or moves:
            if moves and (not kept or moves[0][0] < kept[0][0]):
                order.append((True, moves.pop(0)[1]))
            else:
                order.append((False, kept.pop(0)[1]))
        f = self.num
        for idx, (moved, p) in enumerate(order, 1):
            layer = self.moveLayer if moved else self.cur["ly"]
            goes_on = self.plOpen == 1 and idx == 1 and self.plSide == moved and \
                (self.moveLayer is None or self.outLayer == layer)
            if self.plMode == 1 and not goes_on:
                self.out += b"#\n"
                self.to_layer(moved)
                self.out += b"pl\n"
            else:
                self.to_layer(moved)
            self.zline()
            if wholes[moved]:
                self.out += self.rec
            else:
                self.out += (" %s %s %s %s\n" % (f(p[0]), f(p[1]), f(p[2]), f(p[3]))).encode()
        if self.plMode == 1:
            if not order:
                self.plOpen = 0
            else:
                self.plSide = order[-1][0]
                t = fdiv(self.tol, 10)
                ex, ey = order[-1][1][2], order[-1][1][3]
                if (self.x2 - t < ex < self.x2 + t) and (self.y2 - t < ey < self.y2 + t):
                    self.plOpen = 1
                else:
                    self.plOpen = 0

    def line_side_pieces(self, n, moved):
        """The pieces of the n ordered cut points on one side, and whether the
        line is whole there."""
        if self.precise:
            return self.joined_line_pieces(n, moved)
        pieces = []
        for k in range(1, n):
            if not self.on_side(self.probe(k), moved):
                continue
            if fe(self.CX[k]) == fe(self.CX[k + 1]) and fe(self.CY[k]) == fe(self.CY[k + 1]):
                continue
            if len(pieces) >= 17 and not self.manyCorners:
                self.tell_console(b"error oline=%d\n" % 19)
                continue
            pieces.append([self.CX[k], self.CY[k], self.CX[k + 1], self.CY[k + 1]])
        return pieces, False

    def oriented(self, pieces):
        """OrientPieces: each piece turned to the line's direction, then
        sorted by the squared distance of its start from the line's start;
        the pieces with their keys."""
        c0 = self.dir_class(self.x1, self.y1, self.x2, self.y2)
        keyed = []
        for p in pieces:
            if self.dir_class(p[0], p[1], p[2], p[3]) != c0:
                p[0], p[1], p[2], p[3] = p[2], p[3], p[0], p[1]
            dx = self.x1 - p[0]
            dy = self.y1 - p[1]
            keyed.append((dx * dx + dy * dy, p))
        for a in range(1, len(keyed)):
            item = keyed[a]
            b = a - 1
            while b >= 0 and item[0] < keyed[b][0]:
                keyed[b + 1] = keyed[b]
                b -= 1
            keyed[b + 1] = item
        return keyed

    def joined_line_pieces(self, n, moved=False):
        """-p: the kept pieces of the n ordered cut points, a piece skipped
        only when its ends are equal doubles, each kept piece that starts at
        the last kept one's end joined to it; whole when every piece of
        length above zero is kept and none capped (then the one piece is the
        segment). One point left (a line of length zero or one shorter than
        the tolerance box) is the line's middle as a point."""
        if n < 2:
            self.CX[1], self.CY[1] = self.x1, self.y1
            self.CX[2], self.CY[2] = self.x2, self.y2
            if self.on_side(self.probe(1), moved):
                return [[self.x1, self.y1, self.x2, self.y2]], True
            return [], False
        pieces = []
        every = True
        for k in range(1, n):
            if self.CX[k] == self.CX[k + 1] and self.CY[k] == self.CY[k + 1]:
                continue
            if not self.on_side(self.probe(k), moved):
                every = False
                continue
            if pieces and pieces[-1][2] == self.CX[k] and pieces[-1][3] == self.CY[k]:
                pieces[-1][2], pieces[-1][3] = self.CX[k + 1], self.CY[k + 1]
                continue
            if len(pieces) >= 17 and not self.manyCorners:
                self.tell_console(b"error oline=%d\n" % 19)
                every = False
                continue
            pieces.append([self.CX[k], self.CY[k], self.CX[k + 1], self.CY[k + 1]])
        if every and pieces:
            return [[self.x1, self.y1, self.x2, self.y2]], True
        return pieces, False

    # ------------------------------------------------------------ circles
    def circle_cuts(self, S, E):
        """The angles at which the region's edges cut the circle, found in its
        own frame: every vertex moved by the centre, the circle about the
        origin there, a candidate (u, w) tested on the edge as
        (cx + u, cy + w), its angle atan2(w, u)."""
        cx, cy = self.cx, self.cy
        self.frame_cuts(S, E, lambda x, y: (x - cx, y - cy),
                        lambda u, w: (cx + u, cy + w))

    def frame_cuts(self, S, E, to_frame, to_drawing):
        """The angles at which the region's edges cut a circle or an ellipse,
        appended from slot ns on: every vertex goes into the figure's frame,
        where it is the circle of radius r about the origin, the circle's
        formulas run there, and each candidate comes back into the drawing
        for the box test; its angle is taken in the frame."""
        r, t = self.r, self.tol
        PX, PY = self.PX, self.PY

        def candidate(i, j, u, w):
            x, y = to_drawing(u, w)
            okx = (PX[i] - t < x and x < PX[j] + t) or (PX[j] - t < x and x < PX[i] + t)
            oky = (PY[i] - t < y and y < PY[j] + t) or (PY[j] - t < y and y < PY[i] + t)
            if not (okx and oky):
                return
            if u == 0 and w == 0:
                return
            a = fdiv(c_atan2(w, u) * 180, PI)
            if a < 0:
                a = a + 360
            if S < E:
                ok = S < a < E
            else:
                ok = (0 <= a < E) or (S < a <= 360)
            if ok:
                self.CX[self.ns] = a
                self.ns += 1

        for i, j in self.edges():
            ui, wi = to_frame(PX[i], PY[i])
            uj, wj = to_frame(PX[j], PY[j])
            if ui == uj:
                u = ui
                D = -u * u - 0.0 * 0.0 + r * r + 2 * u * 0.0
                if D >= 0:
                    s = c_sqrt(D)
                    candidate(i, j, u, 0.0 + s)
                    candidate(i, j, u, 0.0 - s)
                continue
            if abs(ui - uj) < abs(wi - wj):
                # Steeper than 45 degrees in the frame: u = m*w + b, solved for w.
                m = fdiv(ui - uj, wi - wj)
                b = ui - m * wi
                A = 1 + m * m
                p = fdiv(m * b - 0.0 - m * 0.0, A)
                q = fdiv(0.0 * 0.0 + b * b + 0.0 * 0.0 - r * r - 2 * b * 0.0, A)
                if p * p >= q:
                    s = c_sqrt(p * p - q)
                    w = -p + s
                    candidate(i, j, m * w + b, w)
                    w = -p - s
                    candidate(i, j, m * w + b, w)
                continue
            m = fdiv(wi - wj, ui - uj)
            b = wi - m * ui
            A = 1 + m * m
            p = fdiv(m * b - 0.0 - m * 0.0, A)
            q = fdiv(0.0 * 0.0 + b * b + 0.0 * 0.0 - r * r - 2 * b * 0.0, A)
            if p * p >= q:
                s = c_sqrt(p * p - q)
                u = -p + s
                candidate(i, j, u, m * u + b)
                u = -p - s
                candidate(i, j, u, m * u + b)

    def write_ci(self, s, e, ratio, tilt, moved=False):
        self.to_layer(moved)
        self.zline()
        f = self.num
        if s == 0 and e == 360 and ratio == 1 and tilt == 0:
            self.out += ("ci %s %s %s\n" % (f(self.cx), f(self.cy), f(self.r))).encode()
        else:
            self.out += ("ci %s %s %s %s %s %s %s\n" % (f(self.cx), f(self.cy), f(self.r), f(s), f(e), f(ratio), f(tilt))).encode()

    def clip_circle(self, start, end):
        k = self.ratio
        if self.cutEllipses and math.isfinite(k) and k > 0 and k != 1:
            self.clip_ellipse(start, end)
            return
        if 0 < self.ratio < 1:
            if self.precise:
                self.write_back(self.rec)   # an uncut ellipse is kept whole
            else:
                self.write_ci(start, end, self.ratio, self.tilt)
            return
        # A whole number of turns apart as read is a whole turn, whatever
        # rounding the tilt brings into the two angles.
        turns = end - start
        whole = self.wholeTurnAsRead and math.isfinite(turns) and c_fmod(turns, 360) == 0
        start = start + self.tilt
        end = end + self.tilt
        self.tilt = 0.0

        start, end = normalised_ends(start, end, whole)
        self.CX[1], self.CX[2] = start, end
        AS, AE = start, end
        self.ns = 3
        # Radius 0: no cuts at all; the centre decides.
        if self.r != 0:
            self.circle_cuts(AS, AE)
        # Uncut, a whole turn (or an arc whose ends are equal) is the full circle.
        if self.ns == 3 and (AS == AE or whole) and not (AS == 0 and AE == 360):
            AS, AE = 0.0, 360.0
            self.CX[1], self.CX[2] = AS, AE
        ang, ns = self.order_arc_cuts(AS, AE, self.r)
        for moved in self.sides():
            table, whole = self.arc_side_pieces(ang, ns, AS, AE, self.arc_piece_status, moved)
            if self.precise and whole:
                self.write_back(self.rec, moved)
                continue
            for s, e in table:
                self.write_ci(s, e, self.ratio, self.tilt, moved)

    def order_arc_cuts(self, AS, AE, R):
        """The cut angles from slot 1 to ns sorted, near-duplicates within the
        angular tolerance at radius R removed, the closing entry appended: the
        angles and the slot after the last."""
        ang = self.CX
        if self.ns >= 21 and not self.manyCorners:
            self.ns = 21
        cnt = self.ns - 1
        for a in range(2, cnt + 1):
            v = ang[a]
            b = a - 1
            while b >= 1 and ang[b] > v:
                ang[b + 1] = ang[b]
                b -= 1
            ang[b + 1] = v
        t = self.tol
        T = 0.0 if R == 0 else fdiv(32400 * (t * t), (R * R) * (PI * PI))
        ns = cnt + 1
        a = 1
        while a < ns - 1:
            d = a + 1
            while d < ns:
                df = ang[a] - ang[d]
                if df * df < T:
                    for k in range(d, ns - 1):
                        ang[k] = ang[k + 1]
                    ns -= 1
                else:
                    d += 1
            a += 1
        if not (AS == 0 and AE == 360):
            ang[ns] = ang[1]
            ns += 1
        return ang, ns

    def arc_side_pieces(self, ang, ns, AS, AE, piece_status, moved=False):
        """The pieces on one side (the kept side, or the moved one) by
        piece_status (capped at 26 with "error oline=28" unless -m), joined
        across 0 when the first starts at 0 and the last ends at 360; and
        whether the figure is whole there (one piece from AS to AE). Under -p
        pieces that meet are joined as they are taken, the last joins the
        first where it ends at the first's start (or at 360 where the first
        starts at 0), and the figure is whole when every piece on the arc lies
        on the side and none is capped."""
        if self.precise:
            return self.joined_arc_pieces(ang, ns, AS, AE, piece_status, moved)
        table = []
        for k in range(1, ns - 1):
            st = piece_status(ang[k], ang[k + 1], AS, AE)
            if st != 5 and self.on_side(st, moved) and ang[k] != ang[k + 1]:
                if len(table) >= 26 and not self.manyCorners:
                    self.tell_console(b"error oline=%d\n" % 28)
                    continue
                table.append([ang[k], ang[k + 1]])
        if len(table) >= 2 and table[0][0] == 0 and table[-1][1] == 360:
            table[0][0] = table[-1][0]
            table.pop()
        return table, len(table) == 1 and table[0] == [AS, AE]

    def joined_arc_pieces(self, ang, ns, AS, AE, piece_status, moved=False):
        if all(ang[k] == ang[k + 1] for k in range(1, ns - 1)):
            # No piece has a length: the ends and every cut merged into one
            # angle. The figure lies where the whole turn from that angle
            # round to itself has its middle, or, where that is off the arc
            # (an arc shorter than the tolerance), where the arc has it.
            st = piece_status(ang[1], ang[1], AS, AE)
            if st == 5:
                st = piece_status(AS, AE, AS, AE)
            if st != 5 and self.on_side(st, moved):
                return [[AS, AE]], True
            return [], False
        table = []
        every = True
        for k in range(1, ns - 1):
            a, b = ang[k], ang[k + 1]
            if a == b:
                continue
            st = piece_status(a, b, AS, AE)
            if st == 5:
                continue
            if not self.on_side(st, moved):
                every = False
                continue
            if table and table[-1][1] == a:
                table[-1][1] = b
                continue
            if len(table) >= 26 and not self.manyCorners:
                self.tell_console(b"error oline=%d\n" % 28)
                every = False
                continue
            table.append([a, b])
        if len(table) >= 2 and (table[-1][1] == table[0][0] or
                                (table[0][0] == 0 and table[-1][1] == 360)):
            table[0][0] = table[-1][0]
            table.pop()
        return table, every and len(table) > 0

    # ------------------------------------------------------------ ellipses (-l)
    def ellipse_frame(self):
        turn = fdiv(PI * self.tilt, 180)
        return c_cos(turn), c_sin(turn)

    def ellipse_cuts(self, S, E):
        """The parametric angles at which the region's edges cut the ellipse:
        its frame is the one in which it is the circle of radius r about the
        origin."""
        if self.r == 0:
            return
        cs, sn = self.ellipse_frame()
        cx, cy, k = self.cx, self.cy, self.ratio

        def to_frame(x, y):
            dx = x - cx
            dy = y - cy
            return dx * cs + dy * sn, fdiv(dy * cs - dx * sn, k)

        def to_drawing(u, w):
            return cx + (u * cs - (k * w) * sn), cy + (u * sn + (k * w) * cs)

        self.frame_cuts(S, E, to_frame, to_drawing)

    def clip_ellipse(self, start, end):
        """-l: a ci record whose ratio k is finite, above 0 and not 1."""
        as_read = (start, end)
        turns = end - start
        whole = math.isfinite(turns) and c_fmod(turns, 360) == 0

        # The tilt is not added: it turns the frame and goes with every piece.
        # Whole turns as for circles: cut, the full ellipse split at its start.
        start, end = normalised_ends(start, end, whole)
        AS, AE = start, end
        self.CX[1], self.CX[2] = AS, AE
        self.ns = 3
        self.ellipse_cuts(AS, AE)
        if self.ns == 3 and (AS == AE or whole) and not (AS == 0 and AE == 360):
            AS, AE = 0.0, 360.0
            self.CX[1], self.CX[2] = AS, AE
        # The angular tolerance at the larger semi-axis.
        R = self.r * self.ratio if self.ratio > 1 else self.r
        ang, ns = self.order_arc_cuts(AS, AE, R)
        for moved in self.sides():
            table, whole = self.arc_side_pieces(ang, ns, AS, AE, self.ellipse_piece_status, moved)
            if whole:
                # Kept whole: written as without -l, with the values as read, or
                # under -p as the record as read.
                if self.precise:
                    self.write_back(self.rec, moved)
                    continue
                table = [list(as_read)]
            for s, e in table:
                self.write_ci(s, e, self.ratio, self.tilt, moved)

    def ellipse_piece_status(self, a, b, S, E):
        if a < b:
            m = fdiv(a + b, 2)
        else:
            m = fdiv(a + b + 360, 2)
            if m > 360:
                m = m - 360
        if S < E:
            on = S < m < E
        else:
            on = (0 <= m < E) or (S < m <= 360)
        if not on:
            return 5
        cs, sn = self.ellipse_frame()
        u = self.r * c_cos(fdiv(PI * m, 180))
        w = (self.r * self.ratio) * c_sin(fdiv(PI * m, 180))
        self.PX[QUERY] = self.cx + (u * cs - w * sn)
        self.PY[QUERY] = self.cy + (u * sn + w * cs)
        return self.point_inside()

    def arc_piece_status(self, a, b, S, E):
        if a < b:
            m = fdiv(a + b, 2)
        else:
            m = fdiv(a + b + 360, 2)
            if m > 360:
                m = m - 360
        if S < E:
            on = S < m < E
        else:
            on = (0 <= m < E) or (S < m <= 360)
        if not on:
            return 5
        self.PX[QUERY] = self.cx + self.r * c_cos(fdiv(PI * m, 180))
        self.PY[QUERY] = self.cy + self.r * c_sin(fdiv(PI * m, 180))
        return self.point_inside()

    # ------------------------------------------------------------ dispatch
    def key_match(self):
        return self.keyC == self.cur["lc"] and self.keyT == self.cur["lt"]

    def attr(self, name, rec, conv):
        if conv == b"%x":
            n, v = scan(tail_of(rec, 3), b"%x", ctypes.c_uint, 1, [self.cur[name] & 0xFFFF])
        else:
            n, v = scan(tail_of(rec, 3), b"%d", ctypes.c_int, 1, [self.cur[name]])
        if n == 1:
            self.cur[name] = i16(v[0])
        if self.first[name] == 20:
            self.first[name] = self.cur[name]
            if name == "cn":
                # A sized text type ("cn0", a blank, more text) that sets the
                # first value is restated as read.
                self.firstSized = rec if rec.rstrip(b"\n")[:4] == b"cn0 " and len(rec.rstrip(b"\n")) > 4 else None
        if name == "cn" and self.firstFont is None and rec[2:3] == b'"':
            self.firstFont = rec
        return n == 1

    def latch(self):
        self.latchedZ = self.pendingZ
        self.pendingZ = 0

    def dispatch(self, rec):
        self.rec = rec
        c0 = rec[0:1]
        c1 = rec[1:2]
        if c0 in (b"c", b"p", b" "):
            self.latch()
        if c0 == b"l":
            read = False
            if c1 in (b"g", b"y"):
                read = self.attr("l" + c1.decode(), rec, b"%x")
            elif c1 in (b"t", b"c"):
                self.attr("l" + c1.decode(), rec, b"%d")
            if c1 != b"y":
                self.to_layer()
            elif read:
                self.outLayer = self.cur["ly"]  # the record itself puts the output there
            self.out += rec
        elif c0 == b"c":
            if c1 == b"n":
                self.attr("cn", rec, b"%x")
                self.to_layer()
                self.out += rec
            elif c1 == b"i":
                if self.key_match():
                    self.to_layer()
                    self.out += b"z%d\n" % self.latchedZ + rec
                elif self.regionPending:
                    self.write_back(rec)
                else:
                    n, v = scan(tail_of(rec, 3), b"%le", ctypes.c_double, 7,
                                [self.cx, self.cy, self.r, 0.0, 360.0, 1.0, 0.0])
                    if n < 3:
                        self.write_back(rec)
                    else:
                        self.cx, self.cy, self.r, st, en, self.ratio, self.tilt = v
                        self.clip_circle(st, en)
            else:
                if self.regionPending:
                    self.write_back(rec)
                else:
                    n, v = scan(tail_of(rec, 3), b"%le", ctypes.c_double, 4,
                                [self.CX[1], self.CY[1], self.CX[5], self.CY[5]])
                    if n < 4:
                        self.write_back(rec)
                    else:
                        self.CX[1], self.CY[1], self.CX[5], self.CY[5] = v
                        if self.handle_text() == 1:
                            self.write_back(rec)
                        elif self.moveLayer is not None:
                            self.write_back(rec, True)
        elif c0 == b"p":
            if c1 == b"n":
                self.attr("pn", rec, b"%x")
                self.to_layer()
                self.out += rec
            elif c1 == b"t":
                if self.regionPending:
                    self.write_back(rec)
                else:
                    n, v = scan(tail_of(rec, 3), b"%le", ctypes.c_double, 2, [self.CX[1], self.CY[1]])
                    if n < 2:
                        self.write_back(rec)
                    else:
                        self.CX[1], self.CY[1] = v
                        self.handle_point()
            elif c1 == b"l":
                self.plMode = 1
            else:
                # A p record of another kind: back as read, no z line.
                self.to_layer()
                self.out += rec
        elif c0 == b" ":
            if self.key_match():
                self.to_layer()
                self.out += b"z%d\n" % self.latchedZ + rec
            elif self.regionPending:
                self.write_back(rec)
            else:
                n, v = scan(tail_of(rec, 2), b"%le", ctypes.c_double, 4, [self.x1, self.y1, self.x2, self.y2])
                if n < 4:
                    self.write_back(rec)
                else:
                    self.x1, self.y1, self.x2, self.y2 = v
                    if self.x1 == self.x2 and self.y1 == self.y2 and not self.precise:
                        pass
                    else:
                        self.clip_line()
        elif c0 == b"z":
            n, v = scan(tail_of(rec, 2), b"%d", ctypes.c_int, 1, [self.pendingZ])
            if n == 1:
                self.pendingZ = i16(v[0])
        elif c0 == b"#":
            self.out += rec
            stop = False
            if self.regionPending:
                if self.setup_region() == -1:
                    self.out += RANGE_ERR
                    stop = True
                self.regionPending = False
            self.plMode = 0
            self.plOpen = 0
            return not stop
        elif c0 == b"h":
            if c1 == b"q":
                self.to_layer()
                self.out += b"hd\n"
            elif c1 == b"p":
                if self.regionPending:
                    self.hp(rec)
            elif c1 == b"s":
                if self.regionPending:
                    n, v = scan(tail_of(rec, 4), b"%g", ctypes.c_float, 16, self.scales)
                    self.scales = v
        elif rec != b"\n":
            # A first character the grammar does not handle: back as read.
            # Empty lines are dropped.
            self.to_layer()
            self.out += rec
        return True

    def hp(self, rec):
        if self.manyCorners:
            self.hp_many(rec)
            return
        d = b"0123456789"
        if len(rec) >= 4 and rec[2:3] in [bytes([c]) for c in d] and rec[3:4] in (b"+", b"-"):
            n, v = scan(tail_of(rec, 3), b"%d", ctypes.c_int, 1, [self.vc])
            N = v[0]
            self.vc = N
            n2, v2 = scan(tail_of(rec, 5), b"%le", ctypes.c_double, 2, [self.PX[N], self.PY[N]])
            self.PX[N], self.PY[N] = v2
        elif len(rec) >= 5 and rec[2:3] in [bytes([c]) for c in d] and rec[3:4] in [bytes([c]) for c in d] \
                and rec[4:5] in (b"+", b"-"):
            self.vc = int(rec[2:4])

    def hp_many(self, rec):
        """-m: a corner record is one whose "%d" number from position 3 is
        followed by a flag; corners 1 to 99 are stored, any number sets the count."""
        num = ctypes.c_int(0)
        used = ctypes.c_int(0)
        r = libc.sscanf(ctypes.c_char_p(tail_of(rec, 3)), ctypes.c_char_p(b"%d%n"),
                        ctypes.byref(num), ctypes.byref(used))
        if r != 1:
            return
        flag = 2 + used.value        # index of the character after the number
        if rec[flag:flag + 1] not in (b"+", b"-"):
            return
        N = num.value
        self.vc = N
        if 1 <= N <= MAX_CORNERS:
            self.given.add(N)
            n2, v2 = scan(tail_of(rec, flag + 2), b"%le", ctypes.c_double, 2, [self.PX[N], self.PY[N]])
            self.PX[N], self.PY[N] = v2

    def handle_point(self):
        self.CX[2], self.CY[2] = self.CX[1], self.CY[1]
        moved = not self.kept(self.probe(1))
        if moved and self.moveLayer is None:
            return
        if self.precise:
            self.write_back(self.rec, moved)    # a kept point keeps all its fields
            return
        self.to_layer(moved)
        self.zline()
        self.out += ("pt %s %s\n" % (fe(self.CX[1]), fe(self.CY[1]))).encode()

    def handle_text(self):
        C, D = self.CX, self.CY
        C[2], D[2] = C[1], D[1]
        C[3], D[3] = C[1] + C[5], D[1] + D[5]
        C[4], D[4] = C[3], D[3]
        # Under -k a probe on an edge answers as the kept side.
        s = self.probe(1) + self.probe(2) + self.probe(3)
        if self.eraseOutside:
            return 1 if s == 3 else 0
        return 0 if s == 3 else 1


def postpass(work):
    lines = read_lines(bytes(work))
    cls = []
    for l in lines:
        if l[0:1] == b"p" and l[1:2] == b"l":
            cls.append("H")
        elif l[0:1] == b" ":
            cls.append("L")
        elif l[0:1] == b"#":
            cls.append("S")
        else:
            cls.append("O")
    res = list(lines)
    for i in range(len(lines) - 2):
        if cls[i] == "H" and cls[i + 1] == "L" and cls[i + 2] == "S":
            res[i] = b"#pl\n"
    return b"".join(res)


def run_model(data, args, whole_turn=True, help_text=None, version=None):
    """whole_turn=False leaves out the rule that angles a whole number of turns
    apart as read make a whole turn (for a binary that predates it).
    help_text is what --help prints; "/?" and "-?" print the same.
    version is what the banner of -j names."""
    for a in args:
        if a == b"--version":
            raise ValueError("the model does not know the version")
        if a in HELP_REQUESTS:
            if help_text is None:
                raise ValueError("the model needs the help text for %r" % a)
            files = {} if data is None else {"jwc_temp.txt": data}
            return dict(files=files, stdout=help_text, stderr=b"", rc=0)
    R = Run(args)
    R.wholeTurnAsRead = whole_turn
    result = run_records(R, data, version)
    if R.forDrafter and result["rc"] == 0 and result["stderr"]:
        result["rc"] = 2
    return result


def drafters_banner(R, version):
    if version is None:
        raise ValueError("the model needs the version for the banner of -j")
    corners = "99" if R.manyCorners else "9"
    side = "外側" if R.eraseOutside else "内側"
    done = "消さずに別のレイヤへ移します" if R.layerTexts else "消去します"
    return ("kageo %s  多角形（3～%s 点）の%sを%s\n" % (version, corners, side, done)).encode("cp932")


def run_records(R, data, version):
    key = None
    if R.forDrafter:
        R.keyC = R.keyT = 0
        key = drafters_key(R.keyText)
        if R.layerTexts:
            R.moveLayer = drafters_layer(R.layerTexts[-1])
    if R.showBanner:
        R.stdout += drafters_banner(R, version) if R.forDrafter else BANNER
    bad_layer = R.forDrafter and R.layerTexts and R.moveLayer is None
    if key is False:
        R.tell(b'Cannot read erase key: "%s"\n' % R.keyText)
    if bad_layer:
        R.tell(b'Cannot read layer: "%s"\n' % R.layerTexts[-1])
    if key is False or bad_layer:
        return dict(files={"jwc_temp.txt": data}, stdout=bytes(R.stdout), stderr=bytes(R.stderr), rc=1)
    if key:
        R.keyC, R.keyT = key
        R.stdout += ("消去キー: 線色%d・線種%d\n" % key).encode("cp932")
    if R.forDrafter and R.moveLayer is not None:
        R.stdout += ("移し先のレイヤ: %X\n" % R.moveLayer).encode("cp932")
    lines = read_lines(data)
    count = len(lines) if R.noLimit else min(len(lines), 50001)
    if count > 50000 and not R.noLimit:
        R.tell(OVER_MSG % 50000)
        # The exchange file stays as it was and no work file is left.
        return dict(files={"jwc_temp.txt": data},
                    stdout=bytes(R.stdout), stderr=bytes(R.stderr), rc=1)
    i = 0
    copying = False     # after a region error every record goes back as read
    for rec in lines:
        if i >= 50000 and not R.noLimit:
            break
        if i % 32 == 0 and R.showProgress:
            R.stdout += b"  Now, processing......%u/%u\r" % (i + 1, count)
        if copying:
            R.out += rec
        elif not R.dispatch(rec):
            copying = True
        i += 1
    f = R.first
    R.out += R.firstSized or b"cn%x\n" % (f["cn"] & 0xFFFF)
    R.out += R.firstFont or b""
    R.out += b"pn%x\nlg%x\nly%x\nlt%d\nlc%d\n" % (f["pn"] & 0xFFFF, f["lg"] & 0xFFFF, f["ly"] & 0xFFFF,
                                                f["lt"], f["lc"])
    final = to_dos(postpass(R.out))
    return dict(files={"jwc_temp.txt": final}, stdout=bytes(R.stdout), stderr=bytes(R.stderr), rc=0)
