#include "base/base64.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// RFC 4648, section 10.
TEST(Base64, MatchesThePublishedVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, coded] : vectors) {
    EXPECT_EQ(base::Base64Encode(Bytes(plain)), coded) << plain;
    EXPECT_EQ(base::Base64Decode(coded), Bytes(plain)) << coded;
  }
}

TEST(Base64, BreaksLinesAndSkipsWhiteSpaceOnReading) {
  std::string coded = base::Base64Encode(Bytes("foobarfoobar"), 8);
  EXPECT_EQ(coded, "Zm9vYmFy\r\nZm9vYmFy");
  EXPECT_EQ(base::Base64Decode(" Zm9v\r\nYmFy \n"), Bytes("foobar"));
}

TEST(Base64, RefusesDamagedText) {
  for (const char* bad : {"Zm9", "Zm9vY", "Zm=v", "Z===", "Zg==Zg==", "Zm9v!", "Zg=", "=Zg="})
    EXPECT_FALSE(base::Base64Decode(bad).has_value()) << bad;
}

}  // namespace
