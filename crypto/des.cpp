/*
 * Runs DES and triple DES on 8-byte blocks through tables that the compiler computes from the
 * standard's bit lists. A key is expanded once into sixteen round subkeys; the block methods then
 * hand DesCryptStages a list of key and direction pairs, so single and triple DES share one round
 * loop. Blocks are handled as 64-bit numbers with the first byte on top, which makes the
 * standard's bit 1 the most significant bit. Encrypting and decrypting change only the caller's
 * block, never the key schedules.
 */
#include "crypto/des.h"

#include <stdexcept>

namespace crypto {
namespace {

// The tables of FIPS 46-3, bit positions counted from 1 at the most
// significant bit.
constexpr std::uint8_t kInitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of the initial permutation: that one takes output bit 1 from input bit 58, and entry
// 58 here is 1. DesCryptStages relies on the two cancelling.
constexpr std::uint8_t kFinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr std::uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                           2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// The first 28 entries fill half C, the rest half D. Positions 8, 16 and so on up to 64, the low
// bit of each key byte, do not appear, which is how the parity bits drop out.
constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};

constexpr std::uint8_t kPermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                               26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                               51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// A permutation of the 64 bits of a block, done a byte at a time through
// tables made once.
struct TBlockPermutation {
  std::uint64_t Table[8][256];

  explicit constexpr TBlockPermutation(const std::uint8_t (&positions)[64]) : Table{} {
    for (int out = 0; out < 64; ++out) {
      // The first output of the initial permutation comes from position 58: in is 57, byte 7 and
      // bitInByte 6, so each value in Table[7] with 0x40 set gets bit 63.
      const int in = positions[out] - 1;
      const int byte = in / 8;
      const int bitInByte = 7 - in % 8;
      for (int value = 0; value < 256; ++value)
        if (value >> bitInByte & 1) Table[byte][value] |= std::uint64_t{1} << (63 - out);
    }
  }

  // Each source bit lands in one output place of its own, so the eight lookups never overlap and
  // OR can join them.
  std::uint64_t Apply(std::uint64_t block) const {
    std::uint64_t result = 0;
    for (int byte = 0; byte < 8; ++byte) result |= Table[byte][(block >> (56 - 8 * byte)) & 0xFF];
    return result;
  }
};

// The S-boxes followed by the permutation P: entry [box][six bits] is the
// box's four output bits already moved to where P puts them.
struct TSBoxPermutation {
  std::uint32_t Table[8][64];

  constexpr TSBoxPermutation() : Table{} {
    for (int box = 0; box < 8; ++box)
      for (int input = 0; input < 64; ++input) {
        // The outer two bits choose the row, the middle four the column. Input 38 (100110) gives
        // row 2, column 3, and entry 35 of the first box is 8, a single bit at position 1. P moves
        // it to position 9, so Table[0][38] is 0x00800000.
        const int row = (input >> 4 & 2) | (input & 1);
        const int column = input >> 1 & 0xF;
        const std::uint32_t output = kSBoxes[box][row * 16 + column];
        const std::uint32_t placed = output << (28 - 4 * box);
        std::uint32_t permuted = 0;
        for (int bit = 0; bit < 32; ++bit)
          if (placed >> (31 - (kPermutation[bit] - 1)) & 1) permuted |= std::uint32_t{1} << (31 - bit);
        Table[box][input] = permuted;
      }
  }
};

constexpr TBlockPermutation kInitial(kInitialPermutation);
constexpr TBlockPermutation kFinal(kFinalPermutation);
constexpr TSBoxPermutation kSBoxP;

// A count of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
std::uint32_t RotateLeft(std::uint32_t value, unsigned count) {
  count &= 31;
  return count == 0 ? value : (value << count) | (value >> (32 - count));
}

// The cipher function f(R, K). The expansion E gives box j the bits 4j-1 ..
// 4j+4 of R, counted from 0 at the top and wrapping around; R rotated right
// by one holds the even boxes' bits at 0-5, 8-13, 16-21 and 24-29, and that
// rotated left by four the odd boxes' bits at the same places.
[[gnu::always_inline]] inline std::uint32_t Feistel(std::uint32_t right, std::uint32_t evenKey, std::uint32_t oddKey) {
  const std::uint32_t even = RotateLeft(right, 31) ^ evenKey;
  const std::uint32_t odd = RotateLeft(right, 3) ^ oddKey;
  const auto& t = kSBoxP.Table;
  // P gives each box four output places of its own, so OR combines the entries without loss. The
  // masks cut away the two unused bits between neighbouring groups.
  return t[0][even >> 26 & 63] | t[2][even >> 18 & 63] | t[4][even >> 10 & 63] | t[6][even >> 2 & 63] |
         t[1][odd >> 26 & 63] | t[3][odd >> 18 & 63] | t[5][odd >> 10 & 63] | t[7][odd >> 2 & 63];
}

std::uint64_t LoadBlock(std::span<const std::uint8_t, 8> block) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : block) value = value << 8 | byte;
  return value;
}

void StoreBlock(std::uint64_t value, std::span<std::uint8_t, 8> block) {
  for (int i = 7; i >= 0; --i, value >>= 8) block[i] = static_cast<std::uint8_t>(value);
}

}  // namespace

TDesKey::TDesKey(std::span<const std::uint8_t, 8> key) {
  const std::uint64_t keyBits = LoadBlock(key);
  std::uint32_t c = 0;
  std::uint32_t d = 0;
  for (int i = 0; i < 56; ++i) {
    const std::uint32_t bit = keyBits >> (64 - kPermutedChoice1[i]) & 1;
    if (i < 28)
      c = c << 1 | bit;
    else
      d = d << 1 | bit;
  }
  // The halves are 28 bits wide in 32-bit words, so the mask drops what the left shift pushes past
  // bit 27. Without it, stray bits of d would run into c when the two are joined below.
  const auto rotate28 = [](std::uint32_t half, int count) {
    return ((half << count) | (half >> (28 - count))) & 0x0FFFFFFF;
  };
  // The rotations accumulate, 1, 2, then 4 places in all after the third round, so the subkeys
  // have to be made in ascending order.
  for (int round = 0; round < 16; ++round) {
    c = rotate28(c, kRotations[round]);
    d = rotate28(d, kRotations[round]);
    const std::uint64_t cd = std::uint64_t{c} << 28 | d;
    std::uint64_t subkey = 0;
    for (int i = 0; i < 48; ++i) subkey = subkey << 1 | (cd >> (56 - kPermutedChoice2[i]) & 1);
    for (int group = 0; group < 8; ++group) {
      FSubkeys[round][group] = static_cast<std::uint8_t>(subkey >> (42 - 6 * group) & 0x3F);
      // Even groups go to word 0 and odd ones to word 1, at shifts 26, 18, 10 and 2, the ones
      // Feistel reads. Group 5, for example, lands in word 1 at shift 10. The OR counts on FPacked
      // starting at zero.
      FPacked[round][group % 2] |= std::uint32_t{FSubkeys[round][group]} << (26 - 8 * (group / 2));
    }
  }
}

// Each stage's Key must point to a live schedule during the call. Between two stages the final
// permutation of one DES and the initial one of the next would cancel, so the halves go straight
// on. An empty list leaves the block unchanged.
void DesCryptStages(std::span<const TDesStage> stages, std::span<std::uint8_t, 8> block) {
  const std::uint64_t permuted = kInitial.Apply(LoadBlock(block));
  std::uint32_t left = static_cast<std::uint32_t>(permuted >> 32);
  std::uint32_t right = static_cast<std::uint32_t>(permuted);
  for (const TDesStage& stage : stages) {
    const TDesKey& key = *stage.Key;
    // Two rounds a step, so that the halves trade places without moves.
    if (stage.Direction == TDesDirection::Encrypt) {
      for (int round = 0; round < 16; round += 2) {
        // A textbook round swaps the halves after the XOR; here the second round of each pair uses
        // them in exchanged roles instead. After sixteen rounds left holds L16 and right R16.
        left ^= Feistel(right, key.EvenGroups(round), key.OddGroups(round));
        right ^= Feistel(left, key.EvenGroups(round + 1), key.OddGroups(round + 1));
      }
    } else {
      // The same network undoes itself when the subkeys come in reverse order: 15 and 14 first, 1
      // and 0 last.
      for (int round = 15; round > 0; round -= 2) {
        left ^= Feistel(right, key.EvenGroups(round), key.OddGroups(round));
        right ^= Feistel(left, key.EvenGroups(round - 1), key.OddGroups(round - 1));
      }
    }
    // Each whole DES ends by swapping the halves.
    std::swap(left, right);
  }
  StoreBlock(kFinal.Apply(std::uint64_t{left} << 32 | right), block);
}

void TDes::EncryptBlock(std::span<std::uint8_t, 8> block) const {
  const TDesStage stage{&FKey, TDesDirection::Encrypt};
  DesCryptStages({&stage, 1}, block);
}

void TDes::DecryptBlock(std::span<std::uint8_t, 8> block) const {
  const TDesStage stage{&FKey, TDesDirection::Decrypt};
  DesCryptStages({&stage, 1}, block);
}

TTripleDes::TTripleDes(std::span<const std::uint8_t> key) {
  // The length has to be checked before the fixed-size subspans, which require that many bytes to
  // be there. The third is taken only from a 24-byte key.
  if (key.size() != 16 && key.size() != 24) throw std::invalid_argument("triple DES needs a 16- or 24-byte key");
  FKeys[0] = TDesKey(key.subspan<0, 8>());
  FKeys[1] = TDesKey(key.subspan<8, 8>());
  FKeys[2] = key.size() == 24 ? TDesKey(key.subspan<16, 8>()) : FKeys[0];
}

// The middle stage runs backwards, so when the first two keys are equal they cancel and the result
// is single DES under the third.
void TTripleDes::EncryptBlock(std::span<std::uint8_t, 8> block) const {
  const TDesStage stages[] = {
      {&FKeys[0], TDesDirection::Encrypt}, {&FKeys[1], TDesDirection::Decrypt}, {&FKeys[2], TDesDirection::Encrypt}};
  DesCryptStages(stages, block);
}

// Undoes EncryptBlock by taking the keys last to first and reversing each direction.
void TTripleDes::DecryptBlock(std::span<std::uint8_t, 8> block) const {
  const TDesStage stages[] = {
      {&FKeys[2], TDesDirection::Decrypt}, {&FKeys[1], TDesDirection::Encrypt}, {&FKeys[0], TDesDirection::Decrypt}};
  DesCryptStages(stages, block);
}

}  // namespace crypto
