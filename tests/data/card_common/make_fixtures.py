#!/usr/bin/env python3
"""Makes the card-data fixtures with outside tools only (openssl, zip,
zipnote, base64), so that the tests check our code against them.

Run from this folder: ./make_fixtures.py. The key server_key.pem was made
with `openssl genrsa -out server_key.pem 1024`. Fixture keys are fixed and
hold no zero byte, so that every fixture opens the same way each time it is
made.
"""
import os
import re
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = os.path.join(HERE, "server_key.pem")
DES_KEY = bytes.fromhex("0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F60718")


def run(args, data=None, cwd=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True, cwd=cwd).stdout


def key_numbers():
    text = run(["openssl", "rsa", "-in", KEY, "-noout", "-text"]).decode()
    numbers = {}
    for name in ("modulus", "privateExponent"):
        block = re.search(name + r":\s*\n((?:\s+[0-9a-f:]+\n)+)", text).group(1)
        numbers[name] = re.sub(r"[\s:]", "", block).upper()
    modulus = numbers["modulus"]
    if modulus.startswith("00"):
        modulus = modulus[2:]
    return modulus, numbers["privateExponent"]


def raw_private(block):
    """The block (128 bytes) raised to the private exponent."""
    return run(["openssl", "rsautl", "-sign", "-raw", "-inkey", KEY], block)


def triple_des_whole_blocks(plain, key):
    whole = len(plain) // 8 * 8
    body = b""
    if whole:
        body = run(["openssl", "enc", "-des-ede3", "-K", key.hex(), "-nopad"], plain[:whole])
    return body + plain[whole:]


def package(plain, out_name, block=None, key=DES_KEY, mode="deflated"):
    """A server package: Base64 of a zip with the entry carddata.zip."""
    if block is None:
        block = bytes(128 - len(key)) + key
    payload = raw_private(block) + triple_des_whole_blocks(plain, key)
    with tempfile.TemporaryDirectory() as folder:
        archive = os.path.join(folder, "package.zip")
        if mode == "streamed":
            # zip writes standard input as entry "-" with a data descriptor.
            data = run(["zip", "-q", "-", "-"], payload)
            with open(archive, "wb") as f:
                f.write(data)
            run(["zipnote", "-w", archive], b"@ -\n@=carddata.zip\n")
        else:
            with open(os.path.join(folder, "carddata.zip"), "wb") as f:
                f.write(payload)
            run(["zip", "-q", "-X"] + (["-0"] if mode == "stored" else []) + [archive, "carddata.zip"], cwd=folder)
        text = run(["base64", "-w0", archive])
    with open(os.path.join(HERE, out_name), "wb") as f:
        f.write(text)


UPDATE_XML = (b'<?xml version="1.0" encoding="GBK"?>\r\n'
              b"<ModifyRecord>\r\n"
              b'  <Command Level="3F02">00A4000002EF01</Command>\r\n'
              b'  <Command Level="3F01">00D6000004A1B2C3D4</Command>\r\n'
              b"  <Skipped>00B0000000</Skipped>\r\n"
              b'  <Other Level="3F03">00B0000010</Other>\r\n'
              b'  <Command Level="3F02">00DC010C05\xd6\xd0\xce\xc4</Command>\r\n'
              b"</ModifyRecord>")


def main():
    modulus, private = key_numbers()
    with open(os.path.join(HERE, "server_key.txt"), "w", newline="") as f:
        f.write("n=%s\r\ne=010001\r\nd=%s\r\n" % (modulus, private))
    with open(os.path.join(HERE, "update.xml"), "wb") as f:
        f.write(UPDATE_XML)
    package(UPDATE_XML, "update_deflated.pkg")
    package(UPDATE_XML, "update_stored.pkg", mode="stored")
    package(UPDATE_XML, "update_streamed.pkg", mode="streamed")
    # Leading bytes of the RSA block are not part of the key.
    package(UPDATE_XML, "update_noisy_block.pkg", block=bytes(range(1, 105)) + DES_KEY)
    package(b"<Other>no commands here</Other>", "update_no_record.pkg")

    # PKCS#1 v1.5, OAEP (SHA-1, no label) and an MD5 signature by openssl.
    message = b"tax-control card data"
    with tempfile.TemporaryDirectory() as folder:
        pub = os.path.join(folder, "pub.pem")
        run(["openssl", "rsa", "-in", KEY, "-pubout", "-out", pub])
        pkcs1 = run(["openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", pub], message)
        oaep = run(["openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", pub, "-pkeyopt", "rsa_padding_mode:oaep"],
                   message)
    signature = run(["openssl", "dgst", "-md5", "-sign", KEY], b"abc")
    with open(os.path.join(HERE, "rsa_vectors.txt"), "w", newline="") as f:
        f.write("message=%s\r\npkcs1=%s\r\noaep=%s\r\nmd5signature=%s\r\n" %
                (message.hex().upper(), pkcs1.hex().upper(), oaep.hex().upper(), signature.hex().upper()))
    # A 24-byte number raised to 65537 by openssl, as the package's key block.
    raw = run(["openssl", "pkeyutl", "-verifyrecover", "-inkey", KEY, "-pkeyopt", "rsa_padding_mode:none"],
              raw_private(bytes(104) + DES_KEY))
    assert raw == bytes(104) + DES_KEY
    public_block = run(["openssl", "pkeyutl", "-encrypt", "-inkey", KEY, "-pkeyopt", "rsa_padding_mode:none"],
                       bytes(104) + DES_KEY)
    with open(os.path.join(HERE, "rsa_vectors.txt"), "a", newline="") as f:
        f.write("deskey=%s\r\nkeyblock=%s\r\n" % (DES_KEY.hex().upper(), public_block.hex().upper()))


if __name__ == "__main__":
    main()
