#include "card_common/data_processor.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "card_common/hex_helpers.h"
#include "card_common/zip_archive.h"
#include "crypto/des.h"
#include "platform/file.h"
#include "tests/card_common/card_fixtures.h"

namespace {

using namespace card_common;
using Lists = std::vector<std::string>;

class DataProcessor : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Key = card_fixtures::ServerKey();
  TDataProcessor Processor;
};

TEST_F(DataProcessor, PackageLayoutHoldsTheKeyBlockThenTheText) {
  const std::string text = "<a>twenty bytes!!</a";  // 20 bytes
  ASSERT_EQ(text.size(), 20u);
  test_support::TTempFolder folder;
  const long long size = Processor.GenDataFile(Key["n"], text, folder / "upload.pkg");
  const std::string package = *platform::ReadFileText(folder / "upload.pkg");
  EXPECT_EQ(size, static_cast<long long>(package.size()));
  EXPECT_EQ(package.find_first_of("\r\n"), std::string::npos);

  const std::vector<std::uint8_t> archive = *base::Base64Decode(package);
  EXPECT_EQ(package.size(), (archive.size() + 2) / 3 * 4);
  const std::vector<std::uint8_t> payload = UnzipEntry(archive, "carddata.zip");
  ASSERT_EQ(payload.size(), 128u + 20u);
  EXPECT_EQ(BytesToString(std::span(payload).last(4)), text.substr(16));

  // Open the key block with the server's private exponent.
  TRSACryptography server;
  server.SetEncryptionScheme(TRSAEncryptionScheme::esPlain);
  server.SetPrivateKey(Key["n"], Key["d"]);
  server.DecryptStream(std::span(payload).first(128));
  ASSERT_EQ(server.DecryptedData.size(), 127u);
  const auto key = std::span<const std::uint8_t>(server.DecryptedData).last(24);
  for (std::size_t i = 0; i < 103; ++i) ASSERT_EQ(server.DecryptedData[i], 0) << i;
  for (std::uint8_t b : key) EXPECT_NE(b, 0);
  const crypto::TTripleDes des(key);
  std::vector<std::uint8_t> body(payload.begin() + 128, payload.end());
  for (std::size_t p = 0; p + 8 <= body.size(); p += 8)
    des.DecryptBlock(std::span<std::uint8_t, 8>(body.data() + p, 8));
  EXPECT_EQ(BytesToString(body), text);
}

TEST_F(DataProcessor, EachPackageHasAFreshKey) {
  Processor.Rsa().SetPublicKey(Key["n"], kServerExponent);
  const std::string first = Processor.PackCardData("same text");
  EXPECT_NE(Processor.PackCardData("same text"), first);
  EXPECT_EQ(Processor.RandomHex(24).size(), 48u);
}

TEST_F(DataProcessor, OpensServerUpdatePackagesMadeWithOpenSslAndZip) {
  const std::string xml = card_fixtures::ReadText("card_common/update.xml");
  for (const char* name : {"card_common/update_deflated.pkg", "card_common/update_stored.pkg",
                           "card_common/update_streamed.pkg", "card_common/update_noisy_block.pkg"}) {
    const std::string package = card_fixtures::ReadText(name);
    EXPECT_EQ(Processor.DecryptPackage(Key["n"], package), xml) << name;
    Lists list3F01{"kept"};
    Lists list3F02;
    Processor.ParseUpdateData(package, list3F01, list3F02, Key["n"]);
    EXPECT_EQ(list3F01, (Lists{"kept", "00D6000004A1B2C3D4"})) << name;
    EXPECT_EQ(list3F02, (Lists{"00A4000002EF01", "00DC010C05\xd6\xd0\xce\xc4"})) << name;
  }
}

TEST_F(DataProcessor, DamagedPackagesFailAndLeaveTheListsAlone) {
  const std::string good = card_fixtures::ReadText("card_common/update_deflated.pkg");
  std::string truncated = good.substr(0, good.size() / 2);
  std::string foreign = good;
  foreign[20] = '*';
  std::string flipped = good;
  flipped[300] = flipped[300] == 'A' ? 'B' : 'A';
  const std::string cases[] = {"",
                               truncated,
                               foreign,
                               flipped,
                               card_fixtures::ReadText("card_common/update_no_record.pkg"),
                               base::Base64Encode(ZipSingleEntry("carddata.zip", std::vector<std::uint8_t>(100)))};
  for (const std::string& package : cases) {
    Lists list3F01{"kept"};
    Lists list3F02;
    EXPECT_ANY_THROW(Processor.ParseUpdateData(package, list3F01, list3F02, Key["n"])) << package.size();
    EXPECT_EQ(list3F01, Lists{"kept"});
    EXPECT_TRUE(list3F02.empty());
  }
  EXPECT_ANY_THROW(Processor.DecryptPackage("XYZ", good));
}

TEST_F(DataProcessor, DigestOfTheText) {
  EXPECT_EQ(Processor.DigestHex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(Processor.DigestHex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

}  // namespace
