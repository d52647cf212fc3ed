# Writes small JBIG2 streams (the embedded organisation: segments without a
# file header) that use symbol dictionaries, text regions of both codings,
# refinement, aggregation, retained contexts, pattern dictionaries and
# halftone regions, from the segment syntax of ITU-T T.88. Each stream
# <name>.jb2 is decoded by jbig2dec into <name>.pbm, the picture the tests
# compare with, and jbig2dec's picture must be the one the stream was coded
# from; CODED_TRUTH below names the streams that jbig2dec reads otherwise.
# many_instances.jb2 has no picture: it asks for too much work. Run with
# jbig2dec on the path.
import os
import subprocess
import tempfile

# --- MQ coder (T.88 Annex E, table E.1) ---

QE = [
    (0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0), (0x0521, 5, 29, 0),
    (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0), (0x4801, 9, 14, 0), (0x3801, 10, 14, 0),
    (0x3001, 11, 17, 0), (0x2401, 12, 18, 0), (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1),
    (0x5401, 16, 14, 0), (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
    (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0), (0x1C01, 25, 22, 0),
    (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0), (0x1201, 29, 26, 0), (0x1101, 30, 27, 0),
    (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0), (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0),
    (0x02A1, 36, 33, 0), (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
    (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0), (0x0005, 45, 42, 0),
    (0x0001, 45, 43, 0), (0x5601, 46, 46, 0),
]


class Stats:
    """Context statistics: a state index and an MPS per context."""

    def __init__(self):
        self.index = {}
        self.mps = {}

    def copy(self):
        other = Stats()
        other.index = dict(self.index)
        other.mps = dict(self.mps)
        return other


class MQ:
    def __init__(self):
        self.a, self.c, self.ct = 0x8000, 0, 12
        self.out = [0]  # the byte before the first is dropped at the end

    def encode(self, stats, cx, d):
        i = stats.index.get(cx, 0)
        mps = stats.mps.get(cx, 0)
        qe, nmps, nlps, switch = QE[i]
        self.a -= qe
        if d == mps:
            if self.a & 0x8000:
                self.c += qe
                return
            if self.a < qe:
                self.a = qe
            else:
                self.c += qe
            stats.index[cx] = nmps
        else:
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            if switch:
                stats.mps[cx] = 1 - mps
            stats.index[cx] = nlps
        while True:
            self.a = (self.a << 1) & 0xFFFF
            self.c = (self.c << 1) & 0xFFFFFFFF
            self.ct -= 1
            if self.ct == 0:
                self.byte_out()
            if self.a & 0x8000:
                break

    def byte_out(self):
        if self.out[-1] == 0xFF:
            self.out.append((self.c >> 20) & 0xFF)
            self.c &= 0xFFFFF
            self.ct = 7
        elif self.c < 0x8000000:
            self.out.append((self.c >> 19) & 0xFF)
            self.c &= 0x7FFFF
            self.ct = 8
        else:
            self.out[-1] += 1
            if self.out[-1] == 0xFF:
                self.c &= 0x7FFFFFF
                self.out.append((self.c >> 20) & 0xFF)
                self.c &= 0xFFFFF
                self.ct = 7
            else:
                self.out.append((self.c >> 19) & 0xFF)
                self.c &= 0x7FFFF
                self.ct = 8

    def flush(self):
        temp = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= temp:
            self.c -= 0x8000
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self.byte_out()
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self.byte_out()
        if self.out[-1] != 0xFF:
            self.out.append(0xFF)
        self.out.append(0xAC)
        return bytes(self.out[1:])


# --- Integer and symbol ID procedures (T.88 A.2, A.3) ---

def encode_int(mq, stats, value):
    """value None is out of band."""
    prev = 1

    def bit(d):
        nonlocal prev
        mq.encode(stats, prev, d)
        prev = ((prev << 1) | d) if prev < 256 else ((((prev << 1) | d) & 511) | 256)

    if value is None:
        sign, magnitude = 1, 0
    else:
        sign, magnitude = (1, -value) if value < 0 else (0, value)
    bit(sign)
    for prefix, bits, low in ((0, 2, 0), (1, 4, 4), (2, 6, 20), (3, 8, 84), (4, 12, 340), (5, 32, 4436)):
        if prefix == 5 or magnitude < low + (1 << bits):
            for _ in range(prefix):
                bit(1)
            if prefix < 5:
                bit(0)
            v = magnitude - low
            for k in range(bits - 1, -1, -1):
                bit((v >> k) & 1)
            return


def encode_iaid(mq, stats, value, length):
    prev = 1
    for k in range(length - 1, -1, -1):
        d = (value >> k) & 1
        mq.encode(stats, prev, d)
        prev = (prev << 1) | d


class IntStats:
    NAMES = ('dh', 'dw', 'ex', 'ai', 'dt', 'it', 'fs', 'ds', 'rdx', 'rdy', 'rdw', 'rdh', 'ri', 'id')

    def __init__(self):
        for name in self.NAMES:
            setattr(self, name, Stats())


# --- Bitmaps: lists of rows of 0/1 ---

def blank(w, h, v=0):
    return [[v] * w for _ in range(h)]


def px(b, x, y):
    return b[y][x] if 0 <= y < len(b) and 0 <= x < len(b[0] if b else []) else 0


NOMINAL_AT = {0: [(3, -1), (-3, -1), (2, -2), (-2, -2)], 1: [(3, -1)], 2: [(2, -1)], 3: [(2, -1)]}


def generic_context(b, x, y, t, at):
    """The generic template contexts, bit for bit as T.88 6.2.5.3 numbers them."""
    g = lambda dx, dy: px(b, x + dx, y + dy)
    if t == 0:
        cx = [g(-1, 0), g(-2, 0), g(-3, 0), g(-4, 0), g(*at[0]), g(2, -1), g(1, -1), g(0, -1), g(-1, -1),
              g(-2, -1), g(*at[1]), g(*at[2]), g(1, -2), g(0, -2), g(-1, -2), g(*at[3])]
    elif t == 1:
        cx = [g(-1, 0), g(-2, 0), g(-3, 0), g(*at[0]), g(2, -1), g(1, -1), g(0, -1), g(-1, -1), g(-2, -1),
              g(2, -2), g(1, -2), g(0, -2), g(-1, -2)]
    elif t == 2:
        cx = [g(-1, 0), g(-2, 0), g(*at[0]), g(1, -1), g(0, -1), g(-1, -1), g(-2, -1), g(1, -2), g(0, -2),
              g(-1, -2)]
    else:
        cx = [g(-1, 0), g(-2, 0), g(-3, 0), g(-4, 0), g(*at[0]), g(1, -1), g(0, -1), g(-1, -1), g(-2, -1),
              g(-3, -1)]
    return sum(v << i for i, v in enumerate(cx))


SLTP = {0: 0x9B25, 1: 0x0795, 2: 0x00E5, 3: 0x0195}


def encode_generic(mq, stats, b, t, at, tpgdon=False, skip=None):
    ltp = False
    for y in range(len(b)):
        if tpgdon:
            # a row that repeats the one above (row 0: all white) is typical;
            # the coded bit says whether that changed since the last row
            typical = b[y] == b[y - 1] if y > 0 else not any(b[0])
            mq.encode(stats, SLTP[t], int(typical != ltp))
            ltp = typical
            if ltp:
                continue
        for x in range(len(b[0])):
            if skip is not None and skip[y][x]:
                continue
            mq.encode(stats, generic_context(b, x, y, t, at), b[y][x])


def refine_context(b, ref, x, y, t, at, dx, dy):
    """The refinement template pixels of T.88 6.3.5.3, in the decoder's order; typical
    prediction (SLTP) has its context in that order too."""
    c = lambda i, j: px(b, x + i, y + j)
    r = lambda i, j: px(ref, x + i - dx, y + j - dy)
    if t == 0:
        cx = [c(-1, 0), c(1, -1), c(0, -1), c(*at[0]), r(1, 1), r(0, 1), r(-1, 1), r(1, 0), r(0, 0), r(-1, 0),
              r(1, -1), r(0, -1), r(at[1][0], at[1][1])]
    else:
        cx = [c(-1, 0), c(1, -1), c(0, -1), c(-1, -1), r(1, 1), r(0, 1), r(1, 0), r(0, 0), r(-1, 0), r(0, -1)]
    return sum(v << i for i, v in enumerate(cx))


def encode_refinement(mq, stats, b, ref, t, at, dx, dy, tpgron=False):
    ltp = False
    for y in range(len(b)):
        if tpgron:
            # a row is typical when every pixel with a uniform reference
            # neighbourhood has that value
            typical = True
            for x in range(len(b[0])):
                s = sum(px(ref, x + i - dx, y + j - dy) for i in (-1, 0, 1) for j in (-1, 0, 1))
                if s in (0, 9) and b[y][x] != (s == 9):
                    typical = False
            mq.encode(stats, 0x0100 if t == 0 else 0x0040, int(typical != ltp))
            ltp = typical
        for x in range(len(b[0])):
            if ltp:
                s = sum(px(ref, x + i - dx, y + j - dy) for i in (-1, 0, 1) for j in (-1, 0, 1))
                if s in (0, 9):
                    continue
            mq.encode(stats, refine_context(b, ref, x, y, t, at, dx, dy), b[y][x])


def compose(page, b, x, y, op):
    for j, row in enumerate(b):
        for i, s in enumerate(row):
            if 0 <= y + j < len(page) and 0 <= x + i < len(page[0]):
                d = page[y + j][x + i]
                page[y + j][x + i] = [d | s, d & s, d ^ s, 1 - (d ^ s), s][op]


# --- Huffman coding with the standard tables (T.88 B.3 codes) ---

def table(lines):
    """lines: (prefix length, range length, range low, kind); kind '' normal,
    'lower', 'upper', 'oob'. Returns the lines with their codes."""
    maximum = max(l[0] for l in lines)
    counts = [0] * (maximum + 1)
    for l in lines:
        if l[0]:
            counts[l[0]] += 1
    codes = [None] * len(lines)
    first = 0
    for length in range(1, maximum + 1):
        first = 0 if length == 1 else (first + counts[length - 1]) << 1
        code = first
        for i, l in enumerate(lines):
            if l[0] == length:
                codes[i] = code
                code += 1
    return [(l, c) for l, c in zip(lines, codes)]


B = {
    1: table([(1, 4, 0, ''), (2, 8, 16, ''), (3, 16, 272, ''), (3, 32, 65808, 'upper')]),
    2: table([(1, 0, 0, ''), (2, 0, 1, ''), (3, 0, 2, ''), (4, 3, 3, ''), (5, 6, 11, ''), (6, 32, 75, 'upper'),
              (6, 0, 0, 'oob')]),
    4: table([(1, 0, 1, ''), (2, 0, 2, ''), (3, 0, 3, ''), (4, 3, 4, ''), (5, 6, 12, ''), (5, 32, 76, 'upper')]),
    6: table([(5, 10, -2048, ''), (4, 9, -1024, ''), (4, 8, -512, ''), (4, 7, -256, ''), (5, 6, -128, ''),
              (5, 5, -64, ''), (4, 5, -32, ''), (2, 7, 0, ''), (3, 7, 128, ''), (3, 8, 256, ''), (4, 9, 512, ''),
              (4, 10, 1024, ''), (6, 32, -2049, 'lower'), (6, 32, 2048, 'upper')]),
    8: table([(8, 3, -15, ''), (9, 1, -7, ''), (8, 1, -5, ''), (9, 0, -3, ''), (7, 0, -2, ''), (4, 0, -1, ''),
              (2, 1, 0, ''), (5, 0, 2, ''), (6, 0, 3, ''), (3, 4, 4, ''), (6, 1, 20, ''), (4, 4, 22, ''),
              (4, 5, 38, ''), (5, 6, 70, ''), (5, 7, 134, ''), (6, 7, 262, ''), (7, 8, 390, ''), (6, 10, 646, ''),
              (9, 32, -16, 'lower'), (9, 32, 1670, 'upper'), (2, 0, 0, 'oob')]),
    11: table([(1, 0, 1, ''), (2, 1, 2, ''), (4, 0, 4, ''), (4, 1, 5, ''), (5, 1, 7, ''), (5, 2, 9, ''),
               (6, 2, 13, ''), (7, 2, 17, ''), (7, 3, 21, ''), (7, 4, 29, ''), (7, 5, 45, ''), (7, 6, 77, ''),
               (7, 32, 141, 'upper')]),
    14: table([(3, 0, -2, ''), (3, 0, -1, ''), (1, 0, 0, ''), (3, 0, 1, ''), (3, 0, 2, '')]),
    15: table([(7, 4, -24, ''), (6, 2, -8, ''), (5, 1, -4, ''), (4, 0, -2, ''), (3, 0, -1, ''), (1, 0, 0, ''),
               (3, 0, 1, ''), (4, 0, 2, ''), (5, 1, 3, ''), (6, 2, 5, ''), (7, 4, 9, ''), (7, 32, -25, 'lower'),
               (7, 32, 25, 'upper')]),
}


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        for k in range(count - 1, -1, -1):
            self.bits.append((value >> k) & 1)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def huffman(self, n, value):
        for (length, range_length, low, kind), code in B[n]:
            if kind == 'oob':
                if value is None:
                    return self.put(code, length)
                continue
            if value is None:
                continue
            if kind == '' and low <= value < low + (1 << range_length):
                self.put(code, length)
                return self.put(value - low, range_length)
        for (length, range_length, low, kind), code in B[n]:
            if value is not None and (kind == 'lower' and value < low + 1 or kind == 'upper' and value >= low):
                self.put(code, length)
                return self.put(low - value if kind == 'lower' else value - low, 32)
        raise ValueError('no line of B.%d holds %r' % (n, value))

    def raw(self, data):
        self.align()
        for byte in data:
            self.put(byte, 8)

    def bytes(self):
        self.align()
        return bytes(int(''.join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


# --- Segments (T.88 7.2, 7.4) ---

def u32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, 'big')


def u16(v):
    return (v & 0xFFFF).to_bytes(2, 'big')


def segment(number, kind, data, refs=()):
    refs = list(refs)
    return u32(number) + bytes([kind, len(refs) << 5]) + bytes(refs) + bytes([1]) + u32(len(data)) + data


def page_info(w, h, default=0):
    return segment(0, 48, u32(w) + u32(h) + u32(0) + u32(0) + bytes([default << 2]) + u16(0))


def region_info(w, h, x, y, op=0):
    return u32(w) + u32(h) + u32(x) + u32(y) + bytes([op])


def at_bytes(at):
    return bytes(v & 0xFF for pair in at for v in pair)


def ceil_log2(n):
    bits = 0
    while (1 << bits) < n:
        bits += 1
    return bits


# --- Pictures ---

def glyph(w, h, seed):
    """A small shape with a frame and some inner pixels."""
    return [[1 if x in (0, w - 1) or y in (0, h - 1) or (x * 7 + y * 3 + seed) % 5 == 0 else 0 for x in range(w)]
            for y in range(h)]


def noisy(b, seed):
    """b with a few pixels changed: a picture to refine to."""
    out = [row[:] for row in b]
    for y in range(len(b)):
        for x in range(len(b[0])):
            if (x * 13 + y * 7 + seed) % 11 == 0:
                out[y][x] ^= 1
    return out


def place(page, b, x, y, op=0):
    compose(page, b, x, y, op)


# --- Streams ---

def generic_region_stream():
    """Immediate generic regions of templates 0 to 3, one with TPGDON, on a page."""
    w, h = 48, 40
    page = blank(w, h)
    out = page_info(w, h)
    number = 1
    for t, (x, y) in enumerate([(0, 0), (24, 0), (0, 20), (24, 20)]):
        b = [[1 if (i * i + j * 3 + t) % 7 < 3 else 0 for i in range(22)] for j in range(18)]
        b[5] = b[4][:]  # a repeated row for TPGDON
        mq, stats = MQ(), Stats()
        at = NOMINAL_AT[t]
        encode_generic(mq, stats, b, t, at, tpgdon=t == 1)
        data = region_info(22, 18, x, y, 0) + bytes([t << 1 | (8 if t == 1 else 0)]) + at_bytes(at) + mq.flush()
        out += segment(number, 38, data)
        place(page, b, x, y)
        number += 1
    return out, page


def symbols_arith(mq, ints, gstats, classes, t, at, codelen):
    """Height classes of generic-coded symbols (no refinement or aggregation)."""
    height = 0
    for h, glyphs in classes:
        encode_int(mq, ints.dh, h - height)
        height = h
        width = 0
        for g in glyphs:
            encode_int(mq, ints.dw, len(g[0]) - width)
            width = len(g[0])
            encode_generic(mq, gstats, g, t, at)
        encode_int(mq, ints.dw, None)


def export_all(mq, ints, total):
    encode_int(mq, ints.ex, 0)  # none not exported
    encode_int(mq, ints.ex, total)


def text_arith(mq, ints, rstats, instances, codelen, refine=False, rtemplate=0, rat=((-1, -1), (-1, -1)),
               symbols=None, strips=1, dsoffset=0):
    """instances: strips of (t, s, id, refinement or None); refinement is
    (rdw, rdh, rdx, rdy, bitmap). Positions are absolute, with reference
    corner top left and no transposition."""
    strip_t = 0
    first_s = 0
    encode_int(mq, ints.dt, 0)  # STRIPT starts at 0
    for strip in instances:
        dt = strip[0][0] // strips * strips - strip_t
        encode_int(mq, ints.dt, dt // strips)
        strip_t += dt
        cur_s = None
        for k, (t, s, sid, refinement) in enumerate(strip):
            if k == 0:
                encode_int(mq, ints.fs, s - first_s)
                first_s = s
            else:
                encode_int(mq, ints.ds, s - cur_s - dsoffset)
            if strips != 1:
                encode_int(mq, ints.it, t - strip_t)
            encode_iaid(mq, ints.id, sid, codelen)
            width = len(symbols[sid][0])
            if refine:
                encode_int(mq, ints.ri, 1 if refinement else 0)
                if refinement:
                    rdw, rdh, rdx, rdy, b = refinement
                    for stats, v in ((ints.rdw, rdw), (ints.rdh, rdh), (ints.rdx, rdx), (ints.rdy, rdy)):
                        encode_int(mq, stats, v)
                    encode_refinement(mq, rstats, b, symbols[sid], rtemplate, rat, (rdw >> 1) + rdx,
                                      (rdh >> 1) + rdy)
                    width = len(b[0])
            cur_s = s + width - 1
        encode_int(mq, ints.ds, None)


def text_stream(refine):
    """A dictionary of three symbols and an immediate text region of two
    strips (arithmetic), with refined instances when refine is set."""
    g = [glyph(5, 7, 0), glyph(6, 7, 1), glyph(4, 9, 2)]
    mq, ints, gstats = MQ(), IntStats(), Stats()
    t, at = 0, NOMINAL_AT[0]
    symbols_arith(mq, ints, gstats, [(7, g[:2]), (9, g[2:])], t, at, 2)
    export_all(mq, ints, 3)
    sd = u16(0) + at_bytes(at) + u32(3) + u32(3) + mq.flush()
    out = page_info(40, 30) + segment(1, 0, sd)
    page = blank(40, 30)
    refined = noisy(glyph(7, 8, 0), 3)  # symbol 0 grown by 2 x 1
    rtemplate, rat = (0, ((-1, -1), (-1, -1))) if refine else (0, None)
    strips = [[(2, 1, 0, None), (2, 8, 0 if refine else 1, (2, 1, 0, 1, refined) if refine else None), (2, 18, 2, None)],
              [(16, 3, 2, None), (16, 9, 1, None)]]
    mq, ints, rstats = MQ(), IntStats(), Stats()
    text_arith(mq, ints, rstats, strips, 2, refine=refine, rtemplate=rtemplate, rat=rat, symbols=g)
    for strip in strips:
        for ti, s, sid, r in strip:
            place(page, r[4] if r else g[sid], s, ti)
    flags = (1 << 4) | (2 if refine else 0)  # top left corner, OR
    count = sum(len(strip) for strip in strips)
    data = region_info(40, 30, 0, 0) + u16(flags) + (at_bytes(rat) if refine else b'') + u32(count) + mq.flush()
    return out + segment(2, 6, data, [1]), page


def huffman_text_stream(text_template, refine=True, delta=(2, 1, 0, 1)):
    """A Huffman-coded dictionary (uncompressed height-class bitmaps) and a
    Huffman-coded text region with a refined instance of the given template;
    before them a refinement region of the other template, whose statistics
    the text region must not take over."""
    region_template = 1 - text_template
    g = [glyph(5, 7, 0), glyph(6, 7, 1), glyph(4, 9, 2)]
    bits = Bits()
    height = 0
    for h, glyphs in [(7, g[:2]), (9, g[2:])]:
        bits.huffman(4, h - height)
        height = h
        width = 0
        for s in glyphs:
            bits.huffman(2, len(s[0]) - width)
            width = len(s[0])
        bits.huffman(2, None)
        bits.huffman(1, 0)  # BMSIZE 0: uncompressed
        bits.align()
        total = sum(len(s[0]) for s in glyphs)
        for y in range(h):
            row = [v for s in glyphs for v in s[y]]
            for v in row:
                bits.put(v, 1)
            bits.align()
    bits.huffman(1, 0)
    bits.huffman(1, 3)
    sd = u16(1) + u32(3) + u32(3) + bits.bytes()
    page = blank(40, 36)
    out = page_info(40, 36)
    # a generic region on the page, then a refinement of that part of the
    # page (with TPGRON) that replaces it; at the page's origin, as jbig2dec
    # takes the page at the origin for the reference
    base = [[1 if (i + j) % 3 == 0 else 0 for i in range(12)] for j in range(6)]
    base[3] = [1] * 12
    target = noisy(base, 1)
    target[4] = [1] * 12
    mq, stats = MQ(), Stats()
    encode_generic(mq, stats, base, 0, NOMINAL_AT[0])
    out += segment(1, 38, region_info(12, 6, 0, 0) + bytes([0]) + at_bytes(NOMINAL_AT[0]) + mq.flush())
    mq, stats = MQ(), Stats()
    rat = ((-1, -1), (-1, -1))
    encode_refinement(mq, stats, target, base, region_template, rat, 0, 0, tpgron=True)
    header = bytes([region_template | 2]) + (at_bytes(rat) if region_template == 0 else b'')
    out += segment(2, 42, region_info(12, 6, 0, 0, 4) + header + mq.flush())
    place(page, target, 0, 0)
    out += segment(3, 0, sd)
    # text region: SBHUFF, SBREFINE; tables B.6, B.8, B.11, B.15
    refined = noisy(glyph(5 + delta[0], 7 + delta[1], 0), 3)
    strips = [[(10, 1, 0, None), (10, 8, 0, delta + (refined,) if refine else None), (10, 18, 2, None)],
              [(24, 3, 2, None)]]
    bits = Bits()
    # symbol ID table: run codes 1 and 2 have prefix length 1 (codes 0 and 1)
    for code in range(35):
        bits.put(1 if code in (1, 2) else 0, 4)
    for length in (1, 2, 2):  # symbol code lengths: 0, 10, 11
        bits.put(0 if length == 1 else 1, 1)
    bits.align()
    symbol_code = {0: (0, 1), 1: (2, 2), 2: (3, 2)}
    rstats = Stats()
    bits.huffman(11, 1)  # B.11 holds no 0: STRIPT starts at -1
    strip_t = -1
    first_s = 0
    for strip in strips:
        dt = strip[0][0] - strip_t
        bits.huffman(11, dt)
        strip_t += dt
        for k, (t, s, sid, refinement) in enumerate(strip):
            if k == 0:
                bits.huffman(6, s - first_s)
                first_s = s
            else:
                bits.huffman(8, s - cur_s)
            bits.put(*symbol_code[sid])
            if refine:
                bits.put(1 if refinement else 0, 1)
            width = len(g[sid][0])
            if refinement:
                rdw, rdh, rdx, rdy, b = refinement
                for v in (rdw, rdh, rdx, rdy):
                    bits.huffman(15, v)
                mq = MQ()
                encode_refinement(mq, rstats, b, g[sid], text_template, rat, (rdw >> 1) + rdx, (rdh >> 1) + rdy)
                data = mq.flush()
                bits.huffman(1, len(data))
                bits.raw(data)
                width = len(b[0])
            cur_s = s + width - 1
            place(page, refinement[4] if refinement else g[sid], s, t)
        bits.huffman(8, None)
    hflags = (1 << 6) | (1 << 8) | (1 << 10) | (1 << 12)  # RDW, RDH, RDX, RDY by B.15
    flags = 1 | (2 if refine else 0) | (1 << 4) | (text_template << 15)
    data = region_info(40, 36, 0, 0) + u16(flags) + u16(hflags) + (at_bytes(rat) if refine and text_template == 0 else b'') + \
        u32(4) + bits.bytes()
    return out + segment(4, 6, data, [3]), page



def aggregate_stream():
    """A dictionary of two symbols, and one with refinement and aggregation
    that refers to it: a symbol refined from the first, then one made of
    three instances; a text region shows all four."""
    g = [glyph(5, 7, 0), glyph(6, 7, 1)]
    mq, ints, gstats = MQ(), IntStats(), Stats()
    symbols_arith(mq, ints, gstats, [(7, g)], 0, NOMINAL_AT[0], 1)
    export_all(mq, ints, 2)
    out = page_info(40, 14) + segment(1, 0, u16(0) + at_bytes(NOMINAL_AT[0]) + u32(2) + u32(2) + mq.flush())
    refined = noisy(g[0], 2)
    symbols = g + [refined]
    strips = [[(0, 0, 0, None), (0, 11, 2, None)], [(2, 6, 1, None)]]
    aggregate = blank(16, 9)
    for strip in strips:
        for t, s, sid, _ in strip:
            compose(aggregate, symbols[sid], s, t, 0)
    mq, ints, rstats = MQ(), IntStats(), Stats()
    rat = ((-1, -1), (-1, -1))
    codelen = ceil_log2(2 + 2)
    encode_int(mq, ints.dh, 7)
    encode_int(mq, ints.dw, 5)
    encode_int(mq, ints.ai, 1)  # one instance: symbol 0 refined
    encode_iaid(mq, ints.id, 0, codelen)
    encode_int(mq, ints.rdx, 0)
    encode_int(mq, ints.rdy, 0)
    encode_refinement(mq, rstats, refined, g[0], 0, rat, 0, 0)
    encode_int(mq, ints.dw, None)
    encode_int(mq, ints.dh, 2)
    encode_int(mq, ints.dw, 16)
    encode_int(mq, ints.ai, 3)  # three instances: a text region of its own
    text_arith(mq, ints, rstats, strips, codelen, refine=True, rtemplate=0, rat=rat, symbols=symbols)
    encode_int(mq, ints.dw, None)
    export_all(mq, ints, 4)
    sd = u16(2) + at_bytes(NOMINAL_AT[0]) + at_bytes(rat) + u32(4) + u32(2) + mq.flush()
    out += segment(2, 0, sd, [1])
    symbols.append(aggregate)
    mq, ints = MQ(), IntStats()
    text = [[(1, 0, 0, None), (1, 7, 1, None), (1, 15, 2, None), (1, 22, 3, None)]]
    text_arith(mq, ints, None, text, 2, symbols=symbols)
    page = blank(40, 14)
    for t, s, sid, _ in text[0]:
        place(page, symbols[sid], s, t)
    data = region_info(40, 14, 0, 0) + u16(1 << 4) + u32(4) + mq.flush()
    return out + segment(3, 6, data, [2]), page


def retained_stream():
    """Two arithmetic dictionaries: the second starts from the statistics the
    first retained; a text region shows symbols of both."""
    g1 = [glyph(5, 7, 0), glyph(6, 7, 1)]
    g2 = [noisy(glyph(5, 7, 0), 4), glyph(7, 8, 3)]
    t, at = 1, NOMINAL_AT[1]
    mq, ints, gstats = MQ(), IntStats(), Stats()
    symbols_arith(mq, ints, gstats, [(7, g1)], t, at, 1)
    export_all(mq, ints, 2)
    flags1 = (1 << 9) | (t << 10)  # contexts retained
    out = page_info(32, 12) + segment(1, 0, u16(flags1) + at_bytes(at) + u32(2) + u32(2) + mq.flush())
    mq, ints = MQ(), IntStats()
    gstats = gstats.copy()
    # the second dictionary: its input symbols are the first's two
    symbols_arith(mq, ints, gstats, [(7, g2[:1]), (8, g2[1:])], t, at, 2)
    encode_int(mq, ints.ex, 2)  # the input symbols are not exported
    encode_int(mq, ints.ex, 2)
    flags2 = (1 << 8) | (t << 10)  # contexts used
    out += segment(2, 0, u16(flags2) + at_bytes(at) + u32(2) + u32(2) + mq.flush(), [1])
    symbols = g1 + g2  # the text region's symbols: dictionary 1's, then 2's
    mq, ints = MQ(), IntStats()
    strips = [[(1, 0, 0, None), (1, 7, 1, None), (1, 15, 2, None), (1, 22, 3, None)]]
    text_arith(mq, ints, None, strips, 2, symbols=symbols)
    page = blank(32, 12)
    for ti, s, sid, _ in strips[0]:
        place(page, symbols[sid], s, ti)
    data = region_info(32, 12, 0, 0) + u16(1 << 4) + u32(4) + mq.flush()
    return out + segment(3, 6, data, [1, 2]), page


def halftone_stream(template, skip):
    """A pattern dictionary of four 4 x 4 patterns and a halftone region of
    a 7 x 5 grid, at an offset; with skip, cells outside are not coded."""
    pw, ph, count = 4, 4, 4
    patterns = [[[1 if (x + y) % 4 < n else 0 for x in range(pw)] for y in range(ph)] for n in range(count)]
    collective = [[v for p in patterns for v in p[y]] for y in range(ph)]
    mq, stats = MQ(), Stats()
    at = [(-pw, 0), (-3, -1), (2, -2), (-2, -2)]
    encode_generic(mq, stats, collective, template, at if template == 0 else at[:1])
    pd = bytes([template << 1, pw, ph]) + u32(count - 1) + mq.flush()
    out = page_info(30, 22) + segment(1, 16, pd)
    gw, gh, gx, gy, rx, ry = 9, 5, -6 * 256, 1 * 256, 4 * 256, 0
    gray = [[(m * 3 + n) % count for n in range(gw)] for m in range(gh)]
    region_w, region_h = 24, 18
    skipmap = None
    if skip:
        skipmap = [[0] * gw for _ in range(gh)]
        for m in range(gh):
            for n in range(gw):
                x = (gx + m * ry + n * rx) >> 8
                y = (gy + m * rx - n * ry) >> 8
                if x + pw <= 0 or x >= region_w or y + ph <= 0 or y >= region_h:
                    skipmap[m][n] = 1
    bpp = ceil_log2(count)
    mq, stats = MQ(), Stats()
    hat = [(3 if template <= 1 else 2, -1), (-3, -1), (2, -2), (-2, -2)]
    for j in range(bpp - 1, -1, -1):
        plane = [[((v ^ (v >> 1)) >> j) & 1 for v in row] for row in gray]
        if skipmap:
            plane = [[0 if skipmap[m][n] else plane[m][n] for n in range(gw)] for m in range(gh)]
        encode_generic(mq, stats, plane, template, hat if template == 0 else hat[:1], skip=skipmap)
    flags = (template << 1) | (8 if skip else 0) | (0 << 4)
    data = region_info(region_w, region_h, 3, 2) + bytes([flags]) + u32(gw) + u32(gh) + u32(gx) + u32(gy) + \
        u16(rx) + u16(ry) + mq.flush()
    out += segment(2, 22, data, [1])
    page = blank(30, 22)
    region = blank(region_w, region_h)
    for m in range(gh):
        for n in range(gw):
            if skipmap and skipmap[m][n]:
                continue
            compose(region, patterns[gray[m][n]], (gx + m * ry + n * rx) >> 8, (gy + m * rx - n * ry) >> 8, 0)
    compose(page, region, 3, 2, 0)
    return out, page


def short_data_stream():
    """A generic region whose coded data stops a third of the way, without
    its end marker: the rows coded in the data decode as they were coded,
    the others as the coder's fill of 1 bits gives them."""
    w, h = 320, 240
    seed = 7
    b = []
    for y in range(h):
        row = []
        for x in range(w):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            row.append(1 if (seed >> 16) % 5 == 0 else 0)
        b.append(row)
    mq, stats = MQ(), Stats()
    encode_generic(mq, stats, b, 0, NOMINAL_AT[0])
    data = mq.flush()
    header = region_info(w, h, 0, 0) + bytes([0]) + at_bytes(NOMINAL_AT[0])
    cut = data[:len(data) // 3]
    # jbig2dec reads past the end of data that lacks the end marker in its
    # own way; with the marker it reads the standard's fill
    marked = page_info(w, h) + segment(1, 38, header + cut + b'\xff\xac')
    return page_info(w, h) + segment(1, 38, header + cut), None, marked


def many_instances_stream():
    """One 64 x 64 symbol placed 140,000 times by a text region: some two
    hundred bytes that ask for 580 million pixels of composition."""
    symbol = [[1] * 64 for _ in range(64)]
    mq, ints, gstats = MQ(), IntStats(), Stats()
    symbols_arith(mq, ints, gstats, [(64, [symbol])], 0, NOMINAL_AT[0], 0)
    export_all(mq, ints, 1)
    out = page_info(64, 64) + segment(1, 0, u16(0) + at_bytes(NOMINAL_AT[0]) + u32(1) + u32(1) + mq.flush())
    count = 140000
    mq, ints = MQ(), IntStats()
    encode_int(mq, ints.dt, 0)
    encode_int(mq, ints.dt, 0)
    encode_int(mq, ints.fs, 0)
    for k in range(count - 1):
        encode_int(mq, ints.ds, -63)  # each on the last
    encode_int(mq, ints.ds, None)
    data = region_info(64, 64, 0, 0) + u16(1 << 4) + u32(count) + mq.flush()
    return out + segment(2, 6, data, [1]), None


def write_pbm(name, page):
    w, h = len(page[0]), len(page)
    rows = bytearray()
    for row in page:
        packed = bytearray((w + 7) // 8)
        for x, v in enumerate(row):
            if v:
                packed[x // 8] |= 0x80 >> (x % 8)
        rows += packed
    open(name, 'wb').write(b'P4\n%d %d\n' % (w, h) + rows)


# jbig2dec reads no refinement AT pixels in the header of a Huffman-coded
# text region and takes the template flag's bit for the template number, and
# it does not keep retained contexts: for these the picture coded is the
# truth.
CODED_TRUTH = {'text_huffman_refined_t0', 'text_huffman_refined_t1', 'retained_contexts'}


def main():
    cases = {
        'generic_templates': generic_region_stream(),
        'text_arith': text_stream(False),
        'text_arith_refined': text_stream(True),
        'text_huffman': huffman_text_stream(0, refine=False),
        'text_huffman_refined_t0': huffman_text_stream(0),
        'text_huffman_refined_t1': huffman_text_stream(1),
        'retained_contexts': retained_stream(),
        'aggregation': aggregate_stream(),
        'halftone_t0': halftone_stream(0, False),
        'halftone_t1_skip': halftone_stream(1, True),
        'short_data': short_data_stream(),
    }
    open('many_instances.jb2', 'wb').write(many_instances_stream()[0])  # refused: no picture
    scratch = tempfile.mkdtemp()
    for name, (stream, page, *truth) in cases.items():
        open(name + '.jb2', 'wb').write(stream)
        if name in CODED_TRUTH:
            write_pbm(name + '.pbm', page)
            continue
        source = name + '.jb2'
        if truth:
            source = os.path.join(scratch, name + '.jb2')
            open(source, 'wb').write(truth[0])
        subprocess.run(['jbig2dec', '-q', '-e', '-t', 'pbm', '-o', name + '.pbm', source], check=True)
        if page is not None:
            coded = os.path.join(scratch, name + '.pbm')
            write_pbm(coded, page)
            if open(coded, 'rb').read() != open(name + '.pbm', 'rb').read():
                raise SystemExit(name + ': jbig2dec decodes another picture than the one coded')


if __name__ == '__main__':
    main()
