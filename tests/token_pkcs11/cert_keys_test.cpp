#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "crypto/sha256.h"
#include "tests/support/test_data.h"
#include "tests/token/dl_test_support.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/tag_tree.h"
#include "token/asn1/oid.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/public_key_crypto.h"
#include "token/pkcs11/cert_storage.h"

namespace token::pkcs11 {
namespace {

using harrowkey_test::ModulePath;
using harrowkey_test::TTokenSettings;

// A CK_BBOOL attribute's value when it holds.
TBytes True() { return TBytes{1}; }

// Every primitive element of a DER value, depth first.
void Leaves(const asn1::TASN1ConstrainedTag& tag, std::vector<TBytes>& out) {
  for (int i = 0; i < tag.GetCount(); ++i) {
    const asn1::TASN1CustomTag* field = tag.GetField(i);
    if (const asn1::TASN1ConstrainedTag* inner = field->AsConstrained())
      Leaves(*inner, out);
    else
      out.push_back(field->AsSimple()->GetContent());
  }
}

std::vector<TBytes> Leaves(const TBytes& der) {
  asn1::TASN1ConstrainedTag root;
  EXPECT_TRUE(root.LoadFromBuffer(der));
  std::vector<TBytes> leaves;
  Leaves(root, leaves);
  return leaves;
}

TBytes Unsigned(TBytes bytes) {
  bytes.erase(bytes.begin(), std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
  return bytes;
}

// What openssl wrote of each key, in the token's terms: the attributes of
// the private key object and of its public counterpart.
struct TExpected {
  CK_KEY_TYPE KeyType;
  std::vector<std::pair<CK_ATTRIBUTE_TYPE, TBytes>> Private, Public;
  int Bits;  // of the key entries' key material
};

TExpected Expected(const std::string& name) {
  const std::vector<TBytes> v = Leaves(test_support::ReadTestData("token_pkcs11/" + name + "_values.der"));
  if (name == "dsa") {
    // SEQUENCE { 0, p, q, g, y, x }
    const TBytes p = Unsigned(v.at(1)), q = Unsigned(v.at(2)), g = Unsigned(v.at(3));
    TBytes x = Unsigned(v.at(5));
    x.insert(x.begin(), x.size() < 20 ? 20 - x.size() : 0, 0);
    return {CKK_DSA,
            {{CKA_PRIME, p}, {CKA_SUBPRIME, q}, {CKA_BASE, g}, {CKA_VALUE, x}},
            {{CKA_PRIME, p}, {CKA_SUBPRIME, q}, {CKA_BASE, g}, {CKA_VALUE, Unsigned(v.at(4))}},
            1024};
  }
  // SEQUENCE { 1, OCTET STRING d, [0] { OID }, [1] { BIT STRING 00 Q } }
  const TBytes params{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};  // prime256v1
  EXPECT_EQ(TBytes(params.begin() + 2, params.end()), v.at(2));
  TBytes point{0x04, 0x41};
  point.insert(point.end(), v.at(3).begin() + 1, v.at(3).end());
  return {
      CKK_EC, {{CKA_EC_PARAMS, params}, {CKA_VALUE, v.at(1)}}, {{CKA_EC_PARAMS, params}, {CKA_EC_POINT, point}}, 256};
}

// A read-write session, logged in, on the stand-in.
TPKCS11SessionInfo& OpenLoggedIn(TPKCS11CertStorage& storage) {
  storage.SetDLLName(ModulePath());
  storage.Open();
  TPKCS11SessionInfo& session = storage.OpenSession(0, false);
  session.Login(CKU_USER, "12345678");
  return session;
}

// One of the fixture certificates with its private key.
void LoadWithKey(pki::TX509Certificate& certificate, const std::string& name) {
  certificate.LoadFromBuffer(test_support::ReadTestData("token_pkcs11/" + name + "_cert.der"));
  certificate.LoadKeyFromBuffer(test_support::ReadTestData("token_pkcs11/" + name + "_key.pem"));
}

CK_ULONG ULongOf(const TBytes& value) {
  CK_ULONG result = 0;
  EXPECT_EQ(value.size(), sizeof(result));
  if (value.size() == sizeof(result)) std::memcpy(&result, value.data(), sizeof(result));
  return result;
}

// A DSA or EC certificate goes to the token with its key pair, or with its
// public key alone: the objects carry the key's type, its domain and values as openssl wrote
// them, the certificate's identifier and the caller's label, and each key
// object gets a key entry.
TEST(TokenCertificateKeys, DLKeysAreWrittenWithTheirDomain) {
  for (const std::string name : {"dsa", "ec"}) {
    for (bool withKey : {true, false}) {
      SCOPED_TRACE(name + (withKey ? " with its key" : " alone"));
      TTokenSettings settings({{"HARROWKEY_PROFILE", "dlkeys"}});
      TPKCS11CertStorage storage;
      TPKCS11SessionInfo& session = OpenLoggedIn(storage);
      pki::TX509Certificate certificate;
      LoadWithKey(certificate, name);
      ASSERT_TRUE(certificate.PrivateKeyExists());
      const int objects = session.ObjectCount(), keyEntries = storage.KeyEntryCount();
      const std::string label = "Signing key";
      if (withKey)
        storage.WriteCertificate(0, certificate, label, {}, false, true);
      else
        storage.Add(certificate, false);

      const TExpected expected = Expected(name);
      const TPKCS11StgCtx& entry = storage.Entry(storage.GetCount() - 1);
      auto attribute = [&](CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type) {
        return TPKCS11Utils::GetAttributeDef(session.Module(), session.Handle(), handle, type);
      };
      const TBytes id = attribute(entry.Handle, CKA_ID);
      ASSERT_FALSE(id.empty());
      std::vector<CK_OBJECT_HANDLE> written;
      for (int i = objects; i < session.ObjectCount(); ++i)
        if (session.Object(i).Handle() != entry.Handle) written.push_back(session.Object(i).Handle());
      ASSERT_EQ(written.size(), withKey ? 2u : 1u);

      for (CK_OBJECT_HANDLE handle : written) {
        const CK_OBJECT_CLASS kind = ULongOf(attribute(handle, CKA_CLASS));
        const bool isPrivate = kind == CKO_PRIVATE_KEY;
        SCOPED_TRACE(isPrivate ? "private object" : "public object");
        EXPECT_TRUE(isPrivate || kind == CKO_PUBLIC_KEY) << kind;
        EXPECT_EQ(ULongOf(attribute(handle, CKA_KEY_TYPE)), expected.KeyType);
        EXPECT_EQ(attribute(handle, CKA_ID), id);
        const TBytes text = attribute(handle, CKA_LABEL);
        EXPECT_EQ(std::string(text.begin(), text.end()), withKey ? label : "");
        // The public half of a pair is a session object, as the token key
        // makes it for a private pair.
        EXPECT_EQ(attribute(handle, CKA_TOKEN), TBytes{isPrivate || !withKey ? std::uint8_t{1} : std::uint8_t{0}});
        for (const auto& [type, value] : isPrivate ? expected.Private : expected.Public)
          EXPECT_EQ(attribute(handle, type), value) << std::hex << type;
        if (isPrivate) {
          EXPECT_EQ(attribute(handle, CKA_SENSITIVE), True());
          EXPECT_EQ(attribute(handle, CKA_PRIVATE), True());
          EXPECT_EQ(attribute(handle, CKA_SIGN), True());
          EXPECT_EQ(entry.PrivateKeyHandle, handle);
        } else {
          EXPECT_EQ(attribute(handle, CKA_VERIFY), True());
          EXPECT_EQ(entry.PublicKeyHandle, handle);
        }
      }

      // The key objects' entries, on the session's provider, read the key
      // back from the token.
      ASSERT_EQ(storage.KeyEntryCount(), keyEntries + static_cast<int>(written.size()));
      for (int i = keyEntries; i < storage.KeyEntryCount(); ++i) {
        const TPKCS11StgCtx& key = storage.KeyEntry(i);
        EXPECT_TRUE(key.IsKeyEntry);
        EXPECT_NE(std::find(written.begin(), written.end(), key.Handle), written.end());
        ASSERT_TRUE(key.KeyMaterial && key.KeyMaterial->FKey);
        EXPECT_EQ(key.KeyMaterial->FKey->GetBits(), expected.Bits);
      }
    }
  }
}

// A token that names no DSA mechanism gets no DSA key: the pair is refused
// before anything is written, and the certificate alone goes without its
// public key.
TEST(TokenCertificateKeys, ATokenWithoutTheAlgorithmGetsNoKey) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  TPKCS11SessionInfo& session = OpenLoggedIn(storage);
  pki::TX509Certificate certificate;
  LoadWithKey(certificate, "dsa");
  const int objects = session.ObjectCount(), count = storage.GetCount();
  try {
    storage.Add(certificate, true);
    ADD_FAILURE();
  } catch (const ECertStorageError& error) {
    EXPECT_STREQ(error.what(), "Unsupported key algorithm");
  }
  EXPECT_EQ(session.ObjectCount(), objects);
  storage.Add(certificate, false);
  ASSERT_EQ(storage.GetCount(), count + 1);
  EXPECT_EQ(session.ObjectCount(), objects + 1);
  EXPECT_EQ(storage.Entry(count).PublicKeyHandle, 0u);
}

// A DSA key that leaves its domain to the issuer (key material with y
// alone) has no token form: the certificate goes without its public key.
TEST(TokenCertificateKeys, ADsaKeyWithoutItsDomainStaysOffTheToken) {
  TTokenSettings settings({{"HARROWKEY_PROFILE", "dlkeys"}});
  TPKCS11CertStorage storage;
  TPKCS11SessionInfo& session = OpenLoggedIn(storage);
  pki::TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_pki/dsa_bare_leaf.der"));
  ASSERT_TRUE(certificate.KeyMaterial());
  const int objects = session.ObjectCount(), count = storage.GetCount();
  storage.Add(certificate, false);
  ASSERT_EQ(storage.GetCount(), count + 1);
  EXPECT_EQ(session.ObjectCount(), objects + 1);
  EXPECT_EQ(storage.Entry(count).PublicKeyHandle, 0u);
}

// A Diffie-Hellman key goes as its private value with p and g, and its
// public half as a domain-parameters object, which is no key entry; alone it
// has no token form and the certificate goes without it. No certificate
// that the library reads carries a DH key, so one is given DH key material.
TEST(TokenCertificateKeys, DiffieHellmanKeysGoAsAPairOnly) {
  const std::vector<TBytes> v = Leaves(test_support::ReadTestData("token/dh1024-pkcs8.der"));
  // PKCS#8: SEQUENCE { 0, { OID, { p, g } }, OCTET STRING { INTEGER x } }
  const TBytes p = Unsigned(v.at(2)), g = Unsigned(v.at(3)), x = Unsigned(Leaves(v.at(4)).at(0));
  for (bool withKey : {true, false}) {
    SCOPED_TRACE(withKey ? "with its key" : "alone");
    TTokenSettings settings({{"HARROWKEY_PROFILE", "dlkeys"}});
    TPKCS11CertStorage storage;
    TPKCS11SessionInfo& session = OpenLoggedIn(storage);
    pki::TX509Certificate certificate;
    certificate.LoadFromBuffer(test_support::ReadTestData("token_pkcs11/ec_cert.der"));
    std::shared_ptr<crypto::TPublicKeyMaterial> material =
        crypto::TPublicKeyCryptoFactory().CreateKeyMaterial(asn1::alg::DH);
    material->LoadSecret(test_support::ReadTestData("token/dh1024-pkcs8.der"));
    certificate.SetKeyMaterial(material);
    const int objects = session.ObjectCount(), keyEntries = storage.KeyEntryCount();
    storage.Add(certificate, withKey);
    const CK_OBJECT_HANDLE certificateObject = storage.Entry(storage.GetCount() - 1).Handle;
    std::map<CK_OBJECT_CLASS, CK_OBJECT_HANDLE> written;
    auto attribute = [&](CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type) {
      return TPKCS11Utils::GetAttributeDef(session.Module(), session.Handle(), handle, type);
    };
    for (int i = objects; i < session.ObjectCount(); ++i)
      if (session.Object(i).Handle() != certificateObject)
        written[ULongOf(attribute(session.Object(i).Handle(), CKA_CLASS))] = session.Object(i).Handle();
    if (!withKey) {
      EXPECT_TRUE(written.empty());
      EXPECT_EQ(storage.KeyEntryCount(), keyEntries);
      continue;
    }
    ASSERT_EQ(written.size(), 2u);
    const CK_OBJECT_HANDLE privateKey = written[CKO_PRIVATE_KEY], domain = written[CKO_DOMAIN_PARAMETERS];
    ASSERT_NE(privateKey, 0u);
    ASSERT_NE(domain, 0u);
    EXPECT_EQ(ULongOf(attribute(privateKey, CKA_KEY_TYPE)), CKK_DH);
    EXPECT_EQ(attribute(privateKey, CKA_PRIME), p);
    EXPECT_EQ(attribute(privateKey, CKA_BASE), g);
    EXPECT_EQ(attribute(privateKey, CKA_VALUE), x);
    EXPECT_EQ(attribute(privateKey, CKA_DERIVE), True());
    EXPECT_EQ(attribute(privateKey, CKA_ID), attribute(certificateObject, CKA_ID));
    EXPECT_EQ(attribute(domain, CKA_PRIME), p);
    EXPECT_EQ(attribute(domain, CKA_BASE), g);
    ASSERT_EQ(storage.KeyEntryCount(), keyEntries + 1);
    EXPECT_EQ(storage.KeyEntry(keyEntries).Handle, privateKey);
  }
}

// The token signs with the EC key written from the certificate: the stand-in
// makes deterministic ECDSA signatures, and this one openssl verified with
// the certificate's public key.
TEST(TokenCertificateKeys, TheWrittenECKeySignsForTheCertificate) {
  TTokenSettings settings({{"HARROWKEY_PROFILE", "dlkeys"}});
  TPKCS11CertStorage storage;
  TPKCS11SessionInfo& session = OpenLoggedIn(storage);
  pki::TX509Certificate certificate;
  LoadWithKey(certificate, "ec");
  storage.Add(certificate, true);
  const CK_OBJECT_HANDLE key = storage.Entry(storage.GetCount() - 1).PrivateKeyHandle;
  ASSERT_NE(key, 0u);
  const TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  ::crypto::TSha256 hash;
  hash.Update(text);
  std::array<std::uint8_t, 32> digest = hash.Final();
  CK_MECHANISM mechanism{CKM_ECDSA, nullptr, 0};
  ASSERT_EQ(session.Module().Call<FnOperationInit>(fnSignInit, session.Handle(), &mechanism, key), CKR_OK);
  TBytes signature(64);
  CK_ULONG length = signature.size();
  ASSERT_EQ(session.Module().Call<FnOneShot>(fnSign, session.Handle(), digest.data(), CK_ULONG{digest.size()},
                                             signature.data(), &length),
            CKR_OK);
  signature.resize(length);
  EXPECT_EQ(signature, test_support::ReadTestData("token_pkcs11/ec_signed_text.sig"));
}

// Certificates that name their RSA key by X.500's or TeleTrusT's OID get
// their key on the token like rsaEncryption ones.
TEST(TokenCertificateKeys, OtherRsaKeyNamesAreLinkedToo) {
  for (const char* file : {"rsa_x500_cert.pem", "rsa_teletrust_cert.pem"}) {
    SCOPED_TRACE(file);
    TTokenSettings settings({{"HARROWKEY_CERT", test_support::TestData(std::string("token_pkcs11/") + file).string()}});
    TPKCS11CertStorage storage;
    OpenLoggedIn(storage);
    ASSERT_EQ(storage.GetCount(), 1);
    pki::TX509Certificate& certificate = storage.GetCertificate(0);
    EXPECT_TRUE(certificate.IsRsaKey());
    EXPECT_TRUE(certificate.PrivateKeyExists());
    EXPECT_NE(storage.Entry(0).PrivateKeyHandle, 0u);
    ASSERT_TRUE(certificate.KeyMaterial());
    EXPECT_EQ(certificate.KeyMaterial()->GetBits(), 2048);
  }
}

// Natively, whether openssl accepts a DER signature of a file with the key
// of a certificate (DER) of the test data; the hash is SHA-256.
#ifndef _WIN32
void ExpectOpenSslVerifies(const std::string& certificate, const TBytes& signature) {
  test_support::TTempFolder folder;
  {
    std::ofstream out(folder / "signature.der", std::ios::binary);
    out.write(reinterpret_cast<const char*>(signature.data()), static_cast<std::streamsize>(signature.size()));
  }
  const std::string data = test_support::TestData("token_pkcs11").string();
  const std::string key = (folder / "public.pem").string(), sig = (folder / "signature.der").string();
  const std::string extract =
      "openssl x509 -inform DER -in '" + data + "/" + certificate + "' -pubkey -noout > '" + key + "'";
  ASSERT_EQ(std::system(extract.c_str()), 0) << extract;
  auto verify = [&](const std::string& file) {
    const std::string command =
        "openssl dgst -sha256 -verify '" + key + "' -signature '" + sig + "' '" + file + "' > /dev/null 2>&1";
    return std::system(command.c_str());
  };
  EXPECT_EQ(verify(data + "/signed_text.txt"), 0);
  EXPECT_NE(verify(data + "/ec_cert.pem"), 0);
}
#endif

// The certificate of a token that holds the pair of a certificate file:
// before login it has no key (the private key is a private object), after
// login it reports its key, of the algorithm and size given.
pki::TX509Certificate& LoggedInCertificate(TPKCS11CertStorage& storage, const std::string& der, std::int32_t algorithm,
                                           std::int32_t bits) {
  storage.SetDLLName(ModulePath());
  storage.Open();
  TPKCS11SessionInfo& session = storage.OpenSession(0, false);
  EXPECT_EQ(storage.GetCount(), 1);
  EXPECT_FALSE(storage.GetCertificate(0).PrivateKeyExists());
  session.Login(CKU_USER, "12345678");
  pki::TX509Certificate& certificate = storage.GetCertificate(0);
  EXPECT_EQ(certificate.Der(), test_support::ReadTestData("token_pkcs11/" + der));
  EXPECT_TRUE(certificate.PrivateKeyExists());
  EXPECT_NE(storage.Entry(0).PrivateKeyHandle, 0u);
  if (certificate.KeyMaterial() && certificate.KeyMaterial()->FKey) {
    EXPECT_EQ(certificate.KeyMaterial()->FKey->GetAlgorithm(), algorithm);
    EXPECT_EQ(certificate.KeyMaterial()->FKey->GetBits(), bits);
  } else {
    ADD_FAILURE() << "no key material";
  }
  return certificate;
}

// A token whose own pair is an EC one: the certificate fetched from it
// reports its private key, and the key signs on the token. The stand-in's
// nonces are deterministic, so the signature is the one openssl verified
// (and, natively, openssl verifies it again here).
TEST(TokenCertificateKeys, ATokensECCertificateSignsWithItsKey) {
  TTokenSettings settings({{"HARROWKEY_CERT", test_support::TestData("token_pkcs11/ec_cert.pem").string()},
                           {"HARROWKEY_KEY", test_support::TestData("token_pkcs11/ec_key.pem").string()}});
  TPKCS11CertStorage storage;
  pki::TX509Certificate& certificate = LoggedInCertificate(storage, "ec_cert.der", asn1::alg::EC, 256);
  ASSERT_TRUE(certificate.KeyMaterial());

  crypto::test::TSigningCrypto crypto(asn1::OidFromText("1.2.840.10045.4.3.2"), nullptr, nullptr);
  crypto.SetKeyMaterial(certificate.KeyMaterial().get());
  const TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  const TBytes signature = crypto.SignDetached(text);
  const TBytes raw = test_support::ReadTestData("token_pkcs11/ec_signed_text.sig");
  EXPECT_EQ(signature,
            crypto::EncodeSignaturePair(TBytes(raw.begin(), raw.begin() + 32), TBytes(raw.begin() + 32, raw.end())));
  const std::vector<std::string> calls = settings.TracedCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "C_Sign"), calls.end());
#ifndef _WIN32
  ExpectOpenSslVerifies("ec_cert.der", signature);
#endif
}

// The same with DSA pairs whose q has 224 and 256 bits: the token's
// r || s has q's length in each half, and the signature comes back as DER
// that openssl accepts (natively).
TEST(TokenCertificateKeys, ATokensDsaCertificateSignsWithItsKey) {
  struct TCase {
    const char *Name, *Key;
    std::int32_t Bits;
    std::size_t Half;
  };
  for (const TCase& c :
       {TCase{"dsa_cert", "dsa_key.pem", 1024, 28}, TCase{"dsa2048_cert", "dsa2048_key.pem", 2048, 32}}) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    TTokenSettings settings({{"HARROWKEY_CERT", test_support::TestData("token_pkcs11/" + name + ".pem").string()},
                             {"HARROWKEY_KEY", test_support::TestData(std::string("token_pkcs11/") + c.Key).string()}});
    TPKCS11CertStorage storage;
    pki::TX509Certificate& certificate = LoggedInCertificate(storage, name + ".der", asn1::alg::DSA, c.Bits);
    ASSERT_TRUE(certificate.KeyMaterial());
    // The front end's DSA signs the digest it is given.
    crypto::test::TSigningCrypto crypto(asn1::OidFromText("1.2.840.10040.4.3"), nullptr, nullptr);
    crypto.SetKeyMaterial(certificate.KeyMaterial().get());
    crypto.SetInputIsHash(true);
    const TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
    const auto digest = ::crypto::Sha256(text);
    const TBytes signature = crypto.SignDetached(TBytes(digest.begin(), digest.end()));
    const auto pair = crypto::DecodeSignaturePair(signature);
    ASSERT_TRUE(pair);
    EXPECT_LE(pair->first.size(), c.Half);
    EXPECT_LE(pair->second.size(), c.Half);
    EXPECT_GT(pair->first.size() + pair->second.size(), c.Half);
    const std::vector<std::string> calls = settings.TracedCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "C_Sign"), calls.end());
#ifndef _WIN32
    ExpectOpenSslVerifies(name + ".der", signature);
#endif
  }
}

}  // namespace
}  // namespace token::pkcs11
