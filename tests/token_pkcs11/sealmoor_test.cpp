/*
 * Drives the library's exported calls for reading the user certificate and decrypting a sealed
 * message against a PKCS#11 test module, and checks the return codes, the strings handed out and
 * the traced module calls. HARROWKEY settings choose the token's contents or make a named function
 * fail, so a TTokenSettings is constructed before the call it is meant to affect. The fixture
 * creates the library's shared result object before a test and frees it afterwards; its helpers
 * pass the fixture's own pointers as out arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/hex.h"
#include "platform/code_page.h"
#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/pkcs11/sealmoor/library.h"
#include "token/pkcs11/sealmoor/message_decryption.h"

namespace token::sealmoor {
namespace {

using harrowkey_test::TTokenSettings;

// Ends with a separator because a caller may extend it by plain concatenation, as in Folder() +
// "missing/".
std::string Folder() {
  std::string folder = test_support::BinaryFolder().string();
  return folder + static_cast<char>(std::filesystem::path::preferred_separator);
}

std::string Hex(const std::vector<std::uint8_t>& bytes) { return base::BytesToHex(bytes); }

std::string SealedHex(const std::string& name) { return Hex(test_support::ReadTestData("token_pki/" + name)); }

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The library's state for one test: loaded and unloaded as the DLL would be.
class SealmoorExports : public ::testing::Test {
 protected:
  void SetUp() override { CreateResultObject(); }
  void TearDown() override { FreeResultObject(); }

  int GetCert(const char* pin) { return GetUserCertHexStr(pin, &FCert, &FSubject, &FSerial, Folder()); }
  int Decrypt(const char* pin, const std::string& hex) {
    return DecryptHexStr(pin, hex.c_str(), &FOutput, Folder(), DecryptWithTokenKeys);
  }

  char* FCert = nullptr;
  char* FSubject = nullptr;
  char* FSerial = nullptr;
  char* FOutput = nullptr;
};

// The first serial byte, 0x8A, has its top bit set, so DER puts a zero byte before it to keep the
// number positive: ten bytes of serial become 22 hex digits.
TEST_F(SealmoorExports, HandsOutTheCertificateWithItsKey) {
  TTokenSettings settings;
  ASSERT_EQ(GetCert("12345678"), 1);
  EXPECT_EQ(std::string(FCert), Hex(test_support::ReadTestData("token_cert.der")));
  // openssl x509 -serial: 8A1B2C3D4E5F60718293, kept with the zero byte in front.
  EXPECT_STREQ(FSerial, "008A1B2C3D4E5F60718293");
  EXPECT_EQ(std::string(FSubject), platform::Utf16ToAnsi(u"测试"));
  // One login, and everything given back.
  std::vector<std::string> calls = settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_Login"), 1);
  EXPECT_EQ(Count(calls, "C_Logout"), 1);
  EXPECT_EQ(Count(calls, "C_CloseSession"), 1);
  EXPECT_EQ(calls.back(), "C_Finalize");
}

// The codes follow how far the call got: -1 without a module to load, -2 when initialising or
// listing slots fails, -3 without a token, -4 when no session opens, -5 when the PIN is refused,
// and 0 when the token holds no certificate with its key.
TEST_F(SealmoorExports, ReportsEachFailureWithItsCodeAndLeavesTheOutArgumentsAlone) {
  struct TCase {
    std::initializer_list<TTokenSettings::TSetting> Settings;
    const char* Pin;
    int Code;
  };
  const TCase cases[] = {
      {{{"HARROWKEY_PROFILE", "nokey"}}, "12345678", 0},
      {{{"HARROWKEY_PROFILE", "empty"}}, "12345678", 0},
      {{{"HARROWKEY_FAIL", "C_Initialize=0x5"}}, "12345678", -2},
      {{{"HARROWKEY_FAIL", "C_GetSlotList=0x30"}}, "12345678", -2},
      {{{"HARROWKEY_PROFILE", "notoken"}}, "12345678", -3},
      {{{"HARROWKEY_FAIL", "C_OpenSession=0xB1"}}, "12345678", -4},
      {{}, "87654321", -5},
  };
  for (const TCase& c : cases) {
    TTokenSettings settings(c.Settings);
    // Only compared, never dereferenced. A value other than null also catches a failing call that
    // clears the pointers.
    char* untouched = reinterpret_cast<char*>(0x1234);
    FCert = FSubject = FSerial = untouched;
    EXPECT_EQ(GetCert(c.Pin), c.Code) << c.Code;
    EXPECT_EQ(FCert, untouched);
    EXPECT_EQ(FSerial, untouched);
    // The module is given back whatever failed; one that never initialised
    // has nothing to finalise.
    std::vector<std::string> calls = settings.TracedCalls();
    // C_GetInfo in the trace stands for a successful initialisation. With C_Initialize=0x5 it is
    // absent, and no closing C_Finalize is expected.
    bool initialised = std::find(calls.begin(), calls.end(), "C_GetInfo") != calls.end();
    if (initialised) {
      EXPECT_EQ(calls.back(), "C_Finalize") << c.Code;
    }
  }
  EXPECT_EQ(GetUserCertHexStr("12345678", &FCert, &FSubject, &FSerial, Folder() + "missing/"), -1);
}

TEST_F(SealmoorExports, AFailedCallKeepsTheEarlierStrings) {
  TTokenSettings settings;
  ASSERT_EQ(GetCert("12345678"), 1);
  const char* first = FCert;
  // The text is copied as well as the pointer, because an unchanged address alone would not show
  // that the buffer behind it kept its contents.
  std::string text = FCert;
  EXPECT_EQ(GetCert("00000000"), -5);
  EXPECT_EQ(FCert, first);
  EXPECT_EQ(std::string(first), text);
}

TEST_F(SealmoorExports, DecryptsWhatOpenSslSealed) {
  TTokenSettings settings;
  const std::string plain = Hex(test_support::ReadTestData("token_pki/plain.txt"));
  for (const char* name : {"sealed_des.der", "sealed_des3.der", "sealed_aes128.der", "sealed_aes192.der",
                           "sealed_aes256.der", "sealed_rc4.der", "sealed_two_recipients.der", "sealed_rc2-40.der",
                           "sealed_rc2-64.der", "sealed_rc2-128.der"}) {
    // All files in this loop hold the same plaintext, so without the reset a string left by the
    // previous round would pass for a fresh result.
    FOutput = nullptr;
    ASSERT_EQ(Decrypt("12345678", SealedHex(name)), 1) << name;
    EXPECT_EQ(std::string(FOutput), plain) << name;
  }
  // Around the 32 KiB pieces in which the content is read and decrypted.
  const std::string big = Hex(test_support::ReadTestData("token_pki/plain_32769.bin"));
  // One byte below 32768, exactly on it and one above. The shorter plaintexts are prefixes of the
  // big one, and a byte takes two hex digits, so 32767 bytes are compared with its first 65534
  // characters.
  const std::pair<const char*, std::size_t> sized[] = {{"sealed_aes128_32767.der", 32767},
                                                       {"sealed_des3_stream_32768.der", 32768},
                                                       {"sealed_des3_32769.der", 32769},
                                                       {"sealed_aes256_stream_32769.der", 32769}};
  for (auto [name, size] : sized) {
    ASSERT_EQ(Decrypt("12345678", SealedHex(name)), 1) << name;
    EXPECT_EQ(std::string(FOutput), big.substr(0, 2 * size)) << name;
  }
}

TEST_F(SealmoorExports, DecryptionTouchesTheKeyOnlyOnTheToken) {
  TTokenSettings settings;
  ASSERT_EQ(Decrypt("12345678", SealedHex("sealed_aes128.der")), 1);
  std::vector<std::string> calls = settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_Login"), 1);
  EXPECT_EQ(Count(calls, "C_DecryptInit"), 1);
  EXPECT_EQ(Count(calls, "C_Decrypt"), 1);
  EXPECT_EQ(Count(calls, "C_Logout"), 1);
  EXPECT_EQ(calls.back(), "C_Finalize");
}

TEST_F(SealmoorExports, DecryptionFailuresHaveTheirCodes) {
  struct TCase {
    std::initializer_list<TTokenSettings::TSetting> Settings;
    std::string Input;
    int Code;
  };
  std::string sealed = SealedHex("sealed_aes128.der");
  // Forty hex digits are 20 whole bytes, so the digits stay paired and it is the message itself
  // that ends early.
  std::string cut = sealed.substr(0, sealed.size() - 40);
  // Code -5 serves for text that is not hexadecimal as well as for a refused PIN. The "G0" follows
  // a complete message, so the input has to be checked to its end.
  const TCase cases[] = {
      {{{"HARROWKEY_PROFILE", "empty"}}, sealed, -6},
      {{}, "A", -7},                                   // one digit: an empty message
      {{}, SealedHex("signed.der"), -7},               // not enveloped
      {{}, cut, -7},                                   // cut short: unreadable, never a shorter plaintext
      {{}, SealedHex("sealed_aes128_keyid.der"), -7},  // a recipient named by key identifier is not read
      {{}, sealed + "G0", -5},                         // not hexadecimal
      {{}, SealedHex("sealed_other.der"), -8},         // no recipient on the token
      {{{"HARROWKEY_PROFILE", "nokey"}}, sealed, -8},  // the certificate has no key on the token
      {{{"HARROWKEY_FAIL", "C_DecryptInit=0x68"}}, sealed, -8},
      // OAEP key transport is refused, never run as PKCS#1 v1.5.
      {{}, SealedHex("sealed_oaep.der"), -8},
  };
  for (const TCase& c : cases) {
    TTokenSettings settings(c.Settings);
    char* untouched = reinterpret_cast<char*>(0x1234);
    FOutput = untouched;
    EXPECT_EQ(Decrypt("12345678", c.Input), c.Code) << c.Input.substr(0, 16);
    EXPECT_EQ(FOutput, untouched);
  }
}

TEST_F(SealmoorExports, TrimsTheInputAndIgnoresAnOddLastDigit) {
  TTokenSettings settings;
  const std::string plain = Hex(test_support::ReadTestData("token_pki/plain.txt"));
  std::string sealed = SealedHex("sealed_aes128.der");
  // Trimming has to come before the odd digit is judged: seven blanks and the extra 7 add eight
  // characters, so the untrimmed length is even and would hide the stray digit.
  ASSERT_EQ(Decrypt("12345678", " \r\n\t" + sealed + "7\r\n "), 1);
  EXPECT_EQ(std::string(FOutput), plain);
  std::string lower = sealed;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
  ASSERT_EQ(Decrypt("12345678", lower), 1);
  EXPECT_EQ(std::string(FOutput), plain);
}

TEST_F(SealmoorExports, TheDebugLogAppendsFourLinesWithoutSecrets) {
  TTokenSettings settings;
  test_support::TTempFolder folder;
  std::string log = (folder / "debug.log").string();
  // The last line someone left has no line end: ours start on lines of their own.
  { std::ofstream(log, std::ios::binary) << "earlier line\r\nunended"; }
  EXPECT_EQ(SetDebug(5, log.c_str()), 1);
  std::string sealed = SealedHex("sealed_aes128.der");
  ASSERT_EQ(Decrypt("12345678", "  " + sealed), 1);
  ASSERT_EQ(Decrypt("12345678", "FF"), -7);
  EXPECT_EQ(SetDebug(0, log.c_str()), 1);
  ASSERT_EQ(Decrypt("12345678", sealed), 1);

  std::ifstream in(log, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string mask(TDebugLog::kMask);
  // Two calls give two blocks of four lines. InputStr is logged after trimming, without the two
  // leading blanks. The failed call has an empty OutputStr, there being no plaintext to mask, and
  // the call made after SetDebug(0) leaves nothing.
  EXPECT_EQ(text, "earlier line\r\nunended\r\nPassword=" + mask + "\r\nInputStr=" + sealed +
                      "\r\nResult=1\r\nOutputStr=" + mask + "\r\nPassword=" + mask +
                      "\r\nInputStr=FF\r\nResult=-7\r\nOutputStr=\r\n");
  EXPECT_EQ(text.find("12345678"), std::string::npos);
  EXPECT_EQ(text.find(Hex(test_support::ReadTestData("token_pki/plain.txt")).substr(0, 32)), std::string::npos);

  // A log that cannot be written costs only its lines.
  SetDebug(1, (folder / "no-such-folder" / "x.log").string().c_str());
  EXPECT_EQ(Decrypt("12345678", sealed), 1);
}

TEST_F(SealmoorExports, AWrongPinCostsOneAttempt) {
  TTokenSettings settings;
  // Tokens commonly lock after several wrong PINs, so a retry inside the call would use up the
  // user's attempts. The module must still be finalised after the refusal.
  EXPECT_EQ(Decrypt("1234", SealedHex("sealed_aes128.der")), -5);
  std::vector<std::string> calls = settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_Login"), 1);
  EXPECT_EQ(calls.back(), "C_Finalize");
}

}  // namespace
}  // namespace token::sealmoor
