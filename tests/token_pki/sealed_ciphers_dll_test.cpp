// The content ciphers of openssl cms -encrypt that the other DLL tests do
// not reach, through the shipped Sealmoor.dll and the stand-in token.

#include <gtest/gtest.h>

#include "base/hex.h"
#include "platform/module.h"
#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"

namespace {

using TDecryptHexStr = int __stdcall(const char*, const char*, char**);

TEST(SealmoorCiphers, DecryptMessagesOfEveryBlockCipher) {
  platform::TModule dll = platform::TModule::Load(test_support::BinaryFolder() / "Sealmoor.dll");
  ASSERT_TRUE(dll);
  auto* decrypt = dll.Symbol<TDecryptHexStr>("DecryptHexStr");
  ASSERT_TRUE(decrypt);
  harrowkey_test::TTokenSettings settings;
  const std::string plain = base::BytesToHex(test_support::ReadTestData("token_pki/plain.txt"));
  for (const char* cipher : {"camellia128", "seed", "aes192"}) {
    const std::string input =
        base::BytesToHex(test_support::ReadTestData(std::string("token_pki/sealed_") + cipher + ".der"));
    char* output = nullptr;
    ASSERT_EQ(decrypt("12345678", input.c_str(), &output), 1) << cipher;
    EXPECT_EQ(std::string(output), plain) << cipher;
  }
}

}  // namespace
