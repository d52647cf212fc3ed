"""Compares a printed PDF with the file the viewer printed.

  compare_printed.py PRINTER_JSON SOURCE_PDF PRINTED_PDF WORK_DIR

The viewer prints each page scaled to the printable width, cut into slices
of one printable page height, each slice at the top of its printed page.
Both files are rasterised with pdftoppm; every slice of every source page
must be found, drawn at its place on its printed page.
"""
import glob
import json
import math
import subprocess
import sys

import numpy as np
from PIL import Image

DPI = 100  # the resolution the test prints at, and the one compared at
MIN_CORRELATION = 0.9


def rasterise(pdf, prefix, work):
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", pdf, f"{work}/{prefix}"], check=True)
    return [np.asarray(Image.open(p), dtype=float) for p in sorted(glob.glob(f"{work}/{prefix}-*.pgm"))]


def shrink(image, factor=4):
    h, w = image.shape[0] // factor * factor, image.shape[1] // factor * factor
    return image[:h, :w].reshape(h // factor, factor, w // factor, factor).mean(axis=(1, 3))


def correlation(a, b):
    a, b = shrink(a).ravel(), shrink(b).ravel()
    if a.std() == 0 or b.std() == 0:
        return 0.0
    return float(np.corrcoef(a, b)[0, 1])


def main():
    printer = json.load(open(sys.argv[1]))
    source, printed, work = sys.argv[2], sys.argv[3], sys.argv[4]
    pages = rasterise(source, "source", work)
    sheets = rasterise(printed, "printed", work)
    scale = DPI / printer["dpi_x"]  # printer pixels to compared pixels
    width, height = printer["width"], printer["height"]
    slices = []
    for number, page in enumerate(pages, 1):
        h, w = page.shape
        rows = max(1, int(w * height / width))
        for top in range(0, h, rows):
            slices.append((number, page[top:min(top + rows, h)], int((min(top + rows, h) - top) * width / w)))
    print(f"{len(pages)} pages, {len(slices)} slices expected, {len(sheets)} printed pages")
    if len(sheets) != len(slices):
        sys.exit("the printed page count is wrong")
    failures = 0
    for index, ((number, part, dest_height), sheet) in enumerate(zip(slices, sheets), 1):
        left, top = round(printer["offset_x"] * scale), round(printer["offset_y"] * scale)
        box_w, box_h = round(width * scale), max(1, round(dest_height * scale))
        drawn = sheet[top:top + box_h, left:left + box_w]
        expected = np.asarray(Image.fromarray(part.astype(np.uint8)).resize(drawn.shape[::-1], Image.BILINEAR), float)
        score = correlation(drawn, expected)
        below = sheet[top + box_h + 4:, :]
        blank_below = below.size == 0 or below.min() > 200
        print(f"printed page {index}: source page {number}, correlation {score:.3f}, blank below: {blank_below}")
        if score < MIN_CORRELATION or not blank_below:
            failures += 1
    if failures:
        sys.exit(f"{failures} printed pages don't match")


if __name__ == "__main__":
    main()
