#!/usr/bin/env python3
"""Writes giant_vectors.txt: big-integer cases computed by Python's own
integers. Each line: operation, operands and the expected result, signed
hexadecimal ("-" for negatives)."""
import os
import random

rng = random.Random(20261229)


def h(v):
    return ("-" if v < 0 else "") + format(abs(v), "X")


def number(bits, signed=True):
    v = rng.getrandbits(bits) | (1 << (bits - 1))
    return -v if signed and rng.random() < 0.4 else v


lines = []
for bits_a, bits_b in [(32, 32), (64, 31), (100, 64), (512, 300), (1024, 1024), (2048, 1000), (33, 97)]:
    for _ in range(4):
        a, b = number(bits_a), number(bits_b)
        lines.append("add %s %s %s" % (h(a), h(b), h(b + a)))
        lines.append("sub %s %s %s" % (h(a), h(b), h(b - a)))
        lines.append("mul %s %s %s" % (h(a), h(b), h(a * b)))
        d = abs(b)
        q = abs(a) // d * (1 if a >= 0 else -1)
        r = abs(a) % d * (1 if a >= 0 else -1)
        lines.append("div %s %s %s" % (h(d), h(a), h(q)))
        lines.append("mod %s %s %s" % (h(d), h(a), h(r)))
for bits in (17, 64, 200, 512, 1024):
    for _ in range(3):
        m = number(bits, False) | 1
        x = rng.getrandbits(bits) % m
        e = rng.getrandbits(bits)
        lines.append("powermod %s %s %s %s" % (h(x), h(e), h(m), h(pow(x, e, m))))
        y = rng.getrandbits(bits) % m
        try:
            lines.append("invert %s %s %s" % (h(m), h(y), h(pow(y, -1, m))))
        except ValueError:
            pass
for shift in (1, 31, 32, 33, 95, 1000):
    v = number(300, False)
    lines.append("shl %d %s %s" % (shift, h(v), h(v << shift)))
    lines.append("shr %d %s %s" % (shift, h(v), h(v >> shift)))

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "giant_vectors.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
