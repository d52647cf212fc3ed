#!/usr/bin/env python3
"""Opens the upload package that the Drivemoss test wrote with outside tools
(base64, unzip, openssl) and compares it with the hand-made disk image, and
the digest the library reported with that image's SHA-1.

check_disk_upload.py <binary folder> <data folder>
"""
import hashlib
import os
import subprocess
import sys


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout


def main():
    binary, data = sys.argv[1:3]
    package = os.path.join(binary, "drivemoss_upload.pkg")
    archive = package + ".zip"
    with open(archive, "wb") as f:
        f.write(run(["base64", "-d", package]))
    assert run(["unzip", "-Z1", archive]).decode().split() == ["carddata.zip"]
    payload = run(["unzip", "-p", archive, "carddata.zip"])
    key_file = os.path.join(data, "card_common", "server_key.pem")
    block = run(["openssl", "pkeyutl", "-decrypt", "-inkey", key_file, "-pkeyopt", "rsa_padding_mode:none"], payload[:128])
    assert block[:104] == bytes(104), block.hex()
    body = payload[128:]
    whole = len(body) // 8 * 8
    text = run(["openssl", "enc", "-d", "-des-ede3", "-nopad", "-K", block[104:].hex()], body[:whole]) + body[whole:]
    expected = open(os.path.join(data, "disk_client", "expected_image.xml"), "rb").read()
    assert text == expected, "the package holds another image"
    digest = open(os.path.join(binary, "drivemoss_digest.txt")).read()
    assert digest == hashlib.sha1(expected).hexdigest().upper(), digest
    print("package of %d bytes opens to the expected image; digest %s" % (os.path.getsize(package), digest))


if __name__ == "__main__":
    main()
