#!/usr/bin/env python3
"""Opens an upload package as the tax server does and compares its text.

  check_card_package.py PACKAGE KEY.pem EXPECTED.xml [DIGEST]

Base64 and the archive are read with Python's own modules, the RSA block and
the triple-DES body with openssl; exits non-zero on any difference. With a
digest, also checks that it is the SHA-1 of the expected text.
"""
import base64
import hashlib
import io
import subprocess
import sys
import zipfile


def open_package(package_path, pem):
    with open(package_path, "rb") as f:
        text = f.read()
    if b"\n" in text or b"\r" in text:
        sys.exit("the package must be one line")
    with zipfile.ZipFile(io.BytesIO(base64.b64decode(text, validate=True))) as archive:
        if archive.namelist() != ["carddata.zip"]:
            sys.exit("unexpected entries: %r" % archive.namelist())
        payload = archive.read("carddata.zip")
    block, body = payload[:128], payload[128:]
    plain_block = subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", pem, "-pkeyopt",
                                  "rsa_padding_mode:none"], input=block, check=True, capture_output=True).stdout
    key = plain_block[-24:]
    whole = len(body) // 8 * 8
    plain = subprocess.run(["openssl", "enc", "-d", "-des-ede3", "-nopad", "-K", key.hex()], input=body[:whole],
                           check=True, capture_output=True).stdout if whole else b""
    return plain + body[whole:]


if __name__ == "__main__":
    package, pem, expected_path = sys.argv[1:4]
    with open(expected_path, "rb") as f:
        expected = f.read()
    text = open_package(package, pem)
    if text != expected:
        sys.exit("package text differs from %s" % expected_path)
    if len(sys.argv) > 4 and sys.argv[4] != hashlib.sha1(expected).hexdigest().upper():
        sys.exit("digest %s is not the SHA-1 of the text" % sys.argv[4])
    print("package opens to the expected text")
