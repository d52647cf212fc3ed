"""Checks that our outlines of whole fonts equal fontTools'.

  compare_outlines.py DUMP_PROGRAM truetype|cff|type1 FONT[=REFERENCE]...

FONT=REFERENCE checks our outlines of FONT against fontTools' of REFERENCE:
for a damaged or repackaged form of a font whose outlines must not change.
For CFF and Type 1 programs each glyph's advance width, which its charstring
gives, is checked too, and a CFF program must draw .notdef for a name it lacks.

Both sides are brought to one form: coordinates in thousandths of an em,
contours as lists of segments with their end points, zero-length lines and
the line that closes a contour dropped.
"""
import subprocess
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

TOLERANCE = 0.01


class SegmentPen(BasePen):
    def __init__(self, glyph_set, scale):
        super().__init__(glyph_set)
        self.scale = scale
        self.contours = []

    def _p(self, pt):
        return (pt[0] * self.scale, pt[1] * self.scale)

    def _moveTo(self, pt):
        self.contours.append([('M',) + self._p(pt)])

    def _lineTo(self, pt):
        self.contours[-1].append(('L',) + self._p(pt))

    def _qCurveToOne(self, pt1, pt2):
        self.contours[-1].append(('Q',) + self._p(pt1) + self._p(pt2))

    def _curveToOne(self, pt1, pt2, pt3):
        self.contours[-1].append(('C',) + self._p(pt1) + self._p(pt2) + self._p(pt3))

    def _closePath(self):
        pass

    def _endPath(self):
        pass


def normalise(contours):
    result = []
    for contour in contours:
        start = contour[0][1:3]
        out = [contour[0]]
        for seg in contour[1:]:
            prev = out[-1][-2:]
            if seg[0] == 'L' and abs(seg[1] - prev[0]) < TOLERANCE and abs(seg[2] - prev[1]) < TOLERANCE:
                continue
            out.append(seg)
        if len(out) > 1 and out[-1][0] == 'L' and abs(out[-1][1] - start[0]) < TOLERANCE \
                and abs(out[-1][2] - start[1]) < TOLERANCE:
            out.pop()
        if len(out) > 1:
            result.append(out)
    return result


def ours(program, kind, path):
    text = subprocess.run([program, kind, path], check=True, capture_output=True, text=True).stdout
    glyphs, widths, current, order = {}, {}, None, []
    for line in text.splitlines():
        parts = line.split()
        if parts[0] == 'G':
            current = glyphs.setdefault(parts[1], [])
            order.append(parts[1])
        elif parts[0] == 'W':
            widths[order[-1]] = float(parts[1])
        elif parts[0] == 'M':
            current.append([('M', float(parts[1]), float(parts[2]))])
        elif parts[0] in 'LQC':
            current[-1].append((parts[0],) + tuple(float(v) for v in parts[1:]))
    return glyphs, widths, order


def reference(kind, path):
    if kind == 'type1':
        from fontTools.t1Lib import T1Font
        font = T1Font(path)
        font.parse()
        glyph_set = font.getGlyphSet()
        matrix = font.font.get('FontMatrix', [0.001])
        scale = matrix[0] * 1000
        names = list(glyph_set.keys())
    else:
        font = TTFont(path)
        glyph_set = font.getGlyphSet()
        if kind == 'cff':
            top = font['CFF '].cff.topDictIndex[0]
            scale = top.FontMatrix[0] * 1000
            names = font.getGlyphOrder()
        else:
            scale = 1000.0 / (font['head'].unitsPerEm or 1000)
            names = font.getGlyphOrder()
    out, widths = {}, {}
    for index, name in enumerate(names):
        pen = SegmentPen(glyph_set, scale)
        if kind == 'truetype' and font['glyf'][name].isComposite():
            # fontTools draws each component through its own glyph, shifted by
            # that glyph's side bearing; a composite places its components by
            # their offsets alone, which the flattened coordinates give, and
            # then sits by its own side bearing, as a simple glyph does.
            draw_flattened(font['glyf'], name, pen, font['hmtx'][name][1] - font['glyf'][name].xMin)
        elif kind == 'cff':
            # The charstring's own width (hmtx may say otherwise).
            charstring = top.CharStrings[name]
            charstring.draw(pen)
            widths[name] = charstring.width * scale
        else:
            glyph_set[name].draw(pen)
            if kind == 'type1':
                widths[name] = glyph_set[name].width * scale
        out[str(index) if kind == 'truetype' else name] = pen.contours
    if kind == 'cff':
        # A name the font lacks draws .notdef.
        out['(absent)'], widths['(absent)'] = out['.notdef'], widths['.notdef']
    return out, widths


def draw_flattened(glyf, name, pen, offset):
    from fontTools.ttLib.tables._g_l_y_f import Glyph
    coordinates, ends, flags = glyf[name].getCoordinates(glyf)
    flat = Glyph()
    flat.numberOfContours = len(ends)
    flat.coordinates, flat.endPtsOfContours, flat.flags = coordinates, ends, flags
    flat.draw(pen, glyf, offset)


def same(a, b):
    if len(a) != len(b):
        return False
    for ca, cb in zip(a, b):
        if len(ca) != len(cb):
            return False
        for sa, sb in zip(ca, cb):
            if sa[0] != sb[0] or any(abs(x - y) > TOLERANCE for x, y in zip(sa[1:], sb[1:])):
                return False
    return True


def main():
    program, kind, fonts = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = 0
    for argument in fonts:
        path, _, reference_path = argument.partition('=')
        got, got_widths, order = ours(program, kind, path)
        expected, widths = reference(kind, reference_path or path)
        compared = 0
        for name, width in widths.items():
            if name not in got_widths or abs(got_widths[name] - width) > TOLERANCE:
                failures += 1
                print('%s: glyph %s advance %s, fontTools %s' % (path, name, got_widths.get(name), width))
        for name, contours in expected.items():
            compared += 1
            if name not in got:
                failures += 1
                print('%s: glyph %s missing' % (path, name))
            elif not same(normalise(got[name]), normalise(contours)):
                failures += 1
                if failures < 10:
                    print('%s: glyph %s differs\n ours %s\n fontTools %s' % (
                        path, name, normalise(got[name])[:2], normalise(contours)[:2]))
        print('%s: %d glyphs compared' % (path, compared))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
