/*
 * Checks the reading, writing and comparing of certificate alternative names. One test starts from
 * a stored certificate, compares its parsed names, then encodes them and reads the result back, so
 * that reader and writer check one another. The others compare encodings byte for byte, or build a
 * list by hand with tags the reader has to pass over or report.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/hex.h"
#include "tests/support/test_data.h"
#include "token/asn1/der_encoding.h"
#include "token/pki/general_names.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {
namespace {

// The base64 text has to begin on the file's second line: decoding starts after the first newline
// and stops at the END marker.
TX509Certificate LoadPem(const std::string& name) {
  TBytes pem = test_support::ReadTestData(name);
  std::string text(pem.begin(), pem.end());
  std::size_t begin = text.find('\n') + 1;
  TX509Certificate certificate;
  certificate.LoadFromBuffer(*base::Base64Decode(text.substr(begin, text.find("-----END") - begin)));
  return certificate;
}

// The one SEQUENCE of a DER buffer.
const TASN1ConstrainedTag& Parsed(TASN1ConstrainedTag& root, const TBytes& der) {
  EXPECT_TRUE(LoadSingle(root, der));
  // The result points into root, so the caller has to keep root alive while using it.
  return *root.GetConstrained(0);
}

// As openssl x509 -ext subjectAltName prints them.
TEST(GeneralNames, ReadsEveryKindOpenSslWrote) {
  TX509Certificate certificate = LoadPem("token_pki/alt_names.pem");
  const TGeneralNames& names = certificate.KnownExtensions().SubjectAlternativeName.Names;
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[0].DnsName, "token.example");
  EXPECT_EQ(names[1].Rfc822Name, "user@example.com");
  EXPECT_EQ(names[2].Uri, "http://example.com/x");
  EXPECT_EQ(names[3].IpAddress, "10.0.0.5");
  EXPECT_EQ(names[4].IpAddress, "32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1");  // 2001:db8::1
  ASSERT_EQ(names[5].Kind, TGeneralName::gnDirectoryName);
  ASSERT_EQ(names[5].DirectoryName.GetCount(), 2);
  EXPECT_EQ(names[5].DirectoryName.GetValue(0), TBytes({'D', 'i', 'r', 'e', 'c', 't', 'o', 'r', 'y'}));
  // RFC 4043's permanent identifier OID is kept as a plain other name.
  EXPECT_EQ(names[6].Kind, TGeneralName::gnOtherName);
  EXPECT_EQ(base::BytesToHex(names[6].OtherName.TypeId), "2B06010505070803");
  EXPECT_EQ(names[7].RegisteredId, base::HexToBytes("2A0304"));

  // Written back, the names read as the same names.
  TBytes written = WriteGeneralNames(names);
  TGeneralNames again;
  TASN1ConstrainedTag root;
  EXPECT_TRUE(ReadGeneralNames(Parsed(root, written), again));
  EXPECT_TRUE(Equals(names, again));
}

TEST(GeneralNames, WritesAddressesWhole) {
  TGeneralName v4;
  v4.Kind = TGeneralName::gnIpAddress;
  v4.IpAddress = "10.0.x.5";
  // 87 is context tag 7 and 04 the length. The group "x" becomes 00, so the address keeps its four
  // bytes.
  EXPECT_EQ(base::BytesToHex(*WriteGeneralName(v4)), "87040A000005");
  // Bytes of other scripts (here GBK) are no digits.
  v4.IpAddress = "10.\xB2\xE2.1\xCA.5";
  // The third group does hold a 1, yet gives 00: a byte that is no digit voids its whole group.
  EXPECT_EQ(base::BytesToHex(*WriteGeneralName(v4)), "87040A000005");
  TGeneralName v6 = v4;
  v6.IpAddress = "32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1";
  EXPECT_EQ(base::BytesToHex(*WriteGeneralName(v6)), "871020010DB8000000000000000000000001");
  TGeneralName none;
  EXPECT_FALSE(WriteGeneralName(none));
}

TEST(GeneralNames, ListsCompareWhateverTheOrder) {
  TGeneralName a, b;
  a.Kind = b.Kind = TGeneralName::gnDnsName;
  a.DnsName = "a.example";
  b.DnsName = "b.example";
  EXPECT_TRUE(Equals({a, b}, {b, a}));
  EXPECT_FALSE(Equals({a, b}, {a}));
  EXPECT_TRUE(Contains({a, b}, {}));
  // An x400Address is passed over, an unknown tag makes the list incomplete.
  const TBytes x = {'x'}, y = {'y'}, empty;
  TBytes list = asn1::EncodeASN1Sequence(
      {asn1::EncodeASN1Element(0xA3, empty), asn1::EncodeASN1Element(0x82, x), asn1::EncodeASN1Element(0x89, y)});
  TGeneralNames read;
  TASN1ConstrainedTag root;
  // A3 is choice 3; 89 is choice 9, one past the last. The call fails but keeps what it read: an
  // entry of kind gnNone for A3, then the DNS name, and nothing for 89.
  EXPECT_FALSE(ReadGeneralNames(Parsed(root, list), read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Kind, TGeneralName::gnNone);
  EXPECT_EQ(read[1].DnsName, "x");
}

}  // namespace
}  // namespace token::pki
