// The content ciphers of openssl cms -encrypt that the other DLL tests do
// not reach, through the shipped Sealmoor.dll and the stand-in token.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/hex.h"
#include "platform/module.h"
#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"

namespace {

using TDecryptHexStr = int __stdcall(const char*, const char*, char**);

// What the process's standard error receives while the object lives: the
// DLLs share the C runtime's descriptor 2 with the test.
class TCapturedStandardError {
 public:
  explicit TCapturedStandardError(const std::filesystem::path& file) : FFile(file) {
    std::fflush(stderr);
    FSaved = _dup(2);
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(fd, 2);
    _close(fd);
  }
  ~TCapturedStandardError() { Restore(); }
  std::string Text() {
    Restore();
    std::ifstream in(FFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void Restore() {
    if (FSaved < 0) return;
    std::fflush(stderr);
    _dup2(FSaved, 2);
    _close(FSaved);
    FSaved = -1;
  }
  std::filesystem::path FFile;
  int FSaved = -1;
};

TEST(SealmoorCiphers, DecryptMessagesOfEveryBlockCipher) {
  platform::TModule dll = platform::TModule::Load(test_support::BinaryFolder() / "Sealmoor.dll");
  ASSERT_TRUE(dll);
  auto* decrypt = dll.Symbol<TDecryptHexStr>("DecryptHexStr");
  ASSERT_TRUE(decrypt);
  harrowkey_test::TTokenSettings settings;
  test_support::TTempFolder scratch;
  // Nothing of the crypto libraries' reaches the host's console.
  TCapturedStandardError console(scratch.Path() / "stderr.txt");
  const std::string plain = base::BytesToHex(test_support::ReadTestData("token_pki/plain.txt"));
  for (const char* cipher : {"camellia128", "seed", "aes192"}) {
    const std::string input =
        base::BytesToHex(test_support::ReadTestData(std::string("token_pki/sealed_") + cipher + ".der"));
    char* output = nullptr;
    ASSERT_EQ(decrypt("12345678", input.c_str(), &output), 1) << cipher;
    EXPECT_EQ(std::string(output), plain) << cipher;
  }
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
