/*
 * Encrypts and decrypts single RC2 blocks and converts the DER parameters of RC2-CBC. RC2ExpandKey
 * has to fill the schedule first; encryption then uses its words from 0 up and decryption from 63
 * down. The two parameter functions work apart from the cipher and share one table that pairs
 * version numbers with effective key bits.
 */
#include "token/crypto/rc2.h"

#include <algorithm>

#include "token/asn1/der_encoding.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/stream_ciphers.h"

namespace token::crypto {
namespace {

// The permutation of RFC 2268 section 2, "based on the digits of pi".
constexpr std::uint8_t PiTable[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d, 0xc6, 0x7e, 0x37,
    0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2, 0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3,
    0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32, 0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0,
    0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82, 0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14,
    0xa7, 0x8c, 0xf1, 0xdc, 0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6,
    0x26, 0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03, 0xf8, 0x11,
    0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7, 0x08, 0xe8, 0xea, 0xde, 0x80,
    0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a, 0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74,
    0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec, 0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf,
    0x50, 0xa1, 0xf4, 0x70, 0x39, 0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55,
    0x97, 0x31, 0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9, 0xd3,
    0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9, 0x0d, 0x38, 0x34, 0x1b,
    0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e, 0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c,
    0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad};

// Left rotation of words 0 to 3 in a mixing round; decryption rotates right by the same counts.
constexpr int Shifts[4] = {1, 2, 3, 5};

// The shift is done in int, so the cast has to drop what passes bit 15: 0x8001 rotated by 1 gives
// 0x10003, cut to 0x0003.
std::uint16_t Rol(std::uint16_t x, int n) { return static_cast<std::uint16_t>((x << n) | (x >> (16 - n))); }
std::uint16_t Ror(std::uint16_t x, int n) { return static_cast<std::uint16_t>((x >> n) | (x << (16 - n))); }

// The block's four little-endian 16-bit words from its two block words.
void Load(std::uint32_t l, std::uint32_t r, std::uint16_t x[4]) {
  x[0] = static_cast<std::uint16_t>(l), x[1] = static_cast<std::uint16_t>(l >> 16);
  x[2] = static_cast<std::uint16_t>(r), x[3] = static_cast<std::uint16_t>(r >> 16);
}

void Store(const std::uint16_t x[4], std::uint32_t& l, std::uint32_t& r) {
  // Widening before the shift keeps a high word of 0x8000 or more out of the sign bit of int.
  l = x[0] | (std::uint32_t{x[1]} << 16);
  r = x[2] | (std::uint32_t{x[3]} << 16);
}

// Version numbers of the parameters and the effective key bits they stand for.
constexpr std::pair<std::int32_t, std::int32_t> Versions[] = {{160, 40}, {120, 64}, {58, 128}};

}  // namespace

void RC2ExpandKey(std::span<const std::uint8_t> key, TRC2Schedule& schedule) {
  // The work buffer holds 128 bytes, and with an empty key the first l[i - 1] would lie before its
  // start.
  if (key.empty() || key.size() > 128)
    throw EEncryptionError(FormatMessage("Invalid key size [%d bits]", 8 * static_cast<long long>(key.size())));
  const std::size_t t = key.size();
  std::uint8_t l[128] = {};
  std::copy(key.begin(), key.end(), l);
  // Stretches the key to 128 bytes, the index sum wrapping modulo 256. With a 16-byte key, l[16]
  // comes from l[15] + l[0]; a 128-byte key skips the loop.
  for (std::size_t i = t; i < 128; ++i) l[i] = PiTable[static_cast<std::uint8_t>(l[i - 1] + l[i - t])];
  // The effective key length is the whole key: T8 = T and TM = 255.
  l[128 - t] = PiTable[l[128 - t]];
  // Runs downwards because each step needs the byte above it already replaced. With a 16-byte key,
  // l[112] has just been replaced, so l[111] comes from l[112] ^ l[127], and so on to l[0].
  // Testing before the decrement lets the unsigned index stop after 0.
  for (std::size_t i = 128 - t; i-- > 0;) l[i] = PiTable[l[i + 1] ^ l[i + t]];
  for (std::size_t i = 0; i < 64; ++i) schedule[i] = static_cast<std::uint16_t>(l[2 * i] | (l[2 * i + 1] << 8));
}

void RC2Encrypt(std::uint32_t& left, std::uint32_t& right, const TRC2Schedule& k) {
  std::uint16_t r[4];
  Load(left, right, r);
  int j = 0;
  // One mixing round takes the next four schedule words, so 16 rounds use up all 64. The term (a &
  // b) + (~a & c) picks bits of b where a has ones and bits of c elsewhere. Words change in place,
  // so later ones depend on those already mixed.
  const auto mix = [&] {
    for (int i = 0; i < 4; ++i) {
      const std::uint16_t a = r[(i + 3) % 4], b = r[(i + 2) % 4], c = r[(i + 1) % 4];
      r[i] = Rol(static_cast<std::uint16_t>(r[i] + k[static_cast<std::size_t>(j++)] + (a & b) + (~a & c)), Shifts[i]);
    }
  };
  const auto mash = [&] {
    // The low six bits of the preceding word pick the schedule word, so the index stays within 0
    // to 63.
    for (int i = 0; i < 4; ++i) r[i] = static_cast<std::uint16_t>(r[i] + k[r[(i + 3) % 4] & 63]);
  };
  // Gives 5 mixing rounds, a mash, 6 mixing rounds, a mash and 5 mixing rounds.
  for (int round = 0; round < 16; ++round) {
    mix();
    if (round == 4 || round == 10) mash();
  }
  Store(r, left, right);
}

void RC2Decrypt(std::uint32_t& left, std::uint32_t& right, const TRC2Schedule& k) {
  std::uint16_t r[4];
  Load(left, right, r);
  int j = 63;
  const auto mix = [&] {
    // Goes from word 3 back to word 0, so that a, b and c hold the values they had when encryption
    // changed this word.
    for (int i = 3; i >= 0; --i) {
      const std::uint16_t a = r[(i + 3) % 4], b = r[(i + 2) % 4], c = r[(i + 1) % 4];
      r[i] = static_cast<std::uint16_t>(Ror(r[i], Shifts[i]) - k[static_cast<std::size_t>(j--)] - (a & b) - (~a & c));
    }
  };
  const auto mash = [&] {
    for (int i = 3; i >= 0; --i) r[i] = static_cast<std::uint16_t>(r[i] - k[r[(i + 3) % 4] & 63]);
  };
  // The 5-6-5 pattern reads the same backwards, so the mashes stay after rounds 4 and 10: the
  // first undoes the mash that followed encryption round 10, the second the one after round 4.
  for (int round = 0; round < 16; ++round) {
    mix();
    if (round == 4 || round == 10) mash();
  }
  Store(r, left, right);
}

std::optional<TRC2Parameters> RC2ReadParameters(std::span<const std::uint8_t> der) {
  asn1::TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der) || root.GetCount() != 1 || !root.IsComplete()) return std::nullopt;
  const asn1::TASN1ConstrainedTag* sequence = root.GetConstrained(0);
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() < 1) return std::nullopt;
  TRC2Parameters parameters;
  std::int32_t vectorIndex = 0;
  // The version is optional: without it the vector is element 0 and EffectiveBits keeps its
  // default of 32.
  if (const asn1::TASN1SimpleTag* version = sequence->GetSimple(0); version && version->TagByte == 0x02) {
    const std::int32_t value = asn1::ReadASN1Integer(*version);
    const auto known = std::find_if(std::begin(Versions), std::end(Versions), [&](auto v) { return v.first == value; });
    // A number in the table is translated, one from 256 up is the bit count itself, and the rest
    // are refused: 58 gives 128 bits, 256 gives 256, and 40 gives nullopt.
    if (known != std::end(Versions))
      parameters.EffectiveBits = known->second;
    else if (value >= 256)
      parameters.EffectiveBits = value;
    else
      return std::nullopt;
    vectorIndex = 1;
  }
  const asn1::TASN1SimpleTag* vector = sequence->GetSimple(vectorIndex);
  if (!vector || vector->TagByte != 0x04) return std::nullopt;
  parameters.IV = vector->GetContent();
  return parameters;
}

TBytes RC2WriteParameters(std::span<const std::uint8_t> iv, std::int32_t effectiveBits) {
  std::vector<TBytes> fields;
  // 32 bits is what a reader assumes when the version is absent, so it is left out. 128 bits is
  // written as version 58.
  if (effectiveBits != 32) {
    std::int32_t version = effectiveBits;
    for (const auto& [number, bits] : Versions)
      if (bits == effectiveBits) version = number;
    fields.push_back(asn1::EncodeASN1Unsigned(static_cast<std::uint32_t>(version)));
  }
  fields.push_back(asn1::EncodeASN1OctetString(iv));
  return asn1::EncodeASN1Sequence(fields);
}

}  // namespace token::crypto
