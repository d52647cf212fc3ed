#include "crypto/aes.h"

#include <cstring>
#include <stdexcept>

namespace crypto {
namespace {

constexpr std::uint8_t XTime(std::uint8_t a) { return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return product;
}

constexpr std::uint8_t RotateLeft8(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

// The S-box as FIPS 197 section 5.1.1 defines it: the multiplicative inverse
// in GF(2^8) followed by the affine transformation.
struct TSBoxes {
  std::array<std::uint8_t, 256> Forward{};
  std::array<std::uint8_t, 256> Inverse{};
};

constexpr TSBoxes MakeSBoxes() {
  TSBoxes boxes;
  for (int x = 0; x < 256; ++x) {
    // x^254 is the inverse of x (and 0 for 0), by square and multiply.
    std::uint8_t inverse = 1, power = static_cast<std::uint8_t>(x);
    for (int exponent = 254; exponent; exponent >>= 1) {
      if (exponent & 1) inverse = GfMul(inverse, power);
      power = GfMul(power, power);
    }
    const std::uint8_t s = inverse ^ RotateLeft8(inverse, 1) ^ RotateLeft8(inverse, 2) ^ RotateLeft8(inverse, 3) ^
                           RotateLeft8(inverse, 4) ^ 0x63;
    boxes.Forward[x] = s;
    boxes.Inverse[s] = static_cast<std::uint8_t>(x);
  }
  return boxes;
}

constexpr std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr std::uint32_t Pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return b0 | (std::uint32_t{b1} << 8) | (std::uint32_t{b2} << 16) | (std::uint32_t{b3} << 24);
}

// Round tables: SubBytes, ShiftRows and MixColumns folded into four look-ups
// a column. Table r serves the byte of row r.
struct TRoundTables {
  std::array<std::array<std::uint32_t, 256>, 4> Encrypt{};
  std::array<std::array<std::uint32_t, 256>, 4> Decrypt{};
  std::array<std::uint8_t, 256> SBox{};
  std::array<std::uint8_t, 256> InverseSBox{};
};

constexpr TRoundTables MakeRoundTables() {
  const TSBoxes boxes = MakeSBoxes();
  TRoundTables tables;
  tables.SBox = boxes.Forward;
  tables.InverseSBox = boxes.Inverse;
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = boxes.Forward[x];
    const std::uint8_t v = boxes.Inverse[x];
    const std::uint32_t e = Pack(GfMul(s, 2), s, s, GfMul(s, 3));
    const std::uint32_t d = Pack(GfMul(v, 14), GfMul(v, 9), GfMul(v, 13), GfMul(v, 11));
    for (int r = 0; r < 4; ++r) {
      tables.Encrypt[r][x] = r ? Rotl(e, 8 * r) : e;
      tables.Decrypt[r][x] = r ? Rotl(d, 8 * r) : d;
    }
  }
  return tables;
}

constexpr TRoundTables Tables = MakeRoundTables();

constexpr std::uint8_t Byte(std::uint32_t word, int index) { return static_cast<std::uint8_t>(word >> (8 * index)); }

std::uint32_t SubWord(std::uint32_t word) {
  return Pack(Tables.SBox[Byte(word, 0)], Tables.SBox[Byte(word, 1)], Tables.SBox[Byte(word, 2)],
              Tables.SBox[Byte(word, 3)]);
}

std::uint32_t InvMixColumn(std::uint32_t word) {
  const auto& d = Tables.Decrypt;
  return d[0][Tables.SBox[Byte(word, 0)]] ^ d[1][Tables.SBox[Byte(word, 1)]] ^ d[2][Tables.SBox[Byte(word, 2)]] ^
         d[3][Tables.SBox[Byte(word, 3)]];
}

std::uint32_t LoadLe(const std::uint8_t* p) { return Pack(p[0], p[1], p[2], p[3]); }

void StoreLe(std::uint32_t word, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = Byte(word, i);
}

}  // namespace

int AesRoundsForKey(std::size_t keyBytes) {
  switch (keyBytes) {
    case 16:
      return 10;
    case 24:
      return 12;
    case 32:
      return 14;
    default:
      return 0;
  }
}

void AesExpandKeyWords(std::span<const std::uint8_t> key, std::uint32_t* schedule) {
  const std::size_t nk = key.size() / 4;
  if (nk == 0) return;  // no key words to expand from
  const std::size_t total = nk == 6 ? 54 : 4 * (static_cast<std::size_t>(AesRoundsForKey(key.size())) + 1);
  for (std::size_t i = 0; i < nk; ++i) schedule[i] = LoadLe(&key[4 * i]);
  std::uint8_t rcon = 1;
  for (std::size_t i = nk; i < total; ++i) {
    std::uint32_t temp = schedule[i - 1];
    if (i % nk == 0) {
      temp = SubWord((temp >> 8) | (temp << 24)) ^ rcon;
      rcon = XTime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(temp);
    }
    schedule[i] = schedule[i - nk] ^ temp;
  }
}

void AesPrepareDecryptionWords(std::uint32_t* schedule, int rounds) {
  for (int i = 4; i < 4 * rounds; ++i) schedule[i] = InvMixColumn(schedule[i]);
}

void AesEncryptWords(std::uint32_t block[4], const std::uint32_t* schedule, int rounds) {
  const auto& t = Tables.Encrypt;
  const std::uint32_t* k = schedule;
  std::uint32_t s0 = block[0] ^ k[0], s1 = block[1] ^ k[1], s2 = block[2] ^ k[2], s3 = block[3] ^ k[3];
  for (int round = 1; round < rounds; ++round) {
    k += 4;
    const std::uint32_t n0 = t[0][Byte(s0, 0)] ^ t[1][Byte(s1, 1)] ^ t[2][Byte(s2, 2)] ^ t[3][Byte(s3, 3)] ^ k[0];
    const std::uint32_t n1 = t[0][Byte(s1, 0)] ^ t[1][Byte(s2, 1)] ^ t[2][Byte(s3, 2)] ^ t[3][Byte(s0, 3)] ^ k[1];
    const std::uint32_t n2 = t[0][Byte(s2, 0)] ^ t[1][Byte(s3, 1)] ^ t[2][Byte(s0, 2)] ^ t[3][Byte(s1, 3)] ^ k[2];
    const std::uint32_t n3 = t[0][Byte(s3, 0)] ^ t[1][Byte(s0, 1)] ^ t[2][Byte(s1, 2)] ^ t[3][Byte(s2, 3)] ^ k[3];
    s0 = n0, s1 = n1, s2 = n2, s3 = n3;
  }
  k += 4;
  const auto& s = Tables.SBox;
  block[0] = Pack(s[Byte(s0, 0)], s[Byte(s1, 1)], s[Byte(s2, 2)], s[Byte(s3, 3)]) ^ k[0];
  block[1] = Pack(s[Byte(s1, 0)], s[Byte(s2, 1)], s[Byte(s3, 2)], s[Byte(s0, 3)]) ^ k[1];
  block[2] = Pack(s[Byte(s2, 0)], s[Byte(s3, 1)], s[Byte(s0, 2)], s[Byte(s1, 3)]) ^ k[2];
  block[3] = Pack(s[Byte(s3, 0)], s[Byte(s0, 1)], s[Byte(s1, 2)], s[Byte(s2, 3)]) ^ k[3];
}

void AesDecryptWords(std::uint32_t block[4], const std::uint32_t* schedule, int rounds) {
  const auto& t = Tables.Decrypt;
  const std::uint32_t* k = schedule + 4 * rounds;
  std::uint32_t s0 = block[0] ^ k[0], s1 = block[1] ^ k[1], s2 = block[2] ^ k[2], s3 = block[3] ^ k[3];
  for (int round = 1; round < rounds; ++round) {
    k -= 4;
    const std::uint32_t n0 = t[0][Byte(s0, 0)] ^ t[1][Byte(s3, 1)] ^ t[2][Byte(s2, 2)] ^ t[3][Byte(s1, 3)] ^ k[0];
    const std::uint32_t n1 = t[0][Byte(s1, 0)] ^ t[1][Byte(s0, 1)] ^ t[2][Byte(s3, 2)] ^ t[3][Byte(s2, 3)] ^ k[1];
    const std::uint32_t n2 = t[0][Byte(s2, 0)] ^ t[1][Byte(s1, 1)] ^ t[2][Byte(s0, 2)] ^ t[3][Byte(s3, 3)] ^ k[2];
    const std::uint32_t n3 = t[0][Byte(s3, 0)] ^ t[1][Byte(s2, 1)] ^ t[2][Byte(s1, 2)] ^ t[3][Byte(s0, 3)] ^ k[3];
    s0 = n0, s1 = n1, s2 = n2, s3 = n3;
  }
  k -= 4;
  const auto& s = Tables.InverseSBox;
  block[0] = Pack(s[Byte(s0, 0)], s[Byte(s3, 1)], s[Byte(s2, 2)], s[Byte(s1, 3)]) ^ k[0];
  block[1] = Pack(s[Byte(s1, 0)], s[Byte(s0, 1)], s[Byte(s3, 2)], s[Byte(s2, 3)]) ^ k[1];
  block[2] = Pack(s[Byte(s2, 0)], s[Byte(s1, 1)], s[Byte(s0, 2)], s[Byte(s3, 3)]) ^ k[2];
  block[3] = Pack(s[Byte(s3, 0)], s[Byte(s2, 1)], s[Byte(s1, 2)], s[Byte(s0, 3)]) ^ k[3];
}

TAes::TAes(std::span<const std::uint8_t> key) : FRounds(AesRoundsForKey(key.size())) {
  if (FRounds == 0) throw std::invalid_argument("AES key must be 16, 24 or 32 bytes");
  AesExpandKeyWords(key, FEncrypt.data());
  FDecrypt = FEncrypt;
  AesPrepareDecryptionWords(FDecrypt.data(), FRounds);
}

void TAes::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t block[4] = {LoadLe(in), LoadLe(in + 4), LoadLe(in + 8), LoadLe(in + 12)};
  AesEncryptWords(block, FEncrypt.data(), FRounds);
  for (int i = 0; i < 4; ++i) StoreLe(block[i], out + 4 * i);
}

void TAes::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t block[4] = {LoadLe(in), LoadLe(in + 4), LoadLe(in + 8), LoadLe(in + 12)};
  AesDecryptWords(block, FDecrypt.data(), FRounds);
  for (int i = 0; i < 4; ++i) StoreLe(block[i], out + 4 * i);
}

void TAes::CbcEncrypt(std::array<std::uint8_t, AesBlockSize>& iv, std::span<std::uint8_t> data) const {
  if (data.size() % AesBlockSize) throw std::invalid_argument("AES-CBC data is not whole blocks");
  for (std::size_t at = 0; at < data.size(); at += AesBlockSize) {
    std::uint8_t* block = data.data() + at;
    for (std::size_t i = 0; i < AesBlockSize; ++i) block[i] ^= iv[i];
    EncryptBlock(block, block);
    std::memcpy(iv.data(), block, AesBlockSize);
  }
}

void TAes::CbcDecrypt(std::array<std::uint8_t, AesBlockSize>& iv, std::span<std::uint8_t> data) const {
  if (data.size() % AesBlockSize) throw std::invalid_argument("AES-CBC data is not whole blocks");
  std::uint8_t saved[AesBlockSize];
  for (std::size_t at = 0; at < data.size(); at += AesBlockSize) {
    std::uint8_t* block = data.data() + at;
    std::memcpy(saved, block, AesBlockSize);
    DecryptBlock(block, block);
    for (std::size_t i = 0; i < AesBlockSize; ++i) block[i] ^= iv[i];
    std::memcpy(iv.data(), saved, AesBlockSize);
  }
}

void AESExpandKey128(std::span<const std::uint8_t, 16> key, TAesSchedule128& schedule) {
  AesExpandKeyWords(key, schedule.data());
}
void AESExpandKey192(std::span<const std::uint8_t, 24> key, TAesSchedule192& schedule) {
  AesExpandKeyWords(key, schedule.data());
}
void AESExpandKey256(std::span<const std::uint8_t, 32> key, TAesSchedule256& schedule) {
  AesExpandKeyWords(key, schedule.data());
}
void AESPrepareDecryption128(TAesSchedule128& schedule) { AesPrepareDecryptionWords(schedule.data(), 10); }
void AESPrepareDecryption192(TAesSchedule192& schedule) { AesPrepareDecryptionWords(schedule.data(), 12); }
void AESPrepareDecryption256(TAesSchedule256& schedule) { AesPrepareDecryptionWords(schedule.data(), 14); }
void AESEncrypt128(std::uint32_t block[4], const TAesSchedule128& schedule) {
  AesEncryptWords(block, schedule.data(), 10);
}
void AESEncrypt192(std::uint32_t block[4], const TAesSchedule192& schedule) {
  AesEncryptWords(block, schedule.data(), 12);
}
void AESEncrypt256(std::uint32_t block[4], const TAesSchedule256& schedule) {
  AesEncryptWords(block, schedule.data(), 14);
}
void AESDecrypt128(std::uint32_t block[4], const TAesSchedule128& schedule) {
  AesDecryptWords(block, schedule.data(), 10);
}
void AESDecrypt192(std::uint32_t block[4], const TAesSchedule192& schedule) {
  AesDecryptWords(block, schedule.data(), 12);
}
void AESDecrypt256(std::uint32_t block[4], const TAesSchedule256& schedule) {
  AesDecryptWords(block, schedule.data(), 14);
}

void AESEncryptBytes128(std::span<const std::uint8_t, 16> input, const TAesSchedule128& schedule,
                        std::span<std::uint8_t, 16> output) {
  std::uint32_t words[4];
  for (int i = 0; i < 4; ++i)
    words[i] = std::uint32_t{input[4 * i]} | (std::uint32_t{input[4 * i + 1]} << 8) |
               (std::uint32_t{input[4 * i + 2]} << 16) | (std::uint32_t{input[4 * i + 3]} << 24);
  AESEncrypt128(words, schedule);
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) output[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
}

}  // namespace crypto
