#include <gtest/gtest.h>

#include "tests/support/vector_file.h"
#include "token/asn1/oid.h"
#include "token/crypto/gost28147_buffered.h"

namespace token::crypto {
namespace {

using test_support::Hex;

TBytes Counting(std::size_t size, std::uint8_t step) {
  TBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * step + 3);
  return bytes;
}

TBytes Key() { return Counting(32, 11); }
TBytes Vector() { return Counting(8, 29); }

// Feeds the input in pieces of the given lengths, in turn, and collects the
// output.
TBytes Fed(TGOST& gost, bool encrypt, const TBytes& input, std::initializer_list<std::size_t> pieces) {
  gost.Reset();
  TBytes output;
  std::size_t at = 0, piece = 0;
  while (at < input.size()) {
    const std::size_t length = std::min(pieces.begin()[piece++ % pieces.size()], input.size() - at);
    std::size_t count = 0;
    const std::span<const std::uint8_t> part(input.data() + at, length);
    if (encrypt)
      gost.EncryptUpdate(part, output, output.size(), count);
    else
      gost.DecryptUpdate(part, output, output.size(), count);
    EXPECT_EQ(count % 8, 0u);
    at += length;
  }
  return output;
}

TEST(BufferedGost, EcbHoldsPartialBlocksUntilTheyComplete) {
  TGOST gost;
  gost.LoadKey(Key());
  const TBytes data = Counting(16, 7);
  TBytes output;
  std::size_t count = 99;
  gost.EncryptUpdate(std::span(data).first(5), output, 0, count);
  EXPECT_EQ(count, 0u);
  gost.EncryptUpdate(std::span(data).subspan(5), output, 0, count);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(Hex(output), Hex(GOST28147EncryptECB(Key(), data)));
  // One call over a length that is not whole blocks returns the whole blocks.
  EXPECT_EQ(Hex(gost.EncryptBytes(Counting(21, 7))), Hex(GOST28147EncryptECB(Key(), Counting(16, 7))));
  EXPECT_EQ(gost.DecryptBytes(output), data);
}

TEST(BufferedGost, CfbInPiecesEqualsOneCall) {
  TGOST gost;
  gost.LoadKey(Key());
  gost.SetIV(Vector());
  gost.SetMode(TGOST::ModeCFB);
  const TBytes data = Counting(64, 13);
  const TBytes expected = GOST28147EncryptCFB(Vector(), Key(), data);
  EXPECT_EQ(Hex(gost.EncryptBytes(data)), Hex(expected));
  EXPECT_EQ(Hex(Fed(gost, true, data, {1, 7, 3, 9, 16})), Hex(expected));
  EXPECT_EQ(Fed(gost, false, expected, {5, 11, 2}), data);
  // The offset forms start over and write after what the output holds.
  TBytes output{0xEE, 0xEE, 0xEE};
  std::size_t count = 0;
  gost.Encrypt(data, output, 3, count);
  EXPECT_EQ(count, data.size());
  EXPECT_EQ(Hex(output), "eeeeee" + Hex(expected));
  TBytes opened(1, 0x11);
  gost.Decrypt(std::span(output).subspan(3), opened, 1, count);
  EXPECT_EQ(count, data.size());
  EXPECT_EQ(TBytes(opened.begin() + 1, opened.end()), data);
  EXPECT_EQ(opened[0], 0x11);
}

TEST(BufferedGost, MacAbsorbsPiecesAndPadsTheLastBlock) {
  TGOST gost;
  gost.LoadKey(Key());
  gost.SetIV(Vector());
  gost.Reset();
  const TBytes data = Counting(20, 5);
  GOST28147MACUpdate(gost, std::span(data).first(3));
  GOST28147MACUpdate(gost, std::span(data).subspan(3, 10));
  GOST28147MACUpdate(gost, std::span(data).subspan(13));
  EXPECT_EQ(Hex(GOST28147MACFinal(gost, 32)), Hex(GOST28147MAC(Vector(), Key(), data)));
}

TEST(BufferedGost, SBoxSetsStayLoaded) {
  const auto cryptoProA = *BuiltInSBoxes(asn1::OidFromText("1.2.643.2.2.31.1"));
  const TBytes block = Counting(8, 3);
  TGOST fresh, explicitA(cryptoProA);
  fresh.LoadKey(Key());
  explicitA.LoadKey(Key());
  EXPECT_EQ(Hex(fresh.EncryptBytes(block)), Hex(explicitA.EncryptBytes(block)));
  // A set whose K7 starts with two equal entries is still the set in force
  // after a reset.
  TGostSBoxes odd = cryptoProA;
  odd[6][1] = odd[6][0];
  TGOST loaded(odd);
  loaded.LoadKey(Key());
  loaded.Reset();
  TGOSTBase reference;
  reference.LoadSubstitutionBlock(odd);
  reference.LoadKey(Key());
  TBytes expected = block;
  reference.EncryptBlock(expected.data());
  EXPECT_EQ(Hex(loaded.EncryptBytes(block)), Hex(expected));
  EXPECT_NE(Hex(expected), Hex(fresh.EncryptBytes(block)));
}

}  // namespace
}  // namespace token::crypto
