// The upload package opened by the server's tools: Python and openssl.
#include <gtest/gtest.h>

#include <cstdlib>

#include "card_client/common_services.h"
#include "platform/file.h"
#include "tests/card_client/operator_rig.h"

namespace card_client_test {
namespace {

// Uses the packager from MakeCardPackager in place of the rig's default, so the result is a sealed
// package that only the matching private key opens.
TEST(UploadPackage, OpensWithOpenSslToTheSavedXml) {
  const std::string modulus = [] {
    std::string text = platform::ReadFileText(test_support::TestData("card_client/test_server_modulus.txt")).value();
    // Keeps the first line only. Without a line break the search yields npos, and substr then
    // returns the whole text.
    return text.substr(0, text.find_first_of("\r\n"));
  }();
  TOperatorRig rig(standins::TSimCard::DefaultScript(), true, card_client::MakeCardPackager());
  const auto package = rig.Folder() / "card.pkg";
  rig.Operator().startGenData("STAND", package.string(), modulus);
  rig.Operator().setVerifyData("12345678FFFFFFFF");
  // The answers must follow the order of the directories, because each belongs to the challenge
  // the previous step has just posted.
  rig.Operator().setAuthenData(rig.AnswerChallenge(0x3F01, 0x3D));
  rig.Operator().setAuthenData(rig.AnswerChallenge(0x3F02, 0x25));
  ASSERT_EQ(rig.Posted().back().Event, 5u);
  // The value is the size of the file on disk, which no longer equals the length of the XML.
  EXPECT_EQ(rig.Posted().back().Value, static_cast<std::intptr_t>(std::filesystem::file_size(package)));

  // The text inside is the hand-written XML of the card, which is also
  // saved with a last line break.
  const auto expected = test_support::TestData("card_client/default_card.xml");
  EXPECT_EQ(platform::ReadFileText(rig.Folder() / "cardData" / "110108700000123.xml"),
            platform::ReadFileText(expected).value() + "\r\n");
  const std::string command = "python3 " + test_support::TestData("card_client/check_card_package.py").string() + " " +
                              package.string() + " " +
                              test_support::TestData("card_client/test_server_key.pem").string() + " " +
                              expected.string() + " " + rig.Operator().Digest();
  // The script's exit status is the verdict, with 0 for success. The command is shown on failure
  // so it can be run by hand.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace card_client_test
