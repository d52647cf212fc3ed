#include <gtest/gtest.h>

#include "card_client/card_image.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace card_client {
namespace {

using namespace image_status;

TMySimCard SmallCard() {
  TMySimCard card;
  card.SetAnswerToReset("3B6D00");
  card.AddRecordFile(1);
  card.UpdateRecord(1, 1, "AA01");
  card.UpdateRecord(1, 7, "AA02");
  card.AddBinaryFile(2);
  card.UpdateBinary(2, 0, "00112233", 4);
  card.SelectFile(kMasterFileId);
  card.AddDirectory(0x3F01);
  card.SelectFile(0x3F01);
  card.AddRecordFile(1);
  card.UpdateRecord(1, 1, "3131");
  card.AddRecordFile(2);
  return card;
}

TEST(CardImage, WritesTheCardXmlByteForByte) {
  const std::vector<std::uint8_t> expected = test_support::ReadTestData("card_client/small_card.xml");
  const TMySimCard card = SmallCard();
  EXPECT_EQ(card.ToXml(), std::string(expected.begin(), expected.end()));

  test_support::TTempFolder folder;
  ASSERT_TRUE(card.SaveToFile(folder / "card.xml"));
  EXPECT_EQ(platform::ReadFileText(folder / "card.xml"), card.ToXml() + "\r\n");
}

TEST(CardImage, ClearKeepsTheAnswerToReset) {
  TMySimCard card = SmallCard();
  card.Clear();
  EXPECT_EQ(card.ToXml(),
            "<SimCard>\r\n    <CardATR>3B6D00</CardATR>\r\n<CardData>\r\n"
            "    <OBJECT FID=\"3F00\" Type=\"TypeMasterFile\" ItemCount=\"0\">\r\n    </OBJECT>\r\n"
            "</CardData>\r\n</SimCard>");
  EXPECT_EQ(card.SelectFile(0x3F01), kFileNotFound) << "the directory list is emptied too";
}

TEST(CardImage, SelectsLikeTheCard) {
  TMySimCard card = SmallCard();
  EXPECT_EQ(card.SelectFile(0x3F03), kFileNotFound);
  EXPECT_EQ(card.CurrentNode().Fid(), 0x3F01);
  EXPECT_EQ(card.SelectFile(0x0002), kOk);
  EXPECT_EQ(card.SelectFile(0x0001), kOk) << "from an elementary file to its sibling";
  EXPECT_EQ(card.CurrentNode().Fid(), 0x0001);
  EXPECT_EQ(card.CurrentDirectory().Fid(), 0x3F01);
  EXPECT_EQ(card.SelectFile(0x0009), kFileNotFound);
  EXPECT_EQ(card.SelectFile(kMasterFileId), kOk);
  EXPECT_EQ(card.SelectFile(0x0002), kOk);
  EXPECT_EQ(card.CurrentNode().Type(), TNodeType::BinaryFile);
}

TEST(CardImage, RecordsAndBinaryContent) {
  TMySimCard card = SmallCard();
  card.SelectFile(kMasterFileId);
  std::string data;
  EXPECT_EQ(card.ReadRecord(1, 2, data), kOk);
  EXPECT_EQ(data, "AA02");
  EXPECT_EQ(card.ReadRecord(1, 0, data), kRecordNotFound);
  EXPECT_EQ(card.ReadRecord(1, 3, data), kRecordNotFound);
  EXPECT_EQ(card.ReadRecord(2, 1, data), kWrongFileType);
  EXPECT_EQ(card.ReadRecord(5, 1, data), kNoSuchFile);
  EXPECT_EQ(card.UpdateBinary(1, 0, "00", 1), kWrongFileType);
  EXPECT_EQ(card.UpdateRecord(1, 5, "AA03"), kOk);
  EXPECT_EQ(card.ReadRecord(1, 3, data), kOk) << "a number beyond the last record appends the next";
  EXPECT_EQ(data, "AA03");
  EXPECT_EQ(card.UpdateRecord(1, 1, "BB"), kOk);
  EXPECT_EQ(card.ReadRecord(1, 1, data), kOk);
  EXPECT_EQ(data, "BB");

  const std::pair<std::tuple<std::size_t, const char*, std::size_t>, const char*> binaryCases[] = {
      {{1, "AAAA", 2}, "00AAAA33"},      // inside
      {{3, "AAAA", 2}, "001122AAAA"},    // over the end
      {{9, "AAAA", 2}, "00112233AAAA"},  // beyond the end
      {{4, "AA", 1}, "00112233AA"},      // at the end
  };
  for (const auto& [args, expected] : binaryCases) {
    TMySimCard image;
    image.AddBinaryFile(2);
    image.UpdateBinary(2, 0, "00112233", 4);
    const auto& [offset, bytes, length] = args;
    EXPECT_EQ(image.UpdateBinary(2, offset, bytes, length), kOk);
    EXPECT_EQ(image.MasterFile().Children()[0]->Children()[0]->Data(), expected) << offset;
  }
}

}  // namespace
}  // namespace card_client
