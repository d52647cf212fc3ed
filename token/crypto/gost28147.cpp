/*
 * Implements the GOST 28147-89 block cipher with table lookups and, on top of it, ECB, CFB
 * encryption, a MAC and the CryptoPro key wrap. TGOSTBase turns the S-boxes into four 256-entry
 * tables and the key into eight words; its word routines run the rounds on two 32-bit halves, and
 * its block routines convert bytes to and from them. The free cipher functions build their own
 * cipher through Keyed, so they run with the CryptoPro A S-boxes. Wrapping derives a key from the
 * UKM and the key-encryption key, then encrypts and MACs the content key; unwrapping decrypts and
 * compares the MAC.
 */
#include "token/crypto/gost28147.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/hex.h"
#include "token/asn1/base_error.h"
#include "token/asn1/oid.h"

namespace token::crypto {
namespace {

constexpr std::size_t Block = 8;

// The S-box sets of RFC 4357, as S-box texts.
struct TNamedSBoxes {
  std::string_view Oid;
  std::string_view Text;
};
constexpr TNamedSBoxes SBoxSets[] = {
    {"1.2.643.2.2.30.0",
     "4E5764D1AB8DCBBF941A7A4D2CD11010D6A057358D38F2F70F49D15AEA2F8D9462EE4309B3F4A6A218C698E3C17CE57E706B0966F7023C8B5"
     "595BF2839B32ECC"},
    {"1.2.643.2.2.30.1",
     "A57477D14FFA66E354C7424A60ECB41982909D751D4FC90B3B122F547908A0AFD13E1A38C7B181C6E65605870325EBFE9C6DF86D2EABDE20B"
     "A893C92F8D353BC"},
    {"1.2.643.2.2.31.0",
     "4CDE389C2989EFB6FFEB56C55EC29B029875613B113F896003970C798AA1D55DE210AD43375DB38EB42C77E7CD46CAFAD66A201F70F41EA4A"
     "B03F22165B844D8"},
    {"1.2.643.2.2.31.1",
     "93EEB31B67475ADA3E6A1D2F292C9C9588BD8170BA31D2AC1FD3F06E70890B08A5C0E78642F245C2E65B2943FCA43459CB0FC8F104787F37D"
     "D15AEBD519666E4"},
    {"1.2.643.2.2.31.2",
     "80E7285041C57324B200C2AB1AADF6BE349B94985D265D1305D1AEC79CB2BB3129731C7AE75A4142A38C07D9CFFFDF06DB346A6F686E80FD7"
     "619E985FE4835EC"},
    {"1.2.643.2.2.31.3",
     "10838CA7B126D994C750BB602D0101859B4548DAD49D5EE205FA122FF2A8240E483B97FC5E7233368FC9C651ECD7E5BBA96E6A4D7AEFF0196"
     "61CAFC333B47D78"},
    {"1.2.643.2.2.31.4",
     "FB110831C6C5C00A23BE8F66A40C93F86CFAD21F4FE725EB5E60AE90025DBB2477A671DC9DD23A83E84B64C5D084574915994CB7BA33E9AD8"
     "97FFD523128167E"},
};
// Taken by position: entry 3 is 1.2.643.2.2.31.1. A set inserted before it would change the
// S-boxes that new ciphers start with.
constexpr std::string_view CryptoProA = SBoxSets[3].Text;

// n must be 1 to 31; with 0 the right shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TGOSTBase Keyed(std::span<const std::uint8_t> key) {
  TGOSTBase cipher;
  cipher.LoadKey(key);
  return cipher;
}

}  // namespace

// The 64 bytes form sixteen groups of four, one group for each input nibble i. Byte m of a group
// holds the outputs of box 2m in its high digit and of box 2m + 1 in its low digit. A byte 0x3A at
// i = 5, m = 1 would set sboxes[2][5] to 3 and sboxes[3][5] to 10.
TGostSBoxes ParseSubstitutionBlockText(std::string_view text) {
  if (text.size() != 128) throw asn1::EBaseError("Invalid size. 128 is expected ");
  TBytes bytes;
  try {
    bytes = base::HexToBytes(text);
  } catch (const base::EConversion&) {
    throw asn1::EConvertError("String contains non-hexadecimal characters");
  }
  TGostSBoxes sboxes{};
  for (std::size_t i = 0; i < 16; ++i)
    for (std::size_t m = 0; m < 4; ++m) {
      const std::uint8_t byte = bytes[4 * i + m];
      sboxes[2 * m][i] = byte >> 4;
      sboxes[2 * m + 1][i] = byte & 0x0F;
    }
  return sboxes;
}

std::optional<TGostSBoxes> BuiltInSBoxes(std::span<const std::uint8_t> oid) {
  for (const auto& set : SBoxSets) {
    const TBytes candidate = asn1::OidFromText(set.Oid);
    if (std::equal(oid.begin(), oid.end(), candidate.begin(), candidate.end()))
      return ParseSubstitutionBlockText(set.Text);
  }
  return std::nullopt;
}

// A new cipher starts with the CryptoPro A set, so that it never runs on
// empty tables.
TGOSTBase::TGOSTBase() { LoadSubstitutionBlock(ParseSubstitutionBlockText(CryptoProA)); }

void TGOSTBase::LoadSubstitutionBlock(const TGostSBoxes& k) {
  // Table j serves the byte of the value 24 - 8j bits up, through
  // (K8, K7), (K6, K5), (K4, K3), (K2, K1); the rotation by 11 is folded in.
  for (int j = 0; j < 4; ++j) {
    // For j = 0 the pair is k[7] and k[6], placed at bits 24 to 31 and rotated to bits 3 to 10;
    // for j = 3 it is k[1] and k[0], which end at bits 11 to 18.
    const auto& high = k[static_cast<std::size_t>(7 - 2 * j)];
    const auto& low = k[static_cast<std::size_t>(6 - 2 * j)];
    for (int b = 0; b < 256; ++b) {
      const std::uint32_t value = (std::uint32_t{high[b >> 4]} << 4) | low[b & 15];
      FTables[static_cast<std::size_t>(j)][static_cast<std::size_t>(b)] = Rotl(value << (24 - 8 * j), 11);
    }
  }
}

// A key shorter than 32 bytes is filled up with zeros and a longer one is cut at 32, without an
// error, so a caller that needs an exact length has to check it first.
void TGOSTBase::LoadKey(std::span<const std::uint8_t> key) {
  std::uint8_t padded[32] = {};
  std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 32), padded);
  for (std::size_t i = 0; i < 8; ++i) FKey[i] = Le32(padded + 4 * i);
}

TBytes TGOSTBase::Key() const {
  TBytes key(32);
  for (std::size_t i = 0; i < 8; ++i) PutLe32(key.data() + 4 * i, FKey[i]);
  return key;
}

// The four tables fill separate bit ranges, so OR joins their results without loss. One lookup per
// byte does both the substitution and the rotation.
std::uint32_t TGOSTBase::F(std::uint32_t x) const {
  return FTables[0][x >> 24] | FTables[1][(x >> 16) & 255] | FTables[2][(x >> 8) & 255] | FTables[3][x & 255];
}

// The halves are not swapped after a round; even steps change n2 and odd steps n1. Key words run 0
// to 7 three times, then 7 down to 0: step 8 takes word 0, step 24 word 7 and step 31 word 0. The
// sum with the key word wraps modulo 2^32, as the cipher requires.
void TGOSTBase::EncryptWords(std::uint32_t& n1, std::uint32_t& n2) const {
  for (int step = 0; step < 32; ++step) {
    const std::uint32_t k =
        step < 24 ? FKey[static_cast<std::size_t>(step % 8)] : FKey[static_cast<std::size_t>(31 - step)];
    if (step % 2 == 0)
      n2 ^= F(n1 + k);
    else
      n1 ^= F(n2 + k);
  }
}

// Runs the key words in the opposite order: 0 to 7 once, then 7 down to 0 three times, so step 8
// takes word 7.
void TGOSTBase::DecryptWords(std::uint32_t& n1, std::uint32_t& n2) const {
  for (int step = 0; step < 32; ++step) {
    const std::uint32_t k =
        step < 8 ? FKey[static_cast<std::size_t>(step)] : FKey[static_cast<std::size_t>(7 - step % 8)];
    if (step % 2 == 0)
      n2 ^= F(n1 + k);
    else
      n1 ^= F(n2 + k);
  }
}

void TGOSTBase::EncryptBlock(std::uint8_t* block) const {
  std::uint32_t n1 = Le32(block), n2 = Le32(block + 4);
  EncryptWords(n1, n2);
  // The halves are written crosswise, so that DecryptBlock reads the word changed last as its n2,
  // the one its first step changes back.
  PutLe32(block, n2);
  PutLe32(block + 4, n1);
}

void TGOSTBase::DecryptBlock(std::uint8_t* block) const {
  std::uint32_t n1 = Le32(block), n2 = Le32(block + 4);
  DecryptWords(n1, n2);
  PutLe32(block, n2);
  PutLe32(block + 4, n1);
}

namespace {

// The offset is compared with the size before the subtraction, which would wrap for an offset past
// the end. With 20 bytes and offset 16, only 4 are left and it throws. The block is copied before
// output is written, so input and output may overlap.
std::array<std::uint8_t, 8> BlockAt(std::span<const std::uint8_t> input, std::size_t inputOffset,
                                    std::span<std::uint8_t> output, std::size_t outputOffset) {
  if (inputOffset > input.size() || input.size() - inputOffset < 8 || outputOffset > output.size() ||
      output.size() - outputOffset < 8)
    throw std::out_of_range("GOST 28147-89 block outside its buffer");
  std::array<std::uint8_t, 8> block;
  std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(inputOffset), 8, block.begin());
  return block;
}

}  // namespace

void TGOSTBase::EncryptBlockAt(std::span<const std::uint8_t> input, std::size_t inputOffset,
                               std::span<std::uint8_t> output, std::size_t outputOffset) const {
  std::array<std::uint8_t, 8> block = BlockAt(input, inputOffset, output, outputOffset);
  EncryptBlock(block.data());
  std::copy(block.begin(), block.end(), output.begin() + static_cast<std::ptrdiff_t>(outputOffset));
}

void TGOSTBase::DecryptBlockAt(std::span<const std::uint8_t> input, std::size_t inputOffset,
                               std::span<std::uint8_t> output, std::size_t outputOffset) const {
  std::array<std::uint8_t, 8> block = BlockAt(input, inputOffset, output, outputOffset);
  DecryptBlock(block.data());
  std::copy(block.begin(), block.end(), output.begin() + static_cast<std::ptrdiff_t>(outputOffset));
}

// Runs sixteen rounds, key words 0 to 7 twice, and writes the halves back uncrossed, unlike
// EncryptBlock.
void TGOSTBase::MacBlock(std::uint8_t* state) const {
  std::uint32_t n1 = Le32(state), n2 = Le32(state + 4);
  for (int step = 0; step < 16; ++step) {
    const std::uint32_t k = FKey[static_cast<std::size_t>(step % 8)];
    if (step % 2 == 0)
      n2 ^= F(n1 + k);
    else
      n1 ^= F(n2 + k);
  }
  PutLe32(state, n1);
  PutLe32(state + 4, n2);
}

TBytes GOST28147EncryptECB(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  // A length that is not a multiple of 8 gives an empty result, not an exception.
  if (data.size() % Block) return {};
  const TGOSTBase cipher = Keyed(key);
  TBytes out(data.begin(), data.end());
  for (std::size_t at = 0; at < out.size(); at += Block) cipher.EncryptBlock(out.data() + at);
  return out;
}

TBytes GOST28147DecryptECB(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  if (data.size() % Block) return {};
  const TGOSTBase cipher = Keyed(key);
  TBytes out(data.begin(), data.end());
  for (std::size_t at = 0; at < out.size(); at += Block) cipher.DecryptBlock(out.data() + at);
  return out;
}

TBytes GOST28147EncryptCFB(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> key,
                           std::span<const std::uint8_t> data) {
  const TGOSTBase cipher = Keyed(key);
  std::uint8_t reg[Block] = {};
  std::copy_n(iv.begin(), std::min(iv.size(), Block), reg);
  // Only whole blocks are encrypted: 20 bytes of data give 16 of output. The key diversification
  // passes 32.
  TBytes out(data.size() / Block * Block);
  for (std::size_t at = 0; at < out.size(); at += Block) {
    cipher.EncryptBlock(reg);
    for (std::size_t i = 0; i < Block; ++i) reg[i] = out[at + i] = data[at + i] ^ reg[i];
  }
  return out;
}

TBytes GOST28147MAC(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t> data, int bits) {
  const TGOSTBase cipher = Keyed(key);
  std::uint8_t state[Block] = {};
  std::copy_n(iv.begin(), std::min(iv.size(), Block), state);
  for (std::size_t at = 0; at < data.size(); at += Block) {
    // A short last block is XORed as far as it goes, which equals padding it with zeros.
    for (std::size_t i = 0; i < Block && at + i < data.size(); ++i) state[i] ^= data[at + i];
    cipher.MacBlock(state);
  }
  const std::size_t length = bits >= 64 ? Block : static_cast<std::size_t>(bits / 8);
  return TBytes(state, state + length);
}

std::optional<TBytes> CryptoProDiversifyKEK(std::span<const std::uint8_t> ukm, std::span<const std::uint8_t> kek) {
  if (ukm.size() != 8 || kek.size() != 32) return std::nullopt;
  TBytes key(kek.begin(), kek.end());
  // Each pass takes one UKM byte and encrypts the current key under itself. Bit j of the byte
  // sends key word j to one of two sums modulo 2^32, which together form the IV. With a byte of
  // 0x05, words 0 and 2 go to the first sum and the other six to the second.
  for (std::size_t i = 0; i < 8; ++i) {
    std::uint32_t with = 0, without = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const std::uint32_t word = Le32(key.data() + 4 * j);
      ((ukm[i] >> j) & 1 ? with : without) += word;
    }
    std::uint8_t vector[8];
    PutLe32(vector, with);
    PutLe32(vector + 4, without);
    key = GOST28147EncryptCFB(vector, key, key);
  }
  return key;
}

std::optional<TWrappedKey> CryptoProWrapKey(std::span<const std::uint8_t> ukm, std::span<const std::uint8_t> cek,
                                            std::span<const std::uint8_t> kek) {
  if (cek.size() != 32) return std::nullopt;
  const auto diversified = CryptoProDiversifyKEK(ukm, kek);
  if (!diversified) return std::nullopt;
  // The MAC covers the plain content key, with the UKM as start value, so unwrapping has to
  // decrypt before it can check.
  return TWrappedKey{GOST28147EncryptECB(*diversified, cek), GOST28147MAC(ukm, *diversified, cek)};
}

std::optional<TBytes> CryptoProUnwrapKey(std::span<const std::uint8_t> ukm, std::span<const std::uint8_t> wrapped,
                                         std::span<const std::uint8_t> kek, std::span<const std::uint8_t> mac) {
  if (wrapped.size() != 32 || mac.size() != 4) return std::nullopt;
  const auto diversified = CryptoProDiversifyKEK(ukm, kek);
  if (!diversified) return std::nullopt;
  TBytes cek = GOST28147DecryptECB(*diversified, wrapped);
  const TBytes expected = GOST28147MAC(ukm, *diversified, cek);
  // Differences are gathered over all four bytes, so the loop does not stop at the first mismatch.
  // The length of expected comes from GOST28147MAC's default, which must give at least 4 bytes.
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < 4; ++i) difference |= expected[i] ^ mac[i];
  if (difference) return std::nullopt;
  return cek;
}

}  // namespace token::crypto
