/*
 * Computes MD4 digests from input that may come in pieces. Update and Final leave buffering and
 * padding to the shared block helpers, which call back into Compress for each full 64-byte block;
 * Compress adds its result to the state carried between calls. Final resets the object once the
 * digest is copied out.
 */
#include "crypto/md4.h"

#include "crypto/md_block.h"

namespace crypto {
namespace {

using detail::Rotl;

constexpr unsigned kShifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
// The step number with its four bits reversed: step 3 (0011) takes word 12 (1100).
constexpr int kRound3Order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
constexpr std::uint32_t kRoundConstants[3] = {0, 0x5A827999, 0x6ED9EBA1};

}  // namespace

void TMd4::Compress(const std::uint8_t* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = detail::LoadLE32(block + 4 * i);
  std::uint32_t s[4] = {FState[0], FState[1], FState[2], FState[3]};
  for (int i = 0; i < 48; ++i) {
    const int round = i / 16;
    const int step = i % 16;
    // The four registers take turns: a, d, c, b.
    std::uint32_t& a = s[(4 - step % 4) % 4];
    // Only a is a reference. At step 1 it is s[3], and b is s[0], the register written just
    // before.
    const std::uint32_t b = s[(5 - step % 4) % 4];
    const std::uint32_t c = s[(6 - step % 4) % 4];
    const std::uint32_t d = s[(7 - step % 4) % 4];
    std::uint32_t f;
    int word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        word = step;
        break;
      case 1:
        f = (b & c) | (b & d) | (c & d);
        // Walks the words as a 4 by 4 table, column by column: steps 0 to 4 take words 0, 4, 8, 12
        // and 1.
        word = (step % 4) * 4 + step / 4;
        break;
      default:
        f = b ^ c ^ d;
        word = kRound3Order[step];
        break;
    }
    a = Rotl(a + f + x[word] + kRoundConstants[round], kShifts[round][step % 4]);
  }
  for (int i = 0; i < 4; ++i) FState[i] += s[i];
}

void TMd4::Update(std::span<const std::uint8_t> data) {
  detail::FeedBlocks(data, FBuffer, FBuffered, FLength, [this](const std::uint8_t* b) { Compress(b); });
}

TMd4::TDigest TMd4::Final() {
  detail::FinishBlocks(FBuffer, FBuffered, FLength, false, [this](const std::uint8_t* b) { Compress(b); });
  TDigest digest;
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(FState[i / 4] >> (8 * (i % 4)));
  *this = TMd4();
  return digest;
}

TMd4::TDigest Md4(std::span<const std::uint8_t> data) {
  TMd4 md4;
  md4.Update(data);
  return md4.Final();
}

}  // namespace crypto
