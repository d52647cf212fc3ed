#!/usr/bin/env python3
"""Makes dsa_bare_ca.pem, a self-signed DSA CA (1024-bit p, 160-bit q), and
dsa_bare_leaf.der, a leaf it issued whose SubjectPublicKeyInfo names DSA
without parameters: the leaf's key shares the CA's domain, which RFC 3279
lets a certificate leave out. openssl writes the leaf with the parameters;
they are cut out of its TBSCertificate here and the TBSCertificate is
signed again with the CA's key (`openssl dgst -sha1 -sign`, checked with
`openssl dgst -verify`). Run from this folder; writes into it."""
import os
import subprocess
import tempfile


def run(*args):
    subprocess.run(args, check=True, capture_output=True)


def read_tlv(data, at):
    """(tag, header length, content length) of the element at `at`."""
    tag, first = data[at], data[at + 1]
    if first < 0x80:
        return tag, 2, first
    count = first & 0x7F
    return tag, 2 + count, int.from_bytes(data[at + 2:at + 2 + count], "big")


def children(content):
    out, at = [], 0
    while at < len(content):
        _, header, length = read_tlv(content, at)
        out.append(content[at:at + header + length])
        at += header + length
    return out


def content_of(element):
    _, header, _ = read_tlv(element, 0)
    return element[header:]


def tlv(tag, content):
    n = len(content)
    length = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes(
        (n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + content


with tempfile.TemporaryDirectory() as work:
    param, ca_key, leaf_key = (os.path.join(work, n) for n in ("dsa.param", "ca.key", "leaf.key"))
    csr, leaf = os.path.join(work, "leaf.csr"), os.path.join(work, "leaf.der")
    run("openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024",
        "-pkeyopt", "dsa_paramgen_q_bits:160", "-out", param)
    run("openssl", "genpkey", "-paramfile", param, "-out", ca_key)
    run("openssl", "genpkey", "-paramfile", param, "-out", leaf_key)
    run("openssl", "req", "-new", "-x509", "-key", ca_key, "-subj", "/CN=Bare DSA CA", "-days", "3650", "-sha1",
        "-out", "dsa_bare_ca.pem")
    run("openssl", "req", "-new", "-key", leaf_key, "-subj", "/CN=Bare DSA Leaf", "-out", csr)
    run("openssl", "x509", "-req", "-in", csr, "-CA", "dsa_bare_ca.pem", "-CAkey", ca_key, "-set_serial", "9",
        "-days", "3650", "-sha1", "-outform", "DER", "-out", leaf)
    certificate = children(content_of(open(leaf, "rb").read()))
    tbs = children(content_of(certificate[0]))
    spki_at = 6 if tbs[0][0] == 0xA0 else 5
    algorithm, bits = children(content_of(tbs[spki_at]))
    oid = children(content_of(algorithm))[0]
    tbs[spki_at] = tlv(0x30, tlv(0x30, oid) + bits)
    new_tbs = tlv(0x30, b"".join(tbs))
    tbs_file, signature_file = os.path.join(work, "tbs.der"), os.path.join(work, "tbs.sig")
    open(tbs_file, "wb").write(new_tbs)
    run("openssl", "dgst", "-sha1", "-sign", ca_key, "-out", signature_file, tbs_file)
    signature = tlv(0x03, b"\x00" + open(signature_file, "rb").read())
    open("dsa_bare_leaf.der", "wb").write(tlv(0x30, new_tbs + certificate[1] + signature))
    ca_public = os.path.join(work, "ca.pub")
    run("openssl", "pkey", "-in", ca_key, "-pubout", "-out", ca_public)
    run("openssl", "dgst", "-sha1", "-verify", ca_public, "-signature", signature_file, tbs_file)
