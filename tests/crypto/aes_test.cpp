/*
 * Checks AES on single blocks and in CBC mode against published vectors, and checks which key and
 * data lengths are refused. The key length given to the constructor selects AES-128, AES-192 or
 * AES-256. The CBC calls work in place and update the caller's IV, so a message can be passed in
 * several pieces.
 */
#include "crypto/aes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/vector_file.h"

namespace {

using test_support::Hex;
using test_support::Unhex;

TEST(Aes, MatchesFips197AppendixC) {
  const auto plain = Unhex("00112233445566778899aabbccddeeff");
  const struct {
    const char* Key;
    const char* Cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    const crypto::TAes aes(Unhex(c.Key));
    std::vector<std::uint8_t> out(16), back(16);
    aes.EncryptBlock(plain.data(), out.data());
    EXPECT_EQ(Hex(out), c.Cipher) << c.Key;
    aes.DecryptBlock(out.data(), back.data());
    EXPECT_EQ(back, plain) << c.Key;
  }
}

TEST(Aes, RefusesOtherKeyLengths) {
  for (std::size_t length : {0, 8, 15, 17, 31, 33}) {
    const std::vector<std::uint8_t> key(length);
    EXPECT_THROW(crypto::TAes{key}, std::invalid_argument) << length;
  }
}

// The NIST CBC files: multi-block messages and the known-answer sets, both
// directions, for every key size.
TEST(Aes, MatchesNistCbcVectors) {
  // The count guards against a pass in which hardly any records were read.
  int checked = 0;
  for (const char* set : {"MMT", "GFSbox", "KeySbox", "VarKey", "VarTxt"})
    for (const char* bits : {"128", "192", "256"}) {
      const std::string file = std::string("ciphers/AES/CBC/CBC") + set + bits + ".rsp";
      for (const auto& record : test_support::ReadVectorFile(file)) {
        const crypto::TAes aes(record.Bytes("KEY"));
        // The calls change the IV, so each record starts from its own copy. The file's IV must be
        // 16 bytes long, as the copy below has no bound of its own.
        std::array<std::uint8_t, 16> iv;
        const auto ivBytes = record.Bytes("IV");
        std::copy(ivBytes.begin(), ivBytes.end(), iv.begin());
        // A record holds both texts; its section says which one is the input, and the other
        // becomes the expected result.
        auto data = record.Bytes(record.Section == "ENCRYPT" ? "PLAINTEXT" : "CIPHERTEXT");
        if (record.Section == "ENCRYPT") {
          aes.CbcEncrypt(iv, data);
          EXPECT_EQ(Hex(data), record.Text("CIPHERTEXT")) << file << " " << record.Text("COUNT");
        } else {
          aes.CbcDecrypt(iv, data);
          EXPECT_EQ(Hex(data), record.Text("PLAINTEXT")) << file << " " << record.Text("COUNT");
        }
        ++checked;
      }
    }
  EXPECT_GT(checked, 1000);
}

TEST(Aes, CbcCallsContinueOneChain) {
  const crypto::TAes aes(Unhex("2b7e151628aed2a6abf7158809cf4f3c"));
  std::vector<std::uint8_t> whole(64);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>(i * 7);
  auto split = whole;
  std::array<std::uint8_t, 16> iv1{}, iv2{};
  aes.CbcEncrypt(iv1, whole);
  // After this call iv2 holds the last cipher block, which the next call chains from. Resetting it
  // between the two would change every later block.
  aes.CbcEncrypt(iv2, std::span(split).first(16));
  aes.CbcEncrypt(iv2, std::span(split).subspan(16));
  EXPECT_EQ(whole, split);
  // 20 bytes are not a multiple of the 16-byte block, and CBC here adds no padding.
  std::vector<std::uint8_t> odd(20);
  EXPECT_THROW(aes.CbcDecrypt(iv1, odd), std::invalid_argument);
}

}  // namespace
