#!/usr/bin/env python3
"""Seals an update package as the tax server does, for the card client's tests.

  make_update_package.py KEY.pem COMMANDS.xml PACKAGE.txt

The 24-byte triple-DES key is raised to the server's private exponent (the
client opens it with 65537); the XML's whole 8-byte blocks are encrypted with
DES-EDE3 in ECB mode and its tail is left as it is; the payload is the one
entry "carddata.zip" of a zip archive, written as one line of Base64. RSA is
done here with Python integers, DES by openssl, the archive by zipfile.
"""
import base64
import io
import os
import re
import subprocess
import sys
import zipfile


def private_key_numbers(pem):
    text = subprocess.run(["openssl", "rsa", "-in", pem, "-noout", "-text"], check=True,
                          capture_output=True, text=True).stdout

    def field(name):
        block = re.search(name + r":\s*\n((?:\s+[0-9a-f:]+\n)+)", text).group(1)
        return int(re.sub(r"[\s:]", "", block), 16)

    return field("modulus"), field("privateExponent")


def seal(pem, xml):
    n, d = private_key_numbers(pem)
    key = bytes(b % 255 + 1 for b in os.urandom(24))
    size = (n.bit_length() + 7) // 8
    # Leading bytes other than the last 24 are the server's own; the client
    # takes the key from the block's end.
    block = pow(int.from_bytes(b"\x00\x01" + b"\xA5" * (size - 26) + key, "big"), d, n).to_bytes(size, "big")
    whole = len(xml) // 8 * 8
    body = subprocess.run(["openssl", "enc", "-des-ede3", "-nopad", "-K", key.hex()], input=xml[:whole],
                          check=True, capture_output=True).stdout if whole else b""
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zipped:
        zipped.writestr("carddata.zip", block + body + xml[whole:])
    return base64.b64encode(archive.getvalue())


if __name__ == "__main__":
    pem, source, target = sys.argv[1:4]
    with open(source, "rb") as f:
        package = seal(pem, f.read())
    with open(target, "wb") as f:
        f.write(package)
