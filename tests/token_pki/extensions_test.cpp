/*
 * Checks that certificate extensions are read into typed fields, judged by their critical flag and
 * written back as DER. Values arrive by two routes: a whole certificate is loaded and its
 * KnownExtensions compared, or a TExtensionReader is handed one OID, flag and value at a time and
 * fills the TCertificateExtensions it was given. Included collects a bit for each recognised
 * extension, while an unknown one goes to Others. Further tests set values on single extension
 * objects, or encode loaded ones again and compare the bytes with the certificate's own. OIDs are
 * given as content bytes, without tag and length.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/hex.h"
#include "tests/support/test_data.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {
namespace {

// Copies the characters as they stand and decodes no hex, so it suits Base64 text, time strings
// and name values; hex goes through base::HexToBytes.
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
  // Cuts out the Base64 body: it starts after the line break that ends the BEGIN line and stops
  // before the END marker. Inner line breaks stay in and are left to the loader.
  std::size_t begin = text.find('\n') + 1;
  TX509Certificate certificate;
  certificate.LoadFromBuffer(Bytes(text.substr(begin, text.find("-----END") - begin)));
  const TCertificateExtensions& e = certificate.KnownExtensions();

  // Compared for equality below, so an unexpected extra bit fails just as a missing one does. The
  // two key identifiers are in the certificate as well and must be listed.
  const std::uint32_t expected = ceCertificatePolicies | cePolicyMappings | cePolicyConstraints | ceNameConstraints |
                                 ceCrlDistributionPoints | ceAuthorityInformationAccess | ceNetscapeComment |
                                 ceNetscapeBaseUrl | cePrivateKeyUsagePeriod | ceSubjectKeyIdentifier |
                                 ceAuthorityKeyIdentifier;
  EXPECT_EQ(e.Included, expected);

  ASSERT_EQ(e.CertificatePolicies.Policies.size(), 2u);
  // The first byte packs two arcs: 0x2A is 42 = 40 * 1 + 2, giving 1.2, and 03 04 completes
  // 1.2.3.4. The second policy, 2A0305, is 1.2.3.5.
  EXPECT_EQ(base::BytesToHex(e.CertificatePolicies.Policies[0].PolicyOid), "2A0304");
  EXPECT_EQ(e.CertificatePolicies.Policies[0].CpsUri, "http://cps.example.com/");
  EXPECT_EQ(e.CertificatePolicies.Policies[0].UserNotice.Organization, "Test Org");
  EXPECT_EQ(e.CertificatePolicies.Policies[0].UserNotice.NoticeNumbers, (std::vector<std::int32_t>{1, 7}));
  EXPECT_EQ(e.CertificatePolicies.Policies[0].UserNotice.ExplicitText, "Explicit words");
  EXPECT_EQ(base::BytesToHex(e.CertificatePolicies.Policies[1].PolicyOid), "2A0305");
  EXPECT_TRUE(e.CertificatePolicies.Policies[1].CpsUri.empty());

  ASSERT_EQ(e.PolicyMappings.Mappings.size(), 1u);
  EXPECT_EQ(base::BytesToHex(e.PolicyMappings.Mappings[0].IssuerDomainPolicy), "2A0304");
  EXPECT_EQ(base::BytesToHex(e.PolicyMappings.Mappings[0].SubjectDomainPolicy), "2A0309");
  EXPECT_EQ(e.PolicyConstraints.RequireExplicitPolicy, 3);
  EXPECT_EQ(e.PolicyConstraints.InhibitPolicyMapping, 5);

  ASSERT_EQ(e.NameConstraints.PermittedSubtrees.size(), 1u);
  EXPECT_EQ(e.NameConstraints.PermittedSubtrees[0].Base.Kind, TGeneralName::gnDnsName);
  EXPECT_EQ(e.NameConstraints.PermittedSubtrees[0].Base.DnsName, ".example.com");
  ASSERT_EQ(e.NameConstraints.ExcludedSubtrees.size(), 1u);
  EXPECT_EQ(e.NameConstraints.ExcludedSubtrees[0].Base.Kind, TGeneralName::gnIpAddress);

  ASSERT_EQ(e.CRLDistributionPoints.DistributionPoints.size(), 1u);
  ASSERT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Name.size(), 1u);
  EXPECT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Name[0].Uri, "http://crl.example.com/ca.crl");
  // Key compromise and CA compromise are reasons 1 and 2, and reason n is held as 1 << n, so 0x02
  // | 0x04 gives 0x06.
  EXPECT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Reasons, 0x06);
  EXPECT_TRUE(e.CRLDistributionPoints.DistributionPoints[0].CrlIssuer.empty());

  ASSERT_EQ(e.AuthorityInformationAccess.Descriptions.size(), 2u);
  // This is 1.3.6.1.5.5.7.48.1, the OCSP access method; the order of the descriptions is that of
  // the certificate.
  EXPECT_EQ(base::BytesToHex(e.AuthorityInformationAccess.Descriptions[0].AccessMethod), "2B06010505073001");
  EXPECT_EQ(e.AuthorityInformationAccess.Descriptions[0].AccessLocation.Uri, "http://ocsp.example.com/");
  EXPECT_EQ(e.AuthorityInformationAccess.Descriptions[1].AccessLocation.Uri, "http://ca.example.com/ca.der");

  EXPECT_EQ(e.NetscapeComment.Text, "Made for tests");
  EXPECT_EQ(e.NetscapeBaseURL.Text, "http://base.example.com/");
  // 0x18 is the GeneralizedTime tag, which calls for a four-digit year. The expected value goes
  // through the same decoder, so this shows that the right field was read, not that the decoder's
  // scale is right.
  EXPECT_DOUBLE_EQ(e.PrivateKeyUsagePeriod.NotBefore, DecodeAsn1Time(0x18, Bytes("20270101000000Z")));
  EXPECT_DOUBLE_EQ(e.PrivateKeyUsagePeriod.NotAfter, DecodeAsn1Time(0x18, Bytes("20280101000000Z")));

  // A second load starts afresh.
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  // This load takes raw DER where the first took Base64. The bit and the values are checked
  // separately, because clearing Included alone would leave old policies and text in the fields.
  EXPECT_EQ(certificate.KnownExtensions().Included & ceCertificatePolicies, 0u);
  EXPECT_TRUE(certificate.KnownExtensions().CertificatePolicies.Policies.empty());
  EXPECT_TRUE(certificate.KnownExtensions().NetscapeComment.Text.empty());
}

// Hand-made values: the reason bits, a relative distinguished name as the
// point's name, text and attribute extensions.
TEST(Extensions, ReadsTheRarerForms) {
  TCertificateExtensions e;
  // The reader writes into e and false makes it lenient. The same pair serves the whole test, so
  // what one call leaves behind is still there for the next.
  TExtensionReader reader(e, false);
  // Inside the two SEQUENCEs, A0 holds the point's name and A1 within it the form relative to the
  // CRL issuer: one attribute, 550403 (common name) with the UTF8String "A". The closing 81 01 00
  // is the reasons field, whose only byte is the count of unused bits.
  reader.ReadExtension(base::HexToBytes("551D1F"), false,
                       base::HexToBytes("30133011A00CA10A300806035504030C0141810100"));
  ASSERT_EQ(e.CRLDistributionPoints.DistributionPoints.size(), 1u);
  EXPECT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Reasons, 0);  // a reasons BIT STRING without bytes
  ASSERT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Name.size(), 1u);
  // The relative form has no kind of its own here: it comes out as a directory name with a single
  // entry.
  EXPECT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Name[0].Kind, TGeneralName::gnDirectoryName);
  ASSERT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Name[0].DirectoryName.GetCount(), 1);
  EXPECT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Name[0].DirectoryName.GetValue(0), Bytes("A"));

  // b1 = 0xFF, b2 = 0x07: 0x780 of b1 + 256 b2, and the six flags of b1's bits 0x40 to 0x02.
  reader.ReadExtension(base::HexToBytes("551D1F"), false, base::HexToBytes("30073005810307FF07"));
  // Still one point, since reading the same extension again replaces the list instead of adding to
  // it.
  ASSERT_EQ(e.CRLDistributionPoints.DistributionPoints.size(), 1u);
  // b1 + 256 * b2 is 0x7FF; masked with 0x780 it leaves 0x780, and the six flags add 0x7E,
  // together 0x7FE. Bit 0x01 of b1 counts in neither part. The 07 before FF is the unused-bit
  // count, not a flag byte.
  EXPECT_EQ(e.CRLDistributionPoints.DistributionPoints[0].Reasons, 0x7FE);
  EXPECT_TRUE(e.CRLDistributionPoints.DistributionPoints[0].Name.empty());

  // 1A is the VisibleString tag and 04 the length; the four bytes after them spell "text".
  reader.ReadExtension(base::HexToBytes("6086480186F8420108"), false, base::HexToBytes("1A0474657874"));
  EXPECT_EQ(e.NetscapeCAPolicy.Text, "text");
  reader.ReadExtension(base::HexToBytes("550403"), false,
                       base::HexToBytes("0C0474657874"));  // UTF8String: not a text form
  // The bit says that the extension was met, not that its value was understood, so code that needs
  // the text must also check that it is not empty.
  EXPECT_TRUE(e.Included & ceCommonName);
  EXPECT_TRUE(e.CommonName.Text.empty());

  reader.ReadExtension(base::HexToBytes("551D09"), false, base::HexToBytes("300F300D060355040D3106130141130142"));
  ASSERT_EQ(e.SubjectDirectoryAttributes.Attributes.size(), 1u);
  EXPECT_EQ(base::BytesToHex(e.SubjectDirectoryAttributes.Attributes[0].Type), "55040D");
  // Each value of the SET keeps its own tag and length (13 01 before 41), so attributes of any
  // type can be held without being decoded.
  EXPECT_EQ(e.SubjectDirectoryAttributes.Attributes[0].Values,
            (std::vector<TBytes>{base::HexToBytes("130141"), base::HexToBytes("130142")}));
}

// A certificate's reader is lenient; a strict one refuses what a critical
// extension cannot be, and unknown extensions are kept whole either way.
TEST(Extensions, CriticalValuesAreJudgedOnlyByAStrictReader) {
  const TBytes keyUsage = {0x55, 0x1D, 0x0F}, keyId = {0x55, 0x1D, 0x0E}, unknown = {0x2A, 0x03, 0x04},
               policies = {0x55, 0x1D, 0x20};
  const TBytes notABitString = base::HexToBytes("0401FF"), octets = base::HexToBytes("0402ABCD");
  // The outer SEQUENCE is right but holds INTEGER 5 where a policy should be, so the refusal must
  // come from reading the element, not the container.
  const TBytes policyNotASequence = base::HexToBytes("3003020105");
  // Oid and Value refer to the vectors named above, which must outlive the table.
  struct TCase {
    const char* What;
    const TBytes& Oid;
    bool Critical, Strict;
    const TBytes& Value;
    const char* Error;  // none: read without complaint
  };
  // A malformed value is refused only when it is both critical and read strictly. The key
  // identifier rows differ: their value is well formed, and the critical flag itself is the error.
  const TCase cases[] = {
      {"malformed, critical, strict", keyUsage, true, true, notABitString,
       "Unrecognized critical certificate extension"},
      {"malformed, critical, lenient", keyUsage, true, false, notABitString, nullptr},
      {"malformed, not critical, strict", keyUsage, false, true, notABitString, nullptr},
      {"key identifier marked critical, strict", keyId, true, true, octets,
       "Non-critical extension is marked as critical"},
      {"key identifier marked critical, lenient", keyId, true, false, octets, nullptr},
      {"unknown and critical, strict", unknown, true, true, octets, nullptr},
      {"a policy that is no SEQUENCE, critical, strict", policies, true, true, policyNotASequence,
       "Unrecognized critical certificate extension"},
      {"a policy that is no SEQUENCE, not critical, strict", policies, false, true, policyNotASequence, nullptr},
  };
  for (const TCase& c : cases) {
    TCertificateExtensions extensions;
    try {
      // Each case gets fresh extensions, so nothing carries over. The check after the call is
      // reached only when nothing was thrown, and catches a case that should have failed but did
      // not.
      TExtensionReader(extensions, c.Strict).ReadExtension(c.Oid, c.Critical, c.Value);
      EXPECT_EQ(c.Error, nullptr) << c.What;
    } catch (const ECertificateError& error) {
      // With a null Error this comparison fails too, so an unexpected refusal is reported along
      // with the name of its case.
      EXPECT_STREQ(error.what(), c.Error) << c.What;
    }
  }
  TCertificateExtensions extensions;
  TExtensionReader reader(extensions, false);
  reader.ReadExtension(keyId, true, octets);
  EXPECT_EQ(extensions.SubjectKeyIdentifier.KeyIdentifier, base::HexToBytes("ABCD"));
  reader.ReadExtension(unknown, true, octets);
  ASSERT_EQ(extensions.Others.size(), 1u);
  EXPECT_TRUE(extensions.Others[0].Critical);
  EXPECT_EQ(extensions.Others[0].GetValue(), octets);
  // The unknown extension set no bit; it can be found only through Others.
  EXPECT_EQ(extensions.Included, ceSubjectKeyIdentifier);
}

// Each member keeps its own critical flag and OID and writes itself back.
TEST(Extensions, MembersKnowTheirOidsAndWriteThemselves) {
  TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  const TCertificateExtensions& known = certificate.KnownExtensions();
  // openssl x509 -text: basic constraints and key usage critical, the key identifiers not.
  EXPECT_TRUE(known.BasicConstraints.Critical);
  EXPECT_TRUE(known.KeyUsage.Critical);
  EXPECT_FALSE(known.SubjectKeyIdentifier.Critical);
  EXPECT_EQ(known.SubjectKeyIdentifier.SaveToTag(), certificate.EncodeExtensions());
  // The parts are the OID, the critical flag 0101FF and an OCTET STRING around the BIT STRING
  // 030205A0. A0 is 1010 0000 with five unused bits: digital signature and key encipherment.
  EXPECT_EQ(base::BytesToHex(known.KeyUsage.SaveToTag()), "300E0603551D0F0101FF0404030205A0");

  // With true the object starts as the issuer's alternative name, 551D12. SetOID can switch it to
  // the subject's, 551D11, and ignores other OIDs without raising an error.
  TAlternativeNameExtension issuer(true);
  EXPECT_EQ(base::BytesToHex(issuer.GetOID()), "551D12");
  issuer.SetOID(base::HexToBytes("551D0E"));  // not an alternative-name OID
  EXPECT_EQ(base::BytesToHex(issuer.GetOID()), "551D12");
  issuer.SetOID(base::HexToBytes("551D11"));
  EXPECT_EQ(base::BytesToHex(issuer.GetOID()), "551D11");
  TKeyUsageExtension usage;
  usage.SetOID(base::HexToBytes("2A0304"));
  EXPECT_EQ(base::BytesToHex(usage.GetOID()), "551D0F");

  // Without a value read, the value is built from the fields.
  TAuthorityKeyIdentifierExtension authority;
  // The key identifier field, tag 80, is written even when empty, while an empty issuer and serial
  // number are left out.
  EXPECT_EQ(base::BytesToHex(authority.GetValue()), "30028000");
  authority.KeyIdentifier = {0x01, 0x02};
  authority.AuthorityCertSerialNumber = {0x05};
  EXPECT_EQ(base::BytesToHex(authority.GetValue()), "300780020102820105");

  // A value that does not read: raised when critical, kept as far as read otherwise.
  usage.Critical = true;
  // 04 is an OCTET STRING where key usage needs a BIT STRING. Critical is consulted during
  // SetValue, so it has to be set first.
  EXPECT_THROW(usage.SetValue(base::HexToBytes("0401FF")), ECertificateError);
  usage.Critical = false;
  usage.SetValue(base::HexToBytes("03020780"));
  EXPECT_TRUE(usage.DigitalSignature);
  usage.SetValue(base::HexToBytes("0401FF"));
  // The flag from the good value before must not survive a failed read, though the raw bytes are
  // kept and returned by GetValue.
  EXPECT_FALSE(usage.DigitalSignature);
  EXPECT_EQ(base::BytesToHex(usage.GetValue()), "0401FF");
  TCommonName name;
  name.SetValue(base::HexToBytes("13024142"));
  EXPECT_EQ(name.Text, "AB");
  EXPECT_TRUE(name.GetValue().empty());  // a text extension keeps only its text
}

// The values built from the read fields are the bytes openssl wrote.
TEST(Extensions, EncodesKeyIdentifiersAndNamesAsOpenSslDid) {
  auto load = [](const char* name) {
    TBytes pem = test_support::ReadTestData(std::string("token_pki/") + name);
    std::string text(pem.begin(), pem.end());
    std::size_t begin = text.find('\n') + 1;
    TX509Certificate certificate;
    certificate.LoadFromBuffer(Bytes(text.substr(begin, text.find("-----END") - begin)));
    return certificate;
  };
  // Gives the value exactly as stored in the certificate, or empty bytes when the OID is absent,
  // which then fails the comparison with a real encoding.
  auto raw = [](const TX509Certificate& certificate, const TBytes& oid) {
    for (const TExtension& extension : certificate.Extensions())
      if (extension.Oid == oid) return extension.Value;
    return TBytes{};
  };
  const TBytes authorityKeyIdentifier = {0x55, 0x1D, 0x23}, subjectAlternativeName = {0x55, 0x1D, 0x11};
  TX509Certificate named = load("aki_issuer.pem");
  const TCertificateExtensions& e = named.KnownExtensions();
  ASSERT_EQ(e.AuthorityKeyIdentifier.AuthorityCertIssuer.size(), 1u);
  EXPECT_EQ(e.AuthorityKeyIdentifier.AuthorityCertIssuer[0].Kind, TGeneralName::gnDirectoryName);
  EXPECT_EQ(base::BytesToHex(e.AuthorityKeyIdentifier.AuthorityCertSerialNumber), "0A0B");
  // Encode builds the bytes from the fields, whereas GetValue can return the bytes that were read,
  // and comparing those would prove nothing.
  EXPECT_EQ(e.AuthorityKeyIdentifier.Encode(), raw(named, authorityKeyIdentifier));
  TX509Certificate keyOnly = load("many_extensions.pem");
  EXPECT_EQ(keyOnly.KnownExtensions().AuthorityKeyIdentifier.Encode(), raw(keyOnly, authorityKeyIdentifier));
  TX509Certificate alternative = load("alt_names.pem");
  // Byte equality also requires the names to keep their order and their tags.
  EXPECT_EQ(alternative.KnownExtensions().SubjectAlternativeName.Encode(), raw(alternative, subjectAlternativeName));
}

}  // namespace
}  // namespace token::pki
