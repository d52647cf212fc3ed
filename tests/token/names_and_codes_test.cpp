#include <gtest/gtest.h>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/base_error.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/distinguished_name.h"
#include "token/asn1/oid.h"
#include "token/asn1/pkcs7_attributes.h"
#include "tests/support/vector_file.h"

namespace token::asn1 {
namespace {

using test_support::Hex;
using test_support::Unhex;

TBytes O(const char* dotted) { return OidFromText(dotted); }

TEST(Oid, ConvertsBetweenTextAndBytes) {
  EXPECT_EQ(Hex(O("1.2.840.113549.1.1.11")), "2a864886f70d01010b");
  EXPECT_EQ(Hex(O("2.16.840.1.101.3.4.2.1")), "608648016503040201");
  EXPECT_EQ(OidToText(Unhex("2a864886f70d01010b")), "1.2.840.113549.1.1.11");
  EXPECT_EQ(OidToText(Unhex("883703")), "2.999.3");
  for (const char* bad : {"", "1", "1.", "3.1", "1.40", "1..2", "a.b"}) EXPECT_THROW(O(bad), EConvertError) << bad;
}

TEST(AlgorithmCodes, LookUpBothWays) {
  EXPECT_EQ(AlgorithmByOID(O("1.2.643.2.2.3")), 26);
  EXPECT_EQ(OIDByAlgorithm(26), O("1.2.643.2.2.3"));
  EXPECT_EQ(AlgorithmByOID(O("1.2.840.113549.1.1.7")), alg::Unknown);
  EXPECT_EQ(PublicKeyAlgorithmByOID(O("1.2.840.113549.1.1.7")), 12);
  EXPECT_EQ(AlgorithmByOID(O("1.2.840.113549.1.1.11"), true), alg::RSA);
  EXPECT_EQ(AlgorithmByOID(O("1.2.840.113549.1.1.11"), false), 8);
  EXPECT_EQ(NormalizePublicKeyAlgorithm(1), 1);
  EXPECT_EQ(NormalizePublicKeyAlgorithm(0x7003), 0x7003);
  EXPECT_EQ(NormalizePublicKeyAlgorithm(18), alg::EC);
  EXPECT_TRUE(OIDBySignatureAlgorithm(0).empty());
  EXPECT_EQ(OIDByAlgorithm(0), O("1.2.840.113549.1.1.1"));
  EXPECT_EQ(OIDBySignatureAlgorithm(12), O("1.2.840.113549.1.1.7"));
  EXPECT_EQ(SignatureAlgorithmByOID(O("1.2.840.113549.1.1.7")), alg::Unknown);
  EXPECT_FALSE(IsSymmetricAlgorithm(alg::Unknown));
  EXPECT_TRUE(IsHashAlgorithm(alg::GOST3411));
  EXPECT_EQ(AlgorithmByOID(O("1.2.410.200004.1.4")), alg::SEED);
  EXPECT_EQ(AlgorithmByOID(RabbitOID), alg::Rabbit);
  EXPECT_EQ(AlgorithmByOID(IdentityCipherOID), alg::Identity);
  EXPECT_EQ(AlgorithmByOID(O("2.16.840.1.101.3.4.1.42")), alg::AES256);
  EXPECT_EQ(AlgorithmByOID(O("1.2.840.113549.1.1.2")), alg::Unknown);
  EXPECT_EQ(OIDByAlgorithm(alg::ECDSA), O("1.2.840.10045.4.2"));
  EXPECT_TRUE(OIDByAlgorithm(alg::EC).empty());
  EXPECT_TRUE(OIDByAlgorithm(23).empty());
  EXPECT_EQ(OIDByPublicKeyAlgorithm(alg::DSA), O("1.2.840.10040.4.1"));
  EXPECT_EQ(HashAlgorithmOfSignature(25), alg::GOST3411);
  EXPECT_EQ(HashAlgorithmByOID(O("1.2.643.2.2.9")), alg::GOST3411);
  EXPECT_EQ(PBEAlgorithmByOID(O("1.2.840.113549.1.5.3")), 0x7223);
  EXPECT_EQ(HashAlgorithmOfMAC(alg::HMACSHA256), alg::SHA256);
  const struct {
    std::int32_t Code, Bits;
  } digests[] = {{alg::MD2, 128},        {alg::SHA1, 160},     {alg::SHA224, 224}, {alg::SHA512, 512},
                 {alg::HMACSHA384, 384}, {alg::GOST3411, 256}, {alg::AES128, -1}};
  for (const auto& d : digests) EXPECT_EQ(HashAlgorithmDigestBits(d.Code), d.Bits) << d.Code;
}

// SEQUENCE { SET { C=CN, O=X }, SET { CN=Test User } }
TBytes SampleName() {
  const auto attribute = [](const char* oid, const TBytes& value) {
    return EncodeASN1Sequence({EncodeASN1OID(O(oid)), value});
  };
  return EncodeASN1Sequence({EncodeASN1Set({attribute("2.5.4.6", EncodeASN1PrintableString("CN")),
                                            attribute("2.5.4.10", EncodeASN1UTF8String("X"))}),
                             EncodeASN1Set({attribute("2.5.4.3", EncodeASN1UTF8String("Test User"))})});
}

TEST(DistinguishedName, ReadsAndWritesNames) {
  TASN1ConstrainedTag root;
  ASSERT_TRUE(root.LoadFromBuffer(SampleName()));
  TRelativeDistinguishedName name;
  ASSERT_TRUE(name.LoadFromTag(*root.GetConstrained(0)));
  ASSERT_EQ(name.GetCount(), 3);
  EXPECT_EQ(name.GetGroup(0), 0);
  EXPECT_EQ(name.GetGroup(1), 0);
  EXPECT_EQ(name.GetGroup(2), 1);
  EXPECT_EQ(name.GetTag(0), 0x13);
  EXPECT_EQ(name.GetDisplayText(), "/C=CN/O=X/CN=Test User");
  TASN1ConstrainedTag saved;
  ASSERT_TRUE(name.SaveToTag(saved));
  EXPECT_EQ(saved.Encode(), SampleName());

  TASN1ConstrainedTag set;
  set.TagByte = 0x31;
  EXPECT_FALSE(name.LoadFromTag(set));
  EXPECT_EQ(name.GetCount(), 3);
  EXPECT_THROW(name.GetOID(3), EListIndexError);
  EXPECT_EQ(TRelativeDistinguishedName().GetDisplayText(), "/");
}

TEST(DistinguishedName, BuildsPropertyLists) {
  TRelativeDistinguishedName list;
  EXPECT_EQ(list.Add(BytesOf("Prop"), Unhex("01")), 0);
  EXPECT_EQ(list.GetGroup(0), 0);
  EXPECT_EQ(list.GetTag(0), 4);
  list.SetGroup(0, 5);
  list.Add(BytesOf("prop"), Unhex("02"));
  EXPECT_EQ(list.GetGroup(1), 6);
  EXPECT_EQ(list.IndexOfOID(BytesOf("PROP")), 0);
  std::vector<TBytes> values;
  list.GetValuesByOID(BytesOf("prop"), values);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(Hex(values[0]), "02");
  list.SetCount(4);
  EXPECT_EQ(list.GetGroup(3), 8);
  list.SetCount(0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_THROW(list.Assign(nullptr), EConvertError);
  TRelativeDistinguishedName unknown;
  unknown.Add(O("2.5.4.97"), BytesOf("VATCN-1"), 0x0C);
  EXPECT_EQ(unknown.GetDisplayText(), "/2.5.4.97=VATCN-1");
  unknown.AssignTo(&list);
  EXPECT_EQ(list.GetDisplayText(), "/2.5.4.97=VATCN-1");
  EXPECT_THROW(unknown.AssignTo(nullptr), EConvertError);
}

TEST(DistinguishedName, EqualityMatchesEachEntryOnce) {
  const auto make = [](std::initializer_list<std::pair<const char*, std::uint8_t>> entries) {
    TRelativeDistinguishedName name;
    for (const auto& [text, tag] : entries) {
      const std::string entry = text;
      name.Add(O(entry[0] == 'C' ? "2.5.4.3" : "2.5.4.10"), BytesOf(entry.substr(2)), tag);
    }
    return name;
  };
  EXPECT_TRUE(RDNEquals(make({{"C=A", 0x13}}), make({{"C=A", 0x13}})));
  EXPECT_FALSE(RDNEquals(make({{"C=A", 0x13}}), make({{"C=A", 0x0C}})));
  EXPECT_TRUE(RDNEquals(make({{"O=X", 0x13}, {"C=A", 0x13}}), make({{"C=A", 0x13}, {"O=X", 0x13}})));
  EXPECT_FALSE(RDNEquals(make({{"C=A", 0x13}, {"C=A", 0x13}}), make({{"C=A", 0x13}, {"O=X", 0x13}})));
  EXPECT_FALSE(RDNEquals(make({{"C=A", 0x13}, {"O=X", 0x13}}), make({{"C=A", 0x13}, {"C=A", 0x13}})));
  EXPECT_TRUE(RDNEquals(make({}), make({})));
}

TEST(Pkcs7Attributes, GrowsCopiesAndWrites) {
  TPKCS7Attributes attributes;
  attributes.SetCount(2);
  attributes.SetAttributeOID(1, O("1.2.840.113549.1.9.3"));
  attributes.SetAttributeOID(5, O("1.2.3"));
  EXPECT_TRUE(attributes.GetAttributeOID(0).empty());
  EXPECT_EQ(attributes.GetValues(2), nullptr);
  attributes.GetValues(1)->push_back(Unhex("06092a864886f70d010701"));

  TPKCS7Attributes target;
  target.SetCount(1);
  attributes.CopyTo(&target);
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target.GetValues(2)->size(), 1u);

  TPKCS7Attributes one;
  one.SetCount(1);
  one.SetAttributeOID(0, O("1.2.840.113549.1.9.3"));
  one.GetValues(0)->push_back(Unhex("06092a864886f70d010701"));
  TASN1ConstrainedTag node;
  WriteAttributeSet(node, one, 0xA1);
  EXPECT_EQ(Hex(node.Encode()), "a11a301806092a864886f70d010903310b06092a864886f70d010701");
}

}  // namespace
}  // namespace token::asn1
