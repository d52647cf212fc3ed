#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Text, TrimsBlanksAndControlsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" \t\r\n value \r\n", "value"}, {"a b", "a b"}, {"   ", ""}, {"", ""}, {"\x01x\x7f", "x\x7f"},
      {"\xD6\xD0 ", "\xD6\xD0"},  // GBK 中 keeps its bytes
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(base::TrimBlanks(text), expected) << text;
}

TEST(Text, IgnoresTheCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(base::SameTextIgnoringCase("TaxDisk", "tAXdISK"));
  EXPECT_TRUE(base::SameTextIgnoringCase("", ""));
  EXPECT_FALSE(base::SameTextIgnoringCase("TaxDisk", "TaxDisk "));
  EXPECT_FALSE(base::SameTextIgnoringCase("[", "{"));        // 0x5B and 0x7B differ by the case bit
  EXPECT_FALSE(base::SameTextIgnoringCase("\xC1", "\xE1"));  // nor are bytes above ASCII folded
}

TEST(Text, SplitsLinesAtEveryKindOfBreak) {
  using TLines = std::vector<std::string_view>;
  EXPECT_EQ(base::SplitLines("a\r\nb\nc\rd"), (TLines{"a", "b", "c", "d"}));
  EXPECT_EQ(base::SplitLines("a\r\n\r\nb\n"), (TLines{"a", "", "b"}));
  EXPECT_EQ(base::SplitLines(""), TLines{});
  EXPECT_EQ(base::SplitLines("\n"), TLines{""});
}

}  // namespace
