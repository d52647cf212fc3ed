/*
 * Checks MD2, MD4, MD5 and SHA-1 against published digests, then checks that feeding a message in
 * pieces gives the same result as feeding it whole. The one-shot functions take a byte view of the
 * message, while the classes collect input through Update and deliver the digest with Final. Final
 * also resets the object for the next message.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/hex.h"
#include "crypto/md2.h"
#include "crypto/md4.h"
#include "crypto/md5.h"
#include "crypto/sha1.h"

namespace {

// Only a view: the characters are not copied, so the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// These 62 characters fit one 64-byte block but leave no room for padding and length, so MD4 and
// MD5 need a second one. The 80 digits below pass the block size with the data itself.
constexpr std::string_view kAlphaNumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// Digests are in lower case, so the comparison asks BytesToHex for lower case; the SHA-1 cases use
// its upper-case default.
struct TVector {
  std::string_view Input;
  const char* Md2;
  const char* Md4;
  const char* Md5;
};

// The test suites of RFC 1319, 1320 and 1321.
constexpr TVector kRfcVectors[] = {
    {"", "8350e5a3e24c153df2275c9f80692773", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1", "bde52cb31de33e46245e05fbdbd6fb24", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "da853b0d3f88d99b30283a69e6ded6bb", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "ab4f496bfb2a530b219ff33031fe06b0", "d9130a8164549fe818874806e1c7014b",
     "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b", "d79e1c308aa5bbcdeea8ed63df412da9",
     "c3fcd3d76192e4007dfb496cca67e13b"},
    {kAlphaNumeric, "da33def2a42df13975352846c30338cd", "043f8582f241db351ce627e153e7f0e4",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {kDigits80, "d5976f79d83d3a0dc9806c3c66f3efd8", "e33b4ddc9c38f2199c3e7b164fcc0536",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MessageDigests, Md2Md4Md5OfTheRfcSuites) {
  for (const TVector& v : kRfcVectors) {
    EXPECT_EQ(base::BytesToHex(crypto::Md2(Bytes(v.Input)), base::THexCase::Lower), v.Md2) << v.Input;
    EXPECT_EQ(base::BytesToHex(crypto::Md4(Bytes(v.Input)), base::THexCase::Lower), v.Md4) << v.Input;
    EXPECT_EQ(base::BytesToHex(crypto::Md5(Bytes(v.Input)), base::THexCase::Lower), v.Md5) << v.Input;
  }
}

// SHA-1 appends one marker byte and an 8-byte length. 55 + 1 + 8 = 64 just fills a block, while 56
// bytes push the length into a second one.
TEST(Sha1, MatchesFipsVectorsAndPaddingBoundaries) {
  // FIPS 180 examples, then lengths around the padding boundary (values from
  // Python's hashlib).
  const std::pair<std::string, const char*> cases[] = {
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {std::string(55, 'a'), "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
      {std::string(56, 'a'), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
      {std::string(63, 'a'), "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5"},
      {std::string(64, 'a'), "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
      {std::string(128, 'a'), "AD5B3FDBCB526778C2839D2F151EA753995E26A0"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(base::BytesToHex(crypto::Sha1(Bytes(input))), expected) << input.size();
}

TEST(Digests, GiveTheSameResultWhateverThePieces) {
  const std::string million(1000000, 'a');
  crypto::TSha1 sha;
  crypto::TMd5 md5;
  crypto::TMd4 md4;
  crypto::TMd2 md2;
  // Pieces of odd sizes cross every block boundary.
  for (std::size_t offset = 0, piece = 1; offset < million.size(); offset += piece, piece = piece * 7 % 97 + 1) {
    const auto part = Bytes(std::string_view(million).substr(offset, piece));
    sha.Update(part);
    md5.Update(part);
    md4.Update(part);
    md2.Update(part);
  }
  EXPECT_EQ(base::BytesToHex(sha.Final()), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
  // Comparing with the one-shot call shows only that the pieces make no difference; the fixed MD5
  // value below ties one of these digests to a known result.
  EXPECT_EQ(md5.Final(), crypto::Md5(Bytes(million)));
  EXPECT_EQ(md4.Final(), crypto::Md4(Bytes(million)));
  EXPECT_EQ(md2.Final(), crypto::Md2(Bytes(million)));
  EXPECT_EQ(base::BytesToHex(crypto::Md5(Bytes(million)), base::THexCase::Lower), "7707d6ae4e027c70eea2a935c2296f21");
  // Final leaves the object ready for a new message.
  sha.Update(Bytes("abc"));
  EXPECT_EQ(base::BytesToHex(sha.Final()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

}  // namespace
