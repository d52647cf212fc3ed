#include "token/pki/cert_storage.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_data.h"
#include "token/crypto/crypto_provider_manager.h"

namespace token::pki {
namespace {

// A certificate from a PEM fixture (its Base64 body, as the reader takes it).
TX509Certificate FromPem(const std::string& name) {
  TBytes pem = test_support::ReadTestData("token_pki/" + name);
  std::string text(pem.begin(), pem.end());
  std::size_t begin = text.find('\n') + 1;
  std::string body = text.substr(begin, text.find("-----END") - begin);
  TX509Certificate certificate;
  certificate.LoadFromBuffer(TBytes(body.begin(), body.end()));
  return certificate;
}

// chain_leaf.pem is issued by chain_ca.pem; chain_ca_other_key.pem has the
// CA's name and serial but another key (and so another key identifier).
class CertStorage : public ::testing::Test {
 protected:
  TX509Certificate Ca = FromPem("chain_ca.pem");
  TX509Certificate Leaf = FromPem("chain_leaf.pem");
  TX509Certificate OtherCa = FromPem("chain_ca_other_key.pem");
  // Inside the validity of all three.
  double Moment = Leaf.NotBefore() + 1;
};

TEST_F(CertStorage, KeepsCopiesInOrder) {
  TMemoryCertStorage storage;
  Leaf.SetKeyLink(TTokenKeyLink{1, 2, true});
  storage.Add(Leaf, false);
  storage.Add(Leaf, true);
  storage.CryptoProviderManager = &crypto::DefaultCryptoProviderManager();
  storage.Add(Ca, true);
  ASSERT_EQ(storage.GetCount(), 3);
  EXPECT_EQ(storage.GetCertificate(1).CryptoProviderManager, nullptr);
  EXPECT_EQ(storage.GetCertificate(2).CryptoProviderManager, &crypto::DefaultCryptoProviderManager());
  EXPECT_FALSE(storage.GetCertificate(0).PrivateKeyExists());
  EXPECT_TRUE(storage.GetCertificate(1).PrivateKeyExists());
  EXPECT_EQ(storage.IndexOf(Leaf), 0);
  EXPECT_EQ(storage.IndexOf(OtherCa), -1);
  EXPECT_EQ(storage.IndexOfSHA1(Ca.GetHashSHA1()), 2);
  EXPECT_TRUE(storage.Contains(Ca));
  EXPECT_FALSE(storage.Contains(OtherCa));
  for (int index : {-1, 3}) {
    EXPECT_EQ(storage.Certificate(index), nullptr) << index;
    EXPECT_THROW(storage.GetCertificate(index), asn1::EBaseError) << index;
  }

  storage.SetModified(false);
  storage.Remove(7);
  EXPECT_TRUE(storage.Modified());
  storage.Remove(0);
  EXPECT_EQ(storage.IndexOf(Leaf), 0);
  EXPECT_TRUE(storage.GetCertificate(0).PrivateKeyExists());

  TMemoryCertStorage other;
  storage.ExportTo(other);
  EXPECT_EQ(other.GetCount(), 2);
  EXPECT_TRUE(other.GetCertificate(0).PrivateKeyExists());
  storage.Clear();
  EXPECT_EQ(storage.GetCount(), 0);
  EXPECT_EQ(other.GetCount(), 2);
}

TEST_F(CertStorage, ImportsOnlyWhatIsMissing) {
  TMemoryCertStorage storage;
  storage.Add(Ca, true);
  const TX509Certificate* chain[] = {&OtherCa, &Leaf, &Ca};
  storage.ImportFrom(chain, false);
  ASSERT_EQ(storage.GetCount(), 2);
  EXPECT_EQ(storage.IndexOf(Leaf), 1);
  storage.ImportFrom(chain);
  EXPECT_EQ(storage.GetCount(), 3);
  EXPECT_EQ(storage.IndexOf(OtherCa), 2);
}

TEST_F(CertStorage, FindsIssuersByNameAndKeyIdentifier) {
  TMemoryCertStorage storage;
  storage.Add(OtherCa, true);
  storage.Add(Leaf, true);
  storage.Add(Ca, true);
  EXPECT_TRUE(storage.IsIssuer(Leaf, Ca));
  EXPECT_FALSE(storage.IsIssuer(Leaf, OtherCa));  // the key identifiers differ
  EXPECT_FALSE(storage.IsIssuer(Ca, Leaf));
  EXPECT_EQ(storage.GetIssuerIndex(Leaf), 2);
  EXPECT_EQ(storage.GetIssuerIndex(Ca), -1);  // the CA itself does not count
  storage.Options = 0;
  EXPECT_TRUE(storage.IsIssuer(Leaf, OtherCa));
  EXPECT_EQ(storage.GetIssuerIndex(Leaf), 0);
  EXPECT_EQ(storage.GetIssuerIndex(Ca), 0);
}

TEST_F(CertStorage, ValidatesAgainstItsCertificates) {
  EXPECT_TRUE(Ca.VerifySelfSignature());
  EXPECT_TRUE(Leaf.VerifySignatureWith(Ca));
  EXPECT_FALSE(Leaf.VerifySignatureWith(OtherCa));
  EXPECT_FALSE(Leaf.VerifySelfSignature());

  TMemoryCertStorage empty;
  int reason = -1;
  EXPECT_EQ(empty.Validate(Ca, reason, false, Moment), cvSelfSigned);
  EXPECT_EQ(reason, 0);
  EXPECT_EQ(empty.Validate(Leaf, reason, false, Moment), cvInvalid);
  EXPECT_EQ(reason, vrIssuerNotFound);
  EXPECT_EQ(empty.Validate(Ca, reason, false, Ca.NotAfter() + 1), cvInvalid);
  EXPECT_EQ(reason, vrExpired);
  EXPECT_EQ(empty.Validate(Leaf, reason, false, Leaf.NotBefore() - 1), cvInvalid);
  EXPECT_EQ(reason, vrNotYetValid | vrIssuerNotFound);

  // A wrong key first, then the real issuer: the bad signature it left is
  // cleared and the result follows.
  TMemoryCertStorage storage;
  storage.Options = 0;
  storage.Add(OtherCa, true);
  EXPECT_EQ(storage.Validate(Leaf, reason, false, Moment), cvInvalid);
  EXPECT_EQ(reason, vrBadSignature);
  storage.Add(Ca, true);
  EXPECT_EQ(storage.Validate(Leaf, reason, false, Moment), cvOk);
  EXPECT_EQ(reason, 0);
  // The storage's own dates count only when asked for.
  EXPECT_EQ(storage.Validate(Leaf, reason, true, Leaf.NotAfter() + 1), cvInvalid);
  EXPECT_EQ(reason, vrExpired);

  struct TListsEverything : TRevocationList {
    bool IsListed(const TX509Certificate&) const override { return true; }
  } crl;
  storage.CRL = &crl;
  EXPECT_EQ(storage.Validate(Leaf, reason, false, Moment), cvInvalid);
  EXPECT_EQ(reason, vrRevoked);

  // A certificate held in the storage itself is trusted as it stands.
  TMemoryCertStorage holding;
  holding.Add(Leaf, false);
  EXPECT_EQ(holding.Validate(Leaf, reason, false, Moment), cvOk);
}

// Chains that openssl req and x509 signed with each scheme (see
// make-signature-chains.sh; openssl verify accepts each leaf), and a GOST R
// 34.10-94 chain signed by make-gost94-chain.py.
TEST(CertificateSignatures, VerifyForEveryScheme) {
  const char* const schemes[] = {"pss", "dsa", "p256", "p384", "gost94"};
  for (const char* scheme : schemes) {
    SCOPED_TRACE(scheme);
    TX509Certificate ca = FromPem(std::string("sig_") + scheme + "_ca.pem");
    TX509Certificate leaf = FromPem(std::string("sig_") + scheme + "_leaf.pem");
    EXPECT_TRUE(ca.VerifySelfSignature());
    EXPECT_TRUE(leaf.VerifySignatureWith(ca));
    EXPECT_FALSE(leaf.VerifySelfSignature());
    TMemoryCertStorage storage;
    storage.Add(ca, false);
    int reason = -1;
    EXPECT_EQ(storage.Validate(leaf, reason, false, leaf.NotBefore() + 1), cvOk);
    EXPECT_EQ(reason, 0);
    // Another scheme's CA of the same shape never verifies the leaf.
    for (const char* other : schemes) {
      if (other == scheme) continue;
      EXPECT_FALSE(leaf.VerifySignatureWith(FromPem(std::string("sig_") + other + "_ca.pem"))) << other;
    }
  }
  // openssl's gost engine signed this GOST R 34.10-2001 certificate.
  TX509Certificate gost2001;
  gost2001.LoadFromBuffer(test_support::ReadTestData("token_pki/gost_cert.der"));
  EXPECT_TRUE(gost2001.VerifySelfSignature());
  // A signature changed in its last byte is refused.
  for (const char* scheme : {"p256", "gost94"}) {
    SCOPED_TRACE(scheme);
    TBytes der = FromPem(std::string("sig_") + scheme + "_leaf.pem").Der();
    der.back() ^= 0x01;
    TX509Certificate altered;
    altered.LoadFromBuffer(der);
    EXPECT_FALSE(altered.VerifySignatureWith(FromPem(std::string("sig_") + scheme + "_ca.pem")));
  }
}

}  // namespace
}  // namespace token::pki
