#!/usr/bin/python3
"""Draws test pages and works them with numpy and plain Python, written
straight from the rules, as an outside reference for the page threshold, the
binarisation methods, the connected components, the bilinear enlargement and
the shear rotation, the smeared fifth-size picture of the field location,
the tightening of character boxes to their ink, the QR code's search and
erasure, and of the flagged cipher-text checksum.

Usage: image_reference.py FOLDER
Writes FOLDER/KIND_N_gray.bmp (8-bit gray) and FOLDER/KIND_N_expected.bmp
(8-bit, 0 where the pixel is black) for each case, KIND being threshold,
block, niblack, otsu or gatos; FOLDER/components_N.bmp (8-bit, 0 black) with
FOLDER/components_N.txt (the region analysed, then one component a line:
left top right bottom pixels seedX seedY); FOLDER/resample_N_gray.bmp and
FOLDER/resample_N_expected.bmp with the factor in FOLDER/resample_N.txt;
FOLDER/rotate_N_gray.bmp and FOLDER/rotate_N_expected.bmp with the depth and
the slope in FOLDER/rotate_N.txt;
FOLDER/smeared_N_page.bmp with FOLDER/smeared_N_expected.bmp;
FOLDER/cipher_texts.txt ("pass TEXT" or "fail TEXT" a line);
FOLDER/refine_page.bmp with FOLDER/refine_boxes.txt (a box and the box
tightened, four numbers each, a line); FOLDER/qr_N_page.bmp and
FOLDER/qr_N_gray.bmp, what the search found in FOLDER/qr_N.txt (found flag
and region) and the pages after the erasure (qr_N_page_erased.bmp,
qr_N_gray_erased.bmp); and
FOLDER/KIND_cases.txt with the number of cases of each kind.
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw


def page(width, height, seed):
    """Strokes of several darknesses on a shaded, noisy paper."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    paper = 200 + 40 * x / max(1, width - 1) - 25 * y / max(1, height - 1)
    image = Image.fromarray(np.clip(paper, 0, 255).astype(np.uint8), "L")
    draw = ImageDraw.Draw(image)
    for _ in range(max(3, width * height // 400)):
        x0, y0 = int(rng.integers(0, width)), int(rng.integers(0, height))
        x1 = min(width - 1, x0 + int(rng.integers(1, 14)))
        y1 = min(height - 1, y0 + int(rng.integers(1, 14)))
        draw.rectangle([x0, y0, x1, y1], fill=int(rng.integers(0, 160)))
    pixels = np.asarray(image).astype(np.int64)
    pixels += rng.integers(-12, 13, size=pixels.shape)
    return np.clip(pixels, 0, 255).astype(np.uint8)


def window_mean(padded, pad, r0, r1, c0, c1, height, width):
    """floor(mean) of the window rows r+r0..r+r1, columns c+c0..c+c1 for
    every pixel (r, c), from a page padded by `pad` on each side."""
    total = np.zeros((height, width), dtype=np.int64)
    for dr in range(r0, r1 + 1):
        for dc in range(c0, c1 + 1):
            total += padded[pad + dr:pad + dr + height, pad + dc:pad + dc + width]
    area = (r1 - r0 + 1) * (c1 - c0 + 1)
    return total // area


def threshold(gray):
    height, width = gray.shape
    a = 20 if width >= 42 else width // 2 - 1
    b = 10
    if height < 2 * a + 2:
        a = height // 2 - 1
        if a < 10:
            b = a // 2
    p = gray.astype(np.int64)
    if a < 5 or width * height < 500:
        return p < p.sum() // (width * height)
    pad = max(a, b) + 2
    # Mirrored beyond each edge: -1 is 0, -2 is 1, n is n - 1.
    padded = np.pad(p, pad, mode="symmetric")
    m1 = window_mean(padded, pad, -(a - 1), a - 1, -(a - 1), a - 1, height, width)
    m2 = window_mean(padded, pad, -b + 1, b, -b + 1, b, height, width) - 7
    nine = np.zeros((height, width), dtype=np.int64)
    for dr in (-1, 0, 1):
        for dc in (-1, 0, 1):
            nine += padded[pad + dr:pad + dr + height, pad + dc:pad + dc + width]
    s = (nine + 3 * p) // 12
    return (p < m1 - 15) & (p < m2) & (s < m2)


# Smoothing weights by vertical distance 3, 2, 1, 0, 1, 2, 3 (rows) and
# horizontal distance 3, 2, 1, 0 (columns).
SMOOTHING = [
    [23, 117, 211, 234],
    [117, 540, 915, 1056],
    [211, 915, 1549, 1807],
    [234, 1056, 1807, 2113],
    [211, 915, 1549, 1807],
    [117, 540, 915, 1056],
    [23, 117, 211, 234],
]


def block_contrast(gray):
    height, width = gray.shape
    p = gray.astype(np.int64)
    if width < 8 or height < 8:
        return p < 128
    rows, columns = (height + 7) // 8, (width + 7) // 8
    low = np.full((rows, columns), 255, dtype=np.int64)
    high = np.zeros((rows, columns), dtype=np.int64)
    for y in range(3, height - 3):
        for x in range(width):
            total = 0
            inner = 3 <= x <= width - 4
            for dy in range(-3, 4):
                for dx in range(-3, 4):
                    if inner and (dx + dy) % 2:
                        continue
                    column = min(max(x + dx, 0), width - 1)
                    total += SMOOTHING[3 + dy][3 - abs(dx)] * p[y + dy, column]
            value = total >> (14 if inner else 15)
            i, j = (y - 3) // 8, x // 8
            low[i, j] = min(low[i, j], value)
            high[i, j] = max(high[i, j], value)
    limit = np.where(high - low > 40, (high + low) // 2, 0)
    for round_number in range(100):
        previous = limit.copy()
        any_filled = False
        for i in range(rows):
            for j in range(columns):
                if round_number >= 2 and previous[i, j] != 0:
                    continue
                around = previous[max(0, i - 1):i + 2, max(0, j - 1):j + 2]
                values = around[around != 0]
                if len(values) >= 2:
                    limit[i, j] = (values.sum() + len(values) // 2) // len(values)
                    any_filled = True
        if not any_filled:
            break
    limit[limit == 0] = 128
    black = np.zeros((height, width), dtype=bool)
    for y in range(1, height - 1):
        for x in range(width):
            left = 1 if x == 0 else x - 1
            right = width - 2 if x == width - 1 else x + 1
            weights = [(left, 1), (x, 2), (right, 1)]
            total = sum(wy * wx * p[y + dy, column] for dy, wy in ((-1, 1), (0, 2), (1, 1))
                        for column, wx in weights)
            black[y, x] = total < 16 * limit[y // 8, x // 8]
    return black


def write_cases(folder, kind, sizes, method, seed):
    for index, (width, height) in enumerate(sizes):
        gray = page(width, height, seed + index)
        black = method(gray)
        Image.fromarray(gray, "L").save(os.path.join(folder, f"{kind}_{index}_gray.bmp"))
        expected = np.where(black, 0, 255).astype(np.uint8)
        Image.fromarray(expected, "L").save(os.path.join(folder, f"{kind}_{index}_expected.bmp"))
    with open(os.path.join(folder, f"{kind}_cases.txt"), "w") as out:
        out.write(f"{len(sizes)}\n")


def flatten_background(p):
    """Lifts the paper above the cut level to one bright level; returns the
    flattened copy and the cut."""
    n = p.size
    h = np.bincount(p.ravel(), minlength=256)
    count = weighted = 0
    for level in range(100, 256):
        count += h[level]
        weighted += h[level] * level
        if 50 * count >= n:
            break
    dark = min(180, weighted // count) if count > 100 else 100
    count, top, level = 0, 255, 255
    while level >= 0 and 4 * count < n:
        count += h[level]
        top = level
        level -= 1
    count = weighted = 0
    stop, level = top - 1, top
    while level >= 0 and 2 * count < n:
        count += h[level]
        weighted += h[level] * level
        stop = level - 1
        level -= 1
    stop = max(stop, 0)
    bright = weighted // count if count > 100 else stop
    spread_count = int(h[stop:top + 1].sum())
    spread_sum = sum(int(h[level]) * abs(level - bright) for level in range(stop, top + 1))
    spread = spread_sum // spread_count if spread_count > 0 else 0
    mixed = 2 * dark * bright // max(1, dark + bright)
    if spread_count > 100 and spread < 5:
        cut = (dark + mixed + 6 * bright) // 8
    else:
        cut = (dark + mixed + 3 * bright) // 5
    cut = max(cut, 128)
    return np.where(p > cut, min(255, max(0, bright)), p), cut


def niblack(gray):
    height, width = gray.shape
    p = gray.astype(np.int64)
    black = np.zeros((height, width), dtype=bool)
    if width < 8 or height < 8:
        return p < 128
    p, cap = flatten_background(p)
    aw, ah = width - 1, height - 1  # the last row and column stay white
    half = 7 if width >= 17 else (width - 1) // 2 - 1
    if ah < 2 * half + 2:
        half = ah // 2 - 1

    def limit(x0, y0, x1, y1):
        window = p[y0:y1, x0:x1]
        area = window.size
        mean = int(window.sum()) // area
        variance = abs(256 * int((window * window // 256).sum()) // area - mean * mean)
        return mean - int(np.trunc(np.float32(0.2) * np.sqrt(np.float32(variance))))

    if half < 3 or aw * ah < 500:
        t = 128 if width < 3 or height < 3 else min(cap, limit(0, 0, aw, ah))
        black[:ah, :aw] = p[:ah, :aw] < t
        return black
    for y in range(ah):
        cy = min(max(y, half), ah - 1 - half)
        for x in range(aw):
            cx = min(max(x, half), aw - 1 - half)
            black[y, x] = p[y, x] < min(cap, limit(cx - half, cy - half, cx + half + 1, cy + half + 1))
    return black


def otsu(gray):
    p, _ = flatten_background(gray.astype(np.int64))
    h = np.bincount(p.ravel(), minlength=256).astype(np.int64)
    total, total_sum = int(h.sum()), int((h * np.arange(256)).sum())
    values = []
    count0 = sum0 = 0
    for t in range(256):
        count0 += int(h[t])
        sum0 += int(h[t]) * t
        count1 = total - count0
        mean0 = sum0 / count0 if count0 else 0.0
        mean1 = (total_sum - sum0) / count1 if count1 else 0.0
        values.append((mean0 - mean1) * (mean0 - mean1) * count0 * count1)
    best, best_value = 128, values[128]
    for t in range(256):
        if values[t] > best_value:
            best, best_value = t, values[t]
    return p < best


def gatos(gray):
    """Sauvola's foreground, the interpolated background and the distance
    curve of Gatos, Pratikakis and Perantonis, with their constants."""
    height, width = gray.shape
    p = gray.astype(np.float64)
    half = 20
    foreground = np.zeros((height, width), dtype=bool)
    for y in range(height):
        for x in range(width):
            window = p[max(0, y - half):min(height, y + half + 1), max(0, x - half):min(width, x + half + 1)]
            n = float(window.size)
            total = float(window.sum())
            mean = total / n
            variance = max(0.0, (float((window * window).sum()) - total * mean) / max(1.0, n - 1))
            limit = mean * (1 + 0.2 * (math.sqrt(variance) / 128 - 1))
            foreground[y, x] = limit > p[y, x]
    background = p.copy()
    for y in range(height):
        for x in range(width):
            if not foreground[y, x]:
                continue
            rows = slice(max(0, y - half), min(height, y + half + 1))
            columns = slice(max(0, x - half), min(width, x + half + 1))
            paper = ~foreground[rows, columns]
            count = int(paper.sum())
            background[y, x] = math.trunc(float(p[rows, columns][paper].sum()) / count) if count else 0.0
    delta = float((background - p).sum()) / max(1, int(foreground.sum()))
    papers = p[~foreground]
    b = float(papers.sum()) / papers.size if papers.size else 0.0
    if abs(b) < 1e-8:
        b = 1.0
    distance = [int(0.7 * delta * ((1 - 0.8) / (1 + math.exp(-4.0 * level / (b * (1 - 0.5)) + 2 * (1 + 0.5) / (1 - 0.5)))
                                   + 0.8)) for level in range(256)]
    levels = np.clip(background, 0, 255).astype(np.int64)
    return np.array([[levels[y, x] - gray[y, x] > distance[levels[y, x]] for x in range(width)]
                     for y in range(height)])


def smeared_picture(black):
    """The page's text blocks at one fifth of its size, smeared along rows."""
    height, width = black.shape
    w5, h5 = int(width * 0.2), int(height * 0.2)
    padded = np.pad(black, 4)  # white outside the page
    reduced = np.zeros((h5, w5), dtype=bool)
    for i in range(3, h5 - 1):
        c = int(height / h5 * i)
        for j in range(3, w5 - 1):
            e = int(width / w5 * j)
            reduced[i, j] = padded[c - 3 + 4:c + 2 + 4, e - 3 + 4:e + 2 + 4].sum() > 8
    smeared = np.zeros((h5, w5), dtype=bool)
    last = (w5 - 7) // 8 * 8 - 1  # the last whole byte before column W5 - 7
    for o in range(1, h5 - 1):
        for x in range(8, w5 - 8):
            if x % 8 == 0:
                left, right = (x - 8, x - 1), (x, min(x + 7, last))
            else:
                left, right = (x - 8, x), (x, min(x + 8, last))

            def weight(span):
                first, end = span
                if end < first:
                    return 0
                return 3 * int(reduced[o - 1, first:end + 1].sum()) + 5 * int(reduced[o, first:end + 1].sum())

            l, r = weight(left), weight(right)
            smeared[o, x] = (l > 2 and r > 2 and l + r > 20) or (l > 3 and r > 3)
    return smeared


def write_smeared(folder, seed):
    rng = np.random.default_rng(seed)
    cases = [(400, 300), (333, 217)]
    for index, (width, height) in enumerate(cases):
        black = np.zeros((height, width), dtype=bool)
        for _ in range(60):  # words of ink and some specks
            x0, y0 = int(rng.integers(0, width)), int(rng.integers(0, height))
            w, h = int(rng.integers(1, 60)), int(rng.integers(1, 12))
            black[y0:y0 + h, x0:x0 + w] = rng.random((min(h, height - y0), min(w, width - x0))) < 0.7
        Image.fromarray(np.where(black, 0, 255).astype(np.uint8), "L").save(
            os.path.join(folder, f"smeared_{index}_page.bmp"))
        expected = np.where(smeared_picture(black), 0, 255).astype(np.uint8)
        Image.fromarray(expected, "L").save(os.path.join(folder, f"smeared_{index}_expected.bmp"))
    with open(os.path.join(folder, "smeared_cases.txt"), "w") as out:
        out.write(f"{len(cases)}\n")


def components(black, x0, y0, x1, y1):
    """8-connected groups of black pixels in columns [x0, x1) of rows
    [y0, y1), by a flood fill; right and bottom exclusive, in the order of
    each group's first pixel row by row, groups 1 pixel wide or high left out."""
    seen = np.zeros(black.shape, dtype=bool)
    found = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            if not black[y, x] or seen[y, x]:
                continue
            seen[y, x] = True
            stack, pixels = [(x, y)], []
            while stack:
                px, py = stack.pop()
                pixels.append((px, py))
                for ny in (py - 1, py, py + 1):
                    for nx in (px - 1, px, px + 1):
                        if x0 <= nx < x1 and y0 <= ny < y1 and black[ny, nx] and not seen[ny, nx]:
                            seen[ny, nx] = True
                            stack.append((nx, ny))
            xs = [p[0] for p in pixels]
            ys = [p[1] for p in pixels]
            left, top, right, bottom = min(xs), min(ys), max(xs) + 1, max(ys) + 1
            if right - left >= 2 and bottom - top >= 2:
                found.append((left, top, right, bottom, len(pixels), x, y))
    return found


def write_components(folder, seed):
    rng = np.random.default_rng(seed)
    # Sparse specks; denser noise in part of the page, whose shapes the
    # region's edges cut; noise that joins into large, winding shapes.
    cases = [(0.2, (0, 0, 100, 60)), (0.35, (7, 3, 91, 52)), (0.45, (0, 0, 100, 60))]
    for index, (density, region) in enumerate(cases):
        black = rng.random((60, 100)) < density
        image = Image.fromarray(np.where(black, 0, 255).astype(np.uint8), "L")
        image.save(os.path.join(folder, f"components_{index}.bmp"))
        with open(os.path.join(folder, f"components_{index}.txt"), "w") as out:
            out.write(" ".join(map(str, region)) + "\n")
            for component in components(black, *region):
                out.write(" ".join(map(str, component)) + "\n")
    with open(os.path.join(folder, "components_cases.txt"), "w") as out:
        out.write(f"{len(cases)}\n")


def resample(gray, factor):
    """Bilinear enlargement with 11-bit weights, single-precision positions."""
    height, width = gray.shape
    p = gray.astype(np.int64)

    def axis(size, count):
        table = []
        for i in range(count):
            position = np.float32((i + 0.5) / factor - 0.5)
            index = int(position)  # toward zero
            fraction = np.float32(position - np.float32(index))
            near = int(np.trunc(np.float32(np.float32(1) - fraction) * np.float32(2048)))
            far = int(np.trunc(fraction * np.float32(2048)))
            table.append((index, min(index + 1, size - 1), near, far))
        return table

    columns = axis(width, int(width * factor))
    rows = axis(height, int(height * factor))
    out = np.zeros((len(rows), len(columns)), dtype=np.uint8)
    for j, (iy, iy1, wy0, wy1) in enumerate(rows):
        for i, (ix, ix1, wx0, wx1) in enumerate(columns):
            total = wy0 * (wx0 * p[iy, ix] + wx1 * p[iy, ix1]) + wy1 * (wx0 * p[iy1, ix] + wx1 * p[iy1, ix1])
            out[j, i] = min(255, max(0, int(np.fix(total / 4194304))))
    return out


def write_resampled(folder, seed):
    rng = np.random.default_rng(seed)
    cases = [((23, 17), 2.0), ((31, 12), 1.5)]
    for index, ((width, height), factor) in enumerate(cases):
        gray = rng.integers(0, 256, size=(height, width)).astype(np.uint8)
        gray[:, 0] = 0  # the edges at both extremes
        gray[:, 1] = 255
        Image.fromarray(gray, "L").save(os.path.join(folder, f"resample_{index}_gray.bmp"))
        Image.fromarray(resample(gray, factor), "L").save(os.path.join(folder, f"resample_{index}_expected.bmp"))
        with open(os.path.join(folder, f"resample_{index}.txt"), "w") as out:
            out.write(f"{factor}\n")
    with open(os.path.join(folder, "resample_cases.txt"), "w") as out:
        out.write(f"{len(cases)}\n")


def rotate(image, slope, uncovered):
    """Shear rotation: column strips moved up or down, then row strips, from
    the bottom, moved sideways, by whole pixels."""
    height, width = image.shape
    if abs(slope) < 0.000001:
        return image
    e = int(1 / abs(slope))
    if width <= e and height <= e:
        return image
    if width > e:
        n = -(-width // e)
        out = np.full(image.shape, uncovered, dtype=image.dtype)
        for k in range(n):
            x0, x1 = k * e, min((k + 1) * e, width)
            d = n // 2 - 1 - k if slope > 0 else k - n // 2
            for y in range(height):
                if 0 <= y + d < height:
                    out[y + d, x0:x1] = image[y, x0:x1]
        image = out
    if height > e:
        m = -(-height // e)
        out = np.full(image.shape, uncovered, dtype=image.dtype)
        for j in range(m):
            y0, y1 = max(0, height - (j + 1) * e), height - j * e
            shift = m // 2 - 1 - j if slope > 0 else j - m // 2
            for x in range(width):
                if 0 <= x + shift < width:
                    out[y0:y1, x + shift] = image[y0:y1, x]
        image = out
    return image


def write_rotated(folder, seed):
    """8-bit pages (uncovered pixels black) and 1-bit ones (uncovered white,
    kept as 0 and 255) sheared by a few slopes."""
    rng = np.random.default_rng(seed)
    cases = [(8, 0.05, (50, 40)), (8, -0.03, (50, 40)), (1, 0.07, (61, 45)), (1, -0.021, (100, 30)), (8, 0.02, (40, 45))]
    for index, (bits, slope, (width, height)) in enumerate(cases):
        if bits == 8:
            image = rng.integers(0, 256, size=(height, width)).astype(np.uint8)
        else:
            image = np.where(rng.random((height, width)) < 0.4, 0, 255).astype(np.uint8)
        Image.fromarray(image, "L").save(os.path.join(folder, f"rotate_{index}_gray.bmp"))
        expected = rotate(image, slope, 0 if bits == 8 else 255)
        Image.fromarray(expected, "L").save(os.path.join(folder, f"rotate_{index}_expected.bmp"))
        with open(os.path.join(folder, f"rotate_{index}.txt"), "w") as out:
            out.write(f"{bits} {slope}\n")
    with open(os.path.join(folder, "rotate_cases.txt"), "w") as out:
        out.write(f"{len(cases)}\n")


def refine_to_ink(black, box):
    """Tightens one box (left, top, right, bottom) to its ink: rows with more
    than one black pixel after a row with one, fragments behind blank gaps of
    a third of the box, then the columns likewise."""
    height, width = black.shape
    left, top, right, bottom = box
    left, right = min(max(left, 0), width - 1), min(max(right, 0), width - 1)
    top, bottom = min(max(top, 0), height - 1), min(max(bottom, 0), height - 1)

    def first_ink(lines, count, previous):
        """The first line with more than one black pixel after a line with
        one, and the count of the line before it."""
        for line in lines:
            n = count(line)
            if n > 1 and previous >= 1:
                return line, previous
            previous = n
        return None, previous

    def row(y):
        return int(black[y, left:right].sum())

    y, previous = first_ink(range(top, bottom), row, 0)
    if y is not None:
        top = max(0, y - 1)
    y, _ = first_ink(range(bottom, top, -1), row, previous)  # the count goes on
    if y is not None:
        bottom = min(height - 1, y + 1)
    row_end = min(bottom + 1, height)

    def column(x):
        return int(black[top:row_end, x].sum())

    def gap_cut(columns, third):
        """Blank runs shorter than a third are forgotten until one of at least
        a third is met; from then on the count goes on, and the ink after
        each later run moves the cut there. The cut and the count."""
        blank, after_blank, cut = 0, False, None
        for x in columns:
            if column(x) <= 1:
                blank += 1
                after_blank = True
            elif after_blank:
                after_blank = False
                if blank < third:
                    blank = 0
                else:
                    cut = x
        return cut, blank

    r0 = right
    third = (r0 - left) // 3
    cut, blank = gap_cut(range(left, r0), third)
    if cut is not None and cut - left - blank < third:
        left = cut
    x, _ = first_ink(range(left, r0), column, 0)
    if x is not None:
        left = max(0, x - 1)
    third = (r0 - left) // 3
    cut, blank = gap_cut(range(r0, left, -1), third)
    if cut is not None and r0 - blank - cut < third:
        right = cut
    x, _ = first_ink(range(right, left, -1), column, 0)
    if x is not None:
        right = min(width - 1, x + 1)
    return left, top, right, bottom


def write_refined(folder, seed):
    """Character-like blobs, some with a fragment behind a wide gap on the
    left or the right, specks, and loose boxes around them."""
    rng = np.random.default_rng(seed)
    height, width = 140, 740
    black = np.zeros((height, width), dtype=bool)
    boxes = []
    for k in range(12):
        x = 10 + 60 * k
        black[20:50, x + 24:x + 33] = rng.random((30, 9)) < 0.85
        if k % 2 == 0:
            black[30:40, x + 2:x + 4] = True
        if k % 3 == 1:
            black[26:44, x + 52:x + 54] = True
        boxes.append((x + int(rng.integers(0, 2)), 12 + int(rng.integers(0, 5)), x + 55, 55 + int(rng.integers(0, 5))))
    # Two fragments in a row, the first behind a wide gap and the second
    # behind a narrow one, on the left and mirrored on the right.
    for k in range(8):
        x, mirrored = 10 + 90 * k, k % 2 == 1
        glyph, near, far = (x + 1, x + 39), (x + 44, x + 47), (x + 77, x + 80)
        if not mirrored:
            glyph, near, far = (x + 42, x + 80), (x + 34, x + 37), (x + 1, x + 4)
        black[85:120, glyph[0]:glyph[1]] = rng.random((35, 38)) < 0.85
        for a, b in (near, far):
            black[95:105, a:a + 1 + int(rng.integers(0, 3))] = True
        boxes.append((x, 78 + int(rng.integers(0, 4)), x + 80 + int(rng.integers(0, 2)), 125))
    boxes += [(-10, -10, 900, 200), (150, 30, 150, 30), (730, 130, 760, 160)]
    black |= rng.random((height, width)) < 0.005
    Image.fromarray(np.where(black, 0, 255).astype(np.uint8), "L").save(os.path.join(folder, "refine_page.bmp"))
    with open(os.path.join(folder, "refine_boxes.txt"), "w") as out:
        for box in boxes:
            out.write(" ".join(map(str, box + refine_to_ink(black, box))) + "\n")


def find_qr_region(black):
    """The densest 230-pixel window of the page's top-left 700 x 400, on even
    coordinates, and whether it is dense enough for a QR code."""
    crop = black[:400, :700].astype(np.int64)
    h, w = crop.shape
    sums = crop.cumsum(0).cumsum(1)  # inclusive
    best, region = -1, None
    for y in range(0, h - 230, 2):
        for x in range(0, w - 230, 2):
            count = sums[y, x] + sums[y + 230, x + 230] - sums[y + 230, x] - sums[y, x + 230]
            if count > best:
                best, region = int(count), (x, y, x + 230, y + 230)
    found = region is not None and float(np.float32(best / 52900)) > 0.2
    return region, found


def erase_qr_region(gray, black, region):
    """Trims the region's right edge to the emptiest column before a dark
    one, then paints it white in the binary page and in the paper's most
    common level above it in the gray page."""
    left, top, right, bottom = region
    count = [int(black[top:bottom, x].sum()) for x in range(black.shape[1])]
    if count[right - 1] <= 100:
        best = right - 1
        for x in range(right - 1, max(left, right - 29) - 1, -1):
            if count[x] > 100:
                break
            if count[x] < count[best]:
                best = x
        right = best
    strip = gray[:top, left:right]
    level = int(np.bincount(strip.ravel(), minlength=256).argmax()) if strip.size else 255
    black[top:bottom, left:right] = False
    gray[top:bottom, left:right] = level


def write_qr_regions(folder, seed):
    """A page with a QR-like block, dark columns at its right, under a strip
    of paper; one with the block at the top edge; one without a block."""
    rng = np.random.default_rng(seed)
    cases = [(41, 37, True), (100, 0, True), (0, 0, False)]
    for index, (bx, by, block) in enumerate(cases):
        black = rng.random((500, 800)) < 0.03
        if block:
            black[by:by + 214, bx:bx + 214] = rng.random((214, 214)) < 0.55
            black[by:by + 214, bx + 218] = rng.random(214) < 0.3
            black[by + 10:by + 200, bx + 221] = True  # a dark column the trim stops at
        gray = np.clip(rng.normal(205, 6, size=(500, 800)), 0, 255).astype(np.uint8)
        Image.fromarray(np.where(black, 0, 255).astype(np.uint8), "L").save(os.path.join(folder, f"qr_{index}_page.bmp"))
        Image.fromarray(gray, "L").save(os.path.join(folder, f"qr_{index}_gray.bmp"))
        region, found = find_qr_region(black)
        if found:
            erase_qr_region(gray, black, region)
        Image.fromarray(np.where(black, 0, 255).astype(np.uint8), "L").save(
            os.path.join(folder, f"qr_{index}_page_erased.bmp"))
        Image.fromarray(gray, "L").save(os.path.join(folder, f"qr_{index}_gray_erased.bmp"))
        with open(os.path.join(folder, f"qr_{index}.txt"), "w") as out:
            out.write(f"{int(found)} {' '.join(map(str, region))}\n")
    with open(os.path.join(folder, "qr_cases.txt"), "w") as out:
        out.write(f"{len(cases)}\n")


SYMBOLS = "0123456789+-*/<>"


def write_cipher_texts(folder, seed):
    """108-symbol cipher texts whose flag bit selects the nibble checksum:
    symbol pairs are bytes, high nibble first; after bytes 29-52 are XORed
    with bytes 0-23, bit 0x20 of byte 52 is the flag; then the sum of bytes
    0-52 and the low nibble of byte 53, modulo 16, is byte 53's high nibble."""
    rng = np.random.default_rng(seed)
    lines = []
    while len(lines) < 6:
        data = [int(b) for b in rng.integers(0, 256, size=54)]
        flagged = list(data)
        for i in range(24):
            flagged[i + 29] ^= flagged[i]
        if not flagged[52] & 0x20:
            continue
        low = data[53] & 15
        data[53] = ((sum(data[:53]) + low) % 16) * 16 + low
        text = "".join(SYMBOLS[b >> 4] + SYMBOLS[b & 15] for b in data)
        lines.append("pass " + text)
        wrong = list(data)
        wrong[53] ^= 0x10  # the high nibble no longer matches
        lines.append("fail " + "".join(SYMBOLS[b >> 4] + SYMBOLS[b & 15] for b in wrong))
    with open(os.path.join(folder, "cipher_texts.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    # Full windows; too low for them (a = 14); lower (a = 9, b = 4); too
    # narrow (a = 19); the global mean.
    write_cases(folder, "threshold", [(90, 70), (60, 30), (64, 20), (41, 60), (11, 40)], threshold, 100)
    # Whole blocks; ragged edges; one block wide; too small for blocks.
    write_cases(folder, "block", [(64, 48), (53, 37), (9, 30), (7, 20)], block_contrast, 200)
    # Full windows; a narrow one (half size 6); a low one (4); too few
    # pixels for windows; too small.
    write_cases(folder, "niblack", [(60, 40), (16, 30), (30, 12), (20, 20), (7, 20)], niblack, 500)
    write_cases(folder, "otsu", [(40, 30), (5, 5)], otsu, 600)
    write_cases(folder, "gatos", [(70, 50), (30, 20)], gatos, 700)
    write_components(folder, 300)
    write_smeared(folder, 800)
    write_cipher_texts(folder, 900)
    write_rotated(folder, 1000)
    write_refined(folder, 1100)
    write_qr_regions(folder, 1200)
    write_resampled(folder, 400)


if __name__ == "__main__":
    main()
