#!/usr/bin/python3
"""Writes two damaged forms of dejavu-subset.ttf into tests/data/pdf_fonts, whose
outlines must stay those of the original:

  loca-out-of-order.ttf  the glyph data stored in reverse glyph order, so that
                         each loca entry but the last is smaller than the one
                         before it
  collection.ttc         the font as the only member of a font collection
  symbol-cmap-only.ttf   the font with one cmap, (3,0), which maps 0xF000 + code
                         to the glyph that (3,1) gave the character of that code
  composite-bearing.ttf  the font with the left side bearing of its composite
                         glyph eacute 100 units larger than the glyph's xMin

Run from the repository root.
"""
import struct

FOLDER = 'tests/data/pdf_fonts/'


def tables(font):
    count = struct.unpack('>H', font[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack('>4sIII', font[12 + 16 * i:28 + 16 * i])
        found[tag] = (offset, length)
    return count, found


def reversed_glyph_data(font):
    _, found = tables(font)
    loca_at, loca_length = found[b'loca']
    glyf_at, glyf_length = found[b'glyf']
    loca = [2 * v for v in struct.unpack('>%dH' % (loca_length // 2), font[loca_at:loca_at + loca_length])]
    glyphs = [font[glyf_at + loca[i]:glyf_at + loca[i + 1]] for i in range(len(loca) - 1)]
    starts, body = [0] * len(glyphs), b''
    for i in reversed(range(len(glyphs))):
        starts[i] = len(body)
        body += glyphs[i]
    out = bytearray(font)
    out[glyf_at:glyf_at + glyf_length] = body.ljust(glyf_length, b'\0')
    out[loca_at:loca_at + loca_length] = struct.pack('>%dH' % len(loca), *[v // 2 for v in starts + [len(body)]])
    return bytes(out)


def collection(font):
    count, _ = tables(font)
    header = b'ttcf' + struct.pack('>III', 0x00010000, 1, 16)
    out = bytearray(font)
    for i in range(count):  # a collection's table offsets count from the start of its file
        at = 12 + 16 * i + 8
        out[at:at + 4] = struct.pack('>I', struct.unpack('>I', font[at:at + 4])[0] + len(header))
    return header + bytes(out)


def symbol_cmap_only(path):
    import io
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
    font = TTFont(path, recalcTimestamp=False)
    table = cmap_format_4(4)
    table.platformID, table.platEncID, table.language = 3, 0, 0
    table.cmap = {0xF000 + code: glyph for code, glyph in font.getBestCmap().items() if code < 256}
    font['cmap'].tables = [table]
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def composite_bearing(path):
    import io
    from fontTools.ttLib import TTFont
    font = TTFont(path, recalcTimestamp=False)
    advance, lsb = font['hmtx']['eacute']
    font['hmtx']['eacute'] = (advance, lsb + 100)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def main():
    font = open(FOLDER + 'dejavu-subset.ttf', 'rb').read()
    open(FOLDER + 'loca-out-of-order.ttf', 'wb').write(reversed_glyph_data(font))
    open(FOLDER + 'collection.ttc', 'wb').write(collection(font))
    open(FOLDER + 'symbol-cmap-only.ttf', 'wb').write(symbol_cmap_only(FOLDER + 'dejavu-subset.ttf'))
    open(FOLDER + 'composite-bearing.ttf', 'wb').write(composite_bearing(FOLDER + 'dejavu-subset.ttf'))


if __name__ == '__main__':
    main()
