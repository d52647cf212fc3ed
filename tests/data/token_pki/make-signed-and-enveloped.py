#!/usr/bin/env python3
# Makes type_signed_and_enveloped.der, a PKCS#7 SignedAndEnvelopedData, from
# the parts of two messages openssl wrote: the recipients and the encrypted
# content of sealed_aes128.der, the digest algorithms, certificates and
# signers of signed.der. Run from this folder; writes into it.


def der(tag, content):
    n = len(content)
    length = bytes([n]) if n < 128 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + content


def elements(data):
    """The elements of DER content, whole (header included)."""
    out, at = [], 0
    while at < len(data):
        length, header = data[at + 1], 2
        if length & 0x80:
            count = length & 0x7F
            length, header = int.from_bytes(data[at + 2:at + 2 + count], "big"), 2 + count
        out.append(data[at:at + header + length])
        at += header + length
    return out


def content(element):
    return element[len(element) - body_length(element):]


def body_length(element):
    length = element[1]
    if length & 0x80:
        count = length & 0x7F
        return int.from_bytes(element[2:2 + count], "big")
    return length


def inner(message):
    """The SEQUENCE inside a ContentInfo's [0]."""
    info = elements(content(message))
    return elements(content(info[1]))[0]


enveloped = elements(content(inner(open("sealed_aes128.der", "rb").read())))
signed = elements(content(inner(open("signed.der", "rb").read())))
# EnvelopedData: version, recipientInfos, encryptedContentInfo.
recipients, encrypted = enveloped[1], enveloped[2]
# SignedData: version, digestAlgorithms, contentInfo, [0] certificates, signerInfos.
digests, certificates, signers = signed[1], signed[3], signed[-1]
body = der(0x02, b"\x01") + recipients + digests + encrypted + certificates + signers
oid = der(0x06, bytes.fromhex("2A864886F70D010704"))
open("type_signed_and_enveloped.der", "wb").write(der(0x30, oid + der(0xA0, der(0x30, body))))
