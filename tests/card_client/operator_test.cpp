/*
 * Runs a card operator through whole dialogues with a simulated card and checks the messages it
 * posts, the commands the card received, the log and the files written. A test starts a workflow
 * through the rig; the operator reads the card and posts event 3 for a PIN, then event 2 with a
 * challenge for each directory to be opened. DriveDialogue answers these until a closing event
 * arrives: 4 for an update, 5 for a written package, 6 for user information, or 1 for an error.
 * The rig holds the operator, the card and the message queue, so a test that clears the queue
 * midway drops what earlier steps posted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "card_client/card_config.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "tests/card_client/operator_rig.h"

namespace card_client_test {
namespace {

using card_client::TRyCardOperator;
// Sixteen characters, the length setVerifyData accepts: eight digits filled up with F. A PIN of 15
// characters is refused with XX05.
constexpr const char* kPin = "12345678FFFFFFFF";
constexpr const char* kModulus = "C0FFEE";

// Answers the operator's requests as a host does: the PIN when it is asked
// for, the authentication data for each challenge (DF 3F01 first, then
// 3F02). Stops at anything else and answers every message that was posted.
std::vector<TPosted> DriveDialogue(TOperatorRig& rig) {
  std::vector<TPosted> all;
  int challenges = 0;
  // A complete package dialogue needs four rounds (3, 2, 2, 5). The bound of ten ends the loop if
  // the operator keeps asking.
  for (int step = 0; step < 10; ++step) {
    // This has to be a copy: the queue is cleared on the next line, before the answer below makes
    // the operator post new messages.
    const std::vector<TPosted> posted = rig.Posted();
    rig.Posted().clear();
    all.insert(all.end(), posted.begin(), posted.end());
    if (posted.empty()) break;
    // Only the last message of a round decides the answer. A round of {1, 3}, an error that did
    // not stop the workflow followed by a PIN request, therefore still goes on.
    const TPosted& last = posted.back();
    if (last.Event == 3) {
      rig.Operator().setVerifyData(kPin);
    } else if (last.Event == 2) {
      // The count is tested before it is raised: 0 gives the key of 3F01 for the first challenge,
      // and 1 or more gives the key of 3F02 for those after it.
      const bool second = challenges++ > 0;
      const std::string answer = standins::TSimCard::AuthenticationData(
          last.Text, rig.Card().Key(second ? 0x3F02 : 0x3F01, second ? 0x25 : 0x3D));
      rig.Operator().setAuthenData(answer);
    } else {
      break;
    }
  }
  return all;
}

std::vector<std::uint32_t> Events(const std::vector<TPosted>& posted) {
  std::vector<std::uint32_t> events;
  events.reserve(posted.size());
  for (const TPosted& p : posted) events.push_back(p.Event);
  return events;
}

// Error texts are posted in GBK. They are converted here because the tests compare them with UTF-8
// literals.
std::vector<std::string> ErrorTexts(const std::vector<TPosted>& posted) {
  std::vector<std::string> errors;
  for (const TPosted& p : posted)
    if (p.Event == 1) errors.push_back(platform::GbkToUtf8(p.Text));
  return errors;
}

// Returns the first message with this event, or null if there is none. The pointer refers into the
// caller's vector and is valid only as long as that vector is unchanged.
const TPosted* Find(const std::vector<TPosted>& posted, std::uint32_t event) {
  for (const TPosted& p : posted)
    if (p.Event == event) return &p;
  return nullptr;
}

TEST(GenData, ReadsTheCardAndWritesXmlAndPackageOnBothReaders) {
  for (const char* reader : {"STAND", "FT SCR400 0"}) {
    TOperatorRig rig;
    const auto output = rig.Folder() / "card.pkg";
    rig.Operator().startGenData(reader, output.string(), kModulus);
    const std::vector<TPosted> posted = DriveDialogue(rig);
    // One PIN request, one challenge for each of the two directories, then the result. An error
    // anywhere would add a 1 and change the list.
    EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{3, 2, 2, 5})) << reader;
    const std::string xml = rig.Operator().CardImage().ToXml();
    // Event 5 carries the size of the written package in its value. The rig's default packager
    // writes the XML as it is, so here this equals the XML's length, and the digest is built from
    // the same number.
    EXPECT_EQ(posted.back().Value, static_cast<std::intptr_t>(xml.size()));
    EXPECT_EQ(platform::ReadFileText(output), xml);
    // The copy in cardData is named after the taxpayer number and ends with a line break that
    // neither the package nor the reported size includes.
    EXPECT_EQ(platform::ReadFileText(rig.Folder() / "cardData" / "110108700000123.xml"), xml + "\r\n");
    EXPECT_EQ(rig.Operator().TaxpayerNumber(), "110108700000123");
    // The card number is the whole record in hex, 20 bytes. Its first 15 bytes, 31 31 30 31 and so
    // on, are the ASCII digits of the taxpayer number; 0102030405 follows.
    EXPECT_EQ(rig.Operator().CardNumber(), "3131303130383730303030303132330102030405");
    EXPECT_EQ(rig.Operator().COSVersion(), "StarCos 2.34");
    EXPECT_EQ(rig.Operator().Digest(), "DIGEST" + std::to_string(xml.size()));

    EXPECT_NE(xml.find("<CardATR>" + rig.Card().AnswerToReset() + "</CardATR>"), std::string::npos);
    EXPECT_NE(xml.find(">CAFEBABE</DATA>"), std::string::npos) << "second record of EF 5 in DF 3F01";
    EXPECT_NE(xml.find(">06060606060606</DATA>"), std::string::npos) << "DF 3F02";
    EXPECT_NE(xml.find("<OBJECT FID=\"3F01\" Type=\"TypeDirectory\" ItemCount=\"5\">"), std::string::npos);
    EXPECT_EQ(rig.ProgressEvents(),
              (std::vector<std::string>{"show 0", "max 23", "show 1", "show 2", "show 3", "hide 0", "destroy"}));
  }
}

// The dialogue is not driven here, so the trace holds just what is sent before the PIN is asked
// for.
TEST(GenData, ReadsTheMasterFileInChunksAndItems) {
  TOperatorRig rig;
  rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
  std::vector<std::string> binaryReads;
  for (const std::string& command : rig.CardCommands())
    if (command.starts_with("00B0")) binaryReads.push_back(command);
  // Each command holds an offset and a length in hex. The header is read as 60 + 60 + 12 = 132
  // bytes, the item count as 2 bytes at 0x84 = 132, and the items as 45 bytes each at 0x86 = 134,
  // 0xB3 = 179 and 0xE0 = 224.
  EXPECT_EQ(binaryReads, (std::vector<std::string>{"00B000003C", "00B0003C3C", "00B000780C", "00B0008402", "00B000862D",
                                                   "00B000B32D", "00B000E02D"}));
  const std::string commands = [&] {
    std::string all;
    for (const std::string& c : rig.CardCommands()) all += c + " ";
    return all;
  }();
  // Records are read by rising number until the card refuses one. File 1 has two records, so the
  // third read gets 6A83 and ends the loop without an error.
  EXPECT_NE(commands.find("00A40000023F00 00B2010C00 00B2020C00 00B2030C00 "), std::string::npos);
  // Directory 3F01 is selected before the PIN is requested, so that the PIN and the first
  // authentication apply to it.
  EXPECT_EQ(rig.CardCommands().back(), "00A40000023F01");
}

TEST(UserInfo, SetsTheTaxpayerNumberAfterTheFirstDirectory) {
  TOperatorRig rig;
  rig.Operator().startGetUserInfo("STAND");
  const std::vector<TPosted> posted = DriveDialogue(rig);
  // User information needs the first directory only, hence a single challenge. DriveDialogue would
  // have answered a second one.
  EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{3, 2, 6}));
  EXPECT_EQ(posted.back().Value, 1);
  EXPECT_EQ(rig.Operator().TaxpayerNumber(), "110108700000123");
  // This workflow saves no XML and sends no binary read, which tells it apart from startGenData.
  EXPECT_TRUE(std::filesystem::is_empty(rig.Folder() / "cardData"));
  for (const std::string& command : rig.CardCommands()) EXPECT_FALSE(command.starts_with("00B0")) << command;
}

// Both answers are given again after the workflow has finished. The result is posted anew, and the
// number must come out the same, neither cleared nor appended to itself.
TEST(UserInfo, RepeatedAuthenticationKeepsTheTaxpayerNumber) {
  TOperatorRig rig;
  rig.Operator().startGetUserInfo("STAND");
  DriveDialogue(rig);
  rig.Operator().setVerifyData(kPin);
  rig.Operator().setAuthenData(rig.AnswerChallenge(0x3F01, 0x3D));
  EXPECT_EQ(rig.Posted().back().Event, 6u);
  EXPECT_EQ(rig.Operator().TaxpayerNumber(), "110108700000123");
}

TEST(UserInfo, ShortTaxpayerRecordLeavesTheNumberEmpty) {
  // The 54 characters replaced are "record 3F01 1 " with 14 and the record's 40 hex digits. The
  // new record is shorter than the 20 bytes it replaces: the number then stays empty, while the
  // card number still shows the record as read.
  TOperatorRig rig(std::string(standins::TSimCard::DefaultScript())
                       .replace(std::string(standins::TSimCard::DefaultScript()).find("record 3F01 1 "), 54,
                                "record 3F01 1 313131313131313131313131313131"));
  rig.Operator().startGetUserInfo("STAND");
  EXPECT_EQ(Events(DriveDialogue(rig)).back(), 6u);
  EXPECT_EQ(rig.Operator().TaxpayerNumber(), "");
  EXPECT_EQ(rig.Operator().CardNumber(), "313131313131313131313131313131");
}

TEST(UpdateCard, SendsEachDirectorysCommandsAfterItsAuthentication) {
  TOperatorRig rig;
  // The rig's default packager takes directory:command pairs separated by semicolons. 3F02 comes
  // first on purpose: the commands are sorted into one list per directory, and each list waits for
  // its own authentication whatever the order in the package.
  rig.Operator().StartUpdateCard("FT SCR400 0", "3F02:00D2010C0199;3F01:00D2010C02ABCD;3F01:00D2020C0177", kModulus);
  const std::vector<TPosted> posted = DriveDialogue(rig);
  EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{3, 2, 2, 4}));
  EXPECT_EQ(posted.back().Value, 1);
  EXPECT_EQ(rig.Card().Records(0x3F01, 1)[0], "ABCD");
  // Writing records 1 and 2 replaces what was there. A count above 2 would mean that a record had
  // been appended.
  EXPECT_EQ(rig.Card().Records(0x3F01, 1).size(), 2u);
  EXPECT_EQ(rig.Card().Records(0x3F02, 1)[0], "99");
}

// The files on this card exist but hold no records, so writing record 5 is answered with 6A83.
TEST(UpdateCard, FailingCommandEndsTheUpdateAndIsNotRetried) {
  TOperatorRig rig(
      "atr 3B6D00\npin 12345678FFFFFFFF\nkey 3F01 3D 0123456789ABCDEF\n"
      "key 3F02 25 FEDCBA9876543210\nemptyrecords 3F01 1\nemptyrecords 3F02 1\n");
  rig.Operator().StartUpdateCard("STAND", "3F01:00D2050C0101;3F02:00D2010C0102", kModulus);
  const std::vector<TPosted> posted = DriveDialogue(rig);
  // After the error the update closes at once with event 4 and value 0. There is no second
  // challenge, and 3F02 is not even selected.
  EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{3, 2, 1, 4}));
  EXPECT_EQ(posted.back().Value, 0);
  EXPECT_NE(ErrorTexts(posted)[0].find("update3F01Data  错误代码:6A83"), std::string::npos);
  for (const std::string& command : rig.CardCommands()) EXPECT_NE(command, "00A40000023F02");
  // The list's trace ends with the hand-over line even when a command failed.
  const std::vector<std::string>& log = rig.LogLines();
  const auto sentLine = std::find(log.begin(), log.end(), "FUpdate3F01APDU00D2050C0101");
  ASSERT_NE(sentLine, log.end());
  EXPECT_EQ(*std::prev(sentLine), "Update 3F01  cardTransmit ");
  ASSERT_NE(std::next(sentLine), log.end());
  EXPECT_EQ(*std::next(sentLine), "update3F02Data  Start...");

  // A repeated authentication must not send the remaining lists to a card
  // that is half updated.
  rig.Operator().setVerifyData(kPin);
  // The challenge is fetched after the PIN was sent again, because that step asks the card for a
  // new one and an answer to an older one would be refused.
  const std::string challenge = rig.LastChallenge();
  // Counted after the PIN and before the authentication, so that exactly one more command can be
  // told from a list being sent again.
  const std::size_t sent = rig.CardCommands().size();
  rig.Posted().clear();
  rig.Operator().setAuthenData(standins::TSimCard::AuthenticationData(challenge, rig.Card().Key(0x3F01, 0x3D)));
  EXPECT_EQ(Events(rig.Posted()), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(rig.Posted().back().Value, 0);
  EXPECT_EQ(rig.CardCommands().size(), sent + 1) << "only the authentication was sent";
}

TEST(UpdateCard, SecondUpdateSendsOnlyItsOwnCommands) {
  TOperatorRig rig;
  rig.Operator().StartUpdateCard("STAND", "3F01:00D2010C0111;3F02:00D2010C0122", kModulus);
  DriveDialogue(rig);
  rig.Operator().StartUpdateCard("STAND", "3F01:00D2020C0133", kModulus);
  // StartUpdateCard fills the lists before the dialogue begins, so they can be checked here. They
  // must hold the second package alone, with nothing left from the first.
  EXPECT_EQ(rig.Lists().Update3F01, (std::vector<std::string>{"00D2020C0133"}));
  EXPECT_TRUE(rig.Lists().Update3F02.empty());
  const std::vector<TPosted> posted = DriveDialogue(rig);
  // The second directory is authenticated even though there is nothing to send to it.
  EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{3, 2, 2, 4})) << "an empty list is accepted";
  EXPECT_EQ(posted.back().Value, 1);
  int sentFirst = 0;
  // The comparison is made first and adds 0 or 1. The trace covers both updates, so a total of 1
  // means the second one did not repeat the first one's command.
  for (const std::string& command : rig.CardCommands()) sentFirst += command == "00D2010C0111";
  EXPECT_EQ(sentFirst, 1);
}

TEST(UpdateCard, DamagedPackageEndsWithFailure) {
  TOperatorRig rig;
  rig.Operator().StartUpdateCard("STAND", "garbage", kModulus);
  // A package that cannot be read ends the workflow before a PIN is requested. The host gets the
  // closing event with value 0 and no event 1.
  EXPECT_EQ(Events(rig.Posted()), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(rig.Posted().back().Value, 0);
  EXPECT_TRUE(rig.Lists().Update3F01.empty());
  EXPECT_EQ(rig.LogLines().back().rfind("Error--", 0), 0u);
}

TEST(Dialogue, PinAndAuthenticationFailures) {
  TOperatorRig rig;
  rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
  // Drops the PIN request, so that the events compared at the end start with the answer to the
  // first wrong PIN.
  rig.Posted().clear();
  const std::size_t sent = rig.CardCommands().size();
  rig.Operator().setVerifyData("12345678FFFFFFF");
  EXPECT_EQ(rig.CardCommands().size(), sent) << "a PIN of 15 characters is not sent";
  // This PIN has the right length and reaches the card, which answers 63C2. The last digit is the
  // number of tries left and appears in the text as 2.
  rig.Operator().setVerifyData("00000000FFFFFFFF");
  rig.Operator().setVerifyData(kPin);
  // Eight digits are too few for authentication data and give XX09. The next call passes the
  // length check with sixteen, and the card itself refuses it. Its answer shows 2 tries left
  // again, so the key's tries are counted apart from the PIN's.
  rig.Operator().setAuthenData("00112233");
  rig.Operator().setAuthenData("0011223344556677");
  EXPECT_EQ(rig.Errors(), (std::vector<std::string>{
                              "方法名:setVerifyData  错误代码:XX05 描述:无效的PIN码长度",
                              "方法名:setVerifyData  错误代码:63C2 描述:Key/PIN错误,还可重试2次",
                              "方法名:SetAuthenData.externalAuthen KID:$3D  错误代码:XX09 描述:验证密钥的长度错误",
                              "方法名:SetAuthenData.externalAuthen KID:$3D  错误代码:63C2 描述:Key/PIN错误,还可重试2次",
                          }));
  EXPECT_EQ(Events(rig.Posted()), (std::vector<std::uint32_t>{1, 1, 2, 1, 1}));
  // The log may record the steps but must not contain the PIN's digits, neither from the refused
  // short PIN nor from the right one.
  for (const std::string& line : rig.LogLines()) EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
}

// No workflow was started, so there is no transport to use. Each call must post XX08 under its own
// name.
TEST(Dialogue, CallsWithoutAConnectionPostNotConnected) {
  TOperatorRig rig;
  rig.Operator().setVerifyData(kPin);
  rig.Operator().setAuthenData("0011223344556677");
  ASSERT_EQ(rig.Errors().size(), 2u);
  EXPECT_NE(rig.Errors()[0].find("setVerifyData  错误代码:XX08"), std::string::npos);
  EXPECT_NE(rig.Errors()[1].find("setAuthenData  错误代码:XX08"), std::string::npos);
}

TEST(Dialogue, PulledCardEndsEveryWorkflowWithAFailure) {
  // A first run with the card left in place counts the commands of the workflow. The loop then
  // pulls the card at each of these positions.
  TOperatorRig probe;
  probe.Operator().startGenData("STAND", (probe.Folder() / "p").string(), kModulus);
  DriveDialogue(probe);
  const int total = probe.Card().CommandCount();
  ASSERT_GT(total, 30);
  for (int pull = 0; pull < total; ++pull) {
    // "pull n" lets n commands through and fails from then on. With 0 the first command already
    // fails; with total the run would succeed, so the loop stops one short.
    TOperatorRig rig(std::string(standins::TSimCard::DefaultScript()) + "pull " + std::to_string(pull) + "\n");
    rig.Operator().startGenData("FT SCR400 0", (rig.Folder() / "p").string(), kModulus);
    const std::vector<TPosted> posted = DriveDialogue(rig);
    ASSERT_FALSE(posted.empty()) << pull;
    const TPosted* written = Find(posted, 5);
    // A failure may show in two ways: as an error message, or as event 5 with value 0. The pointer
    // is tested first because event 5 may be absent.
    EXPECT_TRUE(Find(posted, 1) != nullptr || (written && written->Value == 0)) << pull;
    EXPECT_FALSE(written && written->Value != 0) << "success reported after the card was pulled at " << pull;
    // The digest belongs to a finished package. One left behind by an aborted run could be taken
    // for a valid result.
    EXPECT_TRUE(rig.Operator().Digest().empty()) << pull;
  }
}

TEST(Dialogue, PulledCardDuringAnUpdateNeverReportsSuccess) {
  TOperatorRig probe;
  probe.Operator().StartUpdateCard("STAND", "3F01:00D2010C0111;3F02:00D2010C0122", kModulus);
  EXPECT_EQ(Events(DriveDialogue(probe)).back(), 4u);
  const int total = probe.Card().CommandCount();
  // An exact count, because the loop is worth only as much as the positions it covers: a shorter
  // workflow would leave steps untested without failing.
  ASSERT_EQ(total, 11);
  for (int pull = 0; pull < total; ++pull) {
    TOperatorRig rig(std::string(standins::TSimCard::DefaultScript()) + "pull " + std::to_string(pull) + "\n");
    rig.Operator().StartUpdateCard("STAND", "3F01:00D2010C0111;3F02:00D2010C0122", kModulus);
    const std::vector<TPosted> posted = DriveDialogue(rig);
    const TPosted* result = Find(posted, 4);
    // Closing with value 0, or not closing at all, are both accepted here. The check below demands
    // an error message in either case.
    EXPECT_FALSE(result && result->Value == 1) << pull;
    EXPECT_NE(Find(posted, 1), nullptr) << pull;
  }
}

TEST(ReadMF, RefusedAndMalformedAnswersPostErrors) {
  // Each failure names the start of a command and the status word returned for it. In turn they
  // hit the first record, the second header chunk, the item count, the second item and the
  // selection of 3F01, for which no error is expected.
  const std::pair<const char*, const char*> cases[] = {
      {"fail 00B2010C 6A00", "方法名:setMFRecData.setRecData  错误代码:6A00"},
      {"fail 00B0003C 6B00", "方法名:setMFBinData  错误代码:6B00"},
      {"fail 00B00084 6D00", "方法名:setMFBinData  错误代码:6D00"},
      {"fail 00B000B3 6581", "方法名:setMFBinData_newICCard  错误代码:6581"},
      {"fail 00A40000023F01 6A82", nullptr},
  };
  for (const auto& [failure, error] : cases) {
    TOperatorRig rig(std::string(standins::TSimCard::DefaultScript()) + failure + "\n");
    rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
    if (!error) {
      // The directory's selection answer is not checked; the card then refuses
      // the authentication.
      const std::vector<TPosted> posted = DriveDialogue(rig);
      EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{3, 2, 1}));
      EXPECT_NE(ErrorTexts(posted).back().find("externalAuthen KID:$3D  错误代码:6A88"), std::string::npos);
      continue;
    }
    ASSERT_EQ(rig.Errors().size(), 1u) << failure;
    // Compares the beginning only, as a description of the code follows in the posted text.
    EXPECT_EQ(rig.Errors()[0].rfind(error, 0), 0u) << rig.Errors()[0];
    EXPECT_EQ(Events(rig.Posted()), (std::vector<std::uint32_t>{1})) << "no PIN request after " << failure;
    // The progress display must be taken down when reading is aborted too, or it would stay on the
    // screen.
    EXPECT_EQ(rig.ProgressEvents().back(), "destroy");
  }
}

// Builds a card whose binary file has the layout the reader expects: 264 hex digits for the 132
// bytes of header, 4 digits for the count, then 90 digits for each item of 45 bytes.
std::string BinaryScript(const std::string& count, const std::vector<std::string>& items) {
  std::string content(264, '0');
  content += count;
  for (const std::string& item : items) content += item;
  return "atr 3B6D00\nrecord 3F00 1 00\nbinary 3F00 2 " + content + "\n";
}

TEST(ReadMF, ItemCountsAndDuplicateItems) {
  // The count is stored with its low byte first, so "0300" means 3. Items made up of F are unused
  // ones: two of them are equal and still accepted, while itemA twice gives XX15. A count of FFFF
  // reads no items, and a count of 1 without an item reads past the end of the file.
  const std::string itemA(90, 'A'), itemB(90, 'B'), unused(90, 'F');
  struct TCase {
    std::string Count;
    std::vector<std::string> Items;
    const char* Error;
  } cases[] = {
      {"0300", {itemA, unused, unused}, nullptr},
      {"0200", {itemA, itemA}, "方法名:setMFBinData_newICCard  错误代码:XX15 描述:读明细数据错误(有重复)"},
      {"0200", {itemA, itemB}, nullptr},
      {"FFFF", {}, nullptr},
      {"0100", {}, "方法名:setMFBinData_newICCard  错误代码:6B00 描述:偏移量错误"},
  };
  for (const TCase& c : cases) {
    TOperatorRig rig(BinaryScript(c.Count, c.Items));
    rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
    if (c.Error) {
      EXPECT_EQ(rig.Errors(), (std::vector<std::string>{c.Error})) << c.Count;
      continue;
    }
    EXPECT_EQ(rig.Errors(), (std::vector<std::string>{})) << c.Count;
    const std::string xml = rig.Operator().CardImage().ToXml();
    // The conditional binds weaker than +, so the whole sum including the lambda belongs to the
    // second branch. For FFFF the header is dropped as well and the data is just "0000".
    const std::string expected = c.Count == "FFFF" ? "0000" : std::string(264, '0') + c.Count + [&] {
      std::string all;
      for (const std::string& item : c.Items) all += item;
      return all;
    }();
    EXPECT_NE(xml.find("Type=\"TypeBinaryData\" ItemCount=\"0\">" + expected + "</DATA>"), std::string::npos)
        << c.Count;
  }
}

TEST(ReadMF, ShortAnswersAreErrors) {
  // A header of 100 bytes: the second chunk comes back short.
  TOperatorRig shortHeader("atr 3B6D00\nrecord 3F00 1 00\nbinary 3F00 2 " + std::string(200, '1') + "\n");
  shortHeader.Operator().startGenData("STAND", (shortHeader.Folder() / "p").string(), kModulus);
  EXPECT_EQ(shortHeader.Errors(), (std::vector<std::string>{"方法名:setMFBinData  错误代码:6282 描述:已到达文件末尾"}));

  // Fewer bytes than asked for, with a status word of success.
  for (const char* answer : {"answer 00B0003C3C 00119000", "answer 00B000862D 00119000"}) {
    TOperatorRig rig(std::string(standins::TSimCard::DefaultScript()) + answer + "\n");
    rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
    ASSERT_EQ(rig.Errors().size(), 1u) << answer;
    EXPECT_NE(rig.Errors()[0].find("错误代码:XX10 描述:卡片返回的数据有误"), std::string::npos) << rig.Errors()[0];
  }

  // A count the card refuses without code.cfg accepting it.
  TOperatorRig noCount("atr 3B6D00\nrecord 3F00 1 00\nbinary 3F00 2 " + std::string(264, '1') + "\n");
  noCount.Operator().startGenData("STAND", (noCount.Folder() / "p").string(), kModulus);
  EXPECT_EQ(noCount.Errors(), (std::vector<std::string>{"方法名:setMFBinData  错误代码:6B00 描述:偏移量错误"}));
}

TEST(ReadMF, SmallCapacityCardGoesOnWithoutItsAnswerToReset) {
  TOperatorRig rig;
  rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
  rig.Posted().clear();
  // The next card in the reader is a small one; its XML must not carry the
  // last card's answer to reset.
  rig.Card().SetAnswerToReset("3B9F00801F");
  rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
  const std::vector<TPosted> posted = DriveDialogue(rig);
  // The leading 1 is the refused answer to reset. Unlike the other read errors it does not stop
  // the workflow, which runs on to event 5 with an empty CardATR.
  EXPECT_EQ(Events(posted), (std::vector<std::uint32_t>{1, 3, 2, 2, 5}));
  EXPECT_NE(ErrorTexts(posted)[0].find("setCardATR  错误代码:XX06"), std::string::npos);
  EXPECT_NE(rig.Operator().CardImage().ToXml().find("<CardATR></CardATR>"), std::string::npos);
}

TEST(Config, MissingFilesStopEveryWorkflow) {
  // The second argument false leaves the configuration files out of the rig's folder. The files
  // are looked for anew at each call: once code.cfg exists, the error moves on to comport.ini.
  TOperatorRig rig(standins::TSimCard::DefaultScript(), false);
  EXPECT_EQ(rig.Operator().isCardConnected("STAND", "x"), -5);
  platform::WriteFileText(rig.Folder() / "code.cfg", "9000\r\n");
  EXPECT_EQ(rig.Operator().isCardConnected("STAND", "x"), -5);
  rig.Operator().startGenData("STAND", "p", kModulus);
  EXPECT_EQ(rig.Errors(), (std::vector<std::string>{
                              "方法名:TRyCardOperator.create  错误代码:XX13 描述:找不到文件code.cfg",
                              "方法名:TRyCardOperator.create  错误代码:XX14 描述:找不到文件comport.ini",
                              "方法名:TRyCardOperator.create  错误代码:XX14 描述:找不到文件comport.ini",
                          }));
  EXPECT_EQ(rig.Card().CommandCount(), 0);
  EXPECT_TRUE(rig.Card().Trace().empty()) << "the reader is not touched";
}

TEST(Config, PostedTextsOutliveTheOperator) {
  // The host may handle a posted error after freeObjects has destroyed the
  // operator that posted it.
  TOperatorRig rig(standins::TSimCard::DefaultScript(), false);
  rig.Operator().startGenData("STAND", "p", kModulus);
  ASSERT_EQ(rig.Posted().size(), 1u);
  // For an error the value is the address of the text. The message is copied, but the address
  // still points to the original characters, which must therefore remain readable after the
  // operator is gone.
  const TPosted posted = rig.Posted()[0];
  rig.FreeOperator();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(posted.Value)), posted.Text);
}

TEST(Config, LogSwitch) {
  TOperatorRig rig;
  platform::WriteFileText(rig.Folder() / "comport.ini", "[LogInfo]\r\nhaslog=0\r\n");
  rig.Operator().startGetUserInfo("STAND");
  EXPECT_TRUE(rig.LogLines().empty());
  // Section and key are found in either letter case and with spaces around the equals sign. The
  // switch is read again at each start, so the same operator begins to log.
  platform::WriteFileText(rig.Folder() / "comport.ini", "[loginfo]\r\nHasLog = 1\r\n");
  rig.Operator().startGetUserInfo("STAND");
  EXPECT_EQ(rig.LogLines().front().rfind("setCardATR:3B6D", 0), 0u);
}

TEST(Connection, UnknownReaderAndAbsentCard) {
  TOperatorRig rig;
  // Reader names are compared exactly, so "stand" is as unknown as "RV-480". The error names
  // startGenData whichever method was called, and hosts see that text.
  rig.Operator().startGenData("stand", "p", kModulus);
  EXPECT_EQ(rig.Operator().isCardConnected("RV-480", "x"), -3);
  TOperatorRig missing("reader missing\n");
  missing.Operator().startGetUserInfo("STAND");
  EXPECT_EQ(missing.Operator().isCardConnected("STAND", "x"), -2);
  EXPECT_EQ(rig.Errors(), (std::vector<std::string>{"方法名:startGenData  错误代码:XX07 描述:读卡器种类错误",
                                                    "方法名:startGenData  错误代码:XX07 描述:读卡器种类错误"}));
  // The two calls on the missing reader post one error between them, while isCardConnected also
  // reports the cause as -2.
  EXPECT_EQ(
      missing.Errors(),
      (std::vector<std::string>{"方法名:startGenData  错误代码:XX08 描述:请连接好读卡器,并把企业税控卡插入读卡器内!"}));
}

TEST(Connection, IsCardConnectedReadsTheMasterFileOnly) {
  TOperatorRig rig;
  EXPECT_EQ(rig.Operator().isCardConnected("FT SCR400 0", "ft scr400 0"), 0);
  EXPECT_TRUE(rig.Posted().empty()) << "no PIN request";
  EXPECT_EQ(rig.CompanionStarts(), 1);
  TOperatorRig failing(std::string(standins::TSimCard::DefaultScript()) + "fail 00B2 6A00\n");
  // The result -4 covers two causes: a master file that cannot be read, and below a card that
  // cannot be powered.
  EXPECT_EQ(failing.Operator().isCardConnected("STAND", "x"), -4);
  TOperatorRig noPower("atr 3B6D00\npower fails\n");
  EXPECT_EQ(noPower.Operator().isCardConnected("STAND", "x"), -4);
}

TEST(CardData, FileNamesNeverNameADevice) {
  // A device name is recognised by the part before the first dot, in either letter case and with
  // trailing spaces ignored, and gets an underscore in front. COM0 and CONSOLE are not device
  // names. In AUX\1 the backslash is replaced, and AUX_1 then needs no prefix.
  const std::pair<const char*, const char*> cases[] = {
      {"110101199001011", "110101199001011"},
      {"CON", "_CON"},
      {"con.123", "_con.123"},
      {"Lpt9 .x", "_Lpt9 .x"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"NUL.", "_NUL."},
      {"AUX\\1", "AUX_1"},
      {"..", "__"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(card_client::SafeFileName(name), safe) << name;
}

TEST(CardData, FileNameFromCardBytesStaysInTheFolder) {
  // The taxpayer number from the card spells ..\..\evil/x:*? and more.
  std::string script(standins::TSimCard::DefaultScript());
  const std::size_t at = script.find("record 3F01 1 ");
  // Again 54 characters give way to the new record. Its first 15 bytes form the number; the bytes
  // from 3C on are not part of it.
  script.replace(at, 54, "record 3F01 1 2E2E5C2E2E5C6576696C2F783A2A3F3C01FF00");
  TOperatorRig rig(script);
  rig.Operator().startGenData("STAND", (rig.Folder() / "p").string(), kModulus);
  EXPECT_EQ(Events(DriveDialogue(rig)).back(), 5u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(rig.Folder() / "cardData"))
    names.push_back(entry.path().filename().string());
  // One entry in cardData shows that the separators were replaced and not followed. The assertion
  // also guards the access to names[0].
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], ".._.._evil_x___.xml");
}

}  // namespace
}  // namespace card_client_test
