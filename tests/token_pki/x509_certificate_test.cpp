#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/base64.h"
#include "base/hex.h"
#include "crypto/sha1.h"
#include "tests/support/test_data.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/properties.h"
#include "token/crypto/public_key_material.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/rsa_key_blobs.h"
#include "token/crypto/crypto_codes.h"
#include "token/asn1/oid.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {
namespace {

TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

std::string PemBody(const std::string& name) {
  TBytes pem = test_support::ReadTestData(name);
  std::string text(pem.begin(), pem.end());
  std::size_t begin = text.find('\n') + 1;
  return text.substr(begin, text.find("-----END") - begin);
}

TX509Certificate Load(const TBytes& bytes) {
  TX509Certificate certificate;
  certificate.LoadFromBuffer(bytes);
  return certificate;
}

std::string ErrorOf(const TBytes& bytes) {
  try {
    Load(bytes);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// Values as openssl x509 prints them for the token's certificate.
TEST(X509Certificate, ReadsTheFieldsOpenSslReads) {
  TBytes der = test_support::ReadTestData("token_cert.der");
  TX509Certificate certificate = Load(der);
  EXPECT_EQ(certificate.Der(), der);
  EXPECT_EQ(certificate.Version(), 3);
  EXPECT_EQ(base::BytesToHex(certificate.GetSerialNumber()), "008A1B2C3D4E5F60718293");
  EXPECT_TRUE(certificate.SerialNumberEquals(base::HexToBytes("008A1B2C3D4E5F60718293")));
  EXPECT_EQ(base::BytesToHex(certificate.EncodeSerialNumber()), "020B008A1B2C3D4E5F60718293");
  EXPECT_EQ(certificate.SubjectFields().CommonName, "测试");
  EXPECT_EQ(certificate.SubjectFields().Organization, "测试单位");
  EXPECT_EQ(certificate.SubjectFields().Country, "CN");
  EXPECT_EQ(certificate.IssuerFields().CommonName, "测试");
  ASSERT_EQ(certificate.SubjectName().Entries().size(), 3u);
  EXPECT_EQ(certificate.SubjectName().Entries()[2].Tag, 0x0C);
  EXPECT_TRUE(certificate.IsRsaKey());
  EXPECT_EQ(certificate.SignatureAlgorithmOid(), base::HexToBytes("2A864886F70D01010B"));  // sha256WithRSAEncryption
  EXPECT_EQ(certificate.SignatureValue().size(), 256u);
  EXPECT_EQ(certificate.Extensions().size(), 4u);  // key identifiers, key usage, basic constraints
  // The name written back is the name as it stands in the DER.
  TBytes subject = certificate.WriteSubjectName();
  EXPECT_NE(std::search(der.begin(), der.end(), subject.begin(), subject.end()), der.end());
  EXPECT_LT(certificate.NotBefore(), certificate.NotAfter());
  EXPECT_FALSE(certificate.PrivateKeyExists());
  EXPECT_EQ(certificate.PublicKeyAlgorithm(), 0);  // rsaEncryption
  EXPECT_EQ(certificate.SignatureAlgorithm(), 8);  // sha256WithRSAEncryption
  // The to-be-signed part: the inner signature algorithm, and the public key
  // info whole (openssl x509 -pubkey | openssl pkey -pubin -outform der | sha1sum).
  const TTBSCertificate& tbs = certificate.Tbs();
  ASSERT_NE(tbs.Signature, nullptr);
  EXPECT_EQ(tbs.Signature->OIDBytes, certificate.SignatureAlgorithmOid());
  EXPECT_EQ(tbs.SubjectPublicKeyInfo.AlgorithmCode(), 0);
  const auto digest = ::crypto::Sha1(tbs.SubjectPublicKeyInfo.Der);
  EXPECT_EQ(base::BytesToHex(TBytes(digest.begin(), digest.end())), "45FEC350A20F155077291A9A6BFBCF2AB0C71B10");
  EXPECT_EQ(tbs.SubjectPublicKeyInfo.PublicKeyBits.at(0), 0);
  EXPECT_EQ(TBytes(tbs.SubjectPublicKeyInfo.PublicKeyBits.begin() + 1, tbs.SubjectPublicKeyInfo.PublicKeyBits.end()),
            certificate.PublicKey());
  certificate.Clear();
  EXPECT_EQ(certificate.Tbs().SubjectPublicKeyInfo.AlgorithmCode(), 0x7FFF);
  EXPECT_EQ(certificate.Tbs().Version, 3);
  certificate.LoadFromBuffer(der);
  // The DER after a size query.
  std::size_t size = 0;
  EXPECT_FALSE(certificate.SaveToBuffer(nullptr, size));
  EXPECT_EQ(size, der.size());
  TBytes saved(size - 1);
  EXPECT_FALSE(certificate.SaveToBuffer(saved.data(), --size));
  saved.resize(size);
  EXPECT_TRUE(certificate.SaveToBuffer(saved.data(), size));
  EXPECT_EQ(saved, der);
}

// As openssl x509 -ext prints them for the token's certificate.
TEST(X509Certificate, ReadsTheKnownExtensions) {
  TBytes der = test_support::ReadTestData("token_cert.der");
  TX509Certificate certificate = Load(der);
  const TCertificateExtensions& known = certificate.KnownExtensions();
  EXPECT_EQ(known.Included, ceAuthorityKeyIdentifier | ceSubjectKeyIdentifier | ceKeyUsage | ceBasicConstraints);
  EXPECT_EQ(base::BytesToHex(known.SubjectKeyIdentifier.KeyIdentifier), "77B90BE0006D0F44C517EEB4D6ED54DA32A93FF5");
  EXPECT_EQ(known.AuthorityKeyIdentifier.KeyIdentifier, known.SubjectKeyIdentifier.KeyIdentifier);
  EXPECT_TRUE(known.BasicConstraints.CA);
  EXPECT_EQ(known.BasicConstraints.PathLenConstraint, -1);
  EXPECT_TRUE(known.KeyUsage.DigitalSignature);
  EXPECT_TRUE(known.KeyUsage.KeyEncipherment);
  EXPECT_FALSE(known.KeyUsage.NonRepudiation);
  EXPECT_FALSE(known.KeyUsage.CertificateSigning);
  EXPECT_TRUE(certificate.IsSelfSigned());
  // Written back with the critical flag always present (FALSE here).
  TBytes written = certificate.EncodeExtensions();
  EXPECT_EQ(base::BytesToHex(written), "30200603551D0E0101000416041477B90BE0006D0F44C517EEB4D6ED54DA32A93FF5");
  // openssl x509 -fingerprint -sha1 and -md5
  EXPECT_EQ(base::BytesToHex(certificate.GetHashSHA1()), "00DAB95830BBE312EBC40ADD793D2BC264309E53");
  EXPECT_EQ(base::BytesToHex(certificate.GetHashMD5()), "0051DE5109E1B85406662D401B039991");
  TX509Certificate same = Load(der);
  EXPECT_TRUE(certificate.Equals(same));
  EXPECT_FALSE(certificate.Equals(Load(*base::Base64Decode(PemBody("token_pki/two_cn.pem")))));
}

TEST(X509Certificate, TakesDerOrBase64InEitherWidth) {
  TBytes der = test_support::ReadTestData("token_cert.der");
  std::string body = PemBody("token_cert.pem");
  EXPECT_EQ(Load(Bytes(body)).Der(), der);
  TBytes wide;
  for (char c : body) wide.insert(wide.end(), {static_cast<std::uint8_t>(c), 0});
  EXPECT_EQ(Load(wide).Der(), der);
  // A PEM text with its armour lines is neither form and does not parse.
  EXPECT_EQ(ErrorOf(test_support::ReadTestData("token_cert.pem")), "Invalid certificate data");
  // Bytes after the certificate are dropped.
  TBytes trailing = der;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(Load(trailing).Der(), der);
}

TEST(X509Certificate, RefusesWhatIsTooLongOrMalformed) {
  TBytes large = test_support::ReadTestData("token_pki/large_32768.der");
  EXPECT_EQ(Load(large).Der().size(), 32768u);
  large.push_back(0);
  EXPECT_EQ(ErrorOf(large), "Certificate is too long");

  TBytes der = test_support::ReadTestData("token_cert.der");
  // A version-1 certificate that carries extensions.
  TBytes v1 = der;
  const TBytes version = {0xA0, 0x03, 0x02, 0x01, 0x02};
  auto at = std::search(v1.begin(), v1.end(), version.begin(), version.end());
  ASSERT_NE(at, v1.end());
  at[4] = 0x00;
  EXPECT_EQ(ErrorOf(v1), "Invalid certificate data");
  // Cut short anywhere.
  for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(10), der.size() / 2, der.size() - 1})
    EXPECT_EQ(ErrorOf(TBytes(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(length))),
              "Invalid certificate data")
        << length;
}

TEST(X509Certificate, NamesKeepEveryAttribute) {
  TX509Certificate twoNames = Load(*base::Base64Decode(PemBody("token_pki/two_cn.pem")));
  EXPECT_EQ(twoNames.SubjectFields().CommonName, "second");
  ASSERT_EQ(twoNames.SubjectName().Entries().size(), 3u);
  EXPECT_EQ(twoNames.SubjectName().Entries()[0].Value, Bytes("first"));

  TX509Certificate multi = Load(*base::Base64Decode(PemBody("token_pki/multi_rdn.pem")));
  ASSERT_EQ(multi.SubjectName().Entries().size(), 3u);
  EXPECT_EQ(multi.SubjectName().Entries()[0].Group, 0);
  EXPECT_EQ(multi.SubjectName().Entries()[1].Group, 0);
  EXPECT_EQ(multi.SubjectName().Entries()[2].Group, 1);
  // Written back with one SET an attribute.
  TBytes written = multi.WriteSubjectName();
  EXPECT_EQ(written[0], 0x30);
  int sets = 0;
  for (std::size_t i = 2; i < written.size(); i += 2 + written[i + 1]) sets += written[i] == 0x31;
  EXPECT_EQ(sets, 3);

  TX509Certificate bmp = Load(*base::Base64Decode(PemBody("token_pki/bmp_issuer.pem")));
  EXPECT_EQ(bmp.IssuerFields().CommonName, "测试BMP");
  EXPECT_EQ(bmp.IssuerName().Entries()[0].Tag, 0x1E);
  EXPECT_EQ(bmp.IssuerName().Entries()[0].Value, base::HexToBytes("6D4B8BD50042004D0050"));
}

TEST(X509Certificate, ReadsBothTimeForms) {
  // Days since 1899-12-30, as Python's datetime counts them.
  struct TCase {
    std::uint8_t Tag;
    const char* Text;
    double Days;
  };
  const TCase cases[] = {
      {0x17, "491231235959Z", 54788.0 + 86399.0 / 86400},  // 2049-12-31
      {0x17, "500101000000Z", 18264.0},                    // 1950-01-01
      {0x17, "240229120000Z", 45351.5},                    // 2024-02-29 noon
      {0x18, "20500101000000Z", 54789.0},
      {0x18, "20240229120000.250Z", 45351.5 + 0.25 / 86400},
      {0x17, "2402", 0.0},
  };
  for (const TCase& c : cases) EXPECT_NEAR(DecodeAsn1Time(c.Tag, Bytes(c.Text)), c.Days, 1e-9) << c.Text;
  EXPECT_THROW(DecodeAsn1Time(0x17, Bytes("230230000000Z")), ECertificateError);
}

// An X9.42 Diffie-Hellman certificate (make-dh-cert.sh): its key material
// holds openssl's p, g and y.
TEST(X509Certificate, DiffieHellmanKeyTakesTheDomainOfItsCertificate) {
  const TX509Certificate certificate = Load(Bytes(PemBody("token_pki/dh_cert.pem")));
  ASSERT_TRUE(certificate.KeyMaterial());
  std::int32_t size = 0;
  certificate.KeyMaterial()->SavePublic(nullptr, size);
  TBytes spki(static_cast<std::size_t>(size));
  certificate.KeyMaterial()->SavePublic(spki.data(), size);
  const auto values = crypto::DecodeDLPublicKey(asn1::alg::DH, spki);
  ASSERT_TRUE(values);
  const TBytes text = test_support::ReadTestData("token_pki/dh_cert_values.txt");
  std::string hex[3];
  std::size_t at = 0;
  for (std::string& line : hex) {
    const std::size_t end = std::find(text.begin() + at, text.end(), '\n') - text.begin();
    line.assign(text.begin() + at, text.begin() + end);
    at = end + 1;
  }
  EXPECT_EQ(base::BytesToHex(values->P), hex[0]);
  EXPECT_EQ(base::BytesToHex(values->G), hex[1]);
  EXPECT_EQ(base::BytesToHex(values->Y), hex[2]);
}

}  // namespace
}  // namespace token::pki

namespace token::pki {
namespace {

std::string IsoTime(double days) {
  // Days since 1899-12-30 back to a civil date (UTC), to the second.
  long long seconds = std::llround(days * 86400.0);
  long long z = seconds / 86400 - 25569 + 719468;
  long long secondOfDay = seconds % 86400;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, month, day, secondOfDay / 3600,
                secondOfDay / 60 % 60, secondOfDay % 60);
  return text;
}

// Every certificate of the system's CA bundle, against what openssl x509 read.
// A copy's key material is a clone of the original's (so what was set on
// the key carries over), with the private part only when asked for.
TEST(X509Certificate, CopiesCloneTheKeyMaterial) {
  TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  certificate.LoadKeyFromBuffer(test_support::ReadTestData("token_key.pem"));
  ASSERT_TRUE(certificate.PrivateKeyExists());
  certificate.KeyMaterial()->SetPKCS11KeyHandle(0x1234);
  for (bool withKey : {false, true}) {
    SCOPED_TRACE(withKey);
    TX509Certificate copy;
    certificate.CloneTo(copy, withKey);
    ASSERT_TRUE(copy.KeyMaterial());
    EXPECT_NE(copy.KeyMaterial(), certificate.KeyMaterial());
    EXPECT_EQ(copy.PrivateKeyExists(), withKey);
    EXPECT_TRUE(copy.KeyMaterial()->GetIsPublic());
    EXPECT_EQ(base::BytesToHex(copy.KeyMaterial()->FKey->GetKeyProp(crypto::prop::PKCS11KeyHandleProp, {})),
              "00001234");
  }
  EXPECT_TRUE(certificate.PrivateKeyExists());
}

// Keys of RSA-PSS and RSA-OAEP certificates carry the identifier's
// parameters, and a DSA key written as SEQUENCE { p, q, g, y } without
// parameters is the same key as the usual form.
TEST(X509Certificate, KeyMaterialOfEveryKeyForm) {
  auto load = [](const char* file) {
    auto certificate = std::make_unique<TX509Certificate>();
    certificate->LoadFromBuffer(test_support::ReadTestData(std::string("token_pkcs11/") + file));
    return certificate;
  };
  const auto pss = load("rsa_pss_cert.der");
  auto* pssKey = dynamic_cast<crypto::TRSAKeyMaterial*>(pss->KeyMaterial().get());
  ASSERT_TRUE(pssKey);
  EXPECT_EQ(pssKey->KeyFormat, 2);
  EXPECT_EQ(pssKey->GetBits(), 1024);
  crypto::TRSAPublicKeyCrypto verifier(asn1::oid::RsassaPss, nullptr, nullptr);
  verifier.SetKeyMaterial(pssKey);
  verifier.SetHashAlgorithm(asn1::alg::SHA256);
  verifier.SetMGFHashAlgorithm(asn1::alg::SHA256);
  verifier.SetSaltSize(32);
  const TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  EXPECT_EQ(verifier.Verify(text, test_support::ReadTestData("token_pkcs11/rsa_pss_signed_text.sig")),
            crypto::verdict::Valid);

  const auto oaep = load("rsa_oaep_cert.der");
  auto* oaepKey = dynamic_cast<crypto::TRSAKeyMaterial*>(oaep->KeyMaterial().get());
  ASSERT_TRUE(oaepKey);
  EXPECT_EQ(oaepKey->KeyFormat, 1);
  TX509Certificate plain;
  plain.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  auto* plainKey = dynamic_cast<crypto::TRSAKeyMaterial*>(plain.KeyMaterial().get());
  ASSERT_TRUE(plainKey);
  EXPECT_EQ(oaepKey->GetPublicModulus(), plainKey->GetPublicModulus());
  EXPECT_EQ(oaepKey->GetBits(), 2048);

  const auto four = load("dsa_four_integers_cert.der");
  const auto usual = load("dsa_cert.der");
  ASSERT_TRUE(four->KeyMaterial());
  ASSERT_TRUE(usual->KeyMaterial());
  EXPECT_EQ(four->KeyMaterial()->GetBits(), 1024);
  EXPECT_TRUE(four->KeyMaterial()->Equals(*usual->KeyMaterial(), true));
}

// The leaf's key names DSA without parameters (its domain is the CA's): its
// key material holds y alone, exports it without a domain and cannot verify,
// while the CA's key still verifies the leaf's signature (made by openssl).
TEST(X509Certificate, DsaKeyWithoutParametersHoldsYAlone) {
  const TX509Certificate leaf = Load(test_support::ReadTestData("token_pki/dsa_bare_leaf.der"));
  const TX509Certificate ca = Load(*base::Base64Decode(PemBody("token_pki/dsa_bare_ca.pem")));
  EXPECT_EQ(leaf.PublicKeyAlgorithm(), asn1::alg::CertDSA);
  ASSERT_TRUE(leaf.KeyMaterial());
  EXPECT_FALSE(leaf.PrivateKeyExists());
  EXPECT_EQ(leaf.KeyMaterial()->GetBits(), 0);
  const TBytes exported = crypto::ExportedKey(*leaf.KeyMaterial()->FKey, false);
  const std::optional<crypto::TDLKeyValues> values = crypto::DecodeDLPublicKey(asn1::alg::DSA, exported);
  ASSERT_TRUE(values);
  EXPECT_TRUE(values->P.empty() && values->Q.empty() && values->G.empty());
  const asn1::TDecodedElement y = asn1::DecodeASN1SingleElement(leaf.PublicKey());
  EXPECT_EQ(values->Y, crypto::StripLeadingZeros(y.Content));

  EXPECT_TRUE(leaf.VerifySignatureWith(ca));
  EXPECT_FALSE(leaf.VerifySignatureWith(leaf));  // y alone verifies nothing, and does not crash
  EXPECT_FALSE(ca.VerifySignatureWith(leaf));
}

TEST(X509Certificate, ReadsTheCaBundleAsOpenSslDoes) {
  TBytes bundle = test_support::ReadTestData("token_pki/ca_bundle.der");
  TBytes listing = test_support::ReadTestData("token_pki/ca_bundle_openssl.txt");
  std::string text(listing.begin(), listing.end());
  std::size_t offset = 0, count = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    ASSERT_EQ(fields.size(), 5u) << line;
    std::size_t size = std::stoul(fields[0]);
    TBytes der(bundle.begin() + static_cast<std::ptrdiff_t>(offset),
               bundle.begin() + static_cast<std::ptrdiff_t>(offset + size));
    offset += size;
    ++count;
    TX509Certificate certificate = Load(der);
    EXPECT_EQ(certificate.Der(), der) << fields[4];
    std::string serial = base::BytesToHex(certificate.GetSerialNumber());
    while (serial.size() > 2 && serial.compare(0, 2, "00") == 0) serial.erase(0, 2);
    EXPECT_EQ(serial, fields[1]) << fields[4];
    EXPECT_EQ(IsoTime(certificate.NotBefore()), fields[2]) << fields[4];
    EXPECT_EQ(IsoTime(certificate.NotAfter()), fields[3]) << fields[4];
    EXPECT_EQ(certificate.SubjectFields().CommonName, fields[4]);
  }
  EXPECT_EQ(offset, bundle.size());
  EXPECT_GT(count, 100u);
}

}  // namespace
}  // namespace token::pki
