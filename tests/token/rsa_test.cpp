#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/base64.h"

#include "tests/support/vector_file.h"
#include "tests/support/test_data.h"
#include "tests/token/rsa_test_support.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/algorithm_identifier.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/public_key_crypto.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::ReadTestData;
using test_support::Unhex;
namespace alg = asn1::alg;

TBytes ContentKey() { return Unhex("2b7e151628aed2a6abf7158809cf4f3c"); }

std::unique_ptr<TRSAKeyMaterial> SecretKey(const char* file) {
  auto material = std::make_unique<TRSAKeyMaterial>();
  material->LoadSecret(ReadTestData(file));
  return material;
}

// The message of the front end's error that an action raises.
std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const EPublicKeyCryptoError& error) {
    return error.what();
  }
  return "no error";
}

TEST(Rsa, DecryptsWhatOpenSslEncrypted) {
  auto small = SecretKey("token/rsa1024-pkcs1.der");
  EXPECT_EQ(small->GetBits(), 1024);
  EXPECT_EQ(small->StoreFormat, 0);
  TRSAPublicKeyCrypto pkcs1;
  pkcs1.SetKeyMaterial(small.get());
  const TBytes wrapped = ReadTestData("token/cek-rsa1024-pkcs1.bin");
  std::int32_t size = 0;
  pkcs1.Decrypt(wrapped.data(), 128, nullptr, size);
  EXPECT_EQ(size, 128);
  EXPECT_EQ(test::DecryptAll(pkcs1, wrapped), ContentKey());
  TBytes tooLong(129);
  size = 0;
  EXPECT_THROW(pkcs1.Decrypt(tooLong.data(), 129, nullptr, size), EPublicKeyCryptoError);

  auto large = SecretKey("token/rsa2048-pkcs8.der");
  EXPECT_EQ(large->StoreFormat, 1);
  TRSAPublicKeyCrypto oaep(asn1::oid::RsaesOaep, nullptr, nullptr);
  oaep.SetKeyMaterial(large.get());
  EXPECT_EQ(test::DecryptAll(oaep, ReadTestData("token/cek-rsa2048-oaep-sha1.bin")), ContentKey());
  // SHA-256 with a label, taken from the message's algorithm identifier.
  asn1::TRSAOAEPAlgorithmIdentifier parameters;
  parameters.DigestAlgorithm = parameters.MaskDigestAlgorithm = alg::SHA256;
  parameters.LabelValue = Unhex("0102");
  oaep.LoadAlgorithmParameters(parameters);
  EXPECT_EQ(test::DecryptAll(oaep, ReadTestData("token/cek-rsa2048-oaep-sha256-label.bin")), ContentKey());
  parameters.LabelValue = Unhex("0103");
  oaep.LoadAlgorithmParameters(parameters);
  EXPECT_THROW(test::DecryptAll(oaep, ReadTestData("token/cek-rsa2048-oaep-sha256-label.bin")), EBaseError);
  EXPECT_THROW(oaep.Verify(ContentKey(), ContentKey()), EPublicKeyCryptoError);
}

TEST(Rsa, UnwrapsAContentKeyOnTheProviderThatHoldsTheKey) {
  auto material = SecretKey("token/rsa1024-pkcs1.der");
  TRSAPublicKeyCrypto crypto;
  crypto.SetKeyMaterial(material.get());
  // The IV rides in the content algorithm's parameters.
  const TBytes parameters = Unhex("0410000102030405060708090a0b0c0d0e0f");
  auto contentKey = crypto.DecryptKey(ReadTestData("token/cek-rsa1024-pkcs1.bin"), asn1::oid::Aes128Cbc, parameters);
  ASSERT_NE(contentKey, nullptr);
  EXPECT_EQ(contentKey->FKey->GetValue(), ContentKey());
  EXPECT_EQ(contentKey->FKey->GetIV(), Unhex("000102030405060708090a0b0c0d0e0f"));
  TSymmetricCrypto aes(asn1::oid::Aes128Cbc, TSymmetricCrypto::ModeCBC);
  aes.SetKeyMaterial(contentKey.get());
  const TBytes sealed = ReadTestData("token/sealed-aes128-cbc.bin");
  TBytes plain(sealed.size());
  std::int32_t size = static_cast<std::int32_t>(plain.size());
  aes.Decrypt(sealed.data(), static_cast<std::int32_t>(sealed.size()), plain.data(), size);
  EXPECT_EQ(size, 1000);
}

TEST(Rsa, VerifiesAndMakesOpenSslSignatures) {
  const TBytes message = ReadTestData("token/message.txt");
  TRSAKeyMaterial publicKey;
  publicKey.LoadPublic(ReadTestData("token/rsa2048-spki.der"));
  EXPECT_FALSE(publicKey.GetIsSecret());
  TRSAPublicKeyCrypto sha256(asn1::OidFromText("1.2.840.113549.1.1.11"), nullptr, nullptr);
  sha256.SetKeyMaterial(&publicKey);
  const TBytes signature = ReadTestData("token/message-rsa2048-sha256.sig");
  EXPECT_EQ(sha256.Verify(message, signature), 0);
  TBytes forged = signature;
  forged[100] ^= 4;
  EXPECT_EQ(sha256.Verify(message, forged), 1);
  TRSAPublicKeyCrypto unkeyed;
  TRSAKeyMaterial empty;
  unkeyed.SetKeyMaterial(&empty);
  std::int32_t size = 0;
  EXPECT_THROW(unkeyed.Decrypt(signature.data(), 16, nullptr, size), EPublicKeyCryptoError);

  TRSAPublicKeyCrypto pss(asn1::oid::RsassaPss, nullptr, nullptr);
  asn1::TRSAPSSAlgorithmIdentifier pssParameters;
  pssParameters.DigestAlgorithm = pssParameters.MaskDigestAlgorithm = alg::SHA256;
  pssParameters.SaltLength = 32;
  pss.LoadAlgorithmParameters(pssParameters);
  pss.SetKeyMaterial(&publicKey);
  EXPECT_EQ(pss.Verify(message, ReadTestData("token/message-rsa2048-pss-sha256.sig")), 0);
  EXPECT_EQ(pss.Verify(message, forged), 1);

  // PKCS#1 v1.5 signatures are deterministic: ours must equal openssl's.
  auto secret = SecretKey("token/rsa1024-pkcs1.der");
  TCustomCryptoProvider& provider = *secret->CryptoProvider();
  TPropertyList params;
  AddProp(params, prop::HashAlgorithmProp, asn1::oid::Sha1);
  std::int32_t length = 0;
  provider.Sign(alg::RSA, secret->FKey, true, message, nullptr, length, &params);
  TBytes ours(static_cast<std::size_t>(length));
  provider.Sign(alg::RSA, secret->FKey, true, message, ours.data(), length, &params);
  EXPECT_EQ(Hex(ours), Hex(ReadTestData("token/message-rsa1024-sha1.sig")));
}

// The sign and encrypt steps behind the front end's operations, run the
// way a subclass runs them.
template <typename TCrypto>
class TSteps : public TCrypto {
 public:
  using TCrypto::TCrypto;
  TBytes SignDetached(const TBytes& data, bool detached = true) {
    this->FOutput.clear();
    this->SignInit(detached);
    this->SignUpdate(data);
    this->SignFinal();
    return this->Output();
  }
  TBytes Encrypt(const TBytes& data) {
    this->FOutput.clear();
    this->EncryptInit();
    this->EncryptUpdate(data);
    this->EncryptFinal();
    return this->Output();
  }
};

TEST(Rsa, FrontEndSignsAndEncrypts) {
  const TBytes message = ReadTestData("token/message.txt");
  auto secret = SecretKey("token/rsa2048-pkcs8.der");
  TSteps<TRSAPublicKeyCrypto> sha256(asn1::OidFromText("1.2.840.113549.1.1.11"), nullptr, nullptr);
  sha256.SetKeyMaterial(secret.get());
  EXPECT_EQ(Hex(sha256.SignDetached(message)), Hex(ReadTestData("token/message-rsa2048-sha256.sig")));
  EXPECT_EQ(ErrorText([&] { sha256.SignDetached(message, false); }), "Only detached signatures are supported");

  TRSAKeyMaterial publicKey;
  publicKey.LoadPublic(ReadTestData("token/rsa2048-spki.der"));
  EXPECT_EQ(ErrorText([&] {
              sha256.SetKeyMaterial(&publicKey);
              sha256.SignDetached(message);
            }),
            "Bad key material");
  TSteps<TRSAPublicKeyCrypto> oaep(asn1::OidFromText("1.2.840.113549.1.1.7"), nullptr, nullptr);
  oaep.SetKeyMaterial(&publicKey);
  EXPECT_EQ(ErrorText([&] { oaep.SignDetached(message); }), "Unsupported operation");
  const TBytes sealed = oaep.Encrypt(ContentKey());
  EXPECT_EQ(sealed.size(), 256u);
  oaep.SetKeyMaterial(secret.get());
  EXPECT_EQ(test::DecryptAll(oaep, sealed), ContentKey());
}

// OAEP and PSS whose MGF1 hash is not the message hash, as openssl made
// them; our own signature of that kind verifies, and a changed message not.
TEST(Rsa, MaskHashesNeedNotBeTheMessageHash) {
  auto secret = SecretKey("token/rsa2048-pkcs8.der");
  TRSAPublicKeyCrypto oaep(asn1::oid::RsaesOaep, nullptr, nullptr);
  oaep.SetKeyMaterial(secret.get());
  asn1::TRSAOAEPAlgorithmIdentifier parameters;
  parameters.DigestAlgorithm = alg::SHA256;
  parameters.MaskDigestAlgorithm = alg::SHA1;
  oaep.LoadAlgorithmParameters(parameters);
  EXPECT_EQ(test::DecryptAll(oaep, ReadTestData("token/cek-rsa2048-oaep-sha256-mgf1sha1.bin")), ContentKey());

  const TBytes message = ReadTestData("token/message.txt");
  TRSAKeyMaterial publicKey;
  publicKey.LoadPublic(ReadTestData("token/rsa2048-spki.der"));
  TSteps<TRSAPublicKeyCrypto> pss(asn1::oid::RsassaPss, nullptr, nullptr);
  pss.SetHashAlgorithm(alg::SHA256);
  pss.SetMGFHashAlgorithm(alg::SHA1);
  pss.SetSaltSize(32);
  pss.SetKeyMaterial(&publicKey);
  EXPECT_EQ(pss.Verify(message, ReadTestData("token/message-rsa2048-pss-sha256-mgf1sha1.sig")), verdict::Valid);
  pss.SetKeyMaterial(secret.get());
  const TBytes signature = pss.SignDetached(message);
  pss.SetKeyMaterial(&publicKey);
  EXPECT_EQ(pss.Verify(message, signature), verdict::Valid);
  TBytes changed = message;
  changed[0] ^= 1;
  EXPECT_EQ(pss.Verify(changed, signature), verdict::InvalidSignature);
  pss.SetMGFHashAlgorithm(alg::SHA256);
  EXPECT_EQ(pss.Verify(message, signature), verdict::InvalidSignature);
}

// A salt of 0 given by PSS parameters is a salt of 0, not the default of
// 20: with it signing is deterministic, so ours must equal openssl's.
TEST(Rsa, PssParametersMayAskForNoSalt) {
  auto secret = SecretKey("token/rsa2048-pkcs8.der");
  const TBytes message = ReadTestData("token/message.txt");
  const TBytes expected = ReadTestData("token/message-rsa2048-pss-sha256-salt0.sig");
  asn1::TRSAPSSAlgorithmIdentifier parameters;
  parameters.DigestAlgorithm = alg::SHA256;
  parameters.MaskDigestAlgorithm = alg::SHA256;
  parameters.SaltLength = 0;
  TSteps<TRSAPublicKeyCrypto> pss(asn1::oid::RsassaPss, nullptr, nullptr);
  pss.LoadAlgorithmParameters(parameters);
  pss.SetKeyMaterial(secret.get());
  EXPECT_EQ(Hex(pss.SignDetached(message)), Hex(expected));
  TRSAKeyMaterial publicKey;
  publicKey.LoadPublic(ReadTestData("token/rsa2048-spki.der"));
  pss.SetKeyMaterial(&publicKey);
  EXPECT_EQ(pss.Verify(message, expected), verdict::Valid);
  pss.SetSaltSize(20);
  EXPECT_EQ(pss.Verify(message, expected), verdict::InvalidSignature);
  pss.SetSaltSize(0);
  EXPECT_EQ(pss.Verify(message, expected), verdict::Valid);
}

TEST(Rsa, KeyMaterialCopiesStayWithTheirProvider) {
  auto material = SecretKey("token/rsa2048-pkcs8.der");
  TRSAKeyMaterial copy;
  copy.Assign(*material);
  EXPECT_EQ(copy.CryptoProvider(), material->CryptoProvider());
  EXPECT_TRUE(copy.GetIsSecret());
  EXPECT_TRUE(copy.Equals(*material, true));
  TSymmetricKeyMaterial symmetric;
  EXPECT_THROW(copy.Assign(symmetric), EPublicKeyCryptoError);
  // Its own key given back keeps it (the copy is taken before the held
  // key goes); no key at all leaves the held one.
  copy.AssignCryptoKey(copy.FKey);
  EXPECT_TRUE(copy.GetIsSecret());
  EXPECT_TRUE(copy.Equals(*material, false));
  EXPECT_THROW(copy.AssignCryptoKey(nullptr), EPublicKeyCryptoError);
  EXPECT_TRUE(copy.GetIsSecret());
  copy.SetPKCS11KeyHandle(0x00012345);
  EXPECT_EQ(Hex(copy.FKey->GetKeyProp(prop::PKCS11KeyHandleProp, {})), "00012345");
  // A DER public key loads as raw PKCS#1 when asked to.
  TRSAKeyMaterial raw;
  raw.SetRawKey(true);
  const TBytes spki = ReadTestData("token/rsa1024-spki.der");
  EXPECT_THROW(raw.LoadPublic(spki), EBaseError);
  raw.LoadPublic(TBytes(spki.begin() + 22, spki.end()));
  EXPECT_EQ(raw.GetBits(), 1024);
  EXPECT_TRUE(TPublicKeyMaterial::IsPEM(
      std::vector<std::uint8_t>{'\r', '\n', '-', '-', '-', '-', '-', 'B', 'E', 'G', 'I', 'N', ' '}));
  EXPECT_FALSE(TPublicKeyMaterial::IsPEM(std::vector<std::uint8_t>{'-', '-', '-', '-', '-', 'B', 'E', 'G', 'I', 'N'}));
}

TEST(Rsa, XmlKeysDeriveWhatIsMissing) {
  auto secret = SecretKey("token/rsa1024-pkcs1.der");
  const std::string full = secret->SaveToXML(true);
  ASSERT_NE(full.find("<InverseQ>"), std::string::npos);
  // Without DP, DQ and InverseQ the three come back from P and Q.
  std::string partial = full;
  for (const char* name : {"DP", "DQ", "InverseQ"}) {
    const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
    const auto at = partial.find(open);
    partial.erase(at, partial.find(close) + close.size() - at);
  }
  TRSAKeyMaterial rebuilt;
  rebuilt.LoadFromXML("<!-- a key -->" + partial);
  EXPECT_EQ(rebuilt.SaveToXML(true), full);
  // Prefixed names and a public key only.
  const std::string publicXml = secret->SaveToXML(false);
  EXPECT_EQ(publicXml.find("<D>"), std::string::npos);
  std::string prefixed = publicXml;
  for (const char* name : {"RSAKeyValue", "Modulus", "Exponent"}) {
    for (const std::string& tag : {std::string("<") + name + ">", std::string("</") + name + ">"}) {
      const std::string replacement =
          tag[1] == '/' ? "</ds:" + std::string(name) + ">" : "<ds:" + std::string(name) + ">";
      for (auto at = prefixed.find(tag); at != std::string::npos; at = prefixed.find(tag))
        prefixed.replace(at, tag.size(), replacement);
    }
  }
  TRSAKeyMaterial publicOnly;
  publicOnly.LoadFromXML(prefixed);
  EXPECT_EQ(publicOnly.GetBits(), 1024);
  EXPECT_FALSE(publicOnly.GetIsSecret());
  // The modulus (00 C3 ... in its DER) is written without its sign byte.
  const auto modulusEnd = publicXml.find("</Modulus>");
  const auto modulus = base::Base64Decode(publicXml.substr(22, modulusEnd - 22));
  ASSERT_TRUE(modulus.has_value());
  EXPECT_EQ(modulus->size(), 128u);
  EXPECT_GE(modulus->front(), 0x80);
  // Without the primes the text holds n, e and d alone, and so back.
  const std::string exponents = full.substr(0, full.find("<P>")) + "</RSAKeyValue>";
  TRSAKeyMaterial short3;
  short3.LoadFromXML(exponents);
  EXPECT_EQ(short3.SaveToXML(true), exponents);
  EXPECT_EQ(publicOnly.SaveToXML(true), publicXml);
  const struct {
    const char* Text;
    const char* Message;
  } bad[] = {
      {"<RSAKey><Modulus>AQ==</Modulus></RSAKey>", "Invalid XML string"},
      {"<RSAKeyValue><Modulus>AQ==</Modulus></RSAKeyValue>", "Invalid XML string"},
      {"<a:b:RSAKeyValue/>", "Invalid XML string"},
      {"<RSAKeyValue><Modulus>!!</Modulus><Exponent>AQ==</Exponent></RSAKeyValue>", "Decode from Base64 failed."},
      {"<!-- open <RSAKeyValue/>", "Invalid XML string"},
      // A zero value is given, and no key: d, a prime of 1 (p - 1 = 0), and
      // CRT values without the primes.
      {"<RSAKeyValue><Modulus>wQ==</Modulus><Exponent>AQAB</Exponent><D>AA==</D></RSAKeyValue>", "Invalid secret key"},
      {"<RSAKeyValue><Modulus>wQ==</Modulus><Exponent>AQAB</Exponent><D>Bw==</D><P>AQ==</P><Q>wQ==</Q></RSAKeyValue>",
       "Invalid secret key"},
      {"<RSAKeyValue><Modulus>wQ==</Modulus><Exponent>AQAB</Exponent><D>Bw==</D><DP>AQ==</DP></RSAKeyValue>",
       "Invalid secret key"},
      {"<RSAKeyValue><Modulus>AA==</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>", "Invalid public key"},
      // CRT values without D are a private key without its exponent, not a
      // public key.
      {"<RSAKeyValue><Modulus>wQ==</Modulus><Exponent>AQAB</Exponent><DP>AQ==</DP></RSAKeyValue>",
       "Invalid secret key"},
      {"<RSAKeyValue><Modulus>wQ==</Modulus><Exponent>AQAB</Exponent><InverseQ>AQ==</InverseQ></RSAKeyValue>",
       "Invalid secret key"},
  };
  for (const auto& b : bad) {
    publicOnly.LoadFromXML(publicXml);
    EXPECT_EQ(ErrorText([&] { publicOnly.LoadFromXML(b.Text); }), b.Message) << b.Text;
    EXPECT_FALSE(publicOnly.GetIsPublic()) << b.Text;
  }
}

TBytes SavedSecret(TRSAKeyMaterial& material) {
  std::int32_t size = 0;
  material.SaveSecret(nullptr, size);
  TBytes out(static_cast<std::size_t>(size));
  material.SaveSecret(out.data(), size);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// openssl's passphrase forms: PKCS#8 under PBES2 (AES-256 with
// HMAC-SHA-256, triple DES with HMAC-SHA-1, DER and PEM) and the legacy PEM
// headers over an RSAPrivateKey (triple DES, AES-128).
TEST(Rsa, OpensKeysOpenSslSealedWithAPassphrase) {
  const auto plain2048 = SecretKey("token/rsa2048-pkcs8.der");
  const auto plain1024 = SecretKey("token/rsa1024-pkcs1.der");
  const struct {
    const char* File;
    const TRSAKeyMaterial& Expected;
  } cases[] = {{"token/rsa2048-pkcs8-aes256.der", *plain2048},
               {"token/rsa2048-pkcs8-des3.pem", *plain2048},
               {"token/rsa1024-des3.pem", *plain1024},
               {"token/rsa1024-aes128.pem", *plain1024}};
  for (const auto& c : cases) {
    TRSAKeyMaterial material;
    material.Passphrase = "Tax-Secret";
    material.LoadSecret(ReadTestData(c.File));
    EXPECT_TRUE(material.Equals(c.Expected, false)) << c.File;
    TRSAKeyMaterial wrong;
    wrong.Passphrase = "Tax-secret";
    EXPECT_EQ(ErrorText([&] { wrong.LoadSecret(ReadTestData(c.File)); }), "Invalid passphrase") << c.File;
    TRSAKeyMaterial none;
    EXPECT_EQ(ErrorText([&] { none.LoadSecret(ReadTestData(c.File)); }), "Invalid passphrase") << c.File;
    // As a public key, text under the legacy PEM headers is only bad PEM.
    if (std::string(c.File).starts_with("token/rsa1024-")) {
      EXPECT_EQ(ErrorText([&] { none.LoadPublic(ReadTestData(c.File)); }), "Invalid PEM data") << c.File;
    }
  }
  // A scheme the library doesn't read (PKCS#12's PBE) is no PKCS#8 to it:
  // the key's own import refuses the bytes, whatever the passphrase.
  TRSAKeyMaterial older;
  older.Passphrase = "Tax-Secret";
  EXPECT_THROW(older.LoadSecret(ReadTestData("token/rsa1024-pkcs8-pbe-sha1-3des.der")), ECryptoProviderError);
}

// What we seal opens again with the passphrase alone, as DER and as PEM;
// without a passphrase the output is the plain PKCS#8 it always was.
TEST(Rsa, SealsSavedKeysWithAPassphrase) {
  auto key = SecretKey("token/rsa2048-pkcs8.der");
  EXPECT_EQ(SavedSecret(*key), ReadTestData("token/rsa2048-pkcs8.der"));
  key->Passphrase = "Tax-Secret";
  const TBytes sealed = SavedSecret(*key);
  EXPECT_EQ(sealed[0], 0x30);
  EXPECT_EQ(std::search(sealed.begin(), sealed.end(), key->GetPublicModulus().begin(), key->GetPublicModulus().end()),
            sealed.end());
  key->PEMOutput = true;
  const TBytes pem = SavedSecret(*key);
  EXPECT_EQ(std::string(pem.begin(), pem.begin() + 37), "-----BEGIN ENCRYPTED PRIVATE KEY-----");
  for (const TBytes& saved : {sealed, pem}) {
    TRSAKeyMaterial reopened;
    reopened.Passphrase = "Tax-Secret";
    reopened.LoadSecret(saved);
    EXPECT_TRUE(reopened.Equals(*key, false));
    EXPECT_EQ(reopened.StoreFormat, 1);
    TRSAKeyMaterial wrong;
    wrong.Passphrase = "other";
    EXPECT_EQ(ErrorText([&] { wrong.LoadSecret(saved); }), "Invalid passphrase");
  }
  // A bare RSAPrivateKey takes the legacy headers.
  auto raw = SecretKey("token/rsa1024-pkcs1.der");
  raw->Passphrase = "Tax-Secret";
  raw->PEMOutput = true;
  const TBytes legacy = SavedSecret(*raw);
  EXPECT_NE(std::string(legacy.begin(), legacy.end()).find("Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-256-CBC,"),
            std::string::npos);
  TRSAKeyMaterial reopened;
  reopened.Passphrase = "Tax-Secret";
  reopened.LoadSecret(legacy);
  EXPECT_TRUE(reopened.Equals(*raw, false));
}

// PKCS#8 keys under RSASSA-PSS and RSAES-OAEP keep their parameters in the
// key and write them again as RFC 4055 does: openssl's PSS key comes back
// byte for byte.
TEST(Rsa, Pkcs8KeysKeepTheirPssAndOaepParameters) {
  const TBytes openssl = ReadTestData("token/rsa1024-pss-sha256-pkcs8.der");
  TRSAKeyMaterial pss;
  pss.LoadSecret(openssl);
  EXPECT_EQ(pss.KeyFormat, 2);
  EXPECT_EQ(pss.StoreFormat, 1);
  EXPECT_EQ(pss.GetHashAlgorithm(), alg::SHA256);
  EXPECT_EQ(pss.GetSaltSize(), 32);
  EXPECT_EQ(Hex(SavedSecret(pss)), Hex(openssl));

  const TBytes pkcs1 = ReadTestData("token/rsa1024-pkcs1.der");
  const char* const oaepSha1 = "300d06092a864886f70d0101070500";
  const char* const oaepSha256Label =
      "304f06092a864886f70d0101073042a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d0609608648"
      "0165030402010500a211300f06092a864886f70d01010904020102";
  const struct {
    const char* Identifier;
    std::int32_t Format, Hash, Salt;
    const char* Label;
    const char* Saved;
  } cases[] = {
      // A trailer field other than 1 makes the parameters unreadable: all
      // values are the defaults, also the salt read before it. The salt is
      // written even at its default, as openssl wants it.
      {"301706092a864886f70d01010a300aa203020120a303020102", 2, alg::SHA1, 20, "",
       "301206092a864886f70d01010a3005a203020114"},
      {oaepSha1, 1, alg::SHA1, 0, "", oaepSha1},
      {oaepSha256Label, 1, alg::SHA256, 0, "0102", oaepSha256Label},
  };
  for (const auto& c : cases) {
    TRSAKeyMaterial material;
    material.LoadSecret(WritePKCS8(Unhex(c.Identifier), pkcs1));
    EXPECT_EQ(material.KeyFormat, c.Format) << c.Identifier;
    EXPECT_EQ(material.GetHashAlgorithm(), c.Hash) << c.Identifier;
    EXPECT_EQ(material.GetSaltSize(), c.Salt) << c.Identifier;
    EXPECT_EQ(Hex(material.GetStrLabel()), c.Label) << c.Identifier;
    EXPECT_EQ(Hex(SavedSecret(material)), Hex(WritePKCS8(Unhex(c.Saved), pkcs1))) << c.Identifier;
  }
  TRSAKeyMaterial dsa;
  EXPECT_EQ(ErrorText([&] { dsa.LoadSecret(ReadTestData("token/dsa1024-pkcs8.der")); }),
            "Unsupported algorithm: 1.2.840.10040.4.1");
}

// An identifier's values go into the key's properties and back, the mask
// function as MGF1 itself; a salt of 0 stays 0.
TEST(Rsa, KeyParametersRoundTripThroughTheKey) {
  TRSAKeyMaterial material;
  material.LoadPublic(ReadTestData("token/rsa1024-spki.der"));
  asn1::TRSAPSSAlgorithmIdentifier pss;
  pss.DigestAlgorithm = pss.MaskDigestAlgorithm = alg::SHA256;
  pss.SaltLength = 0;
  material.LoadParameters(pss);
  EXPECT_EQ(material.KeyFormat, 2);
  EXPECT_EQ(material.GetMGFAlgorithm(), 0x201);
  asn1::TRSAPSSAlgorithmIdentifier savedPss;
  material.SaveParameters(savedPss);
  EXPECT_TRUE(savedPss.Equals(pss)) << Hex(savedPss.Save());
  EXPECT_EQ(savedPss.SaltLength, 0);

  asn1::TRSAOAEPAlgorithmIdentifier oaep;
  oaep.DigestAlgorithm = oaep.MaskDigestAlgorithm = alg::SHA384;
  oaep.LabelValue = Unhex("6c6162656c");
  material.LoadParameters(oaep);
  EXPECT_EQ(material.KeyFormat, 1);
  asn1::TRSAOAEPAlgorithmIdentifier savedOaep;
  material.SaveParameters(savedOaep);
  EXPECT_EQ(Hex(savedOaep.Save()), Hex(oaep.Save()));

  asn1::TDSAAlgorithmIdentifier dsa;
  EXPECT_EQ(ErrorText([&] { material.LoadParameters(dsa); }), "Invalid key parameters");
  EXPECT_EQ(ErrorText([&] { material.SaveParameters(dsa); }), "Invalid key parameters");
}

TEST(Rsa, ProviderRefusesKeysAboveTheLimit) {
  TBuiltInCryptoProvider provider;
  provider.Options().MaxPublicKeySize = 1024;
  TCustomCryptoKey* key = provider.CreateKey(alg::RSA, 0, nullptr);
  EXPECT_THROW(key->Generate(2048, nullptr, {}), EBuiltInCryptoProviderError);
  EXPECT_FALSE(key->GetIsPublic());
  key->ImportPublic(ReadTestData("token/rsa2048-spki.der"), nullptr);
  EXPECT_EQ(key->GetBits(), 2048);
  EXPECT_THROW(provider.VerifyInit(alg::RSA, key, TBytes(256), nullptr, {}), EBuiltInCryptoProviderError);
  provider.ReleaseKey(key);
  EXPECT_EQ(key, nullptr);
}

}  // namespace
}  // namespace token::crypto
