/*
 * Checks the zip reader on packages written by a zip tool, the writer by reading its archives
 * back, and the errors for damaged input. UnzipEntry looks up an entry by name and returns its
 * content; a missing name and a broken archive both end in EZipError.
 */
#include "card_common/zip_archive.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "tests/card_common/card_fixtures.h"

namespace {

using namespace card_common;
using Bytes = std::vector<std::uint8_t>;

// Packages are stored as base64 text. The result is dereferenced without a check, so the file must
// decode.
Bytes ArchiveOf(const char* package) { return *base::Base64Decode(card_fixtures::ReadText(package)); }

TEST(ZipArchive, ReadsWhatZipWrote) {
  // Deflated, stored and streamed (with a data descriptor) by the zip tool.
  Bytes first;
  for (const char* package :
       {"card_common/update_deflated.pkg", "card_common/update_stored.pkg", "card_common/update_streamed.pkg"}) {
    const Bytes content = UnzipEntry(ArchiveOf(package), "carddata.zip");
    EXPECT_EQ(content.size(), 128u + card_fixtures::ReadText("card_common/update.xml").size()) << package;
    // The first package sets the reference; the other two must unpack to the same bytes, whatever
    // their method.
    if (first.empty()) first = content;
    EXPECT_EQ(content, first) << package;
  }
}

TEST(ZipArchive, WritesOneEntryThatReadsBack) {
  Bytes content(100000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * i % 251);
  const Bytes archive = ZipSingleEntry("carddata.zip", content);
  EXPECT_EQ(UnzipEntry(archive, "carddata.zip"), content);
  const Bytes stored = ZipSingleEntry("carddata.zip", content, TZipMethod::Stored);
  // Stored content adds only the headers: 30 bytes for the local header, 46 for the directory
  // entry and 22 for the end record make 98, and the 12-byte name appears twice.
  EXPECT_EQ(stored.size(), content.size() + 2 * 12 + 98);
  EXPECT_EQ(UnzipEntry(stored, "carddata.zip"), content);
  EXPECT_EQ(UnzipEntry(ZipSingleEntry("carddata.zip", {}), "carddata.zip"), Bytes{});
  EXPECT_THROW(UnzipEntry(archive, "other.zip"), EZipError);
}

TEST(ZipArchive, DamagedArchivesAreErrors) {
  const Bytes good = ArchiveOf("card_common/update_deflated.pkg");
  const Bytes stored = ArchiveOf("card_common/update_stored.pkg");
  std::vector<Bytes> damaged;
  damaged.push_back({});
  // Cutting the second half removes the end record, from which a reader finds the directory.
  damaged.push_back(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
  // Dropping 10 bytes in front leaves the end intact but makes the recorded offsets wrong.
  damaged.push_back(Bytes(good.begin() + 10, good.end()));
  Bytes flipped = stored;
  flipped[60] ^= 0x01;  // a content byte: the CRC no longer matches
  damaged.push_back(flipped);
  Bytes packed = good;
  packed[50] ^= 0xFF;  // inside the deflated stream
  damaged.push_back(packed);
  Bytes directory = good;
  // Without an archive comment the offset field starts 6 bytes before the end, so this flips a bit
  // in its lowest byte and moves the offset by 64.
  directory[directory.size() - 6] ^= 0x40;  // central directory offset
  damaged.push_back(directory);
  for (std::size_t i = 0; i < damaged.size(); ++i) EXPECT_THROW(UnzipEntry(damaged[i], "carddata.zip"), EZipError) << i;
}

}  // namespace
