#!/usr/bin/env python3
"""Opens upload packages that our package_tool wrote with outside tools only
(base64, unzip, openssl) and compares the text inside with what went in.

check_upload.py <package_tool> <data folder> <scratch folder>
"""
import os
import subprocess
import sys


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout


def open_package(path, key):
    archive = run(["base64", "-d", path])
    archive_path = path + ".zip"
    with open(archive_path, "wb") as f:
        f.write(archive)
    names = run(["unzip", "-Z1", archive_path]).decode().split()
    assert names == ["carddata.zip"], names
    payload = run(["unzip", "-p", archive_path, "carddata.zip"])
    block = run(["openssl", "pkeyutl", "-decrypt", "-inkey", key, "-pkeyopt", "rsa_padding_mode:none"], payload[:128])
    assert len(block) == 128 and block[:104] == bytes(104), block.hex()
    des_key = block[104:]
    assert 0 not in des_key
    body = payload[128:]
    whole = len(body) // 8 * 8
    plain = run(["openssl", "enc", "-d", "-des-ede3", "-nopad", "-K", des_key.hex()], body[:whole]) if whole else b""
    return plain + body[whole:]


def main():
    tool, data, scratch = sys.argv[1:4]
    key = os.path.join(data, "card_common", "server_key.pem")
    modulus = None
    for line in open(os.path.join(data, "card_common", "server_key.txt")):
        if line.startswith("n="):
            modulus = line[2:].strip()
    os.makedirs(scratch, exist_ok=True)
    texts = {
        "empty": b"",
        "tail": b"<a>twenty-one bytes!</a>"[:21],
        "gbk": "<TaxDisk><Name>\u4e2d\u6587\u7eb3\u7a0e\u4eba</Name></TaxDisk>".encode("gbk") * 50,
        "blocks": b"0123456789ABCDEF" * 1000,
    }
    for name, text in texts.items():
        source = os.path.join(scratch, name + ".xml")
        package = os.path.join(scratch, name + ".pkg")
        with open(source, "wb") as f:
            f.write(text)
        run([tool, modulus, source, package])
        encoded = open(package, "rb").read()
        assert b"\n" not in encoded and b"\r" not in encoded, name
        opened = open_package(package, key)
        assert opened == text, "%s: %r" % (name, opened[:40])
        print("%s: %d bytes of text, package of %d bytes, opened by openssl and unzip" % (name, len(text), len(encoded)))


if __name__ == "__main__":
    main()
