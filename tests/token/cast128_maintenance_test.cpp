#include <gtest/gtest.h>

#include <array>

#include "base/hex.h"
#include "token/crypto/cast128.h"

namespace token::crypto {
namespace {

std::string Hex(const std::array<std::uint8_t, 16>& bytes) { return base::BytesToHex(bytes, base::THexCase::Lower); }

// RFC 2144 appendix B.2: a million rounds of keys made from ciphertexts, so
// that every entry of every S-box and every schedule line takes part.
TEST(BuiltInCipher, Cast128PassesTheRfc2144MaintenanceTest) {
  std::array<std::uint8_t, 16> a{}, b{};
  a = {0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78, 0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9a};
  b = a;
  const auto encryptHalf = [](std::uint8_t* half, const std::array<std::uint8_t, 16>& key) {
    TCAST128Schedule schedule;
    CAST128ExpandKey(std::span<const std::uint8_t, 16>(key), schedule);
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < 4; ++i) {
      l |= std::uint32_t{half[i]} << (8 * i);
      r |= std::uint32_t{half[4 + i]} << (8 * i);
    }
    CAST128Encrypt(l, r, schedule);
    for (int i = 0; i < 4; ++i) {
      half[i] = static_cast<std::uint8_t>(l >> (8 * i));
      half[4 + i] = static_cast<std::uint8_t>(r >> (8 * i));
    }
  };
  for (int i = 0; i < 1000000; ++i) {
    encryptHalf(a.data(), b);
    encryptHalf(a.data() + 8, b);
    encryptHalf(b.data(), a);
    encryptHalf(b.data() + 8, a);
  }
  EXPECT_EQ(Hex(a), "eea9d0a249fd3ba6b3436fb89d6dca92");
  EXPECT_EQ(Hex(b), "b2c95eb00c31ad7180ac05b8e83d696e");
}

}  // namespace
}  // namespace token::crypto
