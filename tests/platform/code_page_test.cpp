/*
 * Checks conversions between GBK, UTF-8 and UTF-16 against literal bytes, including what malformed
 * input turns into.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsGbkWhateverTheSystemCodePage) {
  // "未取到" in GBK, as the card client hands it to the host.
  const std::string gbk = "\xCE\xB4\xC8\xA1\xB5\xBD";
  EXPECT_EQ(platform::GbkToUtf16(gbk), u"未取到");
  EXPECT_EQ(platform::Utf16ToGbk(u"未取到"), gbk);
  EXPECT_EQ(platform::GbkToUtf8(gbk), "未取到");
  // The literal is split because a hex escape would otherwise take the B that follows as another
  // digit.
  EXPECT_EQ(platform::Utf8ToGbk("A未B"),
            "A\xCE\xB4"
            "B");
}

TEST(CodePage, Utf8RoundTripsAndReplacesBadBytes) {
  const std::u16string text = u"a\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(text)), text);
  EXPECT_EQ(platform::Utf16ToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(platform::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong forms are refused";
  // One U+FFFD stands for each refused byte here, so three bytes give three.
  EXPECT_EQ(platform::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "surrogates are refused";
  // A lone high surrogate becomes U+FFFD, which is EF BF BD.
  EXPECT_EQ(platform::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

}  // namespace
