#include <gtest/gtest.h>

#include <string>

#include "base/hex.h"
#include "tests/support/test_data.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {
namespace {

TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

// many_extensions.pem as openssl x509 -text shows it: two policies, the
// first with a CPS and a user notice (Test Org, 1, 7, "Explicit words");
// mapping 1.2.3.4:1.2.3.9; require 3, inhibit 5; DNS .example.com permitted,
// IP 10.0.0.0/8 excluded; a CRL point with key and CA compromise; OCSP and CA
// issuers locations; a Netscape comment and base URL; a private key usage
// period over 2027.
TEST(Extensions, ReadsWhatOpenSslWrote) {
  TBytes pem = test_support::ReadTestData("token_pki/many_extensions.pem");
  std::string text(pem.begin(), pem.end());
  std::size_t begin = text.find('\n') + 1;
  TX509Certificate certificate;
  certificate.LoadFromBuffer(Bytes(text.substr(begin, text.find("-----END") - begin)));
  const TCertificateExtensions& e = certificate.KnownExtensions();

  const std::uint32_t expected = ceCertificatePolicies | cePolicyMappings | cePolicyConstraints | ceNameConstraints |
                                 ceCrlDistributionPoints | ceAuthorityInformationAccess | ceNetscapeComment |
                                 ceNetscapeBaseUrl | cePrivateKeyUsagePeriod | ceSubjectKeyIdentifier |
                                 ceAuthorityKeyIdentifier;
  EXPECT_EQ(e.Included, expected);

  ASSERT_EQ(e.Policies.size(), 2u);
  EXPECT_EQ(base::BytesToHex(e.Policies[0].PolicyOid), "2A0304");
  EXPECT_EQ(e.Policies[0].CpsUri, "http://cps.example.com/");
  EXPECT_EQ(e.Policies[0].UserNotice.Organization, "Test Org");
  EXPECT_EQ(e.Policies[0].UserNotice.NoticeNumbers, (std::vector<std::int32_t>{1, 7}));
  EXPECT_EQ(e.Policies[0].UserNotice.ExplicitText, "Explicit words");
  EXPECT_EQ(base::BytesToHex(e.Policies[1].PolicyOid), "2A0305");
  EXPECT_TRUE(e.Policies[1].CpsUri.empty());

  ASSERT_EQ(e.PolicyMappings.size(), 1u);
  EXPECT_EQ(base::BytesToHex(e.PolicyMappings[0].IssuerDomainPolicy), "2A0304");
  EXPECT_EQ(base::BytesToHex(e.PolicyMappings[0].SubjectDomainPolicy), "2A0309");
  EXPECT_EQ(e.RequireExplicitPolicy, 3);
  EXPECT_EQ(e.InhibitPolicyMapping, 5);

  ASSERT_EQ(e.PermittedSubtrees.size(), 1u);
  EXPECT_EQ(e.PermittedSubtrees[0].Base.Kind, TGeneralName::gnDnsName);
  EXPECT_EQ(e.PermittedSubtrees[0].Base.DnsName, ".example.com");
  ASSERT_EQ(e.ExcludedSubtrees.size(), 1u);
  EXPECT_EQ(e.ExcludedSubtrees[0].Base.Kind, TGeneralName::gnIpAddress);

  ASSERT_EQ(e.DistributionPoints.size(), 1u);
  ASSERT_EQ(e.DistributionPoints[0].Name.size(), 1u);
  EXPECT_EQ(e.DistributionPoints[0].Name[0].Uri, "http://crl.example.com/ca.crl");
  EXPECT_EQ(e.DistributionPoints[0].Reasons, 0x06);
  EXPECT_TRUE(e.DistributionPoints[0].CrlIssuer.empty());

  ASSERT_EQ(e.AuthorityInformationAccess.size(), 2u);
  EXPECT_EQ(base::BytesToHex(e.AuthorityInformationAccess[0].AccessMethod), "2B06010505073001");
  EXPECT_EQ(e.AuthorityInformationAccess[0].AccessLocation.Uri, "http://ocsp.example.com/");
  EXPECT_EQ(e.AuthorityInformationAccess[1].AccessLocation.Uri, "http://ca.example.com/ca.der");

  EXPECT_EQ(e.NetscapeComment, "Made for tests");
  EXPECT_EQ(e.NetscapeBaseUrl, "http://base.example.com/");
  EXPECT_DOUBLE_EQ(e.PrivateKeyNotBefore, DecodeAsn1Time(0x18, Bytes("20270101000000Z")));
  EXPECT_DOUBLE_EQ(e.PrivateKeyNotAfter, DecodeAsn1Time(0x18, Bytes("20280101000000Z")));

  // A second load starts afresh.
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  EXPECT_EQ(certificate.KnownExtensions().Included & ceCertificatePolicies, 0u);
  EXPECT_TRUE(certificate.KnownExtensions().Policies.empty());
  EXPECT_TRUE(certificate.KnownExtensions().NetscapeComment.empty());
}

// Hand-made values: the reason bits, a relative distinguished name as the
// point's name, text and attribute extensions.
TEST(Extensions, ReadsTheRarerForms) {
  TCertificateExtensions e;
  e.Read(base::HexToBytes("551D1F"), false, base::HexToBytes("30133011A00CA10A300806035504030C0141810100"));
  ASSERT_EQ(e.DistributionPoints.size(), 1u);
  EXPECT_EQ(e.DistributionPoints[0].Reasons, 0);  // a reasons BIT STRING without bytes
  ASSERT_EQ(e.DistributionPoints[0].Name.size(), 1u);
  EXPECT_EQ(e.DistributionPoints[0].Name[0].Kind, TGeneralName::gnDirectoryName);
  ASSERT_EQ(e.DistributionPoints[0].Name[0].DirectoryName.GetCount(), 1);
  EXPECT_EQ(e.DistributionPoints[0].Name[0].DirectoryName.GetValue(0), Bytes("A"));

  // b1 = 0xFF, b2 = 0x07: 0x780 of b1 + 256 b2, and the six flags of b1's bits 0x40 to 0x02.
  e.Read(base::HexToBytes("551D1F"), false, base::HexToBytes("30073005810307FF07"));
  ASSERT_EQ(e.DistributionPoints.size(), 1u);
  EXPECT_EQ(e.DistributionPoints[0].Reasons, 0x7FE);
  EXPECT_TRUE(e.DistributionPoints[0].Name.empty());

  e.Read(base::HexToBytes("6086480186F8420108"), false, base::HexToBytes("1A0474657874"));
  EXPECT_EQ(e.NetscapeCaPolicy, "text");
  e.Read(base::HexToBytes("550403"), false, base::HexToBytes("0C0474657874"));  // UTF8String: not a text form
  EXPECT_TRUE(e.Included & ceCommonName);
  EXPECT_TRUE(e.CommonName.empty());

  e.Read(base::HexToBytes("551D09"), false, base::HexToBytes("300F300D060355040D3106130141130142"));
  ASSERT_EQ(e.SubjectDirectoryAttributes.size(), 1u);
  EXPECT_EQ(base::BytesToHex(e.SubjectDirectoryAttributes[0].Type), "55040D");
  EXPECT_EQ(e.SubjectDirectoryAttributes[0].Values,
            (std::vector<TBytes>{base::HexToBytes("130141"), base::HexToBytes("130142")}));
}

// A certificate's reader is lenient; a strict one refuses what a critical
// extension cannot be, and unknown extensions are kept whole either way.
TEST(Extensions, CriticalValuesAreJudgedOnlyByAStrictReader) {
  const TBytes keyUsage = {0x55, 0x1D, 0x0F}, keyId = {0x55, 0x1D, 0x0E}, unknown = {0x2A, 0x03, 0x04};
  const TBytes notABitString = base::HexToBytes("0401FF"), octets = base::HexToBytes("0402ABCD");
  struct TCase {
    const char* What;
    const TBytes& Oid;
    bool Critical, Strict;
    const TBytes& Value;
    const char* Error;  // none: read without complaint
  };
  const TCase cases[] = {
      {"malformed, critical, strict", keyUsage, true, true, notABitString,
       "Unrecognized critical certificate extension"},
      {"malformed, critical, lenient", keyUsage, true, false, notABitString, nullptr},
      {"malformed, not critical, strict", keyUsage, false, true, notABitString, nullptr},
      {"key identifier marked critical, strict", keyId, true, true, octets,
       "Non-critical extension is marked as critical"},
      {"key identifier marked critical, lenient", keyId, true, false, octets, nullptr},
      {"unknown and critical, strict", unknown, true, true, octets, nullptr},
  };
  for (const TCase& c : cases) {
    TCertificateExtensions extensions;
    try {
      extensions.Read(c.Oid, c.Critical, c.Value, c.Strict);
      EXPECT_EQ(c.Error, nullptr) << c.What;
    } catch (const ECertificateError& error) {
      EXPECT_STREQ(error.what(), c.Error) << c.What;
    }
  }
  TCertificateExtensions extensions;
  extensions.Read(keyId, true, octets);
  EXPECT_EQ(extensions.SubjectKeyIdentifier, base::HexToBytes("ABCD"));
  extensions.Read(unknown, true, octets);
  ASSERT_EQ(extensions.Others.size(), 1u);
  EXPECT_TRUE(extensions.Others[0].Critical);
  EXPECT_EQ(extensions.Others[0].Value, octets);
  EXPECT_EQ(extensions.Included, ceSubjectKeyIdentifier);
}

}  // namespace
}  // namespace token::pki
