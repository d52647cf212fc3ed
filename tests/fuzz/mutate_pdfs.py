#!/usr/bin/env python3
"""Makes damaged copies of PDF files for the renderer under Wine.

    mutate_pdfs.py OUTDIR COUNT SEED FILE...

Writes COUNT mutants of each file into OUTDIR. Each has one to four
mutations: bytes flipped, a span dropped, doubled or truncated, a number
made extreme, one name put in another's place, or the same inside a
Flate-compressed stream (inflated, mutated, deflated again with its
/Length mended), which is where the page content and the fonts live.
"""
import os
import random
import re
import sys
import zlib

EXTREMES = [b"0", b"-1", b"1", b"2147483647", b"-2147483648", b"4294967296", b"99999999999999999999", b"1e308",
            b"-0.0", b"0.000001", b"65535", b"3"]
NUMBER = re.compile(rb"(?<![A-Za-z#/])-?\d+(\.\d+)?")
NAME = re.compile(rb"/[A-Za-z][A-Za-z0-9]*")
STREAM = re.compile(rb"(/Length\s+)(\d+)((?:(?!stream).){0,400}?>>\s*stream\r?\n)", re.S)


def mutate_bytes(rng, data):
    data = bytearray(data)
    if not data:
        return bytes(data)
    kind = rng.randrange(7)
    at = rng.randrange(len(data))
    span = rng.randint(1, max(1, min(512, len(data) - at)))
    if kind == 0:
        for _ in range(rng.randint(1, 8)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 1:
        del data[at:at + span]
    elif kind == 2:
        data[at:at] = data[at:at + span]
    elif kind == 3:
        del data[rng.randrange(len(data)):]
    elif kind == 4 or kind == 5:
        pattern = NUMBER if kind == 4 else NAME
        found = list(pattern.finditer(bytes(data)))
        if found:
            m = rng.choice(found)
            new = rng.choice(EXTREMES) if kind == 4 else rng.choice(found).group(0)
            data[m.start():m.end()] = new
    else:
        data[at:at + span] = bytes(rng.randrange(256) for _ in range(span))
    return bytes(data)


def mutate_stream(rng, data):
    """Mutates the inflated content of one Flate stream, if there is one."""
    streams = []
    for m in STREAM.finditer(data):
        start, length = m.end(), int(m.group(2))
        if start + length <= len(data):
            try:
                streams.append((m, zlib.decompress(data[start:start + length])))
            except zlib.error:
                pass
    if not streams:
        return mutate_bytes(rng, data)
    m, plain = rng.choice(streams)
    packed = zlib.compress(mutate_bytes(rng, plain))
    start, length = m.end(), int(m.group(2))
    return data[:m.start(2)] + str(len(packed)).encode() + data[m.end(2):start] + packed + data[start + length:]


def main():
    outdir, count, seed, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(seed)
    for number, path in enumerate(files):
        original = open(path, "rb").read()
        # Samples in different folders may share a name.
        stem = "%02d-%s" % (number, os.path.splitext(os.path.basename(path))[0])
        for i in range(count):
            data = original
            for _ in range(rng.randint(1, 4)):
                data = mutate_stream(rng, data) if rng.random() < 0.6 else mutate_bytes(rng, data)
            with open(os.path.join(outdir, "%s-%04d.pdf" % (stem, i)), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
