#include <gtest/gtest.h>

#include "card_common/base64_coding.h"
#include "card_common/digest.h"
#include "card_common/hex_helpers.h"

namespace {

using namespace card_common;

std::string Encode(const std::string& text) {
  TBase64Coding coding;
  coding.Encode(TextBytes(text));
  return BytesToString(coding.EncodedData);
}

std::string Decode(const std::string& text) {
  TBase64Coding coding;
  coding.Decode(TextBytes(text));
  return BytesToString(coding.DecodedData);
}

TEST(Base64Coding, EncodesOnOneLineWithPadding) {
  EXPECT_EQ(Encode("abc"), "YWJj");
  EXPECT_EQ(Encode("ab"), "YWI=");
  EXPECT_EQ(Encode("a"), "YQ==");
  EXPECT_EQ(Encode(""), "");
  EXPECT_EQ(Encode(std::string(100, '\xFB')).find('\n'), std::string::npos);
}

TEST(Base64Coding, DecodesSkippingControlCharacters) {
  EXPECT_EQ(Decode("Y\nW\nJ\nj\n"), "abc");
  EXPECT_EQ(Decode("YWI=\r\n"), "ab");
  EXPECT_EQ(Decode(" Y Q = = "), "a");
  EXPECT_EQ(Decode(""), "");
  EXPECT_EQ(Decode("===="), "");
  TBase64Coding coding;
  try {
    coding.Decode(TextBytes("YWJj*WJj"));
    FAIL();
  } catch (const ErrorBase64& e) {
    EXPECT_STREQ(e.what(), "Invalid base64 character code: 0x2a");
  }
  EXPECT_EQ(BytesToString(coding.DecodedData), "abc");
  EXPECT_THROW(coding.Decode(TextBytes("YW=J")), ErrorBase64);
}

TEST(Digests, ComponentsGiveStandardDigestsInUpperCase) {
  TDigestSHA1 sha1;
  EXPECT_EQ(DigestHexOfString(sha1, ""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(DigestHexOfString(sha1, "abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(sha1.DigestSize(), 20);

  TDigestMDX mdx;
  EXPECT_EQ(mdx.Version(), TMDXVersion::dgMD5);
  EXPECT_EQ(DigestHexOfString(mdx, "abc"), "900150983CD24FB0D6963F7D28E17F72");
  mdx.SetVersion(TMDXVersion::dgMD4);
  EXPECT_EQ(mdx.ObjectID(), "1.2.840.113549.2.4");
  EXPECT_EQ(DigestHexOfString(mdx, "abc"), "A448017AAF21D8525FC10AE87AA6729D");
  mdx.SetObjectID("1.2.840.113549.2.2");
  EXPECT_EQ(DigestHexOfString(mdx, "abc"), "DA853B0D3F88D99B30283A69E6DED6BB");

  EXPECT_EQ(CreateDigestByOID("1.3.14.3.2.26"), nullptr);
  const auto created = CreateDigestByOID("1.2.840.113549.2.7");
  ASSERT_NE(dynamic_cast<TDigestSHA1*>(created.get()), nullptr);
  EXPECT_NE(dynamic_cast<TDigestMDX*>(CreateDigestByOID("1.2.840.113549.2.4").get()), nullptr);
}

}  // namespace
