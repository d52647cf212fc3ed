#include <gtest/gtest.h>

#include "pdf/reader/cipher_facility.h"
#include "pdf/reader/string_list.h"
#include "pdf/reader/text_helpers.h"
#include "pdf/reader/wide_file.h"
#include "tests/support/test_data.h"

namespace pdf::reader {
namespace {

TEST(StringList, SortedListsFindInsertAndRefuseDuplicates) {
  TPDFStringList list;
  for (const char* text : {"pear", "Apple", "fig"}) list.Add(text);
  list.SetSorted(true);
  EXPECT_EQ(list.GetString(0), "Apple");
  EXPECT_EQ(list.AddObject("FIG", &list), 1);
  EXPECT_EQ(list.GetCount(), 3);
  list.Duplicates = 1;
  list.Add("fig");
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.IndexOf("PEAR"), 3);
  TPDFCaseSensitiveStringList exact;
  exact.Add("Key=Value");
  exact.Add("key=other");
  EXPECT_EQ(exact.IndexOf("key=other"), 1);
  EXPECT_EQ(exact.GetValue("key"), "other");
  EXPECT_EQ(exact.IndexOfName("KEY"), -1);
}

TEST(StringList, SetTextCutsAtEveryLineBreak) {
  TPDFStringList list;
  list.SetText(std::string("a\r\nb\rc\nd\0e\n", 10));
  ASSERT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetString(4), "e");
  EXPECT_EQ(list.GetText(), "a\r\nb\r\nc\r\nd\r\ne\r\n");
  list.SetText("");
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(WordPairs, LookupAfterSort) {
  TPDFWordPairList pairs;
  for (std::uint16_t key : {900, 5, 65535, 17}) pairs.Add(key, static_cast<std::uint16_t>(key + 1));
  pairs.Sort();
  EXPECT_EQ(pairs.Lookup(65535), 0);  // 65535 + 1 wraps to 0
  EXPECT_TRUE(pairs.Found());
  EXPECT_EQ(pairs.Lookup(17), 18);
  EXPECT_EQ(pairs.Lookup(6), 0);
  EXPECT_FALSE(pairs.Found());
  TPDFSortedUniqueIntegerList seen;
  EXPECT_TRUE(seen.Add(0));
  EXPECT_TRUE(seen.Add(65536));
  EXPECT_FALSE(seen.Add(0));
  EXPECT_TRUE(seen.Add(0xFFFFFFFF));
}

TEST(TextStrings, EncodeThroughPdfDocEncodingOrUtf16) {
  EXPECT_EQ(EncodePDFTextString(u"\u00E9", false), "\xE9");
  EXPECT_EQ(EncodePDFTextString(u"\u20AC\u2022", false), "\xA0\x80");
  EXPECT_EQ(EncodePDFTextString(u"A\u4E2D", false), std::string("\xFE\xFF\x00\x41\x4E\x2D", 6));
  EXPECT_EQ(EncodePDFTextString(u"A", true), std::string("\xFE\xFF\x00\x41", 4));
  EXPECT_EQ(EncodePDFTextString(u"\xE703\xF800XYZW", false), "XYZ");
  EXPECT_EQ(UTF8ToWideText("\xEF\xBB\xBF"
                           "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"),
            u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(UTF8ToWideText("\xC0\xAF\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx");
  EXPECT_EQ(FormatPDFDate(2026, 1, 2, 3, 4, 5, -300), "D:20260102030405-05'00'");
  EXPECT_EQ(FormatPDFDate(2026, 1, 2, 3, 4, 5, 480), "D:20260102030405+08'00'");
  EXPECT_EQ(FormatPDFDate(2026, 1, 2, 3, 4, 5, 0), "D:20260102030405Z");
}

TEST(Ciphers, DamagedAesPaddingGivesNothing) {
  std::string key(16, 'k');
  std::string iv(16, 'i');
  std::string block = std::string(12, 'x') + std::string(4, '\x04');
  std::string sealed = iv + Aes128CbcEncrypt(key, iv, block);
  EXPECT_EQ(AesCbcDecryptWithIv(key, sealed), std::string(12, 'x'));
  std::string damaged = iv + Aes128CbcEncrypt(key, iv, std::string(15, 'x') + '\x11');
  EXPECT_EQ(AesCbcDecryptWithIv(key, damaged), "");
  EXPECT_EQ(AesCbcDecryptWithIv(key, sealed.substr(0, 20)), "");
  // RFC 6229's first RC4 vector, and MD5 of "abc" from RFC 1321.
  EXPECT_EQ(Rc4("\x01\x02\x03\x04\x05", std::string(4, '\0')), "\xB2\x39\x63\x05");
  EXPECT_EQ(Md5("abc"), "\x90\x01\x50\x98\x3C\xD2\x4F\xB0\xD6\x96\x3F\x7D\x28\xE1\x7F\x72");
}

TEST(WideFiles, CreateReadTruncateAndRefuseBadModes) {
  test_support::TTempFolder folder;
  std::u16string name = (folder / "\xE6\x96\x87\xE4\xBB\xB6.pdf").u16string();
  {
    TPDFWideFileStream created(name, TPDFWideFileStream::kCreate);
    EXPECT_EQ(created.Write("0123456789", 10), 10u);
    created.Seek(4, std::ios::beg);
    created.Truncate();
  }
  EXPECT_TRUE(WideFileExists(name));
  TPDFWideFileStream reader(name, TPDFWideFileStream::kOpenReadShared);
  EXPECT_EQ(reader.ReadAll(), "0123");
  EXPECT_EQ(reader.Write("x", 1), 0u);
  // Bits outside the access and sharing fields are not part of the mode.
  EXPECT_EQ(TPDFWideFileStream(name, 0x20 | 0x0C | 0x100).ReadAll(), "0123");
  EXPECT_THROW(TPDFWideFileStream(name, 3), EPDFFileCreateError);
  EXPECT_THROW(TPDFWideFileStream(name, 0x50), EPDFFileCreateError);
  EXPECT_THROW(TPDFWideFileStream(name + u"x", 0), EPDFFileCreateError);
  EXPECT_EQ(WideExtractFileName(u"C:\\docs\\a.pdf"), u"a.pdf");
  EXPECT_EQ(WideExtractFilePath(u"C:\\docs\\a.pdf"), u"C:\\docs\\");
  EXPECT_EQ(MakeTempFileStem().size(), 8u);
  std::string buffer = "abcdef";
  InsertTextIntoStream(buffer, "XY", 2);
  EXPECT_EQ(buffer, "abXYcdef");
}

}  // namespace
}  // namespace pdf::reader
