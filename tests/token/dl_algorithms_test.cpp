#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_data.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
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

struct TSignatureCase {
  const char* Name;
  std::int32_t KeyAlgorithm, Algorithm;
  TBytes HashOid;
};

const TSignatureCase SignatureCases[] = {
    {"dsa1024", alg::DSA, alg::DSA, {}},
    {"ec-p256", alg::EC, alg::ECDSA, asn1::OidFromText("2.16.840.1.101.3.4.2.1")},
    {"ec-p384", alg::EC, alg::ECDSA, asn1::OidFromText("2.16.840.1.101.3.4.2.2")},
    {"gost2001", alg::GOST3410_2001, alg::GOST3410_2001, {}},
};

std::string Fixture(const char* name, const char* what) { return std::string("token/") + name + "-" + what; }

const char* SignatureFile(const TSignatureCase& c) {
  if (c.Algorithm == alg::DSA) return "sha1-signature.bin";
  if (c.Algorithm == alg::GOST3410_2001) return "signature.bin";
  return c.HashOid == asn1::OidFromText("2.16.840.1.101.3.4.2.1") ? "sha256-signature.bin" : "sha384-signature.bin";
}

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
    EXPECT_EQ(Export(secret.Get(), true), pkcs8) << c.Name;
    EXPECT_EQ(Export(secret.Get(), false), spki) << c.Name;
  }
  TKey dh(alg::DH);
  const TBytes pkcs8 = ReadTestData("token/dh1024-pkcs8.der");
  dh->ImportSecret(pkcs8, nullptr);
  EXPECT_EQ(dh->GetBits(), 1024);
  EXPECT_EQ(Export(dh.Get(), true), pkcs8);
}

TEST(DLSignatures, VerifyWhatOpenSslSigned) {
  const TBytes message = ReadTestData("token/message.txt");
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
    for (bool plain : {false, true}) {
      if (plain && c.Algorithm != alg::ECDSA) continue;
      const TPropertyList props = HashProps(c.HashOid, plain);
      const TBytes signature = SignWith(c.Algorithm, secret.Get(), message, props);
      if (plain || c.Algorithm == alg::GOST3410_2001)
        EXPECT_EQ(signature.size() % 2, 0u) << c.Name;
      else
        EXPECT_EQ(signature[0], 0x30) << c.Name;
      EXPECT_EQ(Provider().VerifyDetached(c.Algorithm, pub.Get(), message, signature, &props), verdict::Valid)
          << c.Name << plain;
    }
  }
}

TEST(DLSignatures, InputIsHashSignsTheGivenDigest) {
  TKey key(alg::EC);
  key->ImportSecret(ReadTestData("token/ec-p256-pkcs8.der"), nullptr);
  const TBytes message = ReadTestData("token/message.txt");
  const TBytes digest = Provider().Hash(alg::SHA256, nullptr, message, nullptr);
  TPropertyList props = HashProps(asn1::OidFromText("2.16.840.1.101.3.4.2.1"));
  AddProp(props, prop::InputIsHash, BooleanValue(true));
  const TBytes opensslSignature = ReadTestData("token/ec-p256-sha256-signature.bin");
  EXPECT_EQ(Provider().VerifyDetached(alg::ECDSA, key.Get(), digest, opensslSignature, &props), verdict::Valid);
}

TEST(KeyAgreement, DerivesWhatOpenSslDerived) {
  struct TCase {
    const char* Name;
    std::int32_t KeyAlgorithm, Algorithm;
  };
  for (const TCase c : {TCase{"ec-p256", alg::EC, alg::ECDH}, TCase{"dh1024", alg::DH, alg::DH}}) {
    TKey key(c.KeyAlgorithm);
    key->ImportSecret(ReadTestData(Fixture(c.Name, "pkcs8.der")), nullptr);
    const auto peer = DecodeDLPublicKey(c.KeyAlgorithm, ReadTestData(Fixture(c.Name, "peer-public.der")));
    ASSERT_TRUE(peer) << c.Name;
    EXPECT_EQ(Agree(c.Algorithm, key.Get(), peer->Y), ReadTestData(Fixture(c.Name, "shared-secret.bin"))) << c.Name;
  }
}

TEST(KeyAgreement, RefusesPeerValuesThatFixTheSecret) {
  TKey dh(alg::DH);
  dh->ImportSecret(ReadTestData("token/dh1024-pkcs8.der"), nullptr);
  const auto group = DecodeDLPrivateKey(alg::DH, ReadTestData("token/dh1024-pkcs8.der"));
  ASSERT_TRUE(group);
  TBytes pMinusOne = group->P;
  pMinusOne.back() -= 1;  // p is odd
  for (const TBytes& peer : {TBytes{1}, TBytes{0}, pMinusOne, group->P})
    EXPECT_THROW(Agree(alg::DH, dh.Get(), peer), EBuiltInCryptoProviderError);

  TKey ec(alg::EC);
  ec->ImportSecret(ReadTestData("token/ec-p256-pkcs8.der"), nullptr);
  auto offCurve = DecodeDLPublicKey(alg::EC, ReadTestData("token/ec-p256-peer-public.der"))->Y;
  offCurve.back() ^= 1;
  EXPECT_THROW(Agree(alg::ECDH, ec.Get(), offCurve), EBuiltInCryptoProviderError);
}

TEST(DLKeyMaterial, LoadsPemAndDerThroughTheFactory) {
  TPublicKeyCryptoFactory factory;
  auto gost = factory.CreateKeyMaterial(alg::CertGOST3410_2001);
  ASSERT_TRUE(gost);
  gost->LoadSecret(ReadTestData("token/gost2001-pkcs8.pem"));
  EXPECT_TRUE(gost->GetIsSecret());
  std::ostringstream saved;
  gost->Save(saved);
  const TBytes der = ReadTestData("token/gost2001-pkcs8.der");
  EXPECT_EQ(saved.str(), std::string(der.begin(), der.end()));

  // Load tries the secret form first and falls back to the public one.
  auto ecdsa = factory.CreateKeyMaterial(alg::CertECDSAWithSHA256);
  ASSERT_TRUE(ecdsa);
  const TBytes spki = ReadTestData("token/ec-p256-public.der");
  std::istringstream stream(std::string(spki.begin(), spki.end()));
  ecdsa->Load(stream, 0);
  EXPECT_TRUE(ecdsa->GetIsPublic());
  EXPECT_FALSE(ecdsa->GetIsSecret());
  EXPECT_EQ(ecdsa->GetBits(), 256);
  auto copy = ecdsa->Clone();
  EXPECT_TRUE(copy->Equals(*ecdsa, true));
  auto other = factory.CreateKeyMaterial(alg::EC);
  other->LoadSecret(ReadTestData("token/ec-p384-pkcs8.der"));
  EXPECT_FALSE(other->Equals(*ecdsa, true));
  EXPECT_THROW(other->Assign(*gost), EPublicKeyCryptoError);
  std::int32_t size = 1;
  TBytes small(1);
  EXPECT_THROW(other->SavePublic(small.data(), size), EPublicKeyCryptoError);
}

TEST(DLPublicKeyCrypto, VerifiesOpenSslSignaturesByTheirAlgorithmOids) {
  struct TCase {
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
                        TCase{"1.2.643.2.2.3", "gost2001", "gost2001-signature.bin", alg::GOST3410_2001}}) {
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

TEST(BuiltInProvider, ClaimsOnlyThePublicKeyAlgorithmsItRuns) {
  for (std::int32_t code : {alg::RSA, alg::DSA, alg::EC, alg::ECDSA, alg::DH, alg::ECDH, alg::GOST3410_2001})
    EXPECT_TRUE(Provider().IsAlgorithmSupported(code, 0)) << code;
  for (std::int32_t code : {alg::ElGamal, alg::GOST3410_94, 0x7408})
    EXPECT_FALSE(Provider().IsAlgorithmSupported(code, 0)) << code;
  TKey dsa(alg::DSA);
  dsa->ImportSecret(ReadTestData("token/dsa1024-pkcs8.der"), nullptr);
  EXPECT_FALSE(Provider().IsOperationSupported(op::Encrypt, alg::DSA, 0, dsa.Get(), nullptr));
  std::int32_t size = 0;
  const TBytes input(20);
  EXPECT_THROW(Provider().Encrypt(alg::DSA, 0, dsa.Get(), input, nullptr, size, nullptr), ECryptoProviderError);
  // An operation on a key of another algorithm is refused.
  EXPECT_THROW(Provider().Sign(alg::ECDSA, dsa.Get(), true, input, nullptr, size, nullptr), ECryptoProviderError);
}

}  // namespace
}  // namespace token::crypto
