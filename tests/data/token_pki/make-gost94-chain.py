#!/usr/bin/env python3
"""Makes a GOST R 34.10-94 chain: sig_gost94_ca.pem, self-signed with the key
of ../token/gost94-pkcs8.der, and sig_gost94_leaf.pem, issued by it to a fresh
key. openssl's gost engine refuses GOST R 34.10-94 keys, so the signatures
are made here from RFC 4357's CryptoPro A domain and RFC 4491's encoding:
the GOST R 34.11-94 digest of the TBSCertificate (CryptoPro parameters, from
`openssl dgst -engine gost -md_gost94`) read little-endian, the signature as
s || r in 64 big-endian bytes, the public key y little-endian in an OCTET
STRING. Run from this folder; writes into it."""
import base64
import secrets
import subprocess

P = int(
    "B4E25EFB018E3C8B87505E2A67553C5EDC56C2914B7E4F89D23F03F03377E70A2903489DD60E78418D3D851EDB5317C4"
    "871E40B04228C3B7902963C4B7D85D52B9AA88F2AFDBEB28DA8869D6DF846A1D98924E925561BD69300B9DDD05D247B5"
    "922D967CBB02671881C57D10E5EF72D3E6DAD4223DC82AA1F7D0294651A480DF", 16)
Q = int("972432A437178B30BD96195B773789AB2FFF15594B176DD175B63256EE5AF2CF", 16)
A = int(
    "8FD36731237654BBE41F5F1F8453E71CA414FFC22C25D915309E5D2E62A2A26C7111F3FC79568DAFA028042FE1A52A04"
    "89805C0DE9A1A469C844C7CABBEE625C3078888C1D85EEA883F1AD5BC4E6776E8E1A0750912DF64F79956499F1E18247"
    "5B0B60E2632ADCD8CF94E9C54FD1F3B109D81F00BF2AB8CB862ADF7D40B9369A", 16)
assert pow(A, Q, P) == 1


def tlv(tag, content):
    n = len(content)
    if n < 0x80:
        length = bytes([n])
    else:
        octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(octets)]) + octets
    return bytes([tag]) + length + content


def seq(*items):
    return tlv(0x30, b"".join(items))


def oid(text):
    parts = [int(p) for p in text.split(".")]
    body = bytes([parts[0] * 40 + parts[1]])
    for value in parts[2:]:
        chunk = [value & 0x7F]
        value >>= 7
        while value:
            chunk.append(0x80 | (value & 0x7F))
            value >>= 7
        body += bytes(reversed(chunk))
    return tlv(0x06, body)


def integer(value):
    return tlv(0x02, value.to_bytes(value.bit_length() // 8 + 1, "big"))


def name(common_name):
    return seq(tlv(0x31, seq(oid("2.5.4.3"), tlv(0x0C, common_name.encode()))))


SIGNATURE = seq(oid("1.2.643.2.2.4"))  # GOST R 34.11-94 with GOST R 34.10-94
KEY_ALGORITHM = seq(oid("1.2.643.2.2.20"), seq(oid("1.2.643.2.2.32.2"), oid("1.2.643.2.2.30.1")))


def public_key_info(y):
    key = tlv(0x04, y.to_bytes(128, "little"))
    return seq(KEY_ALGORITHM, tlv(0x03, b"\x00" + key))


def digest(data):
    out = subprocess.run(["openssl", "dgst", "-engine", "gost", "-md_gost94", "-binary"], input=data,
                         capture_output=True, check=True).stdout
    assert len(out) == 32
    return out


def sign(x, data):
    e = int.from_bytes(digest(data), "little") % Q or 1
    while True:
        k = secrets.randbelow(Q - 1) + 1
        r = pow(A, k, P) % Q
        s = (x * r + k * e) % Q
        if r and s:
            return s.to_bytes(32, "big") + r.to_bytes(32, "big")


def verify(y, data, signature):
    s, r = int.from_bytes(signature[:32], "big"), int.from_bytes(signature[32:], "big")
    e = int.from_bytes(digest(data), "little") % Q or 1
    v = pow(e, Q - 2, Q)
    z1, z2 = s * v % Q, (Q - r) * v % Q
    return (pow(A, z1, P) * pow(y, z2, P) % P) % Q == r


def certificate(serial, issuer, subject, y, signer_x, signer_y):
    validity = seq(tlv(0x17, b"260101000000Z"), tlv(0x17, b"360101000000Z"))
    tbs = seq(tlv(0xA0, integer(2)), integer(serial), SIGNATURE, name(issuer), validity, name(subject),
              public_key_info(y))
    signature = sign(signer_x, tbs)
    assert verify(signer_y, tbs, signature)
    return seq(tbs, SIGNATURE, tlv(0x03, b"\x00" + signature))


def pem(der, path):
    body = base64.encodebytes(der).decode().replace("\n", "")
    lines = [body[i:i + 64] for i in range(0, len(body), 64)]
    with open(path, "w") as out:
        out.write("-----BEGIN CERTIFICATE-----\n" + "\n".join(lines) + "\n-----END CERTIFICATE-----\n")


with open("../token/gost94-pkcs8.der", "rb") as f:
    ca_x = int.from_bytes(f.read()[-32:], "little")
ca_y = pow(A, ca_x, P)
with open("../token/gost94-public.der", "rb") as f:
    assert f.read()[-128:] == ca_y.to_bytes(128, "little")
leaf_x = secrets.randbelow(Q - 1) + 1
leaf_y = pow(A, leaf_x, P)
pem(certificate(1, "Signature CA gost94", "Signature CA gost94", ca_y, ca_x, ca_y), "sig_gost94_ca.pem")
pem(certificate(7, "Signature CA gost94", "Signature Leaf gost94", leaf_y, ca_x, ca_y), "sig_gost94_leaf.pem")
