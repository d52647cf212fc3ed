#include "token/crypto/cast128.h"

#include <algorithm>
#include <bit>

#include "token/crypto/cast128_sboxes.h"

namespace token::crypto {
namespace {

using cast128::SBoxes;

const auto& S1 = SBoxes[0];
const auto& S2 = SBoxes[1];
const auto& S3 = SBoxes[2];
const auto& S4 = SBoxes[3];
const auto& S5 = SBoxes[4];
const auto& S6 = SBoxes[5];
const auto& S7 = SBoxes[6];
const auto& S8 = SBoxes[7];

constexpr std::uint32_t ByteSwap(std::uint32_t x) {
  return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24);
}

// The key bytes x0..xF and the scratch bytes z0..zF of RFC 2144 section 2.4.
using TKeyBytes = std::uint8_t[16];

void PutWord(std::uint8_t* to, std::uint32_t word) {
  to[0] = static_cast<std::uint8_t>(word >> 24);
  to[1] = static_cast<std::uint8_t>(word >> 16);
  to[2] = static_cast<std::uint8_t>(word >> 8);
  to[3] = static_cast<std::uint8_t>(word);
}

std::uint32_t Word(const std::uint8_t* from) {
  return (std::uint32_t{from[0]} << 24) | (std::uint32_t{from[1]} << 16) | (std::uint32_t{from[2]} << 8) | from[3];
}

// One line of the schedule: `to` = `from` ^ S5[a] ^ S6[b] ^ S7[c] ^ S8[d] ^
// the extra box at `e`, where a..d index `in` and e indexes `other`.
void Line(std::uint8_t* to, const std::uint8_t* from, const std::uint8_t* in, const std::uint8_t (&at)[4],
          const std::array<std::uint32_t, 256>& extra, std::uint8_t e) {
  PutWord(to, Word(from) ^ S5[in[at[0]]] ^ S6[in[at[1]]] ^ S7[in[at[2]]] ^ S8[in[at[3]]] ^ extra[e]);
}

// x -> z, the first four lines of each quarter of the schedule.
void XToZ(const TKeyBytes& x, TKeyBytes& z) {
  PutWord(z, Word(x) ^ S5[x[0xD]] ^ S6[x[0xF]] ^ S7[x[0xC]] ^ S8[x[0xE]] ^ S7[x[0x8]]);
  Line(z + 4, x + 8, z, {0x0, 0x2, 0x1, 0x3}, S8, x[0xA]);
  Line(z + 8, x + 12, z, {0x7, 0x6, 0x5, 0x4}, S5, x[0x9]);
  Line(z + 12, x + 4, z, {0xA, 0x9, 0xB, 0x8}, S6, x[0xB]);
}

// z -> x.
void ZToX(const TKeyBytes& z, TKeyBytes& x) {
  PutWord(x, Word(z + 8) ^ S5[z[0x5]] ^ S6[z[0x7]] ^ S7[z[0x4]] ^ S8[z[0x6]] ^ S7[z[0x0]]);
  Line(x + 4, z, x, {0x0, 0x2, 0x1, 0x3}, S8, z[0x2]);
  Line(x + 8, z + 4, x, {0x7, 0x6, 0x5, 0x4}, S5, z[0x1]);
  Line(x + 12, z + 12, x, {0xA, 0x9, 0xB, 0x8}, S6, z[0x3]);
}

// Four subkeys from one set of bytes: each row names the bytes that index
// S5..S8 and then the byte that indexes the extra box, which is S5, S6, S7
// and S8 in turn.
using TSubkeyRows = std::uint8_t[4][5];

void FourSubkeys(const TKeyBytes& b, const TSubkeyRows& rows, std::uint32_t* out) {
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* r = rows[i];
    out[i] = S5[b[r[0]]] ^ S6[b[r[1]]] ^ S7[b[r[2]]] ^ S8[b[r[3]]] ^ SBoxes[4 + static_cast<std::size_t>(i)][b[r[4]]];
  }
}

// RFC 2144 section 2.4: K1..K4 from z, K5..K8 from x, K9..K12 from z and
// K13..K16 from x; the same run again continues with K17..K32.
constexpr TSubkeyRows FromZFirst = {
    {0x8, 0x9, 0x7, 0x6, 0x2}, {0xA, 0xB, 0x5, 0x4, 0x6}, {0xC, 0xD, 0x3, 0x2, 0x9}, {0xE, 0xF, 0x1, 0x0, 0xC}};
constexpr TSubkeyRows FromXSecond = {
    {0x3, 0x2, 0xC, 0xD, 0x8}, {0x1, 0x0, 0xE, 0xF, 0xD}, {0x7, 0x6, 0x8, 0x9, 0x3}, {0x5, 0x4, 0xA, 0xB, 0x7}};
constexpr TSubkeyRows FromZThird = {
    {0x3, 0x2, 0xC, 0xD, 0x9}, {0x1, 0x0, 0xE, 0xF, 0xC}, {0x7, 0x6, 0x8, 0x9, 0x2}, {0x5, 0x4, 0xA, 0xB, 0x6}};
constexpr TSubkeyRows FromXFourth = {
    {0x8, 0x9, 0x7, 0x6, 0x3}, {0xA, 0xB, 0x5, 0x4, 0x7}, {0xC, 0xD, 0x3, 0x2, 0x8}, {0xE, 0xF, 0x1, 0x0, 0xD}};

void SixteenSubkeys(TKeyBytes& x, TKeyBytes& z, std::uint32_t* out) {
  XToZ(x, z);
  FourSubkeys(z, FromZFirst, out);
  ZToX(z, x);
  FourSubkeys(x, FromXSecond, out + 4);
  XToZ(x, z);
  FourSubkeys(z, FromZThird, out + 8);
  ZToX(z, x);
  FourSubkeys(x, FromXFourth, out + 12);
}

// The three round functions of RFC 2144 section 2.2.
inline std::uint32_t F1(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  const std::uint32_t i = std::rotl(km + d, static_cast<int>(kr));
  return ((S1[i >> 24] ^ S2[(i >> 16) & 0xFF]) - S3[(i >> 8) & 0xFF]) + S4[i & 0xFF];
}

inline std::uint32_t F2(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  const std::uint32_t i = std::rotl(km ^ d, static_cast<int>(kr));
  return ((S1[i >> 24] - S2[(i >> 16) & 0xFF]) + S3[(i >> 8) & 0xFF]) ^ S4[i & 0xFF];
}

inline std::uint32_t F3(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  const std::uint32_t i = std::rotl(km - d, static_cast<int>(kr));
  return ((S1[i >> 24] + S2[(i >> 16) & 0xFF]) ^ S3[(i >> 8) & 0xFF]) - S4[i & 0xFF];
}

// Round r (0-based) uses function 1, 2, 3, 1, 2, 3, ...
inline std::uint32_t Round(int r, std::uint32_t d, const TCAST128Schedule& k) {
  const auto at = static_cast<std::size_t>(r);
  switch (r % 3) {
    case 0:
      return F1(d, k.Km[at], k.Kr[at]);
    case 1:
      return F2(d, k.Km[at], k.Kr[at]);
    default:
      return F3(d, k.Km[at], k.Kr[at]);
  }
}

}  // namespace

void CAST128ExpandKey(std::span<const std::uint8_t, 16> key, TCAST128Schedule& schedule) {
  TKeyBytes x{}, z{};
  std::copy(key.begin(), key.end(), x);
  std::uint32_t subkeys[32];
  SixteenSubkeys(x, z, subkeys);
  SixteenSubkeys(x, z, subkeys + 16);
  for (std::size_t i = 0; i < 16; ++i) {
    schedule.Km[i] = subkeys[i];
    schedule.Kr[i] = subkeys[16 + i] & 31;
  }
}

void CAST128Encrypt(std::uint32_t& left, std::uint32_t& right, const TCAST128Schedule& schedule) {
  std::uint32_t l = ByteSwap(left), r = ByteSwap(right);
  for (int round = 0; round < 16; ++round) {
    const std::uint32_t next = l ^ Round(round, r, schedule);
    l = r;
    r = next;
  }
  left = ByteSwap(r);  // the halves leave swapped
  right = ByteSwap(l);
}

void CAST128Decrypt(std::uint32_t& left, std::uint32_t& right, const TCAST128Schedule& schedule) {
  std::uint32_t l = ByteSwap(left), r = ByteSwap(right);
  for (int round = 15; round >= 0; --round) {
    const std::uint32_t next = l ^ Round(round, r, schedule);
    l = r;
    r = next;
  }
  left = ByteSwap(r);
  right = ByteSwap(l);
}

}  // namespace token::crypto
