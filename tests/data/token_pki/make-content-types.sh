#!/usr/bin/env bash
# Makes the messages of the other CMS content types that the reader tests
# read: openssl writes those it can, Python the compressed one (openssl is
# built here without zlib). Run from this folder; writes into it.
set -euo pipefail
data=..
text=$(mktemp)
trap 'rm -f "$text"' EXIT
printf 'Content of another type.\r\n' > "$text"
sign=(openssl cms -sign -in "$text" -signer "$data/token_cert.pem" -inkey "$data/token_key.pem" -nodetach -outform DER)
"${sign[@]}" -keyid -out type_signed_keyid.der
"${sign[@]}" -stream -out type_signed_stream.der
openssl cms -digest_create -in "$text" -outform DER -out type_digested.der
openssl cms -EncryptedData_encrypt -in "$text" -aes128 -secretkey 000102030405060708090A0B0C0D0E0F \
  -outform DER -out type_encrypted.der
openssl cms -data_create -in "$text" -outform DER -out type_data.der
/usr/bin/python3 - "$text" <<'PY'
import sys, zlib

def der(tag, content):
    n = len(content)
    length = bytes([n]) if n < 128 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + content

oid = lambda dotted: der(0x06, bytes.fromhex(dotted))
data = open(sys.argv[1], "rb").read()
zlib_alg = der(0x30, oid("2A864886F70D0109100308"))
encapsulated = der(0x30, oid("2A864886F70D010701") + der(0xA0, der(0x04, zlib.compress(data))))
compressed = der(0x30, der(0x02, b"\x00") + zlib_alg + encapsulated)
open("type_compressed.der", "wb").write(der(0x30, oid("2A864886F70D0109100109") + der(0xA0, compressed)))
PY
