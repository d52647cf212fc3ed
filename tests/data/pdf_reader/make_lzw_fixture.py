#!/usr/bin/python3
"""Writes an LZW-coded strip that Pillow's TIFF writer made, and the pixels
it codes. TIFF's LZW is PDF's with early change on, so the reader's decoder
must give back the pixels.   make_lzw_fixture.py   (needs python3-pil)"""
import io
import random

from PIL import Image

random.seed(7)
WIDTH = HEIGHT = 64
# Varied enough to pass every code size and a table reset.
pixels = bytes((x * 7 + y * 13 + random.randrange(4)) & 0xFF for y in range(HEIGHT) for x in range(WIDTH))
encoded = io.BytesIO()
Image.frombytes("L", (WIDTH, HEIGHT), pixels).save(encoded, "TIFF", compression="tiff_lzw", rowsperstrip=HEIGHT)
tiff = encoded.getvalue()
image = Image.open(io.BytesIO(tiff))
(offset,), (count,) = image.tag_v2[273], image.tag_v2[279]
with open("lzw-strip.bin", "wb") as f:
    f.write(tiff[offset:offset + count])
with open("lzw-pixels.bin", "wb") as f:
    f.write(pixels)
