/*
 * Checks the layer below the dialogues: how card commands are spelled, and how two reader
 * transports carry them to a simulated card. The PC/SC transport and the vendor transport offer
 * the same calls; both return the card's answer as hex with its status word, or an XX code if no
 * exchange took place. Connect must succeed before commands are sent, and its negative results
 * tell which step failed. The factory at the end chooses between the two by reader name.
 */
#include <gtest/gtest.h>

#include "card_client/apdu.h"
#include "card_client/ft_rockey400.h"
#include "card_client/transport_factory.h"
#include "card_client/winscard_reader.h"
#include "tests/standins/card/sim_readers.h"

namespace card_client {
namespace {

using standins::TSimCard;

class TStartCounter : public TCompanionLauncher {
 public:
  void Start() override { ++Starts; }
  int Starts = 0;
};

// Picks the control calls out of the reader's trace, in order. "control " has 8 characters, and
// the 8 after it are the control code in hex.
std::vector<std::string> Controls(const TSimCard& card) {
  std::vector<std::string> controls;
  for (const std::string& line : card.Trace())
    if (line.starts_with("control ")) controls.push_back(line.substr(8, 8));
  return controls;
}

TEST(CardCommands, BuildTheCardCommandSet) {
  // The file number is packed into one byte as number * 8 + 4: file 5 gives 0x2C and file 2 gives
  // 0x14. Offset 134 and length 45 become 0086 and 2D. The longest data, 254 digits, is 127 bytes
  // and gives the length 7F.
  const std::pair<std::string, std::string> cases[] = {
      {SelectFileCommand(0x3F01), "00A40000023F01"},
      {ReadRecordCommand(1, 3), "00B2030C00"},
      {ReadRecordCommand(5, 1), "00B2012C00"},
      {ReadBinaryCommand(134, 45), "00B000862D"},
      {GetChallengeCommand(), "0084000008"},
      {VerifyCommand("12345678FFFFFFFF"), "002020350812345678FFFFFFFF"},
      {ExternalAuthenticateCommand(0x25, "0011223344556677"), "00820025080011223344556677"},
      {UpdateRecordCommand(2, 1, "AABB"), "00D2011402AABB"},
      {UpdateRecordCommand(2, 1, std::string(254, 'A')), "00D201147F" + std::string(254, 'A')},
      {GetCardSerialCommand(), "80F6000000"},
      {GetCOSVersionCommand(), "80F6000100"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

// The order of the members matters: Api refers to Card and Reader to Api, so each must be built
// before and destroyed after the one using it. Waits are recorded instead of slept, which keeps
// the tests fast and lets them check the times.
struct TPcscRig {
  explicit TPcscRig(std::string_view script = TSimCard::DefaultScript())
      : Card(TSimCard::FromScript(script)), Api(Card), Reader(Api, [this](int ms) { Waits.push_back(ms); }) {}
  TSimCard Card;
  standins::TSimPcsc Api;
  std::vector<int> Waits;
  TWinSCardReader Reader;
};

TEST(PcscTransport, MalformedCommandsAreRefusedWithoutReachingTheCard) {
  TPcscRig rig;
  ASSERT_EQ(rig.Reader.Connect(), 0);
  // In turn: an odd number of digits, a header cut short, a character that is not hex, and nothing
  // at all.
  for (const char* command : {"00A40000023F0", "00A4", "00A400000G3F00", ""})
    EXPECT_EQ(rig.Reader.Transmit(command), "XX02") << command;
  // 256 digits are 128 bytes, one more than the limit of 127. The odd "ABC" gets the same code.
  EXPECT_EQ(rig.Reader.UpdateRecord(1, 1, std::string(256, 'A')), "XX03");
  EXPECT_EQ(rig.Reader.UpdateRecord(1, 1, "ABC"), "XX03");
  EXPECT_EQ(rig.Card.CommandCount(), 0);
  EXPECT_EQ(rig.Reader.Transmit("00a40000023f00"), "9000") << "either letter case is sent";
}

TEST(PcscTransport, ConnectPowersAndSetsTheProtocol) {
  TPcscRig rig;
  EXPECT_EQ(rig.Reader.Connect(), 0);
  EXPECT_EQ(rig.Reader.GetATR(), rig.Card.AnswerToReset());
  EXPECT_EQ(rig.Reader.ActiveProtocol(), 2u);
  // The first control code powers the card and the second sets the protocol, with waits of 50 and
  // 300 ms. The order counts, since a protocol can be set only on a powered card.
  EXPECT_EQ(Controls(rig.Card), (std::vector<std::string>{"00310004", "00310030"}));
  EXPECT_EQ(rig.Waits, (std::vector<int>{50, 300}));
  EXPECT_EQ(rig.Reader.SelectFile(0x3F00), "9000");
  EXPECT_EQ(rig.Reader.ReadRecord(1, 1), "000102030405060708090A0B0C0D0E0F9000");
  EXPECT_EQ(rig.Reader.ReadRecord(1, 3), "6A83");
}

TEST(PcscTransport, ConnectFailuresHaveTheirCodes) {
  const std::pair<const char*, int> cases[] = {
      {"reader missing", -2},
      {"power fails", -4},
      {"protocol fails", -5},
  };
  for (const auto& [script, code] : cases) {
    TPcscRig rig(script);
    EXPECT_EQ(rig.Reader.Connect(), code) << script;
    // Disconnect has to work after a failed Connect too, because a context may already be open by
    // then.
    EXPECT_EQ(rig.Reader.Disconnect(), 0);
    EXPECT_EQ(rig.Api.OpenContexts(), 0) << "the context is released with the transport";
  }
}

TEST(PcscTransport, AlcoReaderWithRepowerAnswerIsPoweredTwice) {
  // The answer word is read with its low byte first and its last four bits are dropped, so 95 in
  // the second byte decides.
  TPcscRig rig("atr 3B6D00\nvendor Alcor Micro\nescape 6A95\n");  // (0x6A + 256 * 0x95) & FFF0 = 0x9560
  ASSERT_EQ(rig.Reader.Connect(), 0);
  EXPECT_EQ(rig.Reader.EscapeAnswerWord(), 0x9560);
  // The escape call 003136B0 precedes each powering. For this answer the card is powered a second
  // time, and the wait before that is 350 ms instead of 300.
  EXPECT_EQ(Controls(rig.Card), (std::vector<std::string>{"003136B0", "00310004", "003136B0", "00310004", "00310030"}));
  EXPECT_EQ(rig.Waits, (std::vector<int>{50, 350, 50, 300}));

  TPcscRig other("atr 3B6D00\nvendor Alcor Micro\nescape 0000\n");
  ASSERT_EQ(other.Reader.Connect(), 0);
  // With another answer the escape call is still made twice, but the second powering is left out.
  EXPECT_EQ(Controls(other.Card), (std::vector<std::string>{"003136B0", "00310004", "003136B0", "00310030"}));
}

TEST(PcscTransport, UnknownProtocolFailsEveryExchange) {
  TPcscRig rig("atr 3B6D00\nprotocol 0\n");
  // Connect succeeds although no usable protocol was agreed. The problem shows only at the first
  // exchange, as XX01.
  ASSERT_EQ(rig.Reader.Connect(), 0);
  EXPECT_EQ(rig.Reader.SelectFile(0x3F00), "XX01");
  EXPECT_NE(rig.Reader.LastError(), 0);
}

TEST(PcscTransport, DeviceIoErrorIsTriedOnceMore) {
  // The numbers count attempts, not commands. The first selection fails at attempt 0 and succeeds
  // at 1; the second fails at 2 and again at 3, after which it is given up.
  TPcscRig rig("atr 3B6D00\nioerror 0\nioerror 2\nioerror 3\n");
  ASSERT_EQ(rig.Reader.Connect(), 0);
  EXPECT_EQ(rig.Reader.SelectFile(0x3F00), "9000");
  EXPECT_EQ(rig.Reader.SelectFile(0x3F00), "XX01") << "a second I/O error in a row fails the exchange";
  EXPECT_EQ(rig.Reader.LastError(), pcsc::kDeviceIoError);
}

TEST(PcscTransport, PulledCardFailsTheExchange) {
  TPcscRig rig("atr 3B6D00\npull 1\n");
  ASSERT_EQ(rig.Reader.Connect(), 0);
  EXPECT_EQ(rig.Reader.SelectFile(0x3F00), "9000");
  EXPECT_EQ(rig.Reader.SelectFile(0x3F00), "XX01");
}

TEST(VendorTransport, StartsTheCompanionAndPassesAnswersUnchanged) {
  TSimCard card = TSimCard::FromScript(TSimCard::DefaultScript());
  standins::TSimScr400 api(card);
  TStartCounter companion;
  TFTRockey400 reader(api, companion);
  // The companion is started by the constructor, before Connect is called.
  EXPECT_EQ(companion.Starts, 1);
  ASSERT_EQ(reader.Connect(), 0);
  EXPECT_EQ(reader.GetATR(), card.AnswerToReset());
  EXPECT_EQ(reader.SelectFile(0x3F00), "9000");
  EXPECT_EQ(reader.ReadRecord(1, 3), "6A83");
  EXPECT_EQ(reader.Disconnect(), 0);
  EXPECT_EQ(api.OpenContexts(), 0);
}

TEST(VendorTransport, FailuresShowAsCodes) {
  TSimCard missing = TSimCard::FromScript("reader missing\n");
  standins::TSimScr400 missingApi(missing);
  TStartCounter companion;
  EXPECT_EQ(TFTRockey400(missingApi, companion).Connect(), -2);

  // The reader is present but has no usable card, which gives -3, while a missing reader gives -2.
  // Later calls return XX01 in place of data, so callers must check for it before using an answer
  // as hex.
  TSimCard broken = TSimCard::FromScript("atr 3B00\nstatus fails\npull 0\n");
  standins::TSimScr400 brokenApi(broken);
  TFTRockey400 reader(brokenApi, companion);
  EXPECT_EQ(reader.Connect(), -3) << "no card to connect to";
  EXPECT_EQ(reader.GetATR(), "XX01");
  EXPECT_EQ(reader.GetChallenge(), "XX01");
}

TEST(TransportFactory, PicksTheTransportByExactReaderType) {
  TSimCard card = TSimCard::FromScript("");
  standins::TSimPcsc pcsc(card);
  standins::TSimScr400 vendor(card);
  TStartCounter companion;
  TCardOperatorFactory factory(pcsc, vendor, companion, [](int) {});
  EXPECT_NE(dynamic_cast<TFTRockey400*>(factory.CreateOperator("FT SCR400 0").get()), nullptr);
  EXPECT_NE(dynamic_cast<TWinSCardReader*>(factory.CreateOperator("STAND").get()), nullptr);
  // A name that differs in case or in its last digit gives a null pointer, which callers must
  // check for.
  for (const char* other : {"stand", "FT SCR400 1", "RV-480", ""}) EXPECT_EQ(factory.CreateOperator(other), nullptr);
  // Only the vendor transport needs the companion, so five requests with one "FT SCR400 0" lead to
  // a single start... the PC/SC transport and the refused names start nothing.
  EXPECT_EQ(companion.Starts, 1);
}

}  // namespace
}  // namespace card_client
