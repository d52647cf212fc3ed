#!/usr/bin/env python3
"""Writes the vector files of this folder with python3-cryptography and openssl.

Each file has the JSON layout of Project Wycheproof's (testGroups, tests with
tcId, result "valid" or "invalid"), so that one test runs both sets. They
cover what the published files of ../wycheproof leave out: other curves, the
r || s form of ECDSA, bare points for ECDH, DSA with a q of 256 bits, a PSS
salt of 0, moduli whose bit count is no multiple of eight, and short GCM tags.
Keys are fresh on every run.
"""
import json
import os
import subprocess
import tempfile

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import dsa, ec, padding
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

HERE = os.path.dirname(os.path.abspath(__file__))
HASHES = {'SHA-1': hashes.SHA1, 'SHA-256': hashes.SHA256, 'SHA-384': hashes.SHA384, 'SHA-512': hashes.SHA512}
counter = [0]


def case(result, comment, **fields):
    counter[0] += 1
    out = {'tcId': counter[0], 'comment': comment, 'result': result, 'flags': []}
    out.update({k: v.hex() if isinstance(v, bytes) else v for k, v in fields.items()})
    return out


def write(name, schema, algorithm, groups):
    counter[0] = 0
    document = {'algorithm': algorithm, 'schema': schema,
                'numberOfTests': sum(len(g['tests']) for g in groups), 'testGroups': groups}
    with open(os.path.join(HERE, name), 'w') as out:
        json.dump(document, out, indent=1)
        out.write('\n')


def spki(key):
    return key.public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)


def pkcs8(key):
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def rsa_key(bits):
    # openssl makes moduli of odd bit counts; its output is PKCS#8 PEM.
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'key.pem')
        subprocess.run(['openssl', 'genpkey', '-algorithm', 'RSA', '-pkeyopt', f'rsa_keygen_bits:{bits}',
                        '-out', path], check=True, capture_output=True)
        key = serialization.load_pem_private_key(open(path, 'rb').read(), None)
    assert key.key_size == bits
    return key


def der_integer(n):
    body = n.to_bytes(n.bit_length() // 8 + 1, 'big')
    return b'\x02' + bytes([len(body)]) + body


def der_sequence(content):
    return b'\x30' + (bytes([len(content)]) if len(content) < 128 else b'\x81' + bytes([len(content)])) + content


MESSAGES = [b'', b'Msg', bytes(range(100))]

# ECDSA on P-521 with SHA-512, r || s: each half 66 bytes.
P521_ORDER = int('01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff'
                 'fa51868783bf2f966b7fcc0148f709a5d03bb5c9b8899c47aebb6fb71e91386409', 16)
groups = []
for _ in range(2):
    key = ec.generate_private_key(ec.SECP521R1())
    tests = []
    for message in MESSAGES:
        r, s = decode_dss_signature(key.sign(message, ec.ECDSA(hashes.SHA512())))
        plain = r.to_bytes(66, 'big') + s.to_bytes(66, 'big')
        tests += [case('valid', 'r || s', msg=message, sig=plain),
                  case('valid', 's replaced by n - s', msg=message,
                       sig=r.to_bytes(66, 'big') + (P521_ORDER - s).to_bytes(66, 'big')),
                  case('invalid', 'other message', msg=message + b'.', sig=plain),
                  case('invalid', 'one byte short', msg=message, sig=plain[1:]),
                  case('invalid', 'DER', msg=message, sig=der_sequence(der_integer(r) + der_integer(s))),
                  case('invalid', 's + n', msg=message,
                       sig=r.to_bytes(66, 'big') + (s + P521_ORDER).to_bytes(67, 'big')[-66:]
                       if s + P521_ORDER < 256 ** 66 else plain[:-1] + bytes([plain[-1] ^ 1]))]
    groups.append({'type': 'EcdsaP1363Verify', 'sha': 'SHA-512', 'publicKeyDer': spki(key.public_key()).hex(),
                   'tests': tests})
write('ecdsa_secp521r1_sha512_p1363_test.json', 'ecdsa_p1363_verify_schema_v1.json', 'ECDSA', groups)

# ECDH with bare points on P-384, and with SubjectPublicKeyInfo on brainpoolP256r1.
for curve, name, schema, kind in [(ec.SECP384R1, 'secp384r1', 'ecdh_ecpoint_test_schema_v1.json', 'EcdhEcpointTest'),
                                  (ec.BrainpoolP256R1, 'brainpoolP256r1', 'ecdh_test_schema_v1.json', 'EcdhTest')]:
    tests = []
    bare = schema.startswith('ecdh_ecpoint')
    for _ in range(3):
        ours, theirs = ec.generate_private_key(curve()), ec.generate_private_key(curve())
        private = ours.private_numbers().private_value.to_bytes((ours.curve.key_size + 7) // 8, 'big')
        shared = ours.exchange(ec.ECDH(), theirs.public_key())
        point = theirs.public_key().public_bytes(serialization.Encoding.X962,
                                                 serialization.PublicFormat.UncompressedPoint)
        off = point[:-1] + bytes([point[-1] ^ 1])
        info = spki(theirs.public_key())
        other = ec.generate_private_key(ec.SECP256R1()).public_key()
        tests += [case('valid', 'shared secret', public=point if bare else info, private=private, shared=shared),
                  case('invalid', 'point off the curve', public=off if bare else info[:-len(point)] + off,
                       private=private, shared=b''),
                  case('invalid', 'point of another curve',
                       public=other.public_bytes(serialization.Encoding.X962,
                                                 serialization.PublicFormat.UncompressedPoint)
                       if bare else spki(other), private=private, shared=b'')]
    write(f'ecdh_{name}_{"ecpoint_" if bare else ""}test.json', schema, 'ECDH',
          [{'type': kind, 'curve': name, 'encoding': 'ecpoint' if bare else 'asn', 'tests': tests}])

# DSA with a 2048-bit p and a 256-bit q.
key = dsa.generate_private_key(2048)
q = key.parameters().parameter_numbers().q
tests = []
for message in MESSAGES:
    signature = key.sign(message, hashes.SHA256())
    r, s = decode_dss_signature(signature)
    tests += [case('valid', 'DER', msg=message, sig=signature),
              case('invalid', 'other message', msg=message + b'.', sig=signature),
              case('invalid', 's replaced by q - s', msg=message, sig=der_sequence(der_integer(r) + der_integer(q - s))),
              case('invalid', 'r + q', msg=message, sig=der_sequence(der_integer(r + q) + der_integer(s))),
              case('invalid', 'long-form length', msg=message, sig=b'\x30\x81' + signature[1:]),
              case('invalid', 'a byte after it', msg=message, sig=signature + b'\x00')]
write(f'dsa_2048_{q.bit_length()}_sha256_test.json', 'dsa_verify_schema_v1.json', 'DSA',
      [{'type': 'DsaVerify', 'sha': 'SHA-256', 'publicKeyDer': spki(key.public_key()).hex(), 'tests': tests}])

# RSA: PSS with no salt, and every scheme with a modulus of 1025 bits (whose
# encoded PSS message is a byte shorter than the modulus).
pss = []
for bits, salt in [(2048, 0), (1025, 32)]:
    key = rsa_key(bits)
    tests = []
    for message in MESSAGES:
        signature = key.sign(message, padding.PSS(padding.MGF1(hashes.SHA256()), salt), hashes.SHA256())
        tests += [case('valid', 'signature', msg=message, sig=signature),
                  case('invalid', 'other message', msg=message + b'.', sig=signature),
                  case('invalid', 'a zero byte before it', msg=message, sig=b'\x00' + signature)]
        other = key.sign(message, padding.PSS(padding.MGF1(hashes.SHA256()), salt + 1), hashes.SHA256())
        tests.append(case('invalid', 'a longer salt', msg=message, sig=other))
    write(f'rsa_pss_{bits}_sha256_mgf1_{salt}_test.json', 'rsassa_pss_verify_schema_v1.json', 'RSASSA-PSS',
          [{'type': 'RsassaPssVerify', 'sha': 'SHA-256', 'mgf': 'MGF1', 'mgfSha': 'SHA-256', 'sLen': salt,
            'keySize': bits, 'publicKeyDer': spki(key.public_key()).hex(), 'tests': tests}])

key = rsa_key(1025)
public = key.public_key()
numbers = public.public_numbers()
size = 129


def raw_encrypt(block):
    return pow(int.from_bytes(block, 'big'), numbers.e, numbers.n).to_bytes(size, 'big')


tests = []
for message in [b'', b'Msg', b'z' * (size - 11)]:
    sealed = public.encrypt(message, padding.PKCS1v15())
    tests += [case('valid', 'PKCS#1 v1.5', msg=message, ct=sealed),
              case('invalid', 'one byte short', msg=message, ct=sealed[1:])]
tests += [case('invalid', 'seven padding bytes', msg=b'z' * (size - 10),
               ct=raw_encrypt(b'\x00\x02' + b'\x11' * 7 + b'\x00' + b'z' * (size - 10))),
          case('invalid', 'block type 1', msg=b'z', ct=raw_encrypt(b'\x00\x01' + b'\xff' * (size - 4) + b'\x00z')),
          case('invalid', 'no separator', msg=b'', ct=raw_encrypt(b'\x00\x02' + b'\x11' * (size - 2)))]
write('rsa_pkcs1_1025_test.json', 'rsaes_pkcs1_decrypt_schema_v1.json', 'RSAES-PKCS1-v1_5',
      [{'type': 'RsaesPkcs1Decrypt', 'keySize': 1025, 'privateKeyPkcs8': pkcs8(key).hex(), 'tests': tests}])

tests = []
for message, label in [(b'', b''), (b'Msg', b'label'), (b'y' * (size - 2 * 32 - 2), b'')]:
    sealed = public.encrypt(message, padding.OAEP(padding.MGF1(hashes.SHA1()), hashes.SHA256(), label or None))
    tests += [case('valid', 'OAEP', msg=message, ct=sealed, label=label),
              case('invalid', 'other label', msg=message, ct=sealed, label=label + b'.')]
write('rsa_oaep_1025_sha256_mgf1sha1_test.json', 'rsaes_oaep_decrypt_schema_v1.json', 'RSAES-OAEP',
      [{'type': 'RsaesOaepDecrypt', 'sha': 'SHA-256', 'mgf': 'MGF1', 'mgfSha': 'SHA-1', 'keySize': 1025,
        'privateKeyPkcs8': pkcs8(key).hex(), 'tests': tests}])

# GCM with tags cut to 4 to 15 bytes.
groups = []
for tag_size in [4, 8, 12, 15]:
    tests = []
    for key_size in [16, 32]:
        key, nonce = os.urandom(key_size), os.urandom(12)
        for message, aad in [(b'', b''), (bytes(range(17)), b'aad')]:
            sealed = AESGCM(key).encrypt(nonce, message, aad)
            tag = sealed[-16:][:tag_size]
            tests += [case('valid', 'short tag', key=key, iv=nonce, aad=aad, msg=message, ct=sealed[:-16], tag=tag),
                      case('invalid', 'tag changed', key=key, iv=nonce, aad=aad, msg=message, ct=sealed[:-16],
                           tag=tag[:-1] + bytes([tag[-1] ^ 1])),
                      case('invalid', 'the whole tag', key=key, iv=nonce, aad=aad, msg=message, ct=sealed[:-16],
                           tag=sealed[-16:])]
    groups.append({'type': 'AeadTest', 'ivSize': 96, 'keySize': 0, 'tagSize': tag_size * 8, 'tests': tests})
write('aes_gcm_short_tags_test.json', 'aead_test_schema_v1.json', 'AES-GCM', groups)
