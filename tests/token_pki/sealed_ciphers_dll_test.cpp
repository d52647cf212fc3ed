// The content ciphers of openssl cms -encrypt that the other DLL tests do
// not reach, through the shipped Sealmoor.dll and the stand-in token.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/hex.h"
#include "crypto/aes.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/tag_tree.h"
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
  for (const char* cipher : {"camellia128", "seed", "cast5", "aes192"}) {
    const std::string input =
        base::BytesToHex(test_support::ReadTestData(std::string("token_pki/sealed_") + cipher + ".der"));
    char* output = nullptr;
    ASSERT_EQ(decrypt("12345678", input.c_str(), &output), 1) << cipher;
    EXPECT_EQ(std::string(output), plain) << cipher;
  }
  EXPECT_EQ(console.Text(), "");
}

// sealed_aes128.der's recipient and content algorithm around a content of
// the given size, sealed with its content key (as openssl pkeyutl unwraps it
// with token_key.pem), so that the token opens it.
std::vector<std::uint8_t> SealedOfSize(std::size_t plainSize, std::vector<std::uint8_t>& plain) {
  const std::vector<std::uint8_t> fixture = test_support::ReadTestData("token_pki/sealed_aes128.der");
  token::asn1::TASN1ConstrainedTag root;
  EXPECT_GT(root.ReadFirstElement(fixture), 0);
  const token::asn1::TASN1ConstrainedTag& info = *root.GetConstrained(0);
  const token::asn1::TASN1ConstrainedTag& enveloped = *info.GetConstrained(1)->GetConstrained(0);
  const token::asn1::TASN1ConstrainedTag& content = *enveloped.GetConstrained(2);
  const std::vector<std::uint8_t> iv = content.GetConstrained(1)->GetSimple(1)->GetContent();
  plain.resize(plainSize);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 2654435761u >> 11);
  const std::size_t pad = 16 - plain.size() % 16;
  std::vector<std::uint8_t> sealed = plain;
  sealed.insert(sealed.end(), pad, static_cast<std::uint8_t>(pad));
  std::array<std::uint8_t, 16> chain{};
  std::copy(iv.begin(), iv.end(), chain.begin());
  crypto::TAes(base::HexToBytes("56EC1CC810D186C137B1CD30EBD7344F")).CbcEncrypt(chain, sealed);
  using namespace token::asn1;
  return EncodeASN1Sequence(
      {info.GetField(0)->Encode(),
       EncodeASN1Element(
           0xA0, EncodeASN1Sequence({enveloped.GetField(0)->Encode(), enveloped.GetField(1)->Encode(),
                                     EncodeASN1Sequence({content.GetField(0)->Encode(), content.GetField(1)->Encode(),
                                                         EncodeASN1Element(0x80, sealed)})}))});
}

// A message of up to 32 MiB opens in a 32-bit process; a larger one is
// refused as unreadable, and the host's output pointer stays as it was.
TEST(SealmoorCiphers, TheLargestMessageFitsAndALargerOneIsRefused) {
  platform::TModule dll = platform::TModule::Load(test_support::BinaryFolder() / "Sealmoor.dll");
  ASSERT_TRUE(dll);
  auto* decrypt = dll.Symbol<TDecryptHexStr>("DecryptHexStr");
  ASSERT_TRUE(decrypt);
  harrowkey_test::TTokenSettings settings;
  constexpr std::size_t kLimit = 32u << 20;
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> message = SealedOfSize(kLimit - 1024, plain);
  ASSERT_LE(message.size(), kLimit);
  ASSERT_GT(message.size(), kLimit - 1024);
  std::string input = base::BytesToHex(message);
  message = {};
  char* output = nullptr;
  ASSERT_EQ(decrypt("12345678", input.c_str(), &output), 1);
  ASSERT_EQ(std::strlen(output), 2 * plain.size());
  EXPECT_EQ(base::HexToBytes(std::string_view(output, 2 * plain.size())), plain);

  input = base::BytesToHex(SealedOfSize(kLimit, plain));
  char* untouched = output;
  EXPECT_EQ(decrypt("12345678", input.c_str(), &output), -7);
  EXPECT_EQ(output, untouched);
}

}  // namespace
