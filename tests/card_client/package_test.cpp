// The card client with the shared card-data package, against packages sealed
// and opened outside: by Python and openssl.
#include <gtest/gtest.h>

#include <cstdlib>

#include "card_client/common_services.h"
#include "platform/file.h"
#include "tests/card_client/operator_rig.h"

namespace card_client_test {
namespace {

// Reads a test file without its trailing line breaks. EXPECT_TRUE does not end the test, so
// value_or supplies an empty string for a missing file instead of letting the access throw; the
// caller then fails on its own checks.
std::string Fixture(const char* name) {
  const auto text = platform::ReadFileText(test_support::TestData(std::string("card_client/") + name));
  EXPECT_TRUE(text) << name;
  std::string value = text.value_or("");
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

TEST(UpdatePackage, OpensWhatTheServerSealed) {
  card_client::TUpdateLists lists;
  // ParseUpdateData appends to the lists it is given. Clearing them between two updates is
  // therefore the caller's task, and this entry would vanish if the packager did it.
  lists.Update3F01.push_back("kept");
  card_client::MakeCardPackager()->ParseUpdateData(Fixture("update_package.txt"), lists.Update3F01, lists.Update3F02,
                                                   Fixture("test_server_modulus.txt"));
  EXPECT_EQ(lists.Update3F01, (std::vector<std::string>{"kept", "00D2010C04AABBCCDD", "00D2010C0455667788"}));
  EXPECT_EQ(lists.Update3F02, (std::vector<std::string>{"00D2010C021122", "00D2020C0133"}));
}

TEST(UpdatePackage, UpdatesTheCardWithTheServersCommands) {
  TOperatorRig rig(standins::TSimCard::DefaultScript(), true, card_client::MakeCardPackager());
  rig.Operator().StartUpdateCard("STAND", Fixture("update_package.txt"), Fixture("test_server_modulus.txt"));
  ASSERT_EQ(rig.TakeEvents(), (std::vector<std::uint32_t>{3}));
  rig.Operator().setVerifyData("12345678FFFFFFFF");
  rig.Operator().setAuthenData(rig.AnswerChallenge(0x3F01, 0x3D));
  rig.Operator().setAuthenData(rig.AnswerChallenge(0x3F02, 0x25));
  EXPECT_EQ(rig.Posted().back().Event, 4u);
  EXPECT_EQ(rig.Posted().back().Value, 1);
  // Both commands for 3F01 write record 1 of file 1, AABBCCDD first and 55667788 second. The later
  // value remains only if the package's order is kept.
  EXPECT_EQ(rig.Card().Records(0x3F01, 1)[0], "55667788");
  EXPECT_EQ(rig.Card().Records(0x3F02, 1), (std::vector<std::string>{"1122", "33"}));
}

TEST(UpdatePackage, DamagedOrForeignPackagesAreRefused) {
  std::string damaged = Fixture("update_package.txt");
  // Picks a character that differs from the one present, so the package really changes and keeps
  // its length.
  damaged[100] = damaged[100] == 'A' ? 'B' : 'A';
  const std::string wrongModulus = "9" + Fixture("test_server_modulus.txt").substr(1);
  for (const auto& [package, modulus] :
       {std::pair{damaged, Fixture("test_server_modulus.txt")}, std::pair{Fixture("update_package.txt"), wrongModulus},
        std::pair{std::string("not a package"), Fixture("test_server_modulus.txt")}}) {
    TOperatorRig rig(standins::TSimCard::DefaultScript(), true, card_client::MakeCardPackager());
    rig.Operator().StartUpdateCard("STAND", package, modulus);
    // All three cases end with the closing event alone: the package is opened before the PIN is
    // requested, so a bad one costs the user no dialogue.
    EXPECT_EQ(rig.TakeEvents(), (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(rig.Lists().Update3F01.empty());
  }
}

}  // namespace
}  // namespace card_client_test
