#!/usr/bin/python3
"""Makes small hostile one-page files for the renderer's work limits, each
on a 100 x 100 page that first paints a red square at (10, 10, 30, 30):

    nested_forms.pdf     twenty forms, each drawing the next twice
    recursive_forms.pdf  two forms that draw each other
    type3_self.pdf       a Type 3 glyph that shows two glyphs of its own font
    type3_chain.pdf      twenty Type 3 fonts, each glyph showing two of the next
    unknown_tokens.pdf   two million unknown words before a blue square
    dct_inline.pdf       an inline JPEG whose segment length runs past the content
    form_bomb.pdf        a form of 255 MB of blanks (565 bytes, Flate twice) drawn 64 times
    contents_bomb.pdf    the same blanks as each of 64 parts of the page's contents
    inline_bomb.pdf      a form holding a one-pixel inline image of 255 MB, drawn 64 times
    pattern_space_self.pdf  a pattern colour space whose base is itself
    indexed_self.pdf     an indexed colour space whose base is itself
    pattern_fanout.pdf   tiling cells of 1,080 points, each filled with two patterns of the next level
    long_text.pdf        one string of 100,000 glyphs shown in one place (0 Tz)
    devicen_image.pdf    700 x 700 pixels in two colorants whose tint transform runs 10,000 steps
    many_images.pdf      100,000 draws of one image of one pixel

    make_hostile.py OUTPUT_FOLDER
"""
import sys
import zlib
from pathlib import Path

RED_SQUARE = "1 0 0 rg 10 10 30 30 re f\n"
BLUE_SQUARE = "0 0 1 rg 60 60 30 30 re f\n"


def pdf(objects):
    """objects: texts, or (dictionary, data) pairs for streams; object 1 is the catalog."""
    out = b"%PDF-1.4\n"
    offsets = []
    for number, item in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number
        if isinstance(item, tuple):
            dictionary, data = item
            data = data if isinstance(data, bytes) else data.encode("latin-1")
            out += dictionary[:-2].encode() + b"/Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        else:
            out += item.encode()
        out += b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def page(content, resources="<< >>", extra=()):
    """Catalog 1, pages 2, page 3, content 4; `extra` objects are 5 and up."""
    return pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources %s >>" % resources,
        content if isinstance(content, tuple) else ("<< >>", content),
        *extra,
    ])


def nested_forms(levels=20):
    # form i is object 4 + i and draws form i + 1 twice; the last paints a dot
    forms = []
    for i in range(1, levels + 1):
        body = "/F Do /F Do" if i < levels else "0 0 1 1 re f"
        resources = "/Resources << /XObject << /F %d 0 R >> >>" % (5 + i) if i < levels else ""
        forms.append(("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] %s >>" % resources, body))
    return page(RED_SQUARE + "/F Do\n" + BLUE_SQUARE, "<< /XObject << /F 5 0 R >> >>", forms)


def recursive_forms():
    a = ("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /B 6 0 R >> >> >>",
         RED_SQUARE + "/B Do")
    b = ("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /A 5 0 R >> >> >>",
         "/A Do " + BLUE_SQUARE)
    return page("/A Do", "<< /XObject << /A 5 0 R >> >>", [a, b])


def type3_font(procedure, shows):
    """A Type 3 font whose one glyph /g (code a, procedure object `procedure`)
    shows two glyphs of the font object `shows`."""
    resources = "/Resources << /Font << /S %d 0 R >> >>" % shows if shows else ""
    return ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
            "/CharProcs << /g %d 0 R >> /Encoding << /Differences [97 /g] >> /FirstChar 97 /LastChar 97 "
            "/Widths [100] %s >>" % (procedure, resources))


def glyph(shows_more):
    # the lower half of the glyph box, then two glyphs of the next font
    body = "0 0 100 50 re f" + (" BT /S 0.5 Tf (aa) Tj ET" if shows_more else "")
    return ("<< >>", "100 0 0 0 100 100 d1 " + body)


def type3_self():
    # the font is object 5, its glyph 6, and the glyph shows the font itself
    return page(RED_SQUARE + "BT /S 20 Tf 60 60 Td (a) Tj ET", "<< /Font << /S 5 0 R >> >>",
                [type3_font(6, 5), glyph(True)])


def type3_chain(levels=20):
    # font i is object 3 + 2i, its glyph 4 + 2i; each glyph shows the next font
    objects = []
    for i in range(1, levels + 1):
        last = i == levels
        objects += [type3_font(4 + 2 * i, None if last else 5 + 2 * i), glyph(not last)]
    return page(RED_SQUARE + "BT /S 20 Tf 60 60 Td (a) Tj ET\n" + BLUE_SQUARE, "<< /Font << /S 5 0 R >> >>",
                objects)


def unknown_tokens():
    content = RED_SQUARE + "x " * 2000000 + BLUE_SQUARE
    return page(("<< /Filter /FlateDecode >>", zlib.compress(content.encode(), 9)))


def dct_inline():
    # SOI, then an APP0 marker whose length (0xFFF0) reaches far past the content
    data = b"\xff\xd8\xff\xe0\xff\xf0JFIF"
    content = RED_SQUARE.encode() + b"BI /W 8 /H 8 /CS /G /BPC 8 /F /DCT ID " + data + b" EI\n" + BLUE_SQUARE.encode()
    return page(content)


BLANKS = zlib.compress(zlib.compress(b" " * (255 << 20), 9), 9)
TWICE = "<< /Filter [/FlateDecode /FlateDecode] >>"


def form_bomb():
    form = ("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Filter [/FlateDecode /FlateDecode] >>", BLANKS)
    return page(RED_SQUARE + "/B Do\n" * 64 + BLUE_SQUARE, "<< /XObject << /B 5 0 R >> >>", [form])


def contents_bomb():
    return pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [5 0 R %s6 0 R] >>" % ("4 0 R " * 64),
        (TWICE, BLANKS),
        ("<< >>", RED_SQUARE),
        ("<< >>", BLUE_SQUARE),
    ])


def inline_bomb():
    image = "BI /W 1 /H 1 /CS /G /BPC 8 /F [/AHx /Fl /Fl] ID " + BLANKS.hex() + "> EI"
    form = ("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>", image)
    return page(RED_SQUARE + "/B Do\n" * 64 + BLUE_SQUARE, "<< /XObject << /B 5 0 R >> >>", [form])


def pattern_space_self():
    return page(RED_SQUARE + "/P cs /S scn 0 0 100 100 re f\n" + BLUE_SQUARE,
                "<< /ColorSpace << /P 5 0 R >> /Pattern << /S 6 0 R >> >>",
                ["[/Pattern 5 0 R]", ("<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] "
                                      "/XStep 10 /YStep 10 /Resources << >> >>", "0 0 5 5 re f")])


def indexed_self():
    return page(RED_SQUARE + "/I cs 1 sc 0 0 100 100 re f\n" + BLUE_SQUARE,
                "<< /ColorSpace << /I 5 0 R >> >>", ["[/Indexed 5 0 R 1 <000000FFFFFF>]"])


def pattern_fanout(levels=8):
    # patterns 5 + 2i and 6 + 2i are level i; each cell of 1,080 points is
    # filled with the two patterns of the next level, the last with grey
    objects = []
    for i in range(levels):
        for _ in range(2):
            if i + 1 < levels:
                body = "/Pattern cs /A scn 0 0 1080 540 re f /B scn 0 540 1080 540 re f"
                resources = "<< /Pattern << /A %d 0 R /B %d 0 R >> >>" % (7 + 2 * i, 8 + 2 * i)
            else:
                body, resources = "0.5 g 0 0 1080 1080 re f", "<< >>"
            objects.append(("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1080 1080] /XStep 1080 "
                            "/YStep 1080 /Resources %s >>" % resources, body))
    return page(RED_SQUARE + "/Pattern cs /A scn 0 0 100 100 re f\n" + BLUE_SQUARE,
                "<< /Pattern << /A 5 0 R >> >>", objects)


def long_text(count=100000):
    content = RED_SQUARE + "BT /F 10 Tf 0 Tz 10 50 Td (" + "a" * count + ") Tj ET\n" + BLUE_SQUARE
    return page(("<< /Filter /FlateDecode >>", zlib.compress(content.encode(), 9)),
                "<< /Font << /F 5 0 R >> >>", ["<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])


def devicen_image(size=700, steps=5000):
    # no two pixels in a row have the same tints
    image = ("<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
             "/ColorSpace [/DeviceN [/a /b] /DeviceRGB 6 0 R] /Filter /FlateDecode >>" % (size, size),
             zlib.compress(bytes(range(256)) * (size * size * 2 // 256), 9))
    program = "{ " + "dup pop " * steps + "pop dup dup }"
    transform = ("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Filter /FlateDecode >>",
                 zlib.compress(program.encode(), 9))
    return page(RED_SQUARE + "q 100 0 0 100 0 0 cm /Im Do Q\n" + BLUE_SQUARE, "<< /XObject << /Im 5 0 R >> >>",
                [image, transform])


def many_images(count=100000):
    content = RED_SQUARE + "q 1 0 0 1 50 50 cm /Im Do Q\n" * count + BLUE_SQUARE
    image = ("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
             b"\x80")
    return page(("<< /Filter /FlateDecode >>", zlib.compress(content.encode(), 9)), "<< /XObject << /Im 5 0 R >> >>",
                [image])


FILES = {
    "nested_forms.pdf": nested_forms,
    "recursive_forms.pdf": recursive_forms,
    "type3_self.pdf": type3_self,
    "type3_chain.pdf": type3_chain,
    "unknown_tokens.pdf": unknown_tokens,
    "dct_inline.pdf": dct_inline,
    "form_bomb.pdf": form_bomb,
    "contents_bomb.pdf": contents_bomb,
    "inline_bomb.pdf": inline_bomb,
    "pattern_space_self.pdf": pattern_space_self,
    "indexed_self.pdf": indexed_self,
    "pattern_fanout.pdf": pattern_fanout,
    "long_text.pdf": long_text,
    "devicen_image.pdf": devicen_image,
    "many_images.pdf": many_images,
}

if __name__ == "__main__":
    folder = Path(sys.argv[1])
    for name, make in FILES.items():
        (folder / name).write_bytes(make())
