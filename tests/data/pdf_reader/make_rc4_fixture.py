#!/usr/bin/python3
"""Encrypts source.pdf the old way that some writers still use: RC4 with a
40-bit key at revision 3 (/V 2), with neither /Length nor /ID written, and
checks that poppler's pdftotext reads the result with the user password
(qpdf takes a missing /Length for more than the standard's 40 bits).
  make_rc4_fixture.py   (run after make_fixtures.py; needs poppler-utils)"""
import hashlib
import re
import subprocess
import zlib

PADDING = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
KEY_BYTES = 5
PERMISSIONS = -4


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def padded(password):
    return (password + PADDING)[:32]


def owner_entry(owner, user):
    digest = hashlib.md5(padded(owner)).digest()
    for _ in range(50):
        digest = hashlib.md5(digest).digest()
    key = digest[:KEY_BYTES]
    value = padded(user)
    for i in range(20):
        value = rc4(bytes(b ^ i for b in key), value)
    return value


def file_key(user, o):
    digest = hashlib.md5(padded(user) + o + (PERMISSIONS & 0xFFFFFFFF).to_bytes(4, "little")).digest()
    for _ in range(50):
        digest = hashlib.md5(digest[:KEY_BYTES]).digest()
    return digest[:KEY_BYTES]


def user_entry(key):
    value = rc4(key, hashlib.md5(PADDING).digest())
    for i in range(1, 20):
        value = rc4(bytes(b ^ i for b in key), value)
    return value + bytes(16)


def object_key(key, number):
    return hashlib.md5(key + number.to_bytes(3, "little") + b"\0\0").digest()[:KEY_BYTES + 5]


def hex_string(data):
    return b"<" + data.hex().encode() + b">"


def main():
    source = open("source.pdf", "rb").read()
    o = owner_entry(b"owner", b"user")
    key = file_key(b"user", o)
    u = user_entry(key)
    objects = {}
    for match in re.finditer(rb"(\d+) 0 obj\n(.*?)\nendobj\n", source, re.S):
        number, body = int(match.group(1)), match.group(2)
        k = object_key(key, number)
        stream = re.match(rb"(<<.*?/Length )(\d+)( >>\nstream\n)(.*)\nendstream$", body, re.S)
        if stream:
            data = rc4(k, stream.group(4))
            body = stream.group(1) + str(len(data)).encode() + stream.group(3) + data + b"\nendstream"
        if not stream:
            # Every string of a dictionary becomes an encrypted hexadecimal one.
            body = re.sub(rb"\((.*?)\)|<([0-9A-Fa-f]+)>",
                          lambda m: hex_string(rc4(k, m.group(1) if m.group(1) is not None
                                                   else bytes.fromhex(m.group(2).decode()))), body)
        objects[number] = body
    encrypt = max(objects) + 1
    objects[encrypt] = (b"<< /Filter /Standard /V 2 /R 3 /O " + hex_string(o) + b" /U " + hex_string(u) +
                        b" /P %d >>" % PERMISSIONS)
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (encrypt + 1)
    for number in range(1, encrypt + 1):
        out += (b"%010d 00000 n \n" % offsets[number]) if number in offsets else b"0000000000 00000 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 21 0 R /Encrypt %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        encrypt + 1, encrypt, xref)
    open("rc4-40-no-length-no-id.pdf", "wb").write(out)
    check = subprocess.run(["pdftotext", "-upw", "user", "rc4-40-no-length-no-id.pdf", "-"], capture_output=True)
    if b"Page 1 (of five)" not in check.stdout or b"Page 5 (of five)" not in check.stdout:
        raise SystemExit("pdftotext reads it otherwise: %r %r" % (check.stdout, check.stderr))


main()
