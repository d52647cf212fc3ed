/*
 * Computes SHA-1 digests from input fed in pieces. The shared block helpers buffer and pad the
 * data and call Compress for each 64-byte block, which adds its result to five running state
 * words; Final writes those out and resets the object.
 */
#include "crypto/sha1.h"

#include "crypto/md_block.h"

namespace crypto {

using detail::Rotl;

void TSha1::Compress(const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = detail::LoadBE32(block + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    // t is taken first because it needs the old values of all five registers. The shifts then run
    // from e to a, so that each is read before it is overwritten.
    const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
  FState[4] += e;
}

void TSha1::Update(std::span<const std::uint8_t> data) {
  detail::FeedBlocks(data, FBuffer, FBuffered, FLength, [this](const std::uint8_t* b) { Compress(b); });
}

TSha1::TDigest TSha1::Final() {
  detail::FinishBlocks(FBuffer, FBuffered, FLength, true, [this](const std::uint8_t* b) { Compress(b); });
  TDigest digest;
  // Each word is written high byte first: digest byte 5 is the second byte of word 1, at shift 16.
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(FState[i / 4] >> (24 - 8 * (i % 4)));
  *this = TSha1();
  return digest;
}

TSha1::TDigest Sha1(std::span<const std::uint8_t> data) {
  TSha1 sha;
  sha.Update(data);
  return sha.Final();
}

}  // namespace crypto
