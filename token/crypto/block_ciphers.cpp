/*
 * Implements the block transforms and key schedules of Twofish, Serpent, Camellia and SEED on
 * blocks of four 32-bit words. For the first three, an expand function fills a schedule owned by
 * the caller, which must happen before the crypt functions read it; SEED derives its round keys
 * again on each call. Block words hold the bytes in little-endian order, so Camellia and SEED,
 * which work big-endian, convert on entry and exit. Camellia decrypts with its encryption routine
 * and a reversed schedule. Computed tables that do not depend on the key are built once.
 */
#include "token/crypto/block_ciphers.h"

#include <algorithm>

namespace token::crypto {
namespace {

// The mask keeps n = 0 defined: the second shift becomes 0 instead of 32, and x | x is x. The SEED
// key schedule relies on this. n must lie in 0..31.
constexpr std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> ((32 - n) & 31)); }
constexpr std::uint32_t Ror(std::uint32_t x, int n) { return (x >> n) | (x << ((32 - n) & 31)); }

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint32_t Bswap(std::uint32_t x) { return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24); }

// Multiplication in GF(2^8) modulo the given polynomial (with its x^8 bit).
constexpr std::uint8_t GfMul(std::uint32_t a, std::uint32_t b, std::uint32_t poly) {
  std::uint32_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a <<= 1;
    // Reducing as soon as bit 8 appears keeps a below 256. With a = 0x80, b = 2 and poly 0x169,
    // the shift gives 0x100, the reduction 0x69, and the result is 0x69.
    if (a & 0x100) a ^= poly;
    b >>= 1;
  }
  return static_cast<std::uint8_t>(r);
}

// ---- Twofish ----------------------------------------------------------------

// The 4-bit permutations t0..t3 from which q0 and q1 are built.
constexpr std::uint8_t Q0T[4][16] = {{8, 1, 7, 13, 6, 15, 3, 2, 0, 11, 5, 9, 14, 12, 10, 4},
                                     {14, 12, 11, 8, 1, 2, 3, 5, 15, 4, 10, 6, 7, 0, 9, 13},
                                     {11, 10, 5, 14, 6, 13, 9, 0, 12, 8, 15, 3, 2, 4, 7, 1},
                                     {13, 7, 15, 4, 1, 2, 6, 14, 9, 11, 3, 0, 8, 5, 12, 10}};
constexpr std::uint8_t Q1T[4][16] = {{2, 8, 11, 13, 15, 7, 6, 14, 3, 1, 9, 4, 0, 10, 12, 5},
                                     {1, 14, 2, 11, 4, 12, 3, 7, 6, 13, 10, 5, 15, 9, 0, 8},
                                     {4, 12, 7, 5, 1, 6, 9, 10, 0, 14, 13, 8, 2, 11, 3, 15},
                                     {11, 9, 5, 1, 12, 3, 13, 14, 6, 4, 7, 15, 2, 0, 8, 10}};

constexpr std::uint8_t Ror4(std::uint8_t x) { return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 15); }

// Two rounds of nibble mixing and table lookup, ending with the nibbles exchanged. For x = 0 and
// Q0T, the first lookups give 8 and 14, the mixing gives 6 and 15, the last lookups give 9 and 10,
// and the result is 0xA9.
constexpr std::uint8_t QPermute(const std::uint8_t (&t)[4][16], std::uint8_t x) {
  std::uint8_t a = x >> 4, b = x & 15;
  // Masking 8 * a with 15 leaves just the lowest bit of a, moved to bit 3.
  std::uint8_t a1 = a ^ b, b1 = static_cast<std::uint8_t>((a ^ Ror4(b) ^ (8 * a)) & 15);
  std::uint8_t a2 = t[0][a1], b2 = t[1][b1];
  std::uint8_t a3 = a2 ^ b2, b3 = static_cast<std::uint8_t>((a2 ^ Ror4(b2) ^ (8 * a2)) & 15);
  std::uint8_t a4 = t[2][a3], b4 = t[3][b3];
  return static_cast<std::uint8_t>((b4 << 4) | a4);
}

struct TQTables {
  std::uint8_t Q[2][256];
};

constexpr TQTables MakeQ() {
  TQTables q{};
  for (int x = 0; x < 256; ++x) {
    q.Q[0][x] = QPermute(Q0T, static_cast<std::uint8_t>(x));
    q.Q[1][x] = QPermute(Q1T, static_cast<std::uint8_t>(x));
  }
  return q;
}

constexpr TQTables Q = MakeQ();

constexpr std::uint32_t MdsPoly = 0x169;
// The key bytes are multiplied in a different field from the one used by the MDS matrix, so the
// two polynomials must not be exchanged.
constexpr std::uint32_t RsPoly = 0x14D;
constexpr std::uint8_t Mds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
constexpr std::uint8_t Rs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                   {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                   {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                   {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// The q permutations each byte position passes through, outermost last:
// position j first meets Order[j][0] (four-word keys only), then [1]
// (three or more words), then [2], [3] and finally [4].
constexpr int Order[4][5] = {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 1, 1, 0}};

// Byte lane j of the key words in l is mixed in from the highest word down to word 0. With k = 2
// and j = 0 the value passes q0, byte 0 of l[1], q0, byte 0 of l[0] and finally q1.
std::uint8_t KeyedS(int j, std::uint8_t y, const std::uint32_t* l, int k) {
  const auto byte = [&](int word) { return static_cast<std::uint8_t>(l[word] >> (8 * j)); };
  if (k == 4) y = Q.Q[Order[j][0]][y] ^ byte(3);
  if (k >= 3) y = Q.Q[Order[j][1]][y] ^ byte(2);
  y = Q.Q[Order[j][2]][y] ^ byte(1);
  y = Q.Q[Order[j][3]][y] ^ byte(0);
  return Q.Q[Order[j][4]][y];
}

// Gives one column's share of the matrix product, with row i in byte i, so that XORing the shares
// of all four columns yields the whole product. For j = 0 and y = 1 the answer is 0xEFEF5B01.
std::uint32_t MdsColumn(int j, std::uint8_t y) {
  std::uint32_t z = 0;
  for (int i = 0; i < 4; ++i) z |= std::uint32_t{GfMul(Mds[i][j], y, MdsPoly)} << (8 * i);
  return z;
}

std::uint32_t H(std::uint32_t x, const std::uint32_t* l, int k) {
  std::uint32_t z = 0;
  for (int j = 0; j < 4; ++j) z ^= MdsColumn(j, KeyedS(j, static_cast<std::uint8_t>(x >> (8 * j)), l, k));
  return z;
}

// Equals H(x, sbox, k) for the key that filled the tables, with four lookups in place of the
// permutations and field products. The key length therefore no longer matters here.
std::uint32_t G(const TTwofishSchedule& s, std::uint32_t x) {
  return s.Tables[0][x & 0xFF] ^ s.Tables[1][(x >> 8) & 0xFF] ^ s.Tables[2][(x >> 16) & 0xFF] ^ s.Tables[3][x >> 24];
}

}  // namespace

void TwofishExpandKey(std::span<const std::uint8_t> key, TTwofishSchedule& schedule) {
  // Counts 8-byte key units: 2, 3 or 4 for keys of 16, 24 or 32 bytes. The length is a
  // precondition, since the arrays below have room for four units.
  const int k = static_cast<int>(key.size() / 8);
  std::uint32_t even[4] = {}, odd[4] = {}, sbox[4] = {};
  for (int i = 0; i < k; ++i) {
    even[i] = Le32(&key[8 * i]);
    odd[i] = Le32(&key[8 * i + 4]);
    std::uint32_t s = 0;
    for (int r = 0; r < 4; ++r) {
      std::uint8_t v = 0;
      // Each unit of eight key bytes is multiplied by the Rs matrix, and row r of the product
      // becomes byte r of one S word.
      for (int c = 0; c < 8; ++c) v ^= GfMul(Rs[r][c], key[8 * i + c], RsPoly);
      s |= std::uint32_t{v} << (8 * r);
    }
    sbox[k - 1 - i] = s;  // the S vector runs from the last key unit to the first
  }
  constexpr std::uint32_t Rho = 0x01010101;
  for (std::uint32_t i = 0; i < 20; ++i) {
    // Rho copies the index into all four byte lanes: for i = 3 the inputs are 0x06060606 and
    // 0x07070707. The largest index is 39, so no lane carries into the next.
    const std::uint32_t a = H(2 * i * Rho, even, k);
    const std::uint32_t b = Rol(H((2 * i + 1) * Rho, odd, k), 8);
    // Both sums wrap modulo 2^32 as the cipher requires, which the unsigned type provides.
    schedule.K[2 * i] = a + b;
    schedule.K[2 * i + 1] = Rol(a + 2 * b, 9);
  }
  std::copy(std::begin(sbox), std::end(sbox), schedule.S.begin());
  // The S words are fixed for the key, so each byte position can be tabulated through its
  // permutations and matrix column. This costs 1024 evaluations per key and makes G cheap in every
  // round.
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x)
      schedule.Tables[j][x] = MdsColumn(j, KeyedS(j, static_cast<std::uint8_t>(x), sbox, k));
  schedule.KeyBits = static_cast<std::uint32_t>(key.size() * 8);
}

// Subkeys K[0..3] whiten the input, K[4..7] the output, and K[8..39] serve the sixteen rounds in
// pairs; round 15 uses K[38] and K[39].
void TwofishEncrypt(const TTwofishSchedule& s, std::uint32_t block[4]) {
  std::uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = block[i] ^ s.K[i];
  for (int round = 0; round < 16; ++round) {
    const std::uint32_t t0 = G(s, r[0]), t1 = G(s, Rol(r[1], 8));
    const std::uint32_t f0 = t0 + t1 + s.K[2 * round + 8];
    const std::uint32_t f1 = t0 + 2 * t1 + s.K[2 * round + 9];
    // The old left half is saved because the next two assignments overwrite it before it moves to
    // the right.
    const std::uint32_t n2 = r[0], n3 = r[1];
    r[0] = Ror(r[2] ^ f0, 1);
    r[1] = Rol(r[3], 1) ^ f1;
    r[2] = n2;
    r[3] = n3;
  }
  // Reading from r[(i + 2) % 4] undoes the exchange made by the last round: block[0] comes from
  // r[2] and K[4].
  for (int i = 0; i < 4; ++i) block[i] = r[(i + 2) % 4] ^ s.K[i + 4];
}

// Runs the rounds backwards. The half that fed G was carried through unchanged, so f0 and f1 can
// be computed again and G itself never needs an inverse.
void TwofishDecrypt(const TTwofishSchedule& s, std::uint32_t block[4]) {
  std::uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[(i + 2) % 4] = block[i] ^ s.K[i + 4];
  for (int round = 15; round >= 0; --round) {
    // r now holds (R0', R1', R0, R1) of the forward round.
    const std::uint32_t p0 = r[2], p1 = r[3];
    const std::uint32_t t0 = G(s, p0), t1 = G(s, Rol(p1, 8));
    const std::uint32_t f0 = t0 + t1 + s.K[2 * round + 8];
    const std::uint32_t f1 = t0 + 2 * t1 + s.K[2 * round + 9];
    // Encryption XORs f0 before rotating right, so here the left rotation comes first; the other
    // word was rotated before its XOR, so its XOR is removed first.
    const std::uint32_t p2 = Rol(r[0], 1) ^ f0;
    const std::uint32_t p3 = Ror(r[1] ^ f1, 1);
    r[0] = p0;
    r[1] = p1;
    r[2] = p2;
    r[3] = p3;
  }
  for (int i = 0; i < 4; ++i) block[i] = r[i] ^ s.K[i];
}

// ---- Serpent ----------------------------------------------------------------

namespace {

constexpr std::uint8_t SerpentS[8][16] = {
    {3, 8, 15, 1, 10, 6, 5, 11, 14, 13, 4, 2, 7, 0, 9, 12}, {15, 12, 2, 7, 9, 0, 5, 10, 1, 11, 14, 8, 6, 13, 3, 4},
    {8, 6, 7, 9, 3, 12, 10, 15, 13, 1, 14, 4, 0, 11, 5, 2}, {0, 15, 11, 8, 12, 9, 6, 3, 13, 1, 2, 4, 10, 7, 5, 14},
    {1, 15, 8, 3, 12, 0, 11, 6, 2, 5, 4, 10, 9, 14, 7, 13}, {15, 5, 2, 11, 4, 10, 9, 12, 0, 3, 14, 8, 13, 6, 7, 1},
    {7, 2, 12, 5, 8, 4, 6, 11, 14, 9, 1, 15, 13, 3, 10, 0}, {1, 13, 15, 0, 14, 8, 2, 11, 7, 4, 12, 10, 9, 3, 5, 6}};

struct TSerpentInverse {
  std::uint8_t S[8][16];
};

constexpr TSerpentInverse MakeInverse() {
  // Each S-box is a permutation of 0..15, so every entry of the inverse is written exactly once.
  // Box 0 maps 0 to 3, which makes inverse.S[0][3] equal to 0.
  TSerpentInverse inverse{};
  for (int box = 0; box < 8; ++box)
    for (int x = 0; x < 16; ++x) inverse.S[box][SerpentS[box][x]] = static_cast<std::uint8_t>(x);
  return inverse;
}

constexpr TSerpentInverse SerpentInverse = MakeInverse();

// One 4-bit S-box applied to the 32 bit columns of four words at once: bit i
// of word w is bit w of column i. Each output word is the union of the
// minterms of the inputs that set its bit; the 16 minterms are disjoint.
void Slice(const std::uint8_t (&box)[16], std::uint32_t x[4]) {
  const std::uint32_t low[4] = {~x[0] & ~x[1], x[0] & ~x[1], ~x[0] & x[1], x[0] & x[1]};
  const std::uint32_t high[4] = {~x[2] & ~x[3], x[2] & ~x[3], ~x[2] & x[3], x[2] & x[3]};
  std::uint32_t y[4] = {};
  for (int in = 0; in < 16; ++in) {
    // The low two bits of the input select words 0 and 1, the high two bits words 2 and 3. Input 5
    // takes low[1] & high[1], marking columns where words 0 and 2 are set and words 1 and 3 are
    // clear.
    const std::uint32_t minterm = low[in & 3] & high[in >> 2];
    for (int w = 0; w < 4; ++w)
      if ((box[in] >> w) & 1) y[w] |= minterm;
  }
  std::copy(std::begin(y), std::end(y), x);
}

// The order matters: each XOR reads words that earlier steps have already rotated or mixed, and
// InverseLinear undoes the same steps from last to first.
void Linear(std::uint32_t x[4]) {
  x[0] = Rol(x[0], 13);
  x[2] = Rol(x[2], 3);
  x[1] ^= x[0] ^ x[2];
  x[3] ^= x[2] ^ (x[0] << 3);
  x[1] = Rol(x[1], 1);
  x[3] = Rol(x[3], 7);
  x[0] ^= x[1] ^ x[3];
  x[2] ^= x[3] ^ (x[1] << 7);
  x[0] = Rol(x[0], 5);
  x[2] = Rol(x[2], 22);
}

void InverseLinear(std::uint32_t x[4]) {
  x[2] = Ror(x[2], 22);
  x[0] = Ror(x[0], 5);
  // x[1] and x[3] still hold the values that encryption mixed in at this point, so the same XOR
  // cancels. Rotating them back first would break this.
  x[2] ^= x[3] ^ (x[1] << 7);
  x[0] ^= x[1] ^ x[3];
  x[3] = Ror(x[3], 7);
  x[1] = Ror(x[1], 1);
  x[3] ^= x[2] ^ (x[0] << 3);
  x[1] ^= x[0] ^ x[2];
  x[2] = Ror(x[2], 3);
  x[0] = Ror(x[0], 13);
}

void Xor(std::uint32_t x[4], const std::array<std::uint32_t, 4>& k) {
  for (int i = 0; i < 4; ++i) x[i] ^= k[i];
}

}  // namespace

void SerpentExpandKey(std::span<const std::uint8_t> key, TSerpentSchedule& schedule) {
  std::uint8_t padded[32] = {};
  const std::size_t used = std::min<std::size_t>(key.size(), 32);
  std::copy_n(key.begin(), used, padded);
  // A shorter key is extended by a 1 bit and then zeros, so a 16-byte key puts 1 in w[4] and 0 in
  // w[5..7]. A 32-byte key needs no padding, and bytes beyond 32 are ignored.
  if (used < 32) padded[used] = 0x01;
  std::uint32_t w[140];
  for (int i = 0; i < 8; ++i) w[i] = Le32(padded + 4 * i);
  constexpr std::uint32_t Phi = 0x9E3779B9;
  // The eight key words seed the recurrence, and w[8..139] become the 132 prekeys, four for each
  // of 33 round keys. The counter XORed in starts at 0 for w[8], not at 8.
  for (std::uint32_t i = 0; i < 132; ++i) w[i + 8] = Rol(w[i] ^ w[i + 3] ^ w[i + 5] ^ w[i + 7] ^ Phi ^ i, 11);
  for (int i = 0; i < 33; ++i) {
    std::uint32_t k[4] = {w[8 + 4 * i], w[9 + 4 * i], w[10 + 4 * i], w[11 + 4 * i]};
    // Adding 32 keeps the dividend from going negative, where % would give a negative index. i = 4
    // gives 31 % 8 = 7, and i = 32 gives 3 again.
    Slice(SerpentS[(3 - i + 32) % 8], k);  // S3, S2, S1, S0, S7, ...
    std::copy(std::begin(k), std::end(k), schedule.K[static_cast<std::size_t>(i)].begin());
  }
}

void SerpentEncrypt(std::uint32_t block[4], const TSerpentSchedule& schedule) {
  for (int round = 0; round < 32; ++round) {
    Xor(block, schedule.K[static_cast<std::size_t>(round)]);
    Slice(SerpentS[round % 8], block);
    // The last round has a final key in place of the linear mixing, which is why 32 rounds need 33
    // round keys.
    if (round < 31)
      Linear(block);
    else
      Xor(block, schedule.K[32]);
  }
}

void SerpentDecrypt(std::uint32_t block[4], const TSerpentSchedule& schedule) {
  for (int round = 31; round >= 0; --round) {
    // Round 31 starts by removing the final key, as encryption had no linear step there. In each
    // round the S-box must be inverted before the round key is removed.
    if (round < 31)
      InverseLinear(block);
    else
      Xor(block, schedule.K[32]);
    Slice(SerpentInverse.S[round % 8], block);
    Xor(block, schedule.K[static_cast<std::size_t>(round)]);
  }
}

// ---- Camellia ---------------------------------------------------------------

namespace {

// SBOX1(x) = h(g(f(0xC5 xor x))) xor 0x6E: f and h linear maps on the bits
// a1..a8 (a1 the most significant), g the inversion in GF((2^4)^2) with
// GF(2^4) modulo x^4 + x + 1 and y^2 + y + 9 over it (high nibble the
// coefficient of y).
constexpr std::uint8_t Gf16Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 4; ++i)
    if (b & (1 << i)) r ^= static_cast<std::uint8_t>(a << i);
  // Folds bits 4 to 7 back, highest first, since x^4 = x + 1 turns bit i into bits i - 3 and i -
  // 4. 8 times 2 gives 0x10, which reduces to 3.
  for (int i = 7; i >= 4; --i)
    if (r & (1 << i)) r ^= static_cast<std::uint8_t>(0x13 << (i - 4));
  return r;
}

struct TNibblePair {
  std::uint8_t P, Q;  // P y + Q
};

constexpr TNibblePair CompositeMul(TNibblePair a, TNibblePair b) {
  // The y^2 term is replaced through y^2 = y + 9, so pp is added to the y coefficient and pp times
  // 9 to the constant. Squaring y, the pair {1, 0}, gives {1, 9}.
  const std::uint8_t pp = Gf16Mul(a.P, b.P);
  return {static_cast<std::uint8_t>(pp ^ Gf16Mul(a.P, b.Q) ^ Gf16Mul(a.Q, b.P)),
          static_cast<std::uint8_t>(Gf16Mul(pp, 9) ^ Gf16Mul(a.Q, b.Q))};
}

constexpr std::uint8_t CompositeInverse(std::uint8_t x) {
  // Zero has no inverse and maps to itself. Other values are found by trying each candidate until
  // the product is 1, which is affordable because it runs just while the table is built.
  if (x == 0) return 0;
  const TNibblePair e{static_cast<std::uint8_t>(x >> 4), static_cast<std::uint8_t>(x & 15)};
  for (int z = 1; z < 256; ++z) {
    const TNibblePair product = CompositeMul(e, {static_cast<std::uint8_t>(z >> 4), static_cast<std::uint8_t>(z & 15)});
    if (product.P == 0 && product.Q == 1) return static_cast<std::uint8_t>(z);
  }
  return 0;
}

// Bit a(i) of a byte, a1 the most significant.
constexpr int Bit(std::uint8_t x, int i) { return (x >> (8 - i)) & 1; }

// Indices run from 1 to 8 to match the a1..a8 numbering; b[0] is a placeholder that is not read.
constexpr std::uint8_t FromBits(const int (&b)[9]) {
  std::uint8_t x = 0;
  for (int i = 1; i <= 8; ++i) x = static_cast<std::uint8_t>(x | (b[i] << (8 - i)));
  return x;
}

constexpr std::uint8_t CamelliaF(std::uint8_t x) {
  const auto a = [x](int i) { return Bit(x, i); };
  const int b[9] = {0,           a(6) ^ a(2), a(7) ^ a(1), a(8) ^ a(5) ^ a(3), a(8) ^ a(3),
                    a(7) ^ a(4), a(5) ^ a(2), a(8) ^ a(1), a(6) ^ a(4)};
  return FromBits(b);
}

constexpr std::uint8_t CamelliaH(std::uint8_t x) {
  const auto a = [x](int i) { return Bit(x, i); };
  const int b[9] = {0,           a(5) ^ a(6) ^ a(2), a(6) ^ a(2), a(7) ^ a(4), a(8) ^ a(2),
                    a(7) ^ a(3), a(8) ^ a(1),        a(5) ^ a(1), a(6) ^ a(3)};
  return FromBits(b);
}

constexpr std::uint8_t Rol8(std::uint8_t x, int n) { return static_cast<std::uint8_t>((x << n) | (x >> (8 - n))); }

struct TCamelliaTables {
  std::uint8_t S[4][256];
};

constexpr TCamelliaTables MakeCamelliaTables() {
  TCamelliaTables t{};
  for (int x = 0; x < 256; ++x)
    t.S[0][x] = CamelliaH(CompositeInverse(CamelliaF(static_cast<std::uint8_t>(0xC5 ^ x)))) ^ 0x6E;
  // A separate loop is needed because S[3] reads S[0] at a rotated index: entry 1 needs S[0][2],
  // which would still be zero if both loops were merged.
  for (int x = 0; x < 256; ++x) {
    t.S[1][x] = Rol8(t.S[0][x], 1);
    t.S[2][x] = Rol8(t.S[0][x], 7);
    t.S[3][x] = t.S[0][Rol8(static_cast<std::uint8_t>(x), 1)];
  }
  return t;
}

const TCamelliaTables& CamelliaTables() {
  // The first call builds the tables, and the language guarantees a single initialization even
  // when several threads arrive together.
  static const TCamelliaTables tables = MakeCamelliaTables();
  return tables;
}

// Computes the F function of one Feistel round: key addition, eight S-box lookups, then a
// byte-wise XOR diffusion. It is also the mixing step of the key schedule. Byte 0 is the most
// significant.
std::uint64_t CamelliaRound(std::uint64_t in, std::uint64_t key) {
  const auto& s = CamelliaTables().S;
  const std::uint64_t x = in ^ key;
  std::uint8_t t[8];
  for (int i = 0; i < 8; ++i) t[i] = static_cast<std::uint8_t>(x >> (56 - 8 * i));
  // The S-box of each byte: 1, 2, 3, 4, 2, 3, 4, 1.
  constexpr int Box[8] = {0, 1, 2, 3, 1, 2, 3, 0};
  for (int i = 0; i < 8; ++i) t[i] = s[Box[i]][t[i]];
  const std::uint8_t y[8] = {
      static_cast<std::uint8_t>(t[0] ^ t[2] ^ t[3] ^ t[5] ^ t[6] ^ t[7]),
      static_cast<std::uint8_t>(t[0] ^ t[1] ^ t[3] ^ t[4] ^ t[6] ^ t[7]),
      static_cast<std::uint8_t>(t[0] ^ t[1] ^ t[2] ^ t[4] ^ t[5] ^ t[7]),
      static_cast<std::uint8_t>(t[1] ^ t[2] ^ t[3] ^ t[4] ^ t[5] ^ t[6]),
      static_cast<std::uint8_t>(t[0] ^ t[1] ^ t[5] ^ t[6] ^ t[7]),
      static_cast<std::uint8_t>(t[1] ^ t[2] ^ t[4] ^ t[6] ^ t[7]),
      static_cast<std::uint8_t>(t[2] ^ t[3] ^ t[4] ^ t[5] ^ t[7]),
      static_cast<std::uint8_t>(t[0] ^ t[3] ^ t[4] ^ t[5] ^ t[6]),
  };
  std::uint64_t out = 0;
  for (int i = 0; i < 8; ++i) out = (out << 8) | y[i];
  return out;
}

std::uint64_t FL(std::uint64_t x, std::uint64_t k) {
  auto x1 = static_cast<std::uint32_t>(x >> 32), x2 = static_cast<std::uint32_t>(x);
  const auto k1 = static_cast<std::uint32_t>(k >> 32), k2 = static_cast<std::uint32_t>(k);
  // The right half changes first and the left half then uses the new value. FLInverse therefore
  // restores the left half first, while the right half it depends on is still available.
  x2 ^= Rol(x1 & k1, 1);
  x1 ^= x2 | k2;
  return (std::uint64_t{x1} << 32) | x2;
}

std::uint64_t FLInverse(std::uint64_t y, std::uint64_t k) {
  auto y1 = static_cast<std::uint32_t>(y >> 32), y2 = static_cast<std::uint32_t>(y);
  const auto k1 = static_cast<std::uint32_t>(k >> 32), k2 = static_cast<std::uint32_t>(k);
  y1 ^= y2 | k2;
  y2 ^= Rol(y1 & k1, 1);
  return (std::uint64_t{y1} << 32) | y2;
}

struct T128 {
  std::uint64_t Hi, Lo;
};

T128 Rol128(T128 x, int n) {
  // Rotations of 64 or more exchange the halves and do the rest: 77 becomes a swap and a rotation
  // by 13. A remainder of 0 must return early, because the shift by 64 - n would be undefined.
  if (n >= 64) {
    std::swap(x.Hi, x.Lo);
    n -= 64;
  }
  if (n == 0) return x;
  return {(x.Hi << n) | (x.Lo >> (64 - n)), (x.Lo << n) | (x.Hi >> (64 - n))};
}

std::uint64_t Be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void BuildCamelliaSchedule(std::span<const std::uint8_t> key, TCamelliaSchedule& s) {
  constexpr std::uint64_t Sigma[6] = {0xA09E667F3BCC908BULL, 0xB67AE8584CAA73B2ULL, 0xC6EF372FE94F82BEULL,
                                      0x54FF53A5F1D36F1CULL, 0x10E527FADE682D1DULL, 0xB05688C2B3E6C1FDULL};
  const T128 kl{Be64(&key[0]), Be64(&key[8])};
  T128 kr{0, 0};
  // A 24-byte key supplies half of kr, and the other half is its complement. For a 16-byte key kr
  // stays zero.
  if (key.size() == 24) kr = {Be64(&key[16]), ~Be64(&key[16])};
  if (key.size() == 32) kr = {Be64(&key[16]), Be64(&key[24])};
  std::uint64_t d1 = kl.Hi ^ kr.Hi, d2 = kl.Lo ^ kr.Lo;
  // Four Feistel rounds turn the key into ka, with kl XORed in again after the second. Two further
  // rounds on ka and kr give kb, so these steps must keep their order.
  d2 ^= CamelliaRound(d1, Sigma[0]);
  d1 ^= CamelliaRound(d2, Sigma[1]);
  d1 ^= kl.Hi;
  d2 ^= kl.Lo;
  d2 ^= CamelliaRound(d1, Sigma[2]);
  d1 ^= CamelliaRound(d2, Sigma[3]);
  const T128 ka{d1, d2};
  d1 = ka.Hi ^ kr.Hi;
  d2 = ka.Lo ^ kr.Lo;
  d2 ^= CamelliaRound(d1, Sigma[4]);
  d1 ^= CamelliaRound(d2, Sigma[5]);
  const T128 kb{d1, d2};
  // Each pair of subkeys is the two halves of one rotated key.
  struct TPart {
    std::uint64_t* First;
    std::uint64_t* Second;
    const T128* From;
    int Rotation;
  };
  const auto fill = [](std::initializer_list<TPart> parts) {
    for (const auto& part : parts) {
      const T128 r = Rol128(*part.From, part.Rotation);
      *part.First = r.Hi;
      *part.Second = r.Lo;
    }
  };
  auto& k = s.K;
  auto& ke = s.KE;
  auto& kw = s.KW;
  // Short keys need 18 round subkeys and 4 for the FL layers, taken from kl and ka alone. Longer
  // keys need 24 and 6 and also draw on kr and kb.
  if (key.size() == 16) {
    fill({{&kw[0], &kw[1], &kl, 0},
          {&k[0], &k[1], &ka, 0},
          {&k[2], &k[3], &kl, 15},
          {&k[4], &k[5], &ka, 15},
          {&ke[0], &ke[1], &ka, 30},
          {&k[6], &k[7], &kl, 45},
          {&ke[2], &ke[3], &kl, 77},
          {&k[12], &k[13], &kl, 94},
          {&k[14], &k[15], &ka, 94},
          {&k[16], &k[17], &kl, 111},
          {&kw[2], &kw[3], &ka, 111}});
    // k[8] takes just the upper half of one rotation and k[9] just the lower half of another,
    // which fill cannot express because it stores both halves.
    k[8] = Rol128(ka, 45).Hi;
    k[9] = Rol128(kl, 60).Lo;
    k[10] = Rol128(ka, 60).Hi;
    k[11] = Rol128(ka, 60).Lo;
    return;
  }
  fill({{&kw[0], &kw[1], &kl, 0},
        {&k[0], &k[1], &kb, 0},
        {&k[2], &k[3], &kr, 15},
        {&k[4], &k[5], &ka, 15},
        {&ke[0], &ke[1], &kr, 30},
        {&k[6], &k[7], &kb, 30},
        {&k[8], &k[9], &kl, 45},
        {&k[10], &k[11], &ka, 45},
        {&ke[2], &ke[3], &kl, 60},
        {&k[12], &k[13], &kr, 60},
        {&k[14], &k[15], &kb, 60},
        {&k[16], &k[17], &kl, 77},
        {&ke[4], &ke[5], &ka, 77},
        {&k[18], &k[19], &kr, 94},
        {&k[20], &k[21], &ka, 94},
        {&k[22], &k[23], &kl, 111},
        {&kw[2], &kw[3], &kb, 111}});
}

bool CamelliaKeyLength(std::size_t size) { return size == 16 || size == 24 || size == 32; }

}  // namespace

bool CamelliaExpandKey(std::span<const std::uint8_t> key, TCamelliaSchedule& schedule) {
  // The schedule builder reads 16 bytes or more without checking, so other lengths are refused
  // here and the caller's schedule is left untouched.
  if (!CamelliaKeyLength(key.size())) return false;
  BuildCamelliaSchedule(key, schedule);
  return true;
}

bool CamelliaExpandDecryptionKey(std::span<const std::uint8_t> key, TCamelliaSchedule& schedule) {
  if (!CamelliaKeyLength(key.size())) return false;
  TCamelliaSchedule forward;
  BuildCamelliaSchedule(key, forward);
  const std::size_t rounds = key.size() == 16 ? 18 : 24, layers = key.size() == 16 ? 4 : 6;
  schedule = forward;
  // Decryption exchanges the input and output whitening pairs and reverses the round and layer
  // subkeys. With a 16-byte key, K[0] becomes the forward K[17] and KE[0] the forward KE[3].
  schedule.KW = {forward.KW[2], forward.KW[3], forward.KW[0], forward.KW[1]};
  for (std::size_t i = 0; i < rounds; ++i) schedule.K[i] = forward.K[rounds - 1 - i];
  for (std::size_t i = 0; i < layers; ++i) schedule.KE[i] = forward.KE[layers - 1 - i];
  return true;
}

// longKey must agree with the key that built the schedule: false for 16 bytes, true for 24 or 32.
// The direction depends entirely on which expand function filled it.
void CamelliaCrypt(std::uint32_t block[4], const TCamelliaSchedule& s, bool longKey) {
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(block[i / 4] >> (8 * (i % 4)));
  std::uint64_t d1 = Be64(bytes) ^ s.KW[0], d2 = Be64(bytes + 8) ^ s.KW[1];
  const int rounds = longKey ? 24 : 18;
  for (int round = 0; round < rounds; round += 2) {
    // An FL layer goes between groups of six rounds, never before the first. Round 6 uses KE[0]
    // and KE[1], round 12 KE[2] and KE[3], and round 18, reached with long keys alone, KE[4] and
    // KE[5].
    if (round > 0 && round % 6 == 0) {
      d1 = FL(d1, s.KE[static_cast<std::size_t>(round / 3 - 2)]);
      d2 = FLInverse(d2, s.KE[static_cast<std::size_t>(round / 3 - 1)]);
    }
    // Doing two rounds per pass lets the halves take turns as input, so no swap is needed inside
    // the loop.
    d2 ^= CamelliaRound(d1, s.K[static_cast<std::size_t>(round)]);
    d1 ^= CamelliaRound(d2, s.K[static_cast<std::size_t>(round) + 1]);
  }
  // The halves leave in exchanged order: d2 takes KW[2] and fills the first eight output bytes.
  // Decryption with the same code depends on this.
  d2 ^= s.KW[2];
  d1 ^= s.KW[3];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(d2 >> (56 - 8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(d1 >> (56 - 8 * i));
  }
  for (int i = 0; i < 4; ++i)
    block[i] = std::uint32_t{bytes[4 * i]} | (std::uint32_t{bytes[4 * i + 1]} << 8) |
               (std::uint32_t{bytes[4 * i + 2]} << 16) | (std::uint32_t{bytes[4 * i + 3]} << 24);
}

// ---- SEED -------------------------------------------------------------------

namespace {

constexpr std::uint32_t SeedPoly = 0x163;  // x^8 + x^6 + x^5 + x + 1

constexpr std::uint8_t GfPower(std::uint8_t x, int exponent) {
  std::uint8_t r = 1;
  for (int i = 0; i < exponent; ++i) r = GfMul(r, x, SeedPoly);
  return r;
}

// The affine maps of the two S-boxes, S(x) = A * x^e + c: column i is the
// image of bit i.
constexpr std::uint8_t SeedA1[8] = {0x2C, 0xD0, 0x69, 0xC2, 0x41, 0x44, 0x58, 0xE2};
constexpr std::uint8_t SeedA2[8] = {0xD0, 0x2A, 0xE1, 0x2C, 0x21, 0x30, 0xA2, 0x6C};

// XORs the columns of the set bits onto the constant. v = 0 gives c itself, and with SeedA1 and c
// = 0xA9, v = 1 gives 0xA9 ^ 0x2C = 0x85.
constexpr std::uint8_t Affine(const std::uint8_t (&a)[8], std::uint8_t v, std::uint8_t c) {
  std::uint8_t r = c;
  for (int bit = 0; bit < 8; ++bit)
    if (v & (1 << bit)) r ^= a[bit];
  return r;
}

struct TSeedTables {
  std::uint32_t SS[4][256];
};

// SS0..SS3 fold the S-box of each byte position into the masked mixing of
// the G function.
constexpr TSeedTables MakeSeedTables() {
  // Each mask clears a different pair of bits. For x = 0 and position 0, s1 is 0xA9, the masked
  // bytes are 0xA8, 0xA1, 0x89 and 0x29 from the lowest up, and the word is 0x2989A1A8.
  constexpr std::uint8_t Masks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
  TSeedTables t{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s1 = Affine(SeedA1, GfPower(static_cast<std::uint8_t>(x), 247), 0xA9);
    const std::uint8_t s2 = Affine(SeedA2, GfPower(static_cast<std::uint8_t>(x), 251), 0x38);
    for (int position = 0; position < 4; ++position) {
      const std::uint8_t y = (position % 2 == 0) ? s1 : s2;
      std::uint32_t word = 0;
      for (int out = 0; out < 4; ++out)  // output byte `out` (0 least significant) takes mask (out + position) mod 4
        word |= std::uint32_t{static_cast<std::uint8_t>(y & Masks[(out + position) % 4])} << (8 * out);
      t.SS[position][x] = word;
    }
  }
  return t;
}

const TSeedTables& SeedTables() {
  static const TSeedTables tables = MakeSeedTables();
  return tables;
}

// Each table already holds one input byte's share of all four output bytes, so XORing the four
// words completes the G function.
std::uint32_t SeedG(const TSeedTables& t, std::uint32_t x) {
  return t.SS[0][x & 0xFF] ^ t.SS[1][(x >> 8) & 0xFF] ^ t.SS[2][(x >> 16) & 0xFF] ^ t.SS[3][x >> 24];
}

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void SEEDCrypt(std::uint32_t block[4], std::span<const std::uint8_t, 16> key, bool decrypt) {
  const TSeedTables& t = SeedTables();
  std::uint32_t roundKeys[32];
  std::uint32_t k0 = Be32(&key[0]), k1 = Be32(&key[4]), k2 = Be32(&key[8]), k3 = Be32(&key[12]);
  for (int i = 0; i < 16; ++i) {
    // The round constant is the first one rotated left by i bits. The additions and subtractions
    // with it wrap modulo 2^32.
    const std::uint32_t kc = Rol(0x9E3779B9, i);
    roundKeys[2 * i] = SeedG(t, k0 + k2 - kc);
    roundKeys[2 * i + 1] = SeedG(t, k1 - k3 + kc);
    if (i % 2 == 0) {  // the 64-bit halves rotate by a byte, in turn
      // The first word is saved because its old bits are still needed for the second. Even steps
      // rotate k0:k1 right by 8 bits, odd steps rotate k2:k3 left by 8.
      const std::uint32_t carry = k0;
      k0 = (k0 >> 8) | (k1 << 24);
      k1 = (k1 >> 8) | (carry << 24);
    } else {
      const std::uint32_t carry = k2;
      k2 = (k2 << 8) | (k3 >> 24);
      k3 = (k3 << 8) | (carry >> 24);
    }
  }
  std::uint32_t l0 = Bswap(block[0]), l1 = Bswap(block[1]), r0 = Bswap(block[2]), r1 = Bswap(block[3]);
  for (int round = 0; round < 16; ++round) {
    // Decryption differs from encryption just in taking the sixteen round key pairs from last to
    // first.
    const int at = decrypt ? 15 - round : round;
    std::uint32_t t0 = r0 ^ roundKeys[2 * at], t1 = r1 ^ roundKeys[2 * at + 1];
    // The round function applies G three times, and each step feeds on the result before it, so
    // the lines cannot be reordered. It need not be invertible, as its output is just XORed into
    // the left half.
    t1 ^= t0;
    t1 = SeedG(t, t1);
    t0 += t1;
    t0 = SeedG(t, t0);
    t1 += t0;
    t1 = SeedG(t, t1);
    t0 += t1;
    l0 ^= t0;
    l1 ^= t1;
    // Skipping the exchange after the last round leaves the halves where the same loop, run with
    // reversed keys, expects them.
    if (round < 15) {
      std::swap(l0, r0);
      std::swap(l1, r1);
    }
  }
  block[0] = Bswap(l0);
  block[1] = Bswap(l1);
  block[2] = Bswap(r0);
  block[3] = Bswap(r1);
}

}  // namespace token::crypto
