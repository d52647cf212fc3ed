// DecryptHexStr's input may be tens of megabytes of hex in a 32-bit host: it
// is read where the host keeps it, and only a debug log that is on writes a
// copy of it. This program counts the allocations that could hold the input,
// so it replaces the global allocation functions and has a binary of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "base/hex.h"
#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/pkcs11/sealmoor/library.h"
#include "token/pkcs11/sealmoor/message_decryption.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gAtLeast{0};
std::atomic<int> gLarge{0};

void* Allocate(std::size_t size) noexcept {
  if (gCounting && size >= gAtLeast) ++gLarge;
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace token::sealmoor {
namespace {

std::string Folder() {
  std::string folder = test_support::BinaryFolder().string();
  return folder + static_cast<char>(std::filesystem::path::preferred_separator);
}

TEST(SealmoorInput, IsCopiedOnlyForTheDebugLog) {
  CreateResultObject();
  harrowkey_test::TTokenSettings settings;
  test_support::TTempFolder folder;
  const std::string log = (folder / "debug.log").string();
  const std::string hex = base::BytesToHex(test_support::ReadTestData("token_pki/sealed_des3_32769.der"));
  const std::string host = " \r\n" + hex + "\r\n";
  const std::string plain = base::BytesToHex(test_support::ReadTestData("token_pki/plain_32769.bin"));
  // Blocks as large as the trimmed input: the message itself is half of it,
  // the plaintext's hex a little less.
  auto inputSizedBlocks = [&] {
    char* output = nullptr;
    gAtLeast = hex.size();
    gLarge = 0;
    gCounting = true;
    const int result = DecryptHexStr("12345678", host.c_str(), &output, Folder(), DecryptWithTokenKeys);
    gCounting = false;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(output ? std::string(output) : std::string(), plain);
    return gLarge.load();
  };

  SetDebug(0, log.c_str());
  EXPECT_EQ(inputSizedBlocks(), 0);
  EXPECT_FALSE(std::filesystem::exists(log));

  SetDebug(1, log.c_str());
  EXPECT_GE(inputSizedBlocks(), 1);  // the log's line holds the input
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("InputStr=" + hex + "\r\n"), std::string::npos);
  SetDebug(0, "");
  FreeResultObject();
}

}  // namespace
}  // namespace token::sealmoor
