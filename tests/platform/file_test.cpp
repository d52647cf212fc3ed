/*
 * Runs the file helpers on real files in a temporary folder, covering replacement, Chinese paths
 * and failure results.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

namespace {

TEST(File, WritesReplacesAndReadsUnderAChineseFolderName) {
  test_support::TTempFolder temp;
  auto folder = temp / "发票 数据/子目录";
  ASSERT_TRUE(platform::EnsureFolder(folder));
  auto path = folder / "card.xml";
  ASSERT_TRUE(platform::WriteFileText(path, "first version, longer"));
  // Shorter than the first text, so any bytes left over from it would show in the read.
  ASSERT_TRUE(platform::WriteFileText(path, "second"));
  EXPECT_EQ(platform::ReadFileText(path), "second");
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_FALSE(platform::FileExists(folder / "card.xml.tmp"));
}

TEST(File, ReportsWhatCannotBeDone) {
  test_support::TTempFolder temp;
  EXPECT_FALSE(platform::ReadFileBytes(temp / "missing.bin").has_value());
  // Writing doesn't create a missing parent folder, so EnsureFolder has to come first.
  EXPECT_FALSE(platform::WriteFileText(temp / "no such folder/x.txt", "x"));
  EXPECT_FALSE(platform::FileExists(temp.Path()));
}

}  // namespace
