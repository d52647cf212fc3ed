// The shipped Sealmoor.dll, loaded and called as a host does.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/hex.h"
#include "platform/module.h"
#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"

namespace {

using harrowkey_test::TTokenSettings;
using TGetUserCertHexStr = int __stdcall(const char*, char**, char**, char**);
using TDecryptHexStr = int __stdcall(const char*, const char*, char**);
using TSetDebug = int __stdcall(int, const char*);

class SealmoorDll : public ::testing::Test {
 protected:
  void SetUp() override {
    FDll = platform::TModule::Load(test_support::BinaryFolder() / "Sealmoor.dll");
    ASSERT_TRUE(FDll);
    GetUserCert = FDll.Symbol<TGetUserCertHexStr>("GetUserCertHexStr");
    Decrypt = FDll.Symbol<TDecryptHexStr>("DecryptHexStr");
    SetDebug = FDll.Symbol<TSetDebug>("SetDebug");
    ASSERT_TRUE(GetUserCert && Decrypt && SetDebug);
  }

  platform::TModule FDll;
  TGetUserCertHexStr* GetUserCert = nullptr;
  TDecryptHexStr* Decrypt = nullptr;
  TSetDebug* SetDebug = nullptr;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) { return base::BytesToHex(bytes); }

TEST_F(SealmoorDll, GivesTheCertificateAndItsGbkCommonName) {
  TTokenSettings settings;
  char* cert = nullptr;
  char* subject = nullptr;
  char* serial = nullptr;
  ASSERT_EQ(GetUserCert("12345678", &cert, &subject, &serial), 1);
  EXPECT_EQ(std::string(cert), Hex(test_support::ReadTestData("token_cert.der")));
  EXPECT_STREQ(serial, "008A1B2C3D4E5F60718293");
  // "测试" in GBK: the tests run with code page 936.
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_STREQ(subject, "\xB2\xE2\xCA\xD4");
}

// A token whose pair is an EC or a DSA one still has a certificate with a
// key, and so do RSA keys named by X.500's and TeleTrusT's OIDs (the token's
// own RSA pair, with its certificate rewritten).
TEST_F(SealmoorDll, GivesCertificatesOfOtherKeysThatHaveTheirKey) {
  struct TCase {
    const char *Certificate, *Key, *CommonName;
  };
  for (const TCase& c : {TCase{"ec_cert", "ec_key.pem", "EC token test"},
                         TCase{"dsa2048_cert", "dsa2048_key.pem", "DSA-2048 token test"},
                         TCase{"rsa_x500_cert", nullptr, "\xB2\xE2\xCA\xD4"},
                         TCase{"rsa_teletrust_cert", nullptr, "\xB2\xE2\xCA\xD4"}}) {
    SCOPED_TRACE(c.Certificate);
    const std::string folder = "token_pkcs11/", name = c.Certificate;
    // No key file: the token's built-in pair.
    TTokenSettings settings({{"HARROWKEY_CERT", test_support::TestData(folder + name + ".pem").string()},
                             {"HARROWKEY_KEY", c.Key ? test_support::TestData(folder + c.Key).string() : ""}});
    char* cert = nullptr;
    char* subject = nullptr;
    char* serial = nullptr;
    ASSERT_EQ(GetUserCert("12345678", &cert, &subject, &serial), 1);
    if (c.Key) {
      EXPECT_EQ(std::string(cert), Hex(test_support::ReadTestData(folder + name + ".der")));
    }
    EXPECT_STREQ(subject, c.CommonName);
  }
}

TEST_F(SealmoorDll, DecryptsOpenSslMessages) {
  TTokenSettings settings;
  for (const char* name : {"sealed_des.der", "sealed_des3.der", "sealed_aes128.der", "sealed_aes256.der",
                           "sealed_rc4.der", "sealed_aes256_stream_32769.der", "sealed_two_recipients.der",
                           "sealed_rc2-40.der", "sealed_rc2-64.der", "sealed_rc2-128.der"}) {
    std::string plainFile =
        std::string(name).find("32769") != std::string::npos ? "token_pki/plain_32769.bin" : "token_pki/plain.txt";
    char* output = nullptr;
    std::string input = Hex(test_support::ReadTestData(std::string("token_pki/") + name));
    ASSERT_EQ(Decrypt("12345678", input.c_str(), &output), 1) << name;
    EXPECT_EQ(std::string(output), Hex(test_support::ReadTestData(plainFile))) << name;
  }
  char* untouched = reinterpret_cast<char*>(0x1234);
  char* output = untouched;
  EXPECT_EQ(Decrypt("12345678", "3003020100", &output), -7);
  EXPECT_EQ(Decrypt(nullptr, nullptr, &output), -5);
  EXPECT_EQ(output, untouched);
}

TEST_F(SealmoorDll, AThousandCallsLeakNothing) {
  TTokenSettings settings;
  std::string input = Hex(test_support::ReadTestData("token_pki/sealed_aes128.der"));
  // Committed private memory, region by region (what the process owns; the
  // emulator's process counters answer 0).
  auto privateBytes = [] {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
      if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
      if (region.RegionSize == 0) break;
    }
    return total;
  };
  auto handles = [] {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
  };
  // The library loads and unloads the token module on every call. The
  // stand-in's crypto library keeps some memory of every load it was given,
  // so the test holds the stand-in for the measurement: what is measured is
  // then the library's own memory. Every call still initialises and finalises
  // the module (the clean-up tests see that in the trace).
  platform::TModule standIn = platform::TModule::Load(test_support::BinaryFolder() / "Harrowkey.dll");
  ASSERT_TRUE(standIn);
  char* output = nullptr;
  // Warm up: the first calls fill caches of the runtime.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Decrypt("12345678", input.c_str(), &output), 1);
  SIZE_T before = privateBytes();
  DWORD handlesBefore = handles();
  // A thousand calls, one in ten of them for the certificate.
  for (int i = 0; i < 1000; ++i) {
    char* cert = nullptr;
    char* subject = nullptr;
    char* serial = nullptr;
    if (i % 10 == 0)
      ASSERT_EQ(GetUserCert("12345678", &cert, &subject, &serial), 1);
    else
      ASSERT_EQ(Decrypt("12345678", input.c_str(), &output), 1);
  }
  // The heap grows in 64 KiB steps; a leak of 256 bytes a call shows.
  EXPECT_LE(privateBytes(), before + 256 * 1024);
  EXPECT_LE(handles(), handlesBefore + 2);
}

}  // namespace
