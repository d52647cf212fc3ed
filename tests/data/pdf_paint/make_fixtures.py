#!/usr/bin/python3
"""Writes the image fixtures of the painter's tests: a two-entry palette PNG
(through Pillow), an Adam7-interlaced RGBA PNG whose rows use every filter
type (by hand, since Pillow writes no interlaced files), and JPEG files from
libjpeg's cjpeg (baseline, progressive, grayscale) and Pillow (CMYK)."""
import struct
import subprocess
import tempfile
import zlib
from pathlib import Path

from PIL import Image

HERE = Path(__file__).parent
W, H = 5, 3


def pixel(x, y):
    return (x * 50, y * 100, (x + y) * 30, 255 - x * 40)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(row, prev, kind, bpp=4):
    out = bytearray()
    for i, v in enumerate(row):
        left = row[i - bpp] if i >= bpp else 0
        up = prev[i]
        ul = prev[i - bpp] if i >= bpp else 0
        pred = [0, left, up, (left + up) // 2, paeth(left, up, ul)][kind]
        out.append((v - pred) & 0xFF)
    return bytes([kind]) + bytes(out)


def interlaced():
    passes = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]
    raw = bytearray()
    kind = 0
    for row0, col0, dy, dx in passes:
        if col0 >= W or row0 >= H:
            continue
        cols = range(col0, W, dx)
        prev = bytes(4 * len(cols))
        for y in range(row0, H, dy):
            row = bytes(v for x in cols for v in pixel(x, y))
            raw += filtered(row, prev, kind % 5)
            kind += 1
            prev = row
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 1))
    png += chunk(b"pHYs", struct.pack(">IIB", 100, 200, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")
    (HERE / "rgba_interlaced.png").write_bytes(png)


def palette():
    p = Image.new("P", (4, 2))
    p.putpalette([255, 0, 0, 0, 0, 255])
    p.putdata([0, 1, 1, 0, 1, 0, 0, 1])
    p.save(HERE / "palette2.png")


def jpegs():
    im = Image.new("RGB", (23, 17))
    im.putdata([((x * 11) % 256, (y * 15) % 256, (x * y * 7) % 256) for y in range(17) for x in range(23)])
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / "source.ppm"
        im.save(source)
        for name, options in [("rgb_baseline", []), ("rgb_progressive", ["-progressive"]), ("gray", ["-grayscale"])]:
            subprocess.run(["cjpeg", "-quality", "85", *options, "-outfile", HERE / f"{name}.jpg", source], check=True)
        # djpeg's decoding is what the wrapper must reproduce, with the
        # wrapper's settings in djpeg's words. One-component output is always
        # reduced to 236 levels.
        eight = ["-colors", "236"]
        decodes = [
            ("rgb_baseline", "rgb_baseline", []),
            ("rgb_progressive", "rgb_progressive", []),
            ("gray", "gray", eight),
            ("rgb_baseline_half", "rgb_baseline", ["-scale", "1/2"]),
            ("rgb_baseline_eighth", "rgb_baseline", ["-scale", "1/8"]),
            ("rgb_baseline_fast", "rgb_baseline", ["-dct", "fast"]),
            ("rgb_baseline_nosmooth", "rgb_baseline", ["-nosmooth"]),
            ("rgb_baseline_8bit", "rgb_baseline", eight),
            ("rgb_baseline_8bit_fast", "rgb_baseline", [*eight, "-dct", "fast", "-onepass", "-dither", "ordered"]),
            ("rgb_progressive_8bit", "rgb_progressive", eight),
            ("rgb_baseline_gray", "rgb_baseline", ["-grayscale", *eight]),
        ]
        for name, source_name, options in decodes:
            with open(HERE / f"{name}.ppm", "wb") as out:
                subprocess.run(["djpeg", "-pnm", *options, HERE / f"{source_name}.jpg"], check=True, stdout=out)
    # Pillow stores CMYK inverted (Adobe style): these samples are all 255.
    Image.new("CMYK", (8, 8), (0, 0, 0, 0)).save(HERE / "cmyk_full.jpg", quality=95)
    # About as many colours as the decoder's colour table has slots, so that
    # colours meet in a slot; and a tall flat picture of one colour.
    many = Image.new("CMYK", (64, 64))
    many.putdata([(x * 4, y * 4, (x ^ y) * 4, (x + y) * 2) for y in range(64) for x in range(64)])
    many.save(HERE / "cmyk_colours.jpg", quality=95)
    Image.new("CMYK", (8, 4096), (40, 80, 120, 20)).save(HERE / "cmyk_flat_tall.jpg", quality=50)


if __name__ == "__main__":
    palette()
    interlaced()
    jpegs()
