/*
 * Covers the small helpers around the card code: copying a result into a caller's buffer, the text
 * log, the ini reader and the lookup of the program's folder. File tests work in a temporary
 * folder, except the one for a blank log name. Expected messages are converted to GBK first,
 * because the helpers return them in that encoding and lengths count its bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <tuple>

#include "card_common/ini_file.h"
#include "card_common/result_copy.h"
#include "card_common/text_log.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace {

using namespace card_common;

// The length goes in as the buffer's capacity, terminator included, and comes back as the number
// of bytes copied. On failure the buffer receives the explanation instead, cut to fit: "1234"
// needs 5 bytes, so capacity 4 yields the first 3 bytes of the message, which may split a two-byte
// character.
TEST(CopyResultToBuffer, CopiesOrExplains) {
  const std::string noContent = platform::Utf8ToGbk("未取到相应的内容");
  const std::string tooSmall = platform::Utf8ToGbk("分配的内存过小");
  struct TCase {
    std::string Value;
    int Size;
    std::string Expected;
    int Result;
  } cases[] = {
      {"123", 4, "123", 1},     {"1234", 4, tooSmall.substr(0, 3), -1},
      {"", 100, noContent, -1}, {"", 5, noContent.substr(0, 4), -1},
      {"abc", 1, "", -1},
  };
  for (const TCase& c : cases) {
    char buffer[128];
    // Filling with 'x' makes a missing terminator show up in the string comparison below.
    std::memset(buffer, 'x', sizeof buffer);
    int length = c.Size;
    EXPECT_EQ(CopyResultToBuffer(c.Value, buffer, &length), c.Result) << c.Value;
    EXPECT_EQ(length, static_cast<int>(c.Expected.size()));
    EXPECT_EQ(std::string(buffer), c.Expected);
  }
  // With capacity 0 there is no room even for a terminator, so the buffer must stay untouched.
  int length = 0;
  char buffer[4] = "abc";
  EXPECT_EQ(CopyResultToBuffer("1", buffer, &length), -1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(std::string(buffer), "abc");
  EXPECT_EQ(CopyResultToBuffer("1", nullptr, nullptr), -1);
}

// The marker keeps a missing file distinct from an empty one.
std::string ReadAll(const std::filesystem::path& path) { return platform::ReadFileText(path).value_or("<missing>"); }

TEST(TextLog, WritesStampedLinesBesideTheHost) {
  test_support::TTempFolder host;
  TLog log("cardopt20261218.log", host.Path());
  EXPECT_EQ(log.Path(), host.Path() / "logs" / "cardopt20261218.log");
  EXPECT_TRUE(platform::FileExists(log.Path()));
  EXPECT_EQ(ReadAll(log.Path()), "");

  log.WriteLog("setCardATR:3B6D");
  // Enabled silences WriteLog only; WriteError still writes.
  log.Enabled = false;
  log.WriteLog("not written");
  log.WriteError("failed");
  const std::regex expected(
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\]    setCardATR:3B6D\r\n"
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\]    Error--failed\r\n");
  EXPECT_TRUE(std::regex_match(ReadAll(log.Path()), expected)) << ReadAll(log.Path());

  // A removed log folder drops lines instead of failing.
  std::filesystem::remove_all(host.Path() / "logs");
  EXPECT_NO_THROW(log.WriteError("dropped"));
}

#ifdef _WIN32
// A blank name ignores the host folder. The log is outside the temporary folder and may hold
// earlier lines, so the test searches for its line instead of matching the whole file, and it
// needs write access there.
TEST(TextLog, ABlankNameLogsToTheRootOfC) {
  test_support::TTempFolder host;
  TLog log(" \t", host.Path());
  EXPECT_EQ(log.Path(), std::filesystem::path("C:\\mylog.log"));
  log.WriteError("blank name");
  EXPECT_NE(ReadAll(log.Path()).find("Error--blank name\r\n"), std::string::npos);
}
#endif

TEST(TextLog, FolderThatCannotBeMadeAbortsWithItsName) {
  test_support::TTempFolder host;
  // A file stands where the folder should be.
  platform::WriteFileText(host / "logs", "");
  try {
    TLog log("x.log", host.Path());
    FAIL();
  } catch (const EFolderError& e) {
    // Six characters of two GBK bytes each make the 12 bytes compared.
    EXPECT_EQ(std::string(e.what()).substr(0, 12), platform::Utf8ToGbk("不能建立目录"));
  }
}

// The text mixes CRLF, LF and lone CR line ends, and pads names and values with blanks. Sections
// and keys match without regard to case. A key with nothing after "=" gives an empty string, while
// a missing key or section gives nullopt.
TEST(IniValue, FindsTheKeyAsTheSystemReaderDoes) {
  const char* text =
      "; comment\r\n[LogInfo]\r\n haslog = 1 \r\nlevel=\r\n[ TaxDisk ]\nAccessValue=5C3A9E17\n"
      "accessvalue=ignored\r[Other]\rhaslog=2";
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"LogInfo", "haslog", "1"},
      {"loginfo", "HASLOG", "1"},
      {"LogInfo", "level", ""},
      {"TaxDisk", "AccessValue", "5C3A9E17"},  // the first of two keys counts
      {"Other", "haslog", "2"},
      {"LogInfo", "AccessValue", std::nullopt},
      {"Missing", "haslog", std::nullopt},
      {"LogInfo", "; comment", std::nullopt},
  };
  for (const auto& [section, key, expected] : cases)
    EXPECT_EQ(IniValue(text, section, key), expected) << section << key;

  test_support::TTempFolder folder;
  EXPECT_EQ(ReadIniValue(folder / "comport.ini", "LogInfo", "haslog"), std::nullopt);
  ASSERT_TRUE(platform::WriteFileText(folder / "comport.ini", text));
  EXPECT_EQ(ReadIniValue(folder / "comport.ini", "LogInfo", "haslog"), "1");
}

TEST(HostFolder, IsTheFolderOfTheRunningProgram) { EXPECT_EQ(GetModuleDir(), test_support::BinaryFolder()); }

}  // namespace
