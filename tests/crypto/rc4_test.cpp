/*
 * Checks RC4 against the RFC 6229 vectors and checks that its key stream carries on across calls.
 * Each Apply or Skip moves the cipher's state forward, so the order of calls decides which part of
 * the stream is used.
 */
#include "crypto/rc4.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/vector_file.h"

namespace {

using test_support::Hex;

// RFC 6229: key streams at offsets up to 4096 for keys of 40 to 256 bits.
TEST(Rc4, MatchesRfc6229KeyStreams) {
  int checked = 0;
  for (const char* bits : {"40", "56", "64", "80", "128", "192", "256"}) {
    const std::string file = std::string("ciphers/ARC4/rfc-6229-") + bits + ".txt";
    for (const auto& record : test_support::ReadVectorFile(file)) {
      // A new cipher for each record, because OFFSET counts from the start of the key stream.
      crypto::TRc4 rc4(record.Bytes("KEY"));
      rc4.Skip(std::stoul(record.Text("OFFSET")));
      auto data = record.Bytes("PLAINTEXT");
      // Input and output may be the same buffer.
      rc4.Apply(data, data);
      EXPECT_EQ(Hex(data), record.Text("CIPHERTEXT")) << file << " " << record.Text("OFFSET");
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(Rc4, SplitCallsContinueOneStream) {
  const std::vector<std::uint8_t> key = {'K', 'e', 'y'};
  const std::vector<std::uint8_t> plain = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  std::vector<std::uint8_t> whole(plain.size()), split(plain.size());
  crypto::TRc4(key).Apply(plain, whole);
  crypto::TRc4 rc4(key);
  rc4.Apply(std::span(plain).first(4), std::span(split).first(4));
  // Continues at the fifth byte of the stream; a restart would make split differ from whole here.
  rc4.Apply(std::span(plain).subspan(4), std::span(split).subspan(4));
  EXPECT_EQ(Hex(whole), "bbf316e8d940af0ad3");
  EXPECT_EQ(whole, split);
  EXPECT_THROW(crypto::TRc4(std::vector<std::uint8_t>{}), std::invalid_argument);
}

}  // namespace
