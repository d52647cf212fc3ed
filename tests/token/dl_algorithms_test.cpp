/*
 * Checks DSA, ElGamal, GOST, DH and elliptic-curve support by importing fixture keys, running one
 * operation at a time and comparing the resulting bytes, verdict or exception. Some tests call the
 * provider directly on a TKey, others go through the factory, key material and public-key crypto
 * objects of the front end. The signature tests share one table of cases, from which the fixture
 * file names are built. Signatures made here are checked by verifying them, not by comparing
 * bytes. A context opened with an Init call is released by its test, while a TKey releases its key
 * at the end of its scope.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/vector_file.h"
#include "tests/support/test_data.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/dl_key_material.h"
#include "token/crypto/dl_public_key_crypto.h"
#include "token/crypto/public_key_crypto.h"

#include "tests/token/dl_test_support.h"

namespace token::crypto {
namespace {

using test_support::ReadTestData;
namespace alg = asn1::alg;
using namespace test;

// One signature scheme with its fixture key. The two algorithm codes differ for elliptic curves,
// where the key is created as EC but the operation is asked for as ECDSA.
struct TSignatureCase {
  // Prefix of the fixture files, such as "ec-p256" in token/ec-p256-pkcs8.der.
  const char* Name;
  std::int32_t KeyAlgorithm, Algorithm;
  // Empty where the call names no hash: HashProps then leaves the hash property out.
  asn1::TConstBytes HashOid;
};

// Four tests loop over this table. A new row therefore needs pkcs8.der, public.der and signature
// files under its name, a fitting branch in SignatureFile, and one in the OID choice of
// SignsWhatItVerifies.
constexpr TSignatureCase SignatureCases[] = {
    {"dsa1024", alg::DSA, alg::DSA, {}},
    {"ec-p256", alg::EC, alg::ECDSA, asn1::TConstBytes::Oid("2.16.840.1.101.3.4.2.1")},
    {"ec-p384", alg::EC, alg::ECDSA, asn1::TConstBytes::Oid("2.16.840.1.101.3.4.2.2")},
    {"gost2001", alg::GOST3410_2001, alg::GOST3410_2001, {}},
    {"gost94", alg::GOST3410_94, alg::GOST3410_94, {}},
};

// Fixture("ec-p256", "public.der") gives "token/ec-p256-public.der". The first piece has to be a
// std::string, because two C string pointers cannot be added.
std::string Fixture(const char* name, const char* what) { return std::string("token/") + name + "-" + what; }

// Gives the part of the file name after the case's name. For the ec-p384 row it is
// "sha384-signature.bin", which Fixture turns into token/ec-p384-sha384-signature.bin.
const char* SignatureFile(const TSignatureCase& c) {
  if (c.Algorithm == alg::DSA) return "sha1-signature.bin";
  if (c.Algorithm == alg::GOST3410_2001 || c.Algorithm == alg::GOST3410_94) return "signature.bin";
  // Any ECDSA case whose hash is not this first OID takes the SHA-384 file, so a row with a third
  // hash needs its own branch.
  return c.HashOid == asn1::OidFromText("2.16.840.1.101.3.4.2.1") ? "sha256-signature.bin" : "sha384-signature.bin";
}

// Importing and exporting must give back the very same bytes, so the writer has to agree with the
// fixtures on the encoding's layout and not just on the key's values.
TEST(DLKeys, ReadAndWriteOpenSslKeysByteForByte) {
  for (const auto& c : SignatureCases) {
    TKey secret(c.KeyAlgorithm), pub(c.KeyAlgorithm);
    const TBytes pkcs8 = ReadTestData(Fixture(c.Name, "pkcs8.der")), spki = ReadTestData(Fixture(c.Name, "public.der"));
    secret->ImportSecret(pkcs8, nullptr);
    pub->ImportPublic(spki, nullptr);
    EXPECT_TRUE(secret->GetIsSecret()) << c.Name;
    EXPECT_FALSE(pub->GetIsSecret()) << c.Name;
    // The public value is computed from the private one where PKCS#8 leaves it out.
    EXPECT_TRUE(secret->Equals(*pub.Get(), true, nullptr)) << c.Name;
    // One secret key yields both forms: true exports the private encoding and false the public
    // one, which must match the separately stored public file.
    EXPECT_EQ(Export(secret.Get(), true), pkcs8) << c.Name;
    EXPECT_EQ(Export(secret.Get(), false), spki) << c.Name;
  }
  // DH cannot sign and so has no row in SignatureCases; its round trip is checked on its own.
  TKey dh(alg::DH);
  const TBytes pkcs8 = ReadTestData("token/dh1024-pkcs8.der");
  dh->ImportSecret(pkcs8, nullptr);
  EXPECT_EQ(dh->GetBits(), 1024);
  EXPECT_EQ(Export(dh.Get(), true), pkcs8);
}

TEST(DLSignatures, VerifyWhatOpenSslSigned) {
  const TBytes message = ReadTestData("token/message.txt");
  // Flipping one bit keeps the length, so the refusal below can only come from the changed
  // content.
  TBytes altered = message;
  altered.back() ^= 1;
  for (const auto& c : SignatureCases) {
    TKey key(c.KeyAlgorithm);
    key->ImportPublic(ReadTestData(Fixture(c.Name, "public.der")), nullptr);
    const TBytes signature = ReadTestData(Fixture(c.Name, SignatureFile(c)));
    const TPropertyList props = HashProps(c.HashOid);
    EXPECT_EQ(Provider().VerifyDetached(c.Algorithm, key.Get(), message, signature, &props), verdict::Valid) << c.Name;
    EXPECT_EQ(Provider().VerifyDetached(c.Algorithm, key.Get(), altered, signature, &props), verdict::InvalidSignature)
        << c.Name;
    // A signature one byte short must end in a verdict, not an exception. In the DER forms the
    // outer length now points past the end; in the plain forms the two halves are no longer of
    // equal size.
    TBytes cut(signature.begin(), signature.end() - 1);
    EXPECT_EQ(Provider().VerifyDetached(c.Algorithm, key.Get(), message, cut, &props), verdict::InvalidSignature)
        << c.Name;
  }
}

TEST(DLSignatures, SignaturesVerifyUnderThePublicKeyAlone) {
  const TBytes message = ReadTestData("token/message.txt");
  for (const auto& c : SignatureCases) {
    TKey secret(c.KeyAlgorithm), pub(c.KeyAlgorithm);
    secret->ImportSecret(ReadTestData(Fixture(c.Name, "pkcs8.der")), nullptr);
    pub->ImportPublic(ReadTestData(Fixture(c.Name, "public.der")), nullptr);
    // Only ECDSA goes through both rounds, first as DER and then as plain r || s. The other
    // algorithms are signed once, with plain false.
    for (bool plain : {false, true}) {
      if (plain && c.Algorithm != alg::ECDSA) continue;
      const TPropertyList props = HashProps(c.HashOid, plain);
      const TBytes signature = SignWith(c.Algorithm, secret.Get(), message, props);
      // A plain signature is two numbers of equal width, so its size is even. The DER form is a
      // SEQUENCE and starts with the tag 0x30.
      if (plain || c.Algorithm == alg::GOST3410_2001 || c.Algorithm == alg::GOST3410_94)
        EXPECT_EQ(signature.size() % 2, 0u) << c.Name;
      else
        EXPECT_EQ(signature[0], 0x30) << c.Name;
      // The verifier gets the same properties as the signer, since they name the hash and the
      // signature form; a plain signature read as DER would not parse.
      EXPECT_EQ(Provider().VerifyDetached(c.Algorithm, pub.Get(), message, signature, &props), verdict::Valid)
          << c.Name << plain;
    }
  }
}

// The stored signature was made over the message, yet it is checked here against the digest alone.
// It can only be valid if the property keeps the provider from hashing its input once more.
TEST(DLSignatures, InputIsHashSignsTheGivenDigest) {
  TKey key(alg::EC);
  key->ImportSecret(ReadTestData("token/ec-p256-pkcs8.der"), nullptr);
  const TBytes message = ReadTestData("token/message.txt");
  const TBytes digest = Provider().Hash(alg::SHA256, nullptr, message, nullptr);
  TPropertyList props = HashProps(asn1::OidFromText("2.16.840.1.101.3.4.2.1"));
  AddProp(props, prop::InputIsHashProp, BooleanValue(true));
  const TBytes opensslSignature = ReadTestData("token/ec-p256-sha256-signature.bin");
  EXPECT_EQ(Provider().VerifyDetached(alg::ECDSA, key.Get(), digest, opensslSignature, &props), verdict::Valid);
}

// Agreement runs through the provider's Decrypt: the own secret key is the key, the peer's public
// value is the input, and the shared secret is the output.
TEST(KeyAgreement, DerivesWhatOpenSslDerived) {
  struct TCase {
    const char* Name;
    std::int32_t KeyAlgorithm, Algorithm;
  };
  for (const TCase c : {TCase{"ec-p256", alg::EC, alg::ECDH}, TCase{"dh1024", alg::DH, alg::DH}}) {
    TKey key(c.KeyAlgorithm);
    key->ImportSecret(ReadTestData(Fixture(c.Name, "pkcs8.der")), nullptr);
    // The peer's file is a whole public key structure, while Agree takes only the bare public
    // value, so it is decoded first.
    const auto peer = DecodeDLPublicKey(c.KeyAlgorithm, ReadTestData(Fixture(c.Name, "peer-public.der")));
    ASSERT_TRUE(peer) << c.Name;
    EXPECT_EQ(Agree(c.Algorithm, key.Get(), peer->Y), ReadTestData(Fixture(c.Name, "shared-secret.bin"))) << c.Name;
  }
}

// The DH values refused here leave a secret that can be told without either private key: 1 stays
// 1, 0 and p give 0, and p-1 gives 1 or p-1 depending on whether the exponent is even. With p =
// 23, for example, 22 squared is 484, which is 1 modulo 23.
TEST(KeyAgreement, RefusesPeerValuesThatFixTheSecret) {
  TKey dh(alg::DH);
  dh->ImportSecret(ReadTestData("token/dh1024-pkcs8.der"), nullptr);
  const auto group = DecodeDLPrivateKey(alg::DH, ReadTestData("token/dh1024-pkcs8.der"));
  ASSERT_TRUE(group);
  TBytes pMinusOne = group->P;
  // The low bit of an odd number is set, so taking 1 away does not borrow from the byte before:
  // 0x17 becomes 0x16.
  pMinusOne.back() -= 1;  // p is odd
  for (const TBytes& peer : {TBytes{1}, TBytes{0}, pMinusOne, group->P})
    EXPECT_THROW(Agree(alg::DH, dh.Get(), peer), EBuiltInCryptoProviderError);

  TKey ec(alg::EC);
  ec->ImportSecret(ReadTestData("token/ec-p256-pkcs8.der"), nullptr);
  auto offCurve = DecodeDLPublicKey(alg::EC, ReadTestData("token/ec-p256-peer-public.der"))->Y;
  // The changed value no longer describes a point of the curve. Multiplying it by the secret would
  // compute in some other group, so the agreement has to fail before giving a result.
  offCurve.back() ^= 1;
  EXPECT_THROW(Agree(alg::ECDH, ec.Get(), offCurve), EBuiltInCryptoProviderError);
}

TEST(DLKeyMaterial, LoadsPemAndDerThroughTheFactory) {
  TPublicKeyCryptoFactory factory;
  // The factory also takes certificate algorithm codes, here one for GOST and further down one for
  // ECDSA with SHA-256, and gives back key material of the matching kind.
  auto gost = factory.CreateKeyMaterial(alg::CertGOST3410_2001);
  ASSERT_TRUE(gost);
  gost->LoadSecret(ReadTestData("token/gost2001-pkcs8.pem"));
  EXPECT_TRUE(gost->GetIsSecret());
  std::ostringstream saved;
  // Saving material that holds a secret writes the DER private form, so the key loaded from PEM is
  // compared with its DER twin.
  gost->Save(saved);
  const TBytes der = ReadTestData("token/gost2001-pkcs8.der");
  EXPECT_EQ(saved.str(), std::string(der.begin(), der.end()));

  // Load tries the secret form first and falls back to the public one.
  auto ecdsa = factory.CreateKeyMaterial(alg::CertECDSAWithSHA256);
  ASSERT_TRUE(ecdsa);
  const TBytes spki = ReadTestData("token/ec-p256-public.der");
  // Built from a pair of iterators because DER contains zero bytes, at which a C string would end.
  std::istringstream stream(std::string(spki.begin(), spki.end()));
  ecdsa->Load(stream, 0);
  EXPECT_TRUE(ecdsa->GetIsPublic());
  EXPECT_FALSE(ecdsa->GetIsSecret());
  EXPECT_EQ(ecdsa->GetBits(), 256);
  auto copy = ecdsa->Clone();
  EXPECT_TRUE(copy->Equals(*ecdsa, true));
  auto other = factory.CreateKeyMaterial(alg::EC);
  other->LoadSecret(ReadTestData("token/ec-p384-pkcs8.der"));
  // Both are EC keys, but on different curves and with different public values.
  EXPECT_FALSE(other->Equals(*ecdsa, true));
  // Material takes over a key of its own algorithm only; a GOST key is refused by EC material.
  EXPECT_THROW(other->Assign(*gost), EPublicKeyCryptoError);
  // On entry the size states the room in the buffer. One byte cannot hold the encoding, and the
  // call must throw instead of writing a part of it.
  std::int32_t size = 1;
  TBytes small(1);
  EXPECT_THROW(other->SavePublic(small.data(), size), EPublicKeyCryptoError);
}

// A P-256 key with its curve given explicitly (openssl ec -param_enc
// explicit) is the named curve's key and verifies its signature; explicit
// values of no known curve are refused.
TEST(DLKeys, ExplicitPrimeCurvesAreTheirNamedCurves) {
  const TBytes message = ReadTestData("token/message.txt");
  const TBytes signature = ReadTestData("token/ec-p256-sha256-signature.bin");
  const TBytes explicitKey = ReadTestData("token/ec-p256-public-explicit.der");
  const auto named = DecodeDLPublicKey(alg::EC, ReadTestData("token/ec-p256-public.der"));
  const auto given = DecodeDLPublicKey(alg::EC, explicitKey);
  ASSERT_TRUE(named && given);
  // Equal curve fields show that the explicit numbers were matched to the named curve at decoding,
  // so later steps need not know how the key was written.
  EXPECT_EQ(given->Curve, named->Curve);
  EXPECT_EQ(given->Y, named->Y);
  TKey key(alg::EC);
  key->ImportPublic(explicitKey, nullptr);
  EXPECT_EQ(key->GetBits(), 256);
  const TPropertyList props = HashProps(asn1::OidFromText("2.16.840.1.101.3.4.2.1"));
  EXPECT_EQ(Provider().VerifyDetached(alg::ECDSA, key.Get(), message, signature, &props), verdict::Valid);
  // The coefficient b changed in its last byte: no curve of ours.
  TBytes other = explicitKey;
  // Pins the place of the OCTET STRING that holds b. If the fixture were ever replaced by one with
  // another layout, the test would stop here instead of altering an unrelated byte.
  ASSERT_EQ(other[105], 0x04);
  // Skips the tag and the length byte, then goes to the last of 32 value bytes: 105 + 2 + 31 =
  // 138.
  other[105 + 2 + 31] ^= 1;
  EXPECT_FALSE(DecodeDLPublicKey(alg::EC, other));
}

// No properties are passed in this test: the signature OID alone has to settle both the scheme and
// the hash. For instance 1.2.840.10045.4.3.2 stands for ECDSA with SHA-256 and is paired with the
// SHA-256 fixture.
TEST(DLPublicKeyCrypto, VerifiesOpenSslSignaturesByTheirAlgorithmOids) {
  struct TCase {
    // Key is a prefix for Fixture, whereas Signature is a complete file name.
    const char *Oid, *Key, *Signature;
    std::int32_t Material;
  };
  const TBytes message = ReadTestData("token/message.txt");
  TBytes altered = message;
  altered.front() ^= 1;
  TPublicKeyCryptoFactory factory;
  for (const TCase c : {TCase{"1.2.840.10040.4.3", "dsa1024", "dsa1024-sha1-signature.bin", alg::DSA},
                        TCase{"1.2.840.10045.4.3.2", "ec-p256", "ec-p256-sha256-signature.bin", alg::EC},
                        TCase{"1.2.840.10045.4.3.3", "ec-p384", "ec-p384-sha384-signature.bin", alg::EC},
                        TCase{"1.2.643.2.2.3", "gost2001", "gost2001-signature.bin", alg::GOST3410_2001},
                        TCase{"1.2.643.2.2.4", "gost94", "gost94-signature.bin", alg::CertGOST3410_94}}) {
    // The last row asks for its material by the certificate code and the others by the plain key
    // code; both must lead to a usable key.
    auto material = factory.CreateKeyMaterial(c.Material);
    material->LoadPublic(ReadTestData(Fixture(c.Key, "public.der")));
    auto crypto = factory.CreateInstance(asn1::OidFromText(c.Oid));
    ASSERT_TRUE(crypto) << c.Oid;
    crypto->SetKeyMaterial(material.get());
    const TBytes signature = ReadTestData(std::string("token/") + c.Signature);
    EXPECT_EQ(crypto->Verify(message, signature), verdict::Valid) << c.Oid;
    EXPECT_EQ(crypto->Verify(altered, signature), verdict::InvalidSignature) << c.Oid;
  }
  // A key of another algorithm is refused before any provider is asked.
  auto rsa = factory.CreateKeyMaterial(alg::RSA);
  auto ecdsa = factory.CreateInstance(asn1::OidFromText("1.2.840.10045.4.3.2"));
  EXPECT_THROW(ecdsa->SetKeyMaterial(rsa.get()), EPublicKeyCryptoError);
}

// ElGamal in the group of the DH fixture, its key, ciphertext and signature
// made by Python: a || b over a PKCS#1 v1.5 padded content key, and DER
// (r, s) over SHA-1.
TEST(ElGamal, OpensAndVerifiesWhatPythonMade) {
  TKey secret(alg::ElGamal), pub(alg::ElGamal);
  const TBytes pkcs8 = ReadTestData("token/elgamal1024-pkcs8.der"), spki = ReadTestData("token/elgamal1024-public.der");
  secret->ImportSecret(pkcs8, nullptr);
  pub->ImportPublic(spki, nullptr);
  // With true as the second argument a secret key equals a key that holds only its public half.
  EXPECT_TRUE(secret->Equals(*pub.Get(), true, nullptr));
  EXPECT_EQ(Export(secret.Get(), true), pkcs8);
  EXPECT_EQ(Export(secret.Get(), false), spki);
  EXPECT_EQ(secret->GetBits(), 1024);

  const TBytes contentKey = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                             0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  // For ElGamal the same helper is plain decryption: 256 bytes of ciphertext go in, and the
  // 16-byte content key comes out with its padding removed.
  EXPECT_EQ(Agree(alg::ElGamal, secret.Get(), ReadTestData("token/cek-elgamal1024.bin")), contentKey);
  // Our own ciphertext under the public key alone opens the same way.
  std::int32_t size = 0;
  // A null output only asks for the size; the second call does the encryption.
  Provider().Encrypt(alg::ElGamal, 0, pub.Get(), contentKey, nullptr, size, nullptr);
  TBytes sealed(static_cast<std::size_t>(size));
  Provider().Encrypt(alg::ElGamal, 0, pub.Get(), contentKey, sealed.data(), size, nullptr);
  // In a 1024-bit group a and b take 128 bytes each, which makes 256.
  EXPECT_EQ(size, 256);
  EXPECT_EQ(Agree(alg::ElGamal, secret.Get(), sealed), contentKey);
  // Byte 200 lies in b, which covers bytes 128 to 255. The block recovered from it is no longer
  // the padded content key, and decryption reports an error instead of returning wrong bytes.
  sealed[200] ^= 1;
  EXPECT_THROW(Agree(alg::ElGamal, secret.Get(), sealed), EBuiltInCryptoProviderError);

  const TBytes message = ReadTestData("token/message.txt");
  TBytes altered = message;
  altered[0] ^= 1;
  const TBytes signature = ReadTestData("token/elgamal1024-sha1-signature.bin");
  // An empty list names no hash. The fixture was signed over SHA-1, so a valid verdict shows that
  // this is the hash used by default.
  const TPropertyList sha1;
  EXPECT_EQ(Provider().VerifyDetached(alg::ElGamal, pub.Get(), message, signature, &sha1), verdict::Valid);
  EXPECT_EQ(Provider().VerifyDetached(alg::ElGamal, pub.Get(), altered, signature, &sha1), verdict::InvalidSignature);
  const TPropertyList sha256 = HashProps(asn1::OidFromText("2.16.840.1.101.3.4.2.1"));
  const TBytes ours = SignWith(alg::ElGamal, secret.Get(), message, sha256);
  EXPECT_EQ(Provider().VerifyDetached(alg::ElGamal, pub.Get(), message, ours, &sha256), verdict::Valid);
  // The same signature fails once the hash is not named, which proves that the property reaches
  // the verifier.
  EXPECT_EQ(Provider().VerifyDetached(alg::ElGamal, pub.Get(), message, ours, &sha1), verdict::InvalidSignature);
}

// GOST R 34.10-94 keys live in a named domain; a fresh one takes CryptoPro A.
TEST(Gost94, GeneratedKeysSignInTheirDomain) {
  TKey key(alg::GOST3410_94);
  key->Generate(1024, nullptr, {});
  EXPECT_EQ(key->GetBits(), 1024);
  // The domain is kept under the curve property, although this algorithm works modulo a prime and
  // has no curve.
  EXPECT_EQ(key->GetKeyProp(prop::ECCurveProp, {}), asn1::OidFromText("1.2.643.2.2.32.2"));
  TKey test(alg::GOST3410_94);
  // The domain has to be chosen before generating. The size 0 below then leaves the length to the
  // domain, here 512 bits.
  test->SetKeyProp(prop::ECCurveProp, asn1::OidFromText("1.2.643.2.2.32.0"));
  test->Generate(0, nullptr, {});
  EXPECT_EQ(test->GetBits(), 512);
  const TBytes message = ReadTestData("token/message.txt");
  const TBytes signature = SignWith(alg::GOST3410_94, test.Get(), message, {});
  // r and s are 32 bytes each, whatever the length of p.
  EXPECT_EQ(signature.size(), 64u);
  EXPECT_EQ(Provider().VerifyDetached(alg::GOST3410_94, test.Get(), message, signature, nullptr), verdict::Valid);
  // The two keys differ in domain as well as in value, and this still has to be an ordinary
  // negative verdict.
  EXPECT_EQ(Provider().VerifyDetached(alg::GOST3410_94, key.Get(), message, signature, nullptr),
            verdict::InvalidSignature);
  // This OID names a parameter set of GOST R 34.10-2001, an elliptic curve, which a GOST R
  // 34.10-94 key cannot use.
  EXPECT_THROW(key->SetKeyProp(prop::ECCurveProp, asn1::OidFromText("1.2.643.2.2.35.1")), ECryptoKeyError);
  // r and s outside 1 .. q-1 are refused, not computed with.
  EXPECT_EQ(Provider().VerifyDetached(alg::GOST3410_94, test.Get(), message, TBytes(64, 0), nullptr),
            verdict::InvalidSignature);
  // Each half is 2^256 - 1, above a 256-bit q, just as the zeros before were below the range.
  EXPECT_EQ(Provider().VerifyDetached(alg::GOST3410_94, test.Get(), message, TBytes(64, 0xFF), nullptr),
            verdict::InvalidSignature);
}

// `openssl pkeyutl -engine gost -encrypt` wrapped a content key for the
// GOST R 34.10-2001 fixture key: GostR3410-KeyTransport of RFC 4490.
struct TKeyTransport {
  // The field order matters, since both places that fill this struct do so by position.
  TBytes EncryptedKey, MAC, EphemeralKey, UKM;
};

// Walks the structure by position. The outer sequence holds the encrypted key with its MAC, then
// the parameters, in which the ephemeral public key comes second and the UKM third.
TKeyTransport ReadKeyTransport(const TBytes& der) {
  asn1::TASN1ConstrainedTag root;
  EXPECT_TRUE(root.LoadFromBuffer(der));
  const auto* transport = root.GetConstrained(0);
  const auto* sessionKey = transport->GetConstrained(0);
  const auto* parameters = transport->GetConstrained(1);
  const auto* ephemeral = parameters->GetConstrained(1);
  // A reference into the tree owned by root, which therefore has to outlive its use below.
  const TBytes& bits = ephemeral->GetSimple(1)->GetContent();
  asn1::TASN1ConstrainedTag point;
  // The content of a BIT STRING starts with a count of unused bits. Dropping that byte leaves the
  // OCTET STRING in which the point is wrapped.
  EXPECT_TRUE(point.LoadFromBuffer(std::span(bits).subspan(1)));
  return {sessionKey->GetSimple(0)->GetContent(), sessionKey->GetSimple(1)->GetContent(),
          point.GetSimple(0)->GetContent(), parameters->GetSimple(2)->GetContent()};
}

TEST(Gost2001KeyTransport, UnwrapsWhatOpenSslWrapped) {
  const TBytes contentKey = test_support::Unhex("532355431d9357e7c1f14b2ed58e9af770528a7232d3cb33177c325ead547b76");
  const TKeyTransport sent = ReadKeyTransport(ReadTestData("token/gost2001-key-transport.der"));
  // The point is two coordinates of 32 bytes each.
  ASSERT_EQ(sent.EphemeralKey.size(), 64u);
  TPublicKeyCryptoFactory factory;
  auto material = factory.CreateKeyMaterial(alg::GOST3410_2001);
  material->LoadSecret(ReadTestData("token/gost2001-pkcs8.der"));
  // Uses a new crypto object for each call, so that no value of an earlier transport is left over.
  // The ephemeral key, UKM and MAC must be set before decrypting, because the unwrapping key is
  // derived from the first two and the result is checked against the third.
  const auto unwrap = [&](const TKeyTransport& t) {
    TGOST2001PublicKeyCrypto crypto;
    crypto.SetKeyMaterial(material.get());
    crypto.SetEphemeralKey(t.EphemeralKey);
    crypto.SetUKM(t.UKM);
    crypto.SetCEKMAC(t.MAC);
    std::int32_t size = 0;
    crypto.Decrypt(t.EncryptedKey.data(), static_cast<std::int32_t>(t.EncryptedKey.size()), nullptr, size);
    TBytes out(static_cast<std::size_t>(size));
    crypto.Decrypt(t.EncryptedKey.data(), static_cast<std::int32_t>(t.EncryptedKey.size()), out.data(), size);
    out.resize(static_cast<std::size_t>(size));
    return out;
  };
  EXPECT_EQ(unwrap(sent), contentKey);
  // Each transport value takes part: a changed bit in any fails the MAC.
  for (TBytes TKeyTransport::*field :
       {&TKeyTransport::EncryptedKey, &TKeyTransport::MAC, &TKeyTransport::UKM, &TKeyTransport::EphemeralKey}) {
    // Starts from the good transport each time, so exactly one field is wrong per round.
    TKeyTransport altered = sent;
    (altered.*field)[0] ^= 1;
    EXPECT_THROW(unwrap(altered), ECryptoProviderError);
  }

  // Our sender's side, under the public key alone, opens the same way.
  TKey recipient(alg::GOST3410_2001);
  recipient->ImportPublic(ReadTestData("token/gost2001-public.der"), nullptr);
  // The context makes its own ephemeral key and UKM, as none are passed in.
  TCustomCryptoContext* context = Provider().EncryptInit(alg::GOST3410_2001, 0, recipient.Get(), nullptr, {});
  std::int32_t size = 32;
  TBytes wrapped(32);
  Provider().EncryptUpdate(context, contentKey.data(), 32, wrapped.data(), size, nullptr, {});
  // The size is both input and output, so the room is stated again before the final call, which
  // delivers all 32 wrapped bytes.
  size = 32;
  Provider().EncryptFinal(context, wrapped.data(), size, nullptr, {});
  // The three values exist only in the context and have to be read out before it is released.
  const TKeyTransport ours{wrapped, context->GetContextProp(prop::GOST3410CEKMACProp, {}),
                           context->GetContextProp(prop::GOST3410EphemeralKeyProp, {}),
                           context->GetContextProp(prop::GOST3410UKMProp, {})};
  Provider().ReleaseCryptoContext(context);
  EXPECT_EQ(size, 32);
  EXPECT_EQ(ours.UKM.size(), 8u);
  EXPECT_EQ(unwrap(ours), contentKey);

  // The values belong to GOST R 34.10-2001 contexts only.
  TKey dsa(alg::DSA);
  dsa->ImportSecret(ReadTestData("token/dsa1024-pkcs8.der"), nullptr);
  // A DSA signing context has no use for a UKM and must refuse it instead of silently storing it.
  TCustomCryptoContext* signing = Provider().SignInit(alg::DSA, dsa.Get(), true, nullptr, {});
  EXPECT_THROW(signing->SetContextProp(prop::GOST3410UKMProp, sent.UKM), EBuiltInCryptoProviderError);
  Provider().ReleaseCryptoContext(signing);
}

// The front end's signing step, checked by its own verification.
TEST(DLPublicKeyCrypto, SignsWhatItVerifies) {
  const TBytes message = ReadTestData("token/message.txt");
  TPublicKeyCryptoFactory factory;
  for (const TSignatureCase& c : SignatureCases) {
    auto material = factory.CreateKeyMaterial(c.KeyAlgorithm);
    material->LoadSecret(ReadTestData(Fixture(c.Name, "pkcs8.der")));
    // Turns a table row into the signature OID that the front end expects. The last branch catches
    // every remaining row, at present only ec-p384.
    const char* oid = c.Algorithm == alg::DSA                                    ? "1.2.840.10040.4.3"
                      : c.Algorithm == alg::GOST3410_94                          ? "1.2.643.2.2.4"
                      : c.Algorithm == alg::GOST3410_2001                        ? "1.2.643.2.2.3"
                      : c.HashOid == asn1::OidFromText("2.16.840.1.101.3.4.2.1") ? "1.2.840.10045.4.3.2"
                                                                                 : "1.2.840.10045.4.3.3";
    TSigningCrypto crypto(asn1::OidFromText(oid), nullptr, nullptr);
    crypto.SetKeyMaterial(material.get());
    const TBytes signature = crypto.SignDetached(message);
    EXPECT_EQ(crypto.Verify(message, signature), verdict::Valid) << c.Name;
    EXPECT_EQ(crypto.Verify(message, TBytes(signature.begin(), signature.end() - 1)), verdict::InvalidSignature)
        << c.Name;
  }
}

// A public-key context's key size is its key's, whatever the size of what
// the operation gives (a DER signature, an ElGamal pair).
TEST(BuiltInProvider, PublicKeyContextsGiveTheirKeysSize) {
  TKey ec(alg::EC), elgamal(alg::ElGamal);
  ec->ImportSecret(ReadTestData("token/ec-p256-pkcs8.der"), nullptr);
  elgamal->ImportPublic(ReadTestData("token/elgamal1024-public.der"), nullptr);
  TCustomCryptoContext* signing = Provider().SignInit(alg::ECDSA, ec.Get(), true, nullptr, {});
  // The signature itself is a DER pair of about 70 bytes, so a size taken from the output would
  // not be 256.
  EXPECT_EQ(signing->GetKeySize(), 256);
  Provider().ReleaseCryptoContext(signing);
  TCustomCryptoContext* sealing = Provider().EncryptInit(alg::ElGamal, 0, elgamal.Get(), nullptr, {});
  // The output here is 256 bytes, or 2048 bits, twice the size of the key.
  EXPECT_EQ(sealing->GetKeySize(), 1024);
  Provider().ReleaseCryptoContext(sealing);
}

// Context properties: CCM's sizes and the associated-data switch read back
// what was set, and a property of another kind of context raises that
// kind's text.
TEST(BuiltInProvider, ContextPropertiesKeepToTheirKindOfContext) {
  TKey aes(alg::AES128), ec(alg::EC);
  aes->SetValue(TBytes(16, 1));
  // The IV serves the CBC context; CCM receives its nonce as a property instead.
  aes->SetIV(TBytes(16, 3));
  ec->ImportSecret(ReadTestData("token/ec-p256-pkcs8.der"), nullptr);
  TPropertyList ccmParams;
  AddProp(ccmParams, prop::AEADNonceProp, TBytes(12, 2));
  AddProp(ccmParams, prop::AEADTagSizeProp, IntegerValue(16));
  // CCM puts the payload length into its first block, so both lengths have to be known before any
  // data is processed.
  AddProp(ccmParams, prop::CCMASizeProp, IntegerValue(5));
  AddProp(ccmParams, prop::CCMPayloadSizeProp, IntegerValue(40));
  TCustomCryptoContext* ccm = Provider().EncryptInit(alg::AES128, mode::CCM, aes.Get(), &ccmParams, {});
  EXPECT_EQ(ReadInteger(ccm->GetContextProp(prop::CCMASizeProp, {}), -1), 5);
  EXPECT_EQ(ReadInteger(ccm->GetContextProp(prop::CCMPayloadSizeProp, {}), -1), 40);
  // The switch was not set by this test; it reads true once the context is opened, while
  // associated data is still expected.
  EXPECT_TRUE(ReadBoolean(ccm->GetContextProp(prop::AEADAssociatedDataProp, {}), false));
  // The length can still be changed because no data has been fed in yet.
  ccm->SetContextProp(prop::CCMPayloadSizeProp, IntegerValue(41));
  EXPECT_EQ(ReadInteger(ccm->GetContextProp(prop::CCMPayloadSizeProp, {}), -1), 41);
  TCustomCryptoContext* cbc = Provider().EncryptInit(alg::AES128, mode::CBC, aes.Get(), nullptr, {});
  TCustomCryptoContext* signing = Provider().SignInit(alg::ECDSA, ec.Get(), true, nullptr, {});
  // The text depends on the context as well as on the property: the salt size gives "Invalid
  // context" on the cipher but "Not a RSA context" on the signature. The CCM size on CBC is the
  // right kind of context in the wrong mode, hence its own text.
  const struct {
    TCustomCryptoContext* Context;
    std::span<const std::uint8_t> Property;
    const char* Text;
  } cases[] = {
      {cbc, prop::CCMPayloadSizeProp, "Invalid cipher mode of operation"},
      {cbc, prop::InputIsHashProp, "Not a public key operation context"},
      {cbc, prop::SaltSizeProp, "Invalid context"},
      {cbc, prop::UseAlgorithmPrefixProp, "Not a RSA context"},
      {signing, prop::PaddingTypeProp, "Not a symmetric cipher context"},
      {signing, prop::CCMASizeProp, "Not a symmetric cipher context"},
      {signing, prop::SkipKeystreamBytesProp, "Not a RC4 context"},
      {signing, prop::GOST28147KeyMeshingProp, "Not a GOST 28147-89 context"},
      {signing, prop::SaltSizeProp, "Not a RSA context"},
  };
  for (const auto& c : cases) {
    const std::string name(c.Property.begin(), c.Property.end());
    // Reading and writing are guarded separately, so both have to raise the same text.
    for (bool setting : {false, true}) {
      try {
        if (setting)
          c.Context->SetContextProp(c.Property, IntegerValue(1));
        else
          c.Context->GetContextProp(c.Property, {});
        // Reached only when the call did not throw.
        ADD_FAILURE() << name << (setting ? " set" : " read");
      } catch (const EBuiltInCryptoProviderError& error) {
        EXPECT_STREQ(error.what(), c.Text) << name;
      }
    }
  }
  // Releases the contexts while their keys still exist, as the TKey objects go at the end of the
  // scope.
  for (TCustomCryptoContext* context : {ccm, cbc, signing}) Provider().ReleaseCryptoContext(context);
}

TEST(BuiltInProvider, ClaimsOnlyThePublicKeyAlgorithmsItRuns) {
  for (std::int32_t code : {alg::RSA, alg::DSA, alg::ElGamal, alg::GOST3410_94, alg::EC, alg::ECDSA, alg::DH, alg::ECDH,
                            alg::GOST3410_2001})
    EXPECT_TRUE(Provider().IsAlgorithmSupported(code, 0)) << code;
  EXPECT_FALSE(Provider().IsAlgorithmSupported(0x7408, 0));
  TKey dsa(alg::DSA);
  dsa->ImportSecret(ReadTestData("token/dsa1024-pkcs8.der"), nullptr);
  // The query and the real call have to agree: encryption with DSA is denied here and throws
  // below.
  EXPECT_FALSE(Provider().IsOperationSupported(op::Encrypt, alg::DSA, 0, dsa.Get(), nullptr));
  std::int32_t size = 0;
  // Round brackets give 20 zero bytes; braces would give a single byte of value 20.
  const TBytes input(20);
  // The refusal comes already at the size query, with no output buffer given.
  EXPECT_THROW(Provider().Encrypt(alg::DSA, 0, dsa.Get(), input, nullptr, size, nullptr), ECryptoProviderError);
  // An operation on a key of another algorithm is refused.
  EXPECT_THROW(Provider().Sign(alg::ECDSA, dsa.Get(), true, input, nullptr, size, nullptr), ECryptoProviderError);
}

}  // namespace
}  // namespace token::crypto
