#!/usr/bin/env python3
"""Generates the fourteen built-in stamp appearances.

Each appearance is a content stream of cm, rg, m, l, c, h and f*: a rounded
frame and the stamp's lettering, first in light gray as a shadow, then
offset in the stamp's colour. The lettering is traced from the outlines of
DejaVu Sans Bold (quadratic TrueType curves become cubic ones), fitted
uniformly and centred in the frame. Output: one zlib file per stamp.

Usage: make_stamps.py FONT.ttf OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

STAMPS = [
    ('Approved', 'APPROVED', '0.25 0.95 0.00'),
    ('Experimental', 'EXPERIMENTAL', '0.00 0.50 1.00'),
    ('NotApproved', 'NOT APPROVED', '1.00 0.00 0.00'),
    ('AsIs', 'AS IS', '1.00 0.00 0.00'),
    ('Expired', 'EXPIRED', '1.00 0.00 0.00'),
    ('NotForPublicRelease', 'NOT FOR PUBLIC RELEASE', '1.00 0.00 0.00'),
    ('Confidential', 'CONFIDENTIAL', '1.00 0.00 0.00'),
    ('Final', 'FINAL', '1.00 0.00 0.00'),
    ('Sold', 'SOLD', '0.00 0.50 1.00'),
    ('Departmental', 'DEPARTMENTAL', '0.00 0.50 1.00'),
    ('ForComment', 'FOR COMMENT', '0.25 0.95 0.00'),
    ('TopSecret', 'TOP SECRET', '1.00 0.00 0.00'),
    ('Draft', 'DRAFT', '1.00 0.00 0.00'),
    ('ForPublicRelease', 'FOR PUBLIC RELEASE', '0.25 0.95 0.00'),
]

WIDTH, HEIGHT = 120.0, 31.3
SHADOW = 1.3          # offset of the gray copy
FRAME = 2.2           # frame thickness
RADIUS = 5.0


class Font:
    def __init__(self, path):
        self.data = open(path, 'rb').read()
        count = struct.unpack('>H', self.data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack('>4sIII', self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode()] = (offset, length)
        head = self.table('head')
        self.units = struct.unpack('>H', head[18:20])[0]
        self.long_loca = struct.unpack('>h', head[50:52])[0] == 1
        self.glyph_count = struct.unpack('>H', self.table('maxp')[4:6])[0]
        self.metric_count = struct.unpack('>H', self.table('hhea')[34:36])[0]
        self.cmap = self.read_cmap()

    def table(self, tag):
        offset, length = self.tables[tag]
        return self.data[offset:offset + length]

    def read_cmap(self):
        cmap = self.table('cmap')
        count = struct.unpack('>H', cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack('>HHI', cmap[4 + 8 * i:12 + 8 * i])
            if platform == 3 and encoding == 1 and struct.unpack('>H', cmap[offset:offset + 2])[0] == 4:
                sub = cmap[offset:]
                segs = struct.unpack('>H', sub[6:8])[0] // 2
                ends = struct.unpack('>%dH' % segs, sub[14:14 + 2 * segs])
                base = 16 + 2 * segs
                starts = struct.unpack('>%dH' % segs, sub[base:base + 2 * segs])
                deltas = struct.unpack('>%dh' % segs, sub[base + 2 * segs:base + 4 * segs])
                range_at = base + 4 * segs
                ranges = struct.unpack('>%dH' % segs, sub[range_at:range_at + 2 * segs])
                result = {}
                for s in range(segs):
                    for code in range(starts[s], ends[s] + 1):
                        if code == 0xFFFF:
                            continue
                        if ranges[s] == 0:
                            glyph = (code + deltas[s]) & 0xFFFF
                        else:
                            at = range_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                            glyph = struct.unpack('>H', sub[at:at + 2])[0]
                            if glyph:
                                glyph = (glyph + deltas[s]) & 0xFFFF
                        result[code] = glyph
                return result
        raise SystemExit('no Unicode cmap')

    def advance(self, glyph):
        hmtx = self.table('hmtx')
        index = min(glyph, self.metric_count - 1)
        return struct.unpack('>H', hmtx[4 * index:4 * index + 2])[0]

    def glyph_data(self, glyph):
        loca = self.table('loca')
        if self.long_loca:
            start, end = struct.unpack('>II', loca[4 * glyph:4 * glyph + 8])
        else:
            start, end = (2 * v for v in struct.unpack('>HH', loca[2 * glyph:2 * glyph + 4]))
        return self.table('glyf')[start:end]

    def contours(self, glyph, depth=0):
        """Contours as lists of (x, y, on_curve)."""
        data = self.glyph_data(glyph)
        if not data or depth > 8:
            return []
        count = struct.unpack('>h', data[0:2])[0]
        if count < 0:
            return self.composite(data, depth)
        ends = struct.unpack('>%dH' % count, data[10:10 + 2 * count])
        at = 10 + 2 * count
        instructions = struct.unpack('>H', data[at:at + 2])[0]
        at += 2 + instructions
        total = ends[-1] + 1 if ends else 0
        flags = []
        while len(flags) < total:
            flag = data[at]
            at += 1
            flags.append(flag)
            if flag & 8:
                repeat = data[at]
                at += 1
                flags.extend([flag] * repeat)
        def coordinates(short_bit, same_bit):
            nonlocal at
            values, value = [], 0
            for flag in flags[:total]:
                if flag & short_bit:
                    delta = data[at]
                    at += 1
                    value += delta if flag & same_bit else -delta
                elif not flag & same_bit:
                    value += struct.unpack('>h', data[at:at + 2])[0]
                    at += 2
                values.append(value)
            return values
        xs = coordinates(2, 16)
        ys = coordinates(4, 32)
        result, first = [], 0
        for end in ends:
            result.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(first, end + 1)])
            first = end + 1
        return result

    def composite(self, data, depth):
        at, result = 10, []
        while True:
            flags, glyph = struct.unpack('>HH', data[at:at + 4])
            at += 4
            if flags & 1:
                dx, dy = struct.unpack('>hh', data[at:at + 4])
                at += 4
            else:
                dx, dy = struct.unpack('>bb', data[at:at + 2])
                at += 2
            a, b, c, d = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = d = struct.unpack('>h', data[at:at + 2])[0] / 16384.0
                at += 2
            elif flags & 0x40:
                a, d = (v / 16384.0 for v in struct.unpack('>hh', data[at:at + 4]))
                at += 4
            elif flags & 0x80:
                a, b, c, d = (v / 16384.0 for v in struct.unpack('>hhhh', data[at:at + 8]))
                at += 8
            for contour in self.contours(glyph, depth + 1):
                result.append([(a * x + c * y + dx, b * x + d * y + dy, on) for x, y, on in contour])
            if not flags & 0x20:
                return result


def quadratic_path(contour):
    """Segments of one closed TrueType contour: start point, then ('l', p) or ('q', control, p)."""
    points = list(contour)
    if not points:
        return None, []
    if not points[0][2]:
        if points[-1][2]:
            points = points[-1:] + points[:-1]
        else:
            mid = ((points[0][0] + points[-1][0]) / 2, (points[0][1] + points[-1][1]) / 2, True)
            points = [mid] + points
    start = points[0]
    segments, control = [], None
    for x, y, on in points[1:] + [start]:
        if on:
            segments.append(('q', control, (x, y)) if control else ('l', (x, y)))
            control = None
        elif control:
            mid = ((control[0] + x) / 2, (control[1] + y) / 2)
            segments.append(('q', control, mid))
            control = (x, y)
        else:
            control = (x, y)
    return (start[0], start[1]), segments


def number(v):
    text = '%.4f' % v
    return '0.0000' if text == '-0.0000' else text


def lettering(font, text, box):
    """Path operators of the text fitted uniformly and centred in box (x0, y0, x1, y1)."""
    glyphs = [font.cmap.get(ord(ch), 0) for ch in text]
    pen, shapes = 0, []
    for glyph in glyphs:
        shapes.append((pen, font.contours(glyph)))
        pen += font.advance(glyph)
    xs = [pen_x + x for pen_x, contours in shapes for contour in contours for x, _, _ in contour]
    ys = [y for _, contours in shapes for contour in contours for _, y, _ in contour]
    left, right, bottom, top = min(xs), max(xs), min(ys), max(ys)
    scale = min((box[2] - box[0]) / (right - left), (box[3] - box[1]) / (top - bottom))
    ox = box[0] + ((box[2] - box[0]) - (right - left) * scale) / 2 - left * scale
    oy = box[1] + ((box[3] - box[1]) - (top - bottom) * scale) / 2 - bottom * scale
    def p(x, y):
        return number(ox + x * scale) + ' ' + number(oy + y * scale)
    out = []
    for pen_x, contours in shapes:
        for contour in contours:
            start, segments = quadratic_path(contour)
            if start is None:
                continue
            out.append(p(pen_x + start[0], start[1]) + ' m')
            current = (start[0], start[1])
            for segment in segments:
                if segment[0] == 'l':
                    out.append(p(pen_x + segment[1][0], segment[1][1]) + ' l')
                    current = segment[1]
                else:
                    (cx, cy), (x, y) = segment[1], segment[2]
                    c1 = (current[0] + 2 * (cx - current[0]) / 3, current[1] + 2 * (cy - current[1]) / 3)
                    c2 = (x + 2 * (cx - x) / 3, y + 2 * (cy - y) / 3)
                    out.append(' '.join([p(pen_x + c1[0], c1[1]), p(pen_x + c2[0], c2[1]), p(pen_x + x, y)]) + ' c')
                    current = (x, y)
            out.append('h')
    return out


def rounded_rectangle(x0, y0, x1, y1, r):
    k = 0.5523 * r
    n = number
    return [
        n(x0 + r) + ' ' + n(y0) + ' m',
        n(x1 - r) + ' ' + n(y0) + ' l',
        ' '.join([n(x1 - r + k), n(y0), n(x1), n(y0 + r - k), n(x1), n(y0 + r)]) + ' c',
        n(x1) + ' ' + n(y1 - r) + ' l',
        ' '.join([n(x1), n(y1 - r + k), n(x1 - r + k), n(y1), n(x1 - r), n(y1)]) + ' c',
        n(x0 + r) + ' ' + n(y1) + ' l',
        ' '.join([n(x0 + r - k), n(y1), n(x0), n(y1 - r + k), n(x0), n(y1 - r)]) + ' c',
        n(x0) + ' ' + n(y0 + r) + ' l',
        ' '.join([n(x0), n(y0 + r - k), n(x0 + r - k), n(y0), n(x0 + r), n(y0)]) + ' c',
        'h',
    ]


def appearance(font, text, colour):
    lines = ['1 0 0 1 0 0 cm']
    for dx, dy, rgb in ((SHADOW, 0.0, '0.80 0.80 0.80'), (0.0, SHADOW, colour)):
        x0, y0, x1, y1 = dx, dy, dx + WIDTH - SHADOW, dy + HEIGHT - SHADOW
        lines.append(rgb + ' rg')
        lines += rounded_rectangle(x0, y0, x1, y1, RADIUS)
        lines += rounded_rectangle(x0 + FRAME, y0 + FRAME, x1 - FRAME, y1 - FRAME, RADIUS - FRAME)
        lines.append('f*')
        lines.append(rgb + ' rg')
        margin = FRAME + 2.5
        lines += lettering(font, text, (x0 + margin, y0 + margin, x1 - margin, y1 - margin))
        lines.append('f*')
    return '\n'.join(lines) + '\n'


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    font = Font(sys.argv[1])
    os.makedirs(sys.argv[2], exist_ok=True)
    for name, text, colour in STAMPS:
        content = appearance(font, text, colour).encode('ascii')
        with open(os.path.join(sys.argv[2], name + '.z'), 'wb') as out:
            out.write(zlib.compress(content, 9))


if __name__ == '__main__':
    main()
