/*
 * Checks SHA-224, SHA-256, SHA-384 and SHA-512 against the NIST message files and two long
 * messages. A shared template hashes each message in two pieces, so every comparison also
 * exercises Update across a split, and a last case reuses an object after Final.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "crypto/sha512.h"
#include "tests/support/vector_file.h"

namespace {

using test_support::Unhex;

template <typename THash>
std::string HashHex(const std::vector<std::uint8_t>& message, std::size_t split) {
  // The split must not exceed the message size, as span does not check it. A split of 0 passes an
  // empty first piece, which must not affect the digest.
  THash hash;
  hash.Update(std::span(message).first(split));
  hash.Update(std::span(message).subspan(split));
  const auto digest = hash.Final();
  return test_support::Hex(std::vector<std::uint8_t>(digest.begin(), digest.end()));
}

// Every message of the NIST byte-oriented files, fed whole and split in two
// at a position that moves through the block.
template <typename THash>
void CheckNistFiles(const std::string& name) {
  int checked = 0;
  for (const char* kind : {"ShortMsg", "LongMsg"}) {
    const std::string file = "hashes/SHA2/" + name + kind + ".rsp";
    for (const auto& record : test_support::ReadVectorFile(file)) {
      if (!record.Has("Len")) continue;
      auto message = record.Bytes("Msg");
      // Len counts bits. Cutting to Len / 8 bytes makes the message empty when Len is 0, whatever
      // Msg holds.
      message.resize(std::stoul(record.Text("Len")) / 8);
      EXPECT_EQ(HashHex<THash>(message, 0), record.Text("MD")) << file << " Len " << record.Text("Len");
      // The remainder covers 0 up to the full size, and the + 1 avoids dividing by zero for an
      // empty message. With checked at 10 and 10 bytes, the split is 130 % 11 = 9.
      EXPECT_EQ(HashHex<THash>(message, (checked * 13) % (message.size() + 1)), record.Text("MD"))
          << file << " split, Len " << record.Text("Len");
      ++checked;
    }
  }
  EXPECT_GT(checked, 100) << name;
}

TEST(Sha2, MatchesNistMessages) {
  CheckNistFiles<crypto::TSha224>("SHA224");
  CheckNistFiles<crypto::TSha256>("SHA256");
  CheckNistFiles<crypto::TSha384>("SHA384");
  CheckNistFiles<crypto::TSha512>("SHA512");
}

TEST(Sha2, MillionAsAndReuseAfterFinal) {
  const std::vector<std::uint8_t> million(1000000, 'a');
  // 333333 is 21 bytes past a 64-byte boundary, so the first piece ends inside a block.
  EXPECT_EQ(HashHex<crypto::TSha256>(million, 333333),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(HashHex<crypto::TSha512>(million, 777777),
            "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
            "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
  crypto::TSha384 hash;
  // This digest is thrown away; the message is there only to leave state that Final has to clear.
  hash.Update(Unhex("0102"));
  (void)hash.Final();
  const auto abc = std::vector<std::uint8_t>{'a', 'b', 'c'};
  hash.Update(abc);
  const auto digest = hash.Final();
  EXPECT_EQ(test_support::Hex({digest.begin(), digest.end()}),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
            "8086072ba1e7cc2358baeca134c825a7");
}

}  // namespace
