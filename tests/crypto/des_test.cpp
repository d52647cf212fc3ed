/*
 * Checks single DES, triple DES and the staged form against published vectors, openssl results and
 * each other. Everything works in place on 8-byte blocks: a test decodes hex into a byte vector,
 * hands a block of it to the cipher and compares the vector afterwards. Decrypting the same vector
 * then has to bring the plain text back. No chaining is involved, so longer data is handled block
 * by block.
 */
#include "crypto/des.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives a fixed-size view into the vector, so the ciphers change the vector itself. Nothing checks
// the range: offset + 8 must not exceed the size, and the vector must not be resized while the
// view is in use.
std::span<std::uint8_t, 8> Block(Bytes& bytes, std::size_t offset = 0) {
  return std::span<std::uint8_t, 8>(bytes.data() + offset, 8);
}

TEST(Des, MatchesPublishedVectorsBothWays) {
  // Key, plain text, cipher text: the worked example of FIPS 46 and the
  // NBS validation set.
  const char* cases[][3] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
      {"3000000000000000", "1000000000000001", "958E6E627A05557B"},
      {"1111111111111111", "1111111111111111", "F40379AB9E0EC533"},
      {"0123456789ABCDEF", "1111111111111111", "17668DFC7292532D"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "ED39D950FA74BCC4"},
      // Parity bits are ignored: 0123456789ABCDEF with every low bit flipped.
      {"0022446688AACCEE", "1111111111111111", "17668DFC7292532D"},
  };
  for (const auto& [keyHex, plainHex, cipherHex] : cases) {
    const Bytes key = base::HexToBytes(keyHex);
    const crypto::TDes des(std::span<const std::uint8_t, 8>(key.data(), 8));
    Bytes block = base::HexToBytes(plainHex);
    // The block is overwritten with the cipher text, which the decryption below then takes as its
    // input.
    des.EncryptBlock(Block(block));
    EXPECT_EQ(base::BytesToHex(block), cipherHex) << keyHex;
    des.DecryptBlock(Block(block));
    EXPECT_EQ(base::BytesToHex(block), plainHex) << keyHex;
  }
}

TEST(TripleDes, MatchesSp80067AndOpenSsl) {
  // NIST SP 800-67's example (its plain text really reads "qufck").
  const Bytes key = base::HexToBytes("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  // 24 characters are exactly three blocks; a length that is not a multiple of 8 would make the
  // last view run past the end.
  const std::string plain = "The qufck brown fox jump";
  Bytes data(plain.begin(), plain.end());
  const crypto::TTripleDes cipher(key);
  for (std::size_t offset = 0; offset < data.size(); offset += 8) cipher.EncryptBlock(Block(data, offset));
  EXPECT_EQ(base::BytesToHex(data), "A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900");
  for (std::size_t offset = 0; offset < data.size(); offset += 8) cipher.DecryptBlock(Block(data, offset));
  EXPECT_EQ(std::string(data.begin(), data.end()), plain);

  // Two-key and three-key forms against openssl enc -des-ede3.
  const std::pair<const char*, const char*> keyed[] = {
      {"0123456789ABCDEFFEDCBA9876543210", "1A4D672DCA6CB335"},
      {"0123456789ABCDEFFEDCBA987654321089ABCDEF01234567", "691747FD88B6D228"},
  };
  // A 16-byte key uses its first half again as the third key; 24 bytes give three separate keys. A
  // single 8-byte key is refused below.
  for (const auto& [keyHex, cipherHex] : keyed) {
    Bytes block = base::HexToBytes("0123456789ABCDEF");
    crypto::TTripleDes(base::HexToBytes(keyHex)).EncryptBlock(Block(block));
    EXPECT_EQ(base::BytesToHex(block), cipherHex) << keyHex;
  }
  EXPECT_THROW(crypto::TTripleDes(Bytes(8)), std::invalid_argument);
}

TEST(DesStages, EqualWholeOperationsInARow) {
  const Bytes k1 = base::HexToBytes("0123456789ABCDEF");
  const Bytes k2 = base::HexToBytes("FEDCBA9876543210");
  const crypto::TDesKey a(std::span<const std::uint8_t, 8>(k1.data(), 8));
  const crypto::TDesKey b(std::span<const std::uint8_t, 8>(k2.data(), 8));
  // Stages run in array order and point to the key schedules, so a and b must outlive the call.
  // The order matters: decrypting with a after encrypting with b does not undo the first stage.
  const crypto::TDesStage stages[] = {{&a, crypto::TDesDirection::Encrypt},
                                      {&b, crypto::TDesDirection::Encrypt},
                                      {&a, crypto::TDesDirection::Decrypt},
                                      {&b, crypto::TDesDirection::Decrypt}};
  Bytes chained = base::HexToBytes("4E6F772069732074");
  crypto::DesCryptStages(stages, Block(chained));

  // The same four operations are run one at a time on a second copy, using separately built
  // ciphers.
  Bytes stepwise = base::HexToBytes("4E6F772069732074");
  const crypto::TDes desA(std::span<const std::uint8_t, 8>(k1.data(), 8));
  const crypto::TDes desB(std::span<const std::uint8_t, 8>(k2.data(), 8));
  desA.EncryptBlock(Block(stepwise));
  desB.EncryptBlock(Block(stepwise));
  desA.DecryptBlock(Block(stepwise));
  desB.DecryptBlock(Block(stepwise));
  EXPECT_EQ(chained, stepwise);
  // Equality alone would also hold if neither path changed the block.
  EXPECT_NE(base::BytesToHex(chained), "4E6F772069732074");
}

}  // namespace
