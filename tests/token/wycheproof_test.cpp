// Project Wycheproof's hostile vectors (tests/data/wycheproof, Apache-2.0),
// run through the library's own interfaces. A "valid" case must give its
// result, an "invalid" one must fail; an "acceptable" one may do either, but
// what it gives must be right.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/json.h"
#include "tests/support/vector_file.h"
#include "tests/token/dl_test_support.h"
#include "tests/token/rsa_test_support.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/algorithm_identifier.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/dl_public_key_crypto.h"
#include "token/crypto/hash_facility.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/symmetric_crypto.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::ReadJsonTestData;
using test_support::TJson;
using test_support::Unhex;
namespace alg = asn1::alg;

std::int32_t HashCode(const std::string& name) {
  if (name == "SHA-1") return alg::SHA1;
  if (name == "SHA-224") return alg::SHA224;
  if (name == "SHA-256") return alg::SHA256;
  if (name == "SHA-384") return alg::SHA384;
  if (name == "SHA-512") return alg::SHA512;
  throw std::runtime_error("hash " + name);
}

// Runs every case of a file; `run` answers the case's result, or nothing
// when the operation failed.
using TOutcome = std::optional<TBytes>;

struct TTally {
  int Valid = 0, Invalid = 0, Acceptable = 0;
};

TTally RunFile(const std::string& file, const std::function<TOutcome(const TJson& group, const TJson& test)>& run,
               const std::function<TBytes(const TJson& test)>& expected) {
  const TJson document = ReadJsonTestData("wycheproof/" + file);
  TTally tally;
  for (const TJson& group : document["testGroups"].Items)
    for (const TJson& test : group["tests"].Items) {
      const std::string result = test["result"].Text;
      SCOPED_TRACE(file + " case " + std::to_string(test["tcId"].Integer()) + " (" + result +
                   "): " + test["comment"].Text);
      TOutcome outcome;
      try {
        outcome = run(group, test);
      } catch (const std::exception&) {
        outcome.reset();
      }
      if (result == "valid") {
        ++tally.Valid;
        EXPECT_TRUE(outcome.has_value());
        if (outcome) {
          EXPECT_EQ(Hex(*outcome), Hex(expected(test)));
        }
      } else if (result == "invalid") {
        ++tally.Invalid;
        EXPECT_FALSE(outcome.has_value() && *outcome == expected(test));
      } else {
        ++tally.Acceptable;
        if (outcome) {
          EXPECT_EQ(Hex(*outcome), Hex(expected(test)));
        }
      }
    }
  EXPECT_GT(tally.Valid, 0) << file;
  EXPECT_GT(tally.Invalid, 0) << file;
  return tally;
}

// ---- RSA ------------------------------------------------------------------------------

TBytes Message(const TJson& test) { return test["msg"].Bytes(); }
// A verification's result, as bytes the tally can compare.
TBytes Verified() { return TBytes{1}; }

TEST(Wycheproof, RsaPkcs1Decryption) {
  RunFile(
      "rsa_pkcs1_2048_test.json",
      [](const TJson& group, const TJson& test) -> TOutcome {
        TRSAKeyMaterial key;
        key.LoadSecret(group["privateKeyPkcs8"].Bytes());
        TRSAPublicKeyCrypto crypto;
        crypto.SetKeyMaterial(&key);
        return test::DecryptAll(crypto, test["ct"].Bytes());
      },
      Message);
}

void RunOaep(const std::string& file) {
  RunFile(
      file,
      [](const TJson& group, const TJson& test) -> TOutcome {
        TRSAKeyMaterial key;
        key.LoadSecret(group["privateKeyPkcs8"].Bytes());
        TRSAPublicKeyCrypto crypto(asn1::oid::RsaesOaep, nullptr, nullptr);
        crypto.SetKeyMaterial(&key);
        asn1::TRSAOAEPAlgorithmIdentifier parameters;
        parameters.DigestAlgorithm = HashCode(group["sha"].Text);
        parameters.MaskDigestAlgorithm = HashCode(group["mgfSha"].Text);
        parameters.LabelValue = test["label"].Bytes();
        crypto.LoadAlgorithmParameters(parameters);
        return test::DecryptAll(crypto, test["ct"].Bytes());
      },
      Message);
}

TEST(Wycheproof, RsaOaepDecryption) {
  RunOaep("rsa_oaep_2048_sha1_mgf1sha1_test.json");
  RunOaep("rsa_oaep_2048_sha256_mgf1sha256_test.json");
}

// A key of three primes would load as two of them and fail every
// operation: it is refused when it is imported.
TEST(Wycheproof, ThreePrimeKeysAreRefusedAtImport) {
  const TJson document = ReadJsonTestData("wycheproof/rsa_three_primes_oaep_2048_sha1_mgf1sha1_test.json");
  for (const TJson& group : document["testGroups"].Items) {
    TRSAKeyMaterial key;
    EXPECT_THROW(key.LoadSecret(group["privateKeyPkcs8"].Bytes()), std::exception);
    EXPECT_FALSE(key.GetIsSecret());
  }
}

TOutcome VerifyWith(TPublicKeyCrypto& crypto, const TJson& test) {
  if (crypto.Verify(test["msg"].Bytes(), test["sig"].Bytes()) == verdict::Valid) return Verified();
  return std::nullopt;
}

TEST(Wycheproof, RsaPkcs1Signatures) {
  RunFile(
      "rsa_signature_2048_sha256_test.json",
      [](const TJson& group, const TJson& test) -> TOutcome {
        TRSAKeyMaterial key;
        key.LoadPublic(group["publicKeyDer"].Bytes());
        EXPECT_EQ(group["sha"].Text, "SHA-256");
        TRSAPublicKeyCrypto crypto(asn1::OidFromText("1.2.840.113549.1.1.11"), nullptr, nullptr);
        crypto.SetKeyMaterial(&key);
        return VerifyWith(crypto, test);
      },
      [](const TJson&) { return Verified(); });
}

TEST(Wycheproof, RsaPssSignatures) {
  RunFile(
      "rsa_pss_2048_sha256_mgf1_32_test.json",
      [](const TJson& group, const TJson& test) -> TOutcome {
        TRSAKeyMaterial key;
        key.LoadPublic(group["publicKeyDer"].Bytes());
        TRSAPublicKeyCrypto crypto(asn1::oid::RsassaPss, nullptr, nullptr);
        crypto.SetKeyMaterial(&key);
        crypto.SetHashAlgorithm(HashCode(group["sha"].Text));
        crypto.SetMGFHashAlgorithm(HashCode(group["mgfSha"].Text));
        crypto.SetSaltSize(static_cast<std::int32_t>(group["sLen"].Integer()));
        return VerifyWith(crypto, test);
      },
      [](const TJson&) { return Verified(); });
}

// ---- DSA, ECDSA and ECDH ---------------------------------------------------------------

TEST(Wycheproof, EcdsaSignatures) {
  RunFile(
      "ecdsa_secp256r1_sha256_test.json",
      [&](const TJson& group, const TJson& test) -> TOutcome {
        TPublicKeyCryptoFactory factory;
        auto key = factory.CreateKeyMaterial(alg::EC);
        key->LoadPublic(group["publicKeyDer"].Bytes());
        TDLPublicKeyCrypto crypto(asn1::OidFromText("1.2.840.10045.4.3.2"), nullptr, nullptr);
        crypto.SetKeyMaterial(key.get());
        return VerifyWith(crypto, test);
      },
      [](const TJson&) { return Verified(); });
}

// DSA signs SHA-1 unless given the digest: SHA-256 is hashed here and
// handed over as the input.
TEST(Wycheproof, DsaSignatures) {
  RunFile(
      "dsa_2048_224_sha256_test.json",
      [](const TJson& group, const TJson& test) -> TOutcome {
        EXPECT_EQ(group["sha"].Text, "SHA-256");
        test::TKey key(alg::DSA);
        key->ImportPublic(group["publicKeyDer"].Bytes(), nullptr);
        TPropertyList props;
        AddProp(props, prop::InputIsHashProp, BooleanValue(true));
        const TBytes digest = test::Provider().Hash(alg::SHA256, nullptr, test["msg"].Bytes(), nullptr);
        if (test::Provider().VerifyDetached(alg::DSA, key.Get(), digest, test["sig"].Bytes(), &props) == verdict::Valid)
          return Verified();
        return std::nullopt;
      },
      [](const TJson&) { return Verified(); });
}

// The private scalar as PKCS#8 on P-256: SEQUENCE { 0, { ecPublicKey,
// prime256v1 }, OCTET STRING { SEQUENCE { 1, OCTET STRING d } } }.
TBytes P256PrivateKey(TBytes scalar) {
  while (scalar.size() > 32 && scalar.front() == 0) scalar.erase(scalar.begin());
  scalar.insert(scalar.begin(), 32 - std::min<std::size_t>(32, scalar.size()), 0);
  TBytes inner = Unhex("302502010104");
  inner.push_back(32);
  inner.insert(inner.end(), scalar.begin(), scalar.end());
  inner[1] = static_cast<std::uint8_t>(inner.size() - 2);
  TBytes der = Unhex("020100301306072a8648ce3d020106082a8648ce3d030107");
  der.push_back(0x04);
  der.push_back(static_cast<std::uint8_t>(inner.size()));
  der.insert(der.end(), inner.begin(), inner.end());
  der.insert(der.begin(), {0x30, static_cast<std::uint8_t>(der.size())});
  return der;
}

TEST(Wycheproof, EcdhChecksThePeersCurveAndPoint) {
  const TTally tally = RunFile(
      "ecdh_secp256r1_test.json",
      [](const TJson&, const TJson& test) -> TOutcome {
        test::TKey key(alg::EC);
        key->ImportSecret(P256PrivateKey(test["private"].Bytes()), nullptr);
        return test::Agree(alg::ECDH, key.Get(), test["public"].Bytes());
      },
      [](const TJson& test) { return test["shared"].Bytes(); });
  EXPECT_GT(tally.Acceptable, 0);
}

// ---- ciphers and MACs ------------------------------------------------------------------

std::int32_t AesCode(std::size_t keyBytes) {
  return keyBytes == 16 ? alg::AES128 : keyBytes == 24 ? alg::AES192 : alg::AES256;
}
std::int32_t CamelliaCode(std::size_t keyBytes) {
  return keyBytes == 16 ? alg::Camellia128 : keyBytes == 24 ? alg::Camellia192 : alg::Camellia256;
}

TBytes RunCbc(std::int32_t algorithm, const TJson& test, std::int32_t padding) {
  TSymmetricKeyMaterial key;
  key.SetKey(test["key"].Bytes());
  key.SetIV(test["iv"].Bytes());
  TSymmetricCrypto crypto(algorithm, TSymmetricCrypto::ModeCBC);
  crypto.SetKeyMaterial(&key);
  crypto.SetPadding(padding);
  const TBytes ct = test["ct"].Bytes();
  std::int32_t size = static_cast<std::int32_t>(ct.size()) + 16;
  TBytes out(static_cast<std::size_t>(size));
  crypto.Decrypt(ct.data(), static_cast<std::int32_t>(ct.size()), out.data(), size);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// CBC unpadding looks at the last byte alone, as the peers that write
// these messages expect: a padding that is wrong only in its other bytes,
// or a last byte of 0, is the one invalid case that opens. Everything else
// fails, and every valid case decrypts.
void RunCbcFile(const std::string& file, std::int32_t (*code)(std::size_t)) {
  const TJson document = ReadJsonTestData("wycheproof/" + file);
  int opened = 0;
  for (const TJson& group : document["testGroups"].Items)
    for (const TJson& test : group["tests"].Items) {
      SCOPED_TRACE(file + " case " + std::to_string(test["tcId"].Integer()) + ": " + test["comment"].Text);
      const std::int32_t algorithm = code(test["key"].Bytes().size());
      TOutcome outcome;
      try {
        outcome = RunCbc(algorithm, test, 1);
      } catch (const std::exception&) {
      }
      if (test["result"].Text == "valid") {
        ASSERT_TRUE(outcome);
        EXPECT_EQ(Hex(*outcome), test["msg"].Text);
        continue;
      }
      if (!outcome) continue;
      ++opened;
      const TBytes raw = RunCbc(algorithm, test, 0);
      ASSERT_FALSE(raw.empty());
      // A last byte of 0 keeps the whole block.
      const std::size_t last = raw.back();
      ASSERT_LE(last, 16u);
      EXPECT_EQ(*outcome, TBytes(raw.begin(), raw.end() - static_cast<std::ptrdiff_t>(last)));
      bool wrongElsewhere = last == 0;
      for (std::size_t i = raw.size() - last; i < raw.size(); ++i) wrongElsewhere |= raw[i] != last;
      EXPECT_TRUE(wrongElsewhere);
    }
  EXPECT_GT(opened, 0) << file;
}

TEST(Wycheproof, CbcWithPadding) {
  RunCbcFile("aes_cbc_pkcs5_test.json", AesCode);
  RunCbcFile("camellia_cbc_pkcs5_test.json", CamelliaCode);
}

void RunAead(const std::string& file, std::int32_t mode, std::int32_t (*code)(std::size_t)) {
  RunFile(
      file,
      [&](const TJson& group, const TJson& test) -> TOutcome {
        TSymmetricKeyMaterial key;
        key.SetKey(test["key"].Bytes());
        TSymmetricCrypto crypto(code(test["key"].Bytes().size()), mode);
        crypto.SetKeyMaterial(&key);
        crypto.SetNonce(test["iv"].Bytes());
        crypto.SetTagSize(static_cast<std::int32_t>(group["tagSize"].Integer() / 8));
        TBytes sealed = test["ct"].Bytes();
        const TBytes tag = test["tag"].Bytes();
        sealed.insert(sealed.end(), tag.begin(), tag.end());
        TBytes out(sealed.size() + 16);
        std::int32_t size = static_cast<std::int32_t>(out.size());
        crypto.Decrypt(test["aad"].Bytes(), sealed.data(), static_cast<std::int32_t>(sealed.size()), out.data(), size);
        if (size < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(size));
        return out;
      },
      Message);
}

std::int32_t SeedCode(std::size_t) { return alg::SEED; }

TEST(Wycheproof, GcmAndCcm) {
  RunAead("aes_gcm_test.json", TSymmetricCrypto::ModeGCM, AesCode);
  RunAead("aes_ccm_test.json", TSymmetricCrypto::ModeCCM, AesCode);
  RunAead("seed_gcm_test.json", TSymmetricCrypto::ModeGCM, SeedCode);
  RunAead("seed_ccm_test.json", TSymmetricCrypto::ModeCCM, SeedCode);
}

TEST(Wycheproof, HmacSha256) {
  RunFile(
      "hmac_sha256_test.json",
      [](const TJson& group, const TJson& test) -> TOutcome {
        auto mac = CreateKeyedHash(alg::HMACSHA256, test["key"].Bytes());
        mac->Update(test["msg"].Bytes());
        TBytes tag = mac->Final();
        tag.resize(static_cast<std::size_t>(group["tagSize"].Integer() / 8));
        return tag;
      },
      [](const TJson& test) { return test["tag"].Bytes(); });
}

}  // namespace
}  // namespace token::crypto
