/*
 * Provides two stream ciphers: RC4 as a thin layer over an existing implementation, and Rabbit in
 * full. Rabbit runs in a fixed order: key setup fills the state and saves a master copy, IV setup
 * restarts from that copy, and each 16 bytes of data then advance the state by one step. The
 * caller owns the state, so consecutive calls continue the same key stream. Encryption and
 * decryption are the same operation in both ciphers.
 */
#include "token/crypto/stream_ciphers.h"

#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

constexpr std::array<std::uint32_t, 8> RabbitConstants = {0x4D34D34D, 0xD34D34D3, 0x34D34D34, 0x4D34D34D,
                                                          0xD34D34D3, 0x34D34D34, 0x4D34D34D, 0xD34D34D3};

constexpr std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::uint32_t G(std::uint32_t u, std::uint32_t v) {
  // The sum wraps to 32 bits before it is widened; only the square needs 64. For u + v = 0x10000
  // the square is 2^32, its halves are 0 and 1, and the result is 1.
  const std::uint64_t square = static_cast<std::uint64_t>(u + v) * static_cast<std::uint64_t>(u + v);
  return static_cast<std::uint32_t>(square) ^ static_cast<std::uint32_t>(square >> 32);
}

void NextState(TRabbitState& s) {
  for (int j = 0; j < 8; ++j) {
    // The carry ripples from one counter to the next, and the one left by the last counter enters
    // the first at the next call. It is 0 or 1, as the sum stays below 2^33.
    const std::uint64_t sum = std::uint64_t{s.C[j]} + RabbitConstants[j] + s.Carry;
    s.C[j] = static_cast<std::uint32_t>(sum);
    s.Carry = static_cast<std::uint32_t>(sum >> 32);
  }
  std::uint32_t g[8];
  // All eight values are computed before any X changes, because each new X mixes three of them.
  for (int j = 0; j < 8; ++j) g[j] = G(s.X[j], s.C[j]);
  s.X[0] = g[0] + Rotl(g[7], 16) + Rotl(g[6], 16);
  s.X[1] = g[1] + Rotl(g[0], 8) + g[7];
  s.X[2] = g[2] + Rotl(g[1], 16) + Rotl(g[0], 16);
  s.X[3] = g[3] + Rotl(g[2], 8) + g[1];
  s.X[4] = g[4] + Rotl(g[3], 16) + Rotl(g[2], 16);
  s.X[5] = g[5] + Rotl(g[4], 8) + g[3];
  s.X[6] = g[6] + Rotl(g[5], 16) + Rotl(g[4], 16);
  s.X[7] = g[7] + Rotl(g[6], 8) + g[5];
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

}  // namespace

::crypto::TRc4 RC4Init(std::span<const std::uint8_t> key) {
  // The limit is in bytes but the message speaks of bits: a 33-byte key is reported as 264.
  if (key.empty() || key.size() > 32)
    throw EEncryptionError(FormatMessage("Invalid key size [%d bits]", 8 * static_cast<long long>(key.size())));
  return ::crypto::TRc4(key);
}

bool RC4Encrypt(::crypto::TRc4& state, std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  state.Apply(input, output);
  return true;
}

bool RC4Decrypt(::crypto::TRc4& state, std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  // RC4 XORs the data with its key stream, so applying the same stream again restores the input.
  return RC4Encrypt(state, input, output);
}

void RabbitKeySetup(TRabbitState& s, std::span<const std::uint8_t> key) {
  if (key.size() != 16) throw EPrimitiveError("Key must be 16-bytes!");
  std::uint32_t k[8];
  // The key is read as eight little-endian 16-bit words: bytes 34 12 give 0x1234.
  for (int i = 0; i < 8; ++i) k[i] = key[2 * i] | (std::uint32_t{key[2 * i + 1]} << 8);
  for (int j = 0; j < 8; ++j) {
    if (j % 2 == 0) {
      // Each key word enters both X and C. For j = 0, X takes k[1] and k[0] while C takes k[4] and
      // k[5], high half first.
      s.X[j] = (k[(j + 1) % 8] << 16) | k[j];
      s.C[j] = (k[(j + 4) % 8] << 16) | k[(j + 5) % 8];
    } else {
      s.X[j] = (k[(j + 5) % 8] << 16) | k[(j + 4) % 8];
      s.C[j] = (k[j] << 16) | k[(j + 1) % 8];
    }
  }
  s.Carry = 0;
  for (int i = 0; i < 4; ++i) NextState(s);
  // Done after the four steps, so that the counters also depend on the mixed X values and do not
  // merely count on from the key.
  for (int j = 0; j < 8; ++j) s.C[j] ^= s.X[(j + 4) % 8];
  // Kept so that IV setup can start over without the key. The working state equals this copy, so
  // RabbitCrypt also runs without an IV.
  s.MasterX = s.X;
  s.MasterC = s.C;
  s.MasterCarry = s.Carry;
}

void RabbitIVSetup(TRabbitState& s, std::span<const std::uint8_t> iv) {
  if (iv.size() != 16) throw EPrimitiveError("IV-Key must be 16-bytes!");
  // The master copy is only read, so one key setup serves any number of IVs.
  s.X = s.MasterX;
  s.C = s.MasterC;
  s.Carry = s.MasterCarry;
  const std::uint32_t i0 = Le32(iv.data()), i2 = Le32(iv.data() + 4);
  // i1 joins the high halves of i2 and i0, i3 their low halves: i0 = 0x33221100 and i2 =
  // 0x77665544 give i1 = 0x77663322 and i3 = 0x55441100.
  const std::uint32_t i1 = (i2 & 0xFFFF0000) | (i0 >> 16);
  const std::uint32_t i3 = (i2 << 16) | (i0 & 0x0000FFFF);
  const std::uint32_t words[4] = {i0, i1, i2, i3};
  for (int j = 0; j < 8; ++j) s.C[j] ^= words[j % 4];
  for (int i = 0; i < 4; ++i) NextState(s);
}

void RabbitCrypt(TRabbitState& s, std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  if (input.size() != output.size())
    throw EPrimitiveError("Source and Destination data vectors must have the same size!");
  // Each step yields 16 stream bytes and leftovers are not kept, so whole blocks are required.
  // That way two calls of 16 bytes give the same result as one of 32.
  if (input.size() % 16) throw EPrimitiveError("Destination data vector must have length based on 16!");
  for (std::size_t at = 0; at < input.size(); at += 16) {
    NextState(s);
    const std::uint32_t stream[4] = {s.X[0] ^ (s.X[5] >> 16) ^ (s.X[3] << 16), s.X[2] ^ (s.X[7] >> 16) ^ (s.X[5] << 16),
                                     s.X[4] ^ (s.X[1] >> 16) ^ (s.X[7] << 16),
                                     s.X[6] ^ (s.X[3] >> 16) ^ (s.X[1] << 16)};
    // Stream words are used low byte first: i = 5 takes word 1 shifted right by 8. Each byte is
    // read before its place is written, so input and output may be the same buffer.
    for (int i = 0; i < 16; ++i)
      output[at + i] = input[at + i] ^ static_cast<std::uint8_t>(stream[i / 4] >> (8 * (i % 4)));
  }
}

}  // namespace token::crypto
