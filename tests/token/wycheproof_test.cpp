// Project Wycheproof's hostile vectors (tests/data/wycheproof, Apache-2.0),
// and ours of the same layout, run through the library's own interfaces. A
// "valid" case must give its result, an "invalid" one must fail; an
// "acceptable" one may do either, but what it gives must be right.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/support/json.h"
#include "tests/support/test_data.h"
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

// An unknown name throws. Inside a RunFile callback that counts as a failed operation, so a hash
// missing here shows up as valid cases without a result.
std::int32_t HashCode(const std::string& name) {
  if (name == "SHA-1") return alg::SHA1;
  if (name == "SHA-224") return alg::SHA224;
  if (name == "SHA-256") return alg::SHA256;
  if (name == "SHA-384") return alg::SHA384;
  if (name == "SHA-512") return alg::SHA512;
  throw std::runtime_error("hash " + name);
}

// A file of the two folders, read once for every test: Project
// Wycheproof's, and ours in the same layout for what theirs leave out
// (tests/data/token_vectors, made by its script).
struct TFile {
  std::string Name;
  TJson Document;
};

// Loaded on the first call and then left unchanged until the process ends, so the pointers that
// FilesOf hands out into this vector stay valid.
const std::vector<TFile>& Files() {
  static const std::vector<TFile> files = [] {
    std::vector<std::string> names;
    for (const char* folder : {"wycheproof", "token_vectors"})
      for (const auto& entry : std::filesystem::directory_iterator(test_support::TestData(folder)))
        if (entry.path().extension() == ".json")
          names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    // Directory iteration has no specified order; sorting makes the runs and their failure output
    // come in the same order everywhere.
    std::sort(names.begin(), names.end());
    std::vector<TFile> read;
    for (const std::string& name : names) read.push_back({name, ReadJsonTestData(name)});
    return read;
  }();
  return files;
}

// The files of one schema; a test of a schema that no file has fails.
std::vector<const TFile*> FilesOf(std::initializer_list<std::string_view> schemas) {
  std::vector<const TFile*> chosen;
  for (const TFile& file : Files())
    for (std::string_view schema : schemas)
      if (file.Document["schema"].Text == schema) chosen.push_back(&file);
  // A non-fatal check: the caller still gets the empty list and its loop does nothing, but the
  // test has failed. The schemas are searched as one group, so a file of any of them satisfies it.
  EXPECT_FALSE(chosen.empty()) << "no file of " << *schemas.begin();
  return chosen;
}

// Runs every case of a file; `run` answers the case's result, or nothing
// when the operation failed.
using TOutcome = std::optional<TBytes>;

struct TTally {
  int Valid = 0, Invalid = 0, Acceptable = 0;
};

// `run` may throw, return nothing or return bytes; the first two mean the same here. `expected` is
// asked only when a valid or acceptable case gave a result, so it need not cope with invalid ones.
TTally RunFile(const TFile& file, const std::function<TOutcome(const TJson& group, const TJson& test)>& run,
               const std::function<TBytes(const TJson& test)>& expected) {
  TTally tally;
  for (const TJson& group : file.Document["testGroups"].Items)
    for (const TJson& test : group["tests"].Items) {
      const std::string result = test["result"].Text;
      SCOPED_TRACE(file.Name + " case " + std::to_string(test["tcId"].Integer()) + " (" + result +
                   "): " + test["comment"].Text);
      TOutcome outcome;
      // Key import and parameter setup happen inside `run` too, so a refused key makes an invalid
      // case pass just as a refused message does.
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
        EXPECT_FALSE(outcome.has_value()) << Hex(outcome.value_or(TBytes{}));
      } else {
        ++tally.Acceptable;
        if (outcome) {
          EXPECT_EQ(Hex(*outcome), Hex(expected(test)));
        }
      }
    }
  // A file needs both kinds. Code that refuses everything fails on the valid cases, while a file
  // of valid cases alone could not show that anything is refused.
  EXPECT_GT(tally.Valid, 0) << file.Name;
  EXPECT_GT(tally.Invalid + tally.Acceptable, 0) << file.Name;
  return tally;
}

// ---- RSA ------------------------------------------------------------------------------

TBytes Message(const TJson& test) { return test["msg"].Bytes(); }
// A verification's result, as bytes the tally can compare.
TBytes Verified() { return TBytes{1}; }
// For signatures the bytes carry no information: a result is this fixed byte or absent, so its
// presence alone decides the case.
TBytes AlwaysVerified(const TJson&) { return Verified(); }

// A key of more than two primes would load as two of them and fail every
// operation: it is refused when it is imported.
bool IsRefusedMultiPrimeKey(const TJson& group) {
  // The JSON form of the key tells whether it has further primes; the PKCS#8 form is what gets
  // imported. The answer is true even if the expectations below fail: the failure is recorded and
  // the caller still skips the file.
  const TJson* values = group.Find("privateKey");
  if (!values || !values->Has("otherPrimeInfos")) return false;
  TRSAKeyMaterial key;
  EXPECT_THROW(key.LoadSecret(group["privateKeyPkcs8"].Bytes()), std::exception);
  EXPECT_FALSE(key.GetIsSecret());
  return true;
}

TEST(Wycheproof, RsaPkcs1Decryption) {
  for (const TFile* file : FilesOf({"rsaes_pkcs1_decrypt_schema_v1.json"}))
    RunFile(
        *file,
        [](const TJson& group, const TJson& test) -> TOutcome {
          // Each case gets a fresh key and crypto object, so nothing carries over from a failed
          // one. The key is declared first and so destroyed last, which keeps the pointer given to
          // SetKeyMaterial valid for as long as the crypto object lives.
          TRSAKeyMaterial key;
          key.LoadSecret(group["privateKeyPkcs8"].Bytes());
          TRSAPublicKeyCrypto crypto;
          crypto.SetKeyMaterial(&key);
          return test::DecryptAll(crypto, test["ct"].Bytes());
        },
        Message);
}

TEST(Wycheproof, RsaOaepDecryption) {
  int refused = 0;
  for (const TFile* file : FilesOf({"rsaes_oaep_decrypt_schema_v1.json"})) {
    bool multiPrime = false;
    for (const TJson& group : file->Document["testGroups"].Items) multiPrime |= IsRefusedMultiPrimeKey(group);
    if (multiPrime) {
      // One such key takes the whole file out, since valid cases that use it could not decrypt.
      // The count checked at the end shows that the refusal was really exercised.
      ++refused;
      continue;
    }
    RunFile(
        *file,
        [](const TJson& group, const TJson& test) -> TOutcome {
          TRSAKeyMaterial key;
          key.LoadSecret(group["privateKeyPkcs8"].Bytes());
          TRSAPublicKeyCrypto crypto(asn1::oid::RsaesOaep, nullptr, nullptr);
          crypto.SetKeyMaterial(&key);
          asn1::TRSAOAEPAlgorithmIdentifier parameters;
          // Message digest and mask digest are set separately because a group names a hash for
          // each. The label belongs to the single case, not to the group.
          parameters.DigestAlgorithm = HashCode(group["sha"].Text);
          parameters.MaskDigestAlgorithm = HashCode(group["mgfSha"].Text);
          parameters.LabelValue = test["label"].Bytes();
          crypto.LoadAlgorithmParameters(parameters);
          return test::DecryptAll(crypto, test["ct"].Bytes());
        },
        Message);
  }
  EXPECT_GT(refused, 0) << "no file of three-prime keys";
}

// A verdict other than Valid becomes no result, which RunFile treats like an exception. The tests
// therefore do not tell a wrong signature from a malformed one.
TOutcome VerifyWith(TPublicKeyCrypto& crypto, const TJson& test) {
  if (crypto.Verify(test["msg"].Bytes(), test["sig"].Bytes()) == verdict::Valid) return Verified();
  return std::nullopt;
}

// The signature algorithm of a hash, with RSA or with ECDSA.
std::vector<std::uint8_t> SignatureOid(const std::string& hash, bool ecdsa) {
  struct TRow {
    const char *Hash, *Rsa, *Ecdsa;
  };
  // The last arcs are too irregular to compute: for RSA, SHA-224 is 14 while SHA-256 to SHA-512
  // are 11 to 13, and ECDSA with SHA-1 sits at 4.1, outside the 4.3 branch of the others.
  static const TRow rows[] = {{"SHA-1", "1.2.840.113549.1.1.5", "1.2.840.10045.4.1"},
                              {"SHA-224", "1.2.840.113549.1.1.14", "1.2.840.10045.4.3.1"},
                              {"SHA-256", "1.2.840.113549.1.1.11", "1.2.840.10045.4.3.2"},
                              {"SHA-384", "1.2.840.113549.1.1.12", "1.2.840.10045.4.3.3"},
                              {"SHA-512", "1.2.840.113549.1.1.13", "1.2.840.10045.4.3.4"}};
  for (const TRow& row : rows)
    if (hash == row.Hash) return asn1::OidFromText(ecdsa ? row.Ecdsa : row.Rsa);
  throw std::runtime_error("hash " + hash);
}

TEST(Wycheproof, RsaPkcs1Signatures) {
  for (const TFile* file : FilesOf({"rsassa_pkcs1_verify_schema_v1.json"}))
    RunFile(
        *file,
        [](const TJson& group, const TJson& test) -> TOutcome {
          TRSAKeyMaterial key;
          key.LoadPublic(group["publicKeyDer"].Bytes());
          TRSAPublicKeyCrypto crypto(SignatureOid(group["sha"].Text, false), nullptr, nullptr);
          crypto.SetKeyMaterial(&key);
          return VerifyWith(crypto, test);
        },
        AlwaysVerified);
}

TEST(Wycheproof, RsaPssSignatures) {
  for (const TFile* file : FilesOf({"rsassa_pss_verify_schema_v1.json"}))
    RunFile(
        *file,
        [](const TJson& group, const TJson& test) -> TOutcome {
          // This is an EXPECT because a fatal ASSERT needs a function returning void, and this
          // lambda returns a value.
          EXPECT_EQ(group["mgf"].Text, "MGF1");
          TRSAKeyMaterial key;
          key.LoadPublic(group["publicKeyDer"].Bytes());
          TRSAPublicKeyCrypto crypto(asn1::oid::RsassaPss, nullptr, nullptr);
          crypto.SetKeyMaterial(&key);
          // The RSASSA-PSS OID names no hash, so hash, mask hash and salt length are each taken
          // from the group before verifying.
          crypto.SetHashAlgorithm(HashCode(group["sha"].Text));
          crypto.SetMGFHashAlgorithm(HashCode(group["mgfSha"].Text));
          crypto.SetSaltSize(static_cast<std::int32_t>(group["sLen"].Integer()));
          return VerifyWith(crypto, test);
        },
        AlwaysVerified);
}

// ---- DSA, ECDSA and ECDH ---------------------------------------------------------------

TEST(Wycheproof, EcdsaSignatures) {
  for (const TFile* file : FilesOf({"ecdsa_verify_schema_v1.json"}))
    RunFile(
        *file,
        [&](const TJson& group, const TJson& test) -> TOutcome {
          TPublicKeyCryptoFactory factory;
          auto key = factory.CreateKeyMaterial(alg::EC);
          key->LoadPublic(group["publicKeyDer"].Bytes());
          TDLPublicKeyCrypto crypto(SignatureOid(group["sha"].Text, true), nullptr, nullptr);
          crypto.SetKeyMaterial(key.get());
          return VerifyWith(crypto, test);
        },
        AlwaysVerified);
}

// DSA, and ECDSA with r || s, through the provider: the message is hashed
// here and handed over as the input, since DSA signs SHA-1 unless given
// the digest.
TEST(Wycheproof, DsaAndPlainEcdsaSignatures) {
  for (const TFile* file : FilesOf({"dsa_verify_schema_v1.json", "ecdsa_p1363_verify_schema_v1.json"})) {
    // The test is for a prefix: the ECDSA schema name also contains "dsa", but at position 2, so
    // it selects EC.
    const bool dsa = file->Document["schema"].Text.rfind("dsa", 0) == 0;
    RunFile(
        *file,
        [&](const TJson& group, const TJson& test) -> TOutcome {
          test::TKey key(dsa ? alg::DSA : alg::EC);
          key->ImportPublic(group["publicKeyDer"].Bytes(), nullptr);
          TPropertyList props = test::HashProps({}, !dsa);
          AddProp(props, prop::InputIsHashProp, BooleanValue(true));
          const TBytes digest =
              test::Provider().Hash(HashCode(group["sha"].Text), nullptr, test["msg"].Bytes(), nullptr);
          if (test::Provider().VerifyDetached(dsa ? alg::DSA : alg::ECDSA, key.Get(), digest, test["sig"].Bytes(),
                                              &props) == verdict::Valid)
            return Verified();
          return std::nullopt;
        },
        AlwaysVerified);
  }
}

// Takes content of up to 65535 octets. A length below 128 is one octet, a longer one is 82 and two
// octets, so 300 gives 82 01 2c.
TBytes Der(std::uint8_t tag, const TBytes& content) {
  TBytes out{tag};
  if (content.size() < 0x80) {
    out.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

TBytes Joined(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct TCurve {
  const char* Name;
  const char* Oid;
  // In octets, with the bit size rounded up: the 521 bits of secp521r1 take 66.
  std::size_t ScalarSize;
};

// The reference points into a static table and stays valid. A curve that is not listed throws,
// which in the ECDH test makes its valid cases fail instead of being passed over.
const TCurve& Curve(const std::string& name) {
  static const TCurve curves[] = {
      {"secp224r1", "1.3.132.0.33", 28},
      {"secp256r1", "1.2.840.10045.3.1.7", 32},
      {"secp384r1", "1.3.132.0.34", 48},
      {"secp521r1", "1.3.132.0.35", 66},
      {"secp256k1", "1.3.132.0.10", 32},
      {"brainpoolP224r1", "1.3.36.3.3.2.8.1.1.5", 28},
      {"brainpoolP256r1", "1.3.36.3.3.2.8.1.1.7", 32},
      {"brainpoolP320r1", "1.3.36.3.3.2.8.1.1.9", 40},
      {"brainpoolP384r1", "1.3.36.3.3.2.8.1.1.11", 48},
      {"brainpoolP512r1", "1.3.36.3.3.2.8.1.1.13", 64},
  };
  for (const TCurve& curve : curves)
    if (name == curve.Name) return curve;
  throw std::runtime_error("curve " + name);
}

// The private scalar as PKCS#8: SEQUENCE { 0, { ecPublicKey, curve },
// OCTET STRING { SEQUENCE { 1, OCTET STRING d } } }.
TBytes EcPrivateKey(const TCurve& curve, TBytes scalar) {
  while (scalar.size() > curve.ScalarSize && scalar.front() == 0) scalar.erase(scalar.begin());
  // Pads on the left to the curve's fixed width: a 31-octet scalar on secp256r1 gets one zero. For
  // a scalar that is still too long, std::min brings the unsigned subtraction to 0 where it would
  // otherwise wrap.
  scalar.insert(scalar.begin(), curve.ScalarSize - std::min(curve.ScalarSize, scalar.size()), 0);
  // Version 0 belongs to the PKCS#8 wrapper, version 1 to the EC private key inside it.
  const TBytes version0 = Unhex("020100"), version1 = Unhex("020101");
  const TBytes algorithm =
      Der(0x30, Joined({Der(0x06, Unhex("2a8648ce3d0201")), Der(0x06, asn1::OidFromText(curve.Oid))}));
  // Neither curve nor public key is put in here; the curve is named solely by the algorithm
  // identifier in the outer sequence.
  const TBytes inner = Der(0x30, Joined({version1, Der(0x04, scalar)}));
  return Der(0x30, Joined({version0, algorithm, Der(0x04, inner)}));
}

TEST(Wycheproof, EcdhChecksThePeersCurveAndPoint) {
  int acceptable = 0;
  for (const TFile* file : FilesOf({"ecdh_test_schema_v1.json", "ecdh_ecpoint_test_schema_v1.json"}))
    acceptable += RunFile(
                      *file,
                      [](const TJson& group, const TJson& test) -> TOutcome {
                        test::TKey key(alg::EC);
                        key->ImportSecret(EcPrivateKey(Curve(group["curve"].Text), test["private"].Bytes()), nullptr);
                        return test::Agree(alg::ECDH, key.Get(), test["public"].Bytes());
                      },
                      [](const TJson& test) { return test["shared"].Bytes(); })
                      .Acceptable;
  EXPECT_GT(acceptable, 0);
}

// ---- ciphers and MACs ------------------------------------------------------------------

// The cipher of a file's algorithm name, for a key of a size.
std::int32_t CipherCode(const std::string& algorithm, std::size_t keyBytes) {
  // An index into the arrays below: 24 octets give 1 and so AES192. 3 stands for any other size
  // and must not reach an array, so AES and Camellia then fall through to the throw. SEED is
  // chosen without regard to the size.
  const std::size_t size = keyBytes == 16 ? 0 : keyBytes == 24 ? 1 : keyBytes == 32 ? 2 : 3;
  if (algorithm.rfind("AES-", 0) == 0 && size < 3) return std::array{alg::AES128, alg::AES192, alg::AES256}[size];
  if (algorithm.rfind("CAMELLIA-", 0) == 0 && size < 3)
    return std::array{alg::Camellia128, alg::Camellia192, alg::Camellia256}[size];
  if (algorithm.rfind("SEED-", 0) == 0) return alg::SEED;
  throw std::runtime_error("cipher " + algorithm);
}

// With `padding` 1 the padding is stripped; with 0 the decrypted blocks come back whole, which
// lets the caller look at the padding octets.
TBytes RunCbc(std::int32_t algorithm, const TJson& test, std::int32_t padding) {
  TSymmetricKeyMaterial key;
  key.SetKey(test["key"].Bytes());
  key.SetIV(test["iv"].Bytes());
  TSymmetricCrypto crypto(algorithm, TSymmetricCrypto::ModeCBC);
  crypto.SetKeyMaterial(&key);
  crypto.SetPadding(padding);
  const TBytes ct = test["ct"].Bytes();
  // Goes in as the room in `out`, 16 octets more than the ciphertext, and comes back as the number
  // of octets written, to which the buffer is then cut.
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
TEST(Wycheproof, CbcWithPadding) {
  for (const TFile* file : FilesOf({"ind_cpa_test_schema_v1.json"})) {
    const std::string& name = file->Document["algorithm"].Text;
    ASSERT_EQ(name.substr(name.find('-')), "-CBC-PKCS5") << file->Name;
    // Counts the invalid cases that give a result. RunFile does not fit this test, because it
    // fails on any such case.
    int opened = 0;
    for (const TJson& group : file->Document["testGroups"].Items)
      for (const TJson& test : group["tests"].Items) {
        SCOPED_TRACE(file->Name + " case " + std::to_string(test["tcId"].Integer()) + ": " + test["comment"].Text);
        // This stands outside the try, so an unknown cipher or key size ends the test as failed
        // and cannot pass for a refused case.
        const std::int32_t algorithm = CipherCode(name, test["key"].Bytes().size());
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
        // Decrypting again without unpadding shows what the last block held. If it ends in 05 02
        // 03, `last` is 3 and three octets are dropped; 05 and 02 differ from 3, so the padding
        // was wrong elsewhere.
        const TBytes raw = RunCbc(algorithm, test, 0);
        ASSERT_FALSE(raw.empty());
        // A last byte of 0 keeps the whole block.
        const std::size_t last = raw.back();
        ASSERT_LE(last, 16u);
        EXPECT_EQ(*outcome, TBytes(raw.begin(), raw.end() - static_cast<std::ptrdiff_t>(last)));
        // With `last` at 0 the loop has nothing to visit, so that case is settled here. If each
        // padding octet equals `last`, the flag stays false and the check fails: a correctly
        // padded invalid case must not open.
        bool wrongElsewhere = last == 0;
        for (std::size_t i = raw.size() - last; i < raw.size(); ++i) wrongElsewhere |= raw[i] != last;
        EXPECT_TRUE(wrongElsewhere);
      }
    EXPECT_GT(opened, 0) << file->Name;
  }
}

TEST(Wycheproof, GcmAndCcm) {
  for (const TFile* file : FilesOf({"aead_test_schema_v1.json"})) {
    const std::string& name = file->Document["algorithm"].Text;
    const std::string modeName = name.substr(name.find('-') + 1);
    ASSERT_TRUE(modeName == "GCM" || modeName == "CCM") << file->Name;
    const std::int32_t mode = modeName == "GCM" ? TSymmetricCrypto::ModeGCM : TSymmetricCrypto::ModeCCM;
    RunFile(
        *file,
        [&](const TJson& group, const TJson& test) -> TOutcome {
          TSymmetricKeyMaterial key;
          key.SetKey(test["key"].Bytes());
          TSymmetricCrypto crypto(CipherCode(name, test["key"].Bytes().size()), mode);
          crypto.SetKeyMaterial(&key);
          crypto.SetNonce(test["iv"].Bytes());
          // The files give the tag size in bits and the setter takes octets: 128 becomes 16.
          crypto.SetTagSize(static_cast<std::int32_t>(group["tagSize"].Integer() / 8));
          // Decrypt is handed one buffer with the tag directly behind the ciphertext, while the
          // files keep the two apart.
          TBytes sealed = test["ct"].Bytes();
          const TBytes tag = test["tag"].Bytes();
          sealed.insert(sealed.end(), tag.begin(), tag.end());
          TBytes out(sealed.size() + 16);
          std::int32_t size = static_cast<std::int32_t>(out.size());
          crypto.Decrypt(test["aad"].Bytes(), sealed.data(), static_cast<std::int32_t>(sealed.size()), out.data(),
                         size);
          // A refusal can also arrive as a negative size without an exception. It has to be caught
          // before the cast below, which would turn it into a huge length.
          if (size < 0) return std::nullopt;
          out.resize(static_cast<std::size_t>(size));
          return out;
        },
        Message);
  }
}

std::int32_t HmacCode(const std::string& name) {
  if (name == "HMACSHA1") return alg::HMACSHA1;
  if (name == "HMACSHA224") return alg::HMACSHA224;
  if (name == "HMACSHA256") return alg::HMACSHA256;
  if (name == "HMACSHA384") return alg::HMACSHA384;
  if (name == "HMACSHA512") return alg::HMACSHA512;
  throw std::runtime_error("MAC " + name);
}

// The tag is computed and compared with the case's, as a receiver checks it.
TEST(Wycheproof, Hmac) {
  for (const TFile* file : FilesOf({"mac_test_schema_v1.json"})) {
    // Looked up outside RunFile, so an unknown MAC name ends the test with an error and is not
    // counted as a failed case.
    const std::int32_t code = HmacCode(file->Document["algorithm"].Text);
    RunFile(
        *file,
        [&](const TJson& group, const TJson& test) -> TOutcome {
          auto mac = CreateKeyedHash(code, test["key"].Bytes());
          mac->Update(test["msg"].Bytes());
          TBytes tag = mac->Final();
          // A truncated tag is the leading part of the full one: for a tagSize of 128, HMAC-SHA256
          // keeps 16 of its 32 octets.
          tag.resize(static_cast<std::size_t>(group["tagSize"].Integer() / 8));
          // This comparison decides the case. The callback for the expected value returns the same
          // tag, so RunFile's own comparison then agrees.
          if (tag != test["tag"].Bytes()) return std::nullopt;
          return tag;
        },
        [](const TJson& test) { return test["tag"].Bytes(); });
  }
}

// Every file of the folder is run by one of the tests above.
TEST(Wycheproof, EveryFileHasItsTest) {
  // Kept by hand alongside the FilesOf calls: a test for a new schema needs its name here too. A
  // file whose schema is not listed fails below, where it would otherwise be silently ignored.
  const std::set<std::string> schemas = {
      "rsaes_pkcs1_decrypt_schema_v1.json", "rsaes_oaep_decrypt_schema_v1.json", "rsassa_pkcs1_verify_schema_v1.json",
      "rsassa_pss_verify_schema_v1.json",   "ecdsa_verify_schema_v1.json",       "ecdsa_p1363_verify_schema_v1.json",
      "dsa_verify_schema_v1.json",          "ecdh_test_schema_v1.json",          "ecdh_ecpoint_test_schema_v1.json",
      "ind_cpa_test_schema_v1.json",        "aead_test_schema_v1.json",          "mac_test_schema_v1.json"};
  // A floor on the number of files, so that a data folder that is empty or only partly there does
  // not go unnoticed.
  EXPECT_GE(Files().size(), 25u);
  for (const TFile& file : Files()) EXPECT_EQ(schemas.count(file.Document["schema"].Text), 1u) << file.Name;
}

}  // namespace
}  // namespace token::crypto
