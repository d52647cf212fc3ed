#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// Eight S-boxes of 16 entries; row n - 1 holds Kn.
using TGostSBoxes = std::array<std::array<std::uint8_t, 16>, 8>;

// 128 hexadecimal characters, row i listing K1[i] .. K8[i]. Raises
// EBaseError "Invalid size. 128 is expected " for another length and
// EConvertError for a character that is not hexadecimal.
TGostSBoxes ParseSubstitutionBlockText(std::string_view text);
// The built-in sets by OID (cipher sets 1.2.643.2.2.31.0 to .4, hash sets
// 1.2.643.2.2.30.0 and .1); nullopt for any other.
std::optional<TGostSBoxes> BuiltInSBoxes(std::span<const std::uint8_t> oid);

// GOST 28147-89 (RFC 5830) on 8-byte blocks: the key, the S-boxes expanded
// into four tables once per load, and the basic cycles.
class TGOSTBase {
 public:
  TGOSTBase();
  void LoadSubstitutionBlock(const TGostSBoxes& k);
  // The first 32 bytes, zero-padded when shorter, as K1..K8 little-endian.
  void LoadKey(std::span<const std::uint8_t> key);
  TBytes Key() const;
  void EncryptWords(std::uint32_t& n1, std::uint32_t& n2) const;
  void DecryptWords(std::uint32_t& n1, std::uint32_t& n2) const;
  void EncryptBlock(std::uint8_t* block) const;
  void DecryptBlock(std::uint8_t* block) const;
  // One block read at inputOffset and written at outputOffset; raises
  // std::out_of_range when either lies less than a block before the end.
  void EncryptBlockAt(std::span<const std::uint8_t> input, std::size_t inputOffset, std::span<std::uint8_t> output,
                      std::size_t outputOffset) const;
  void DecryptBlockAt(std::span<const std::uint8_t> input, std::size_t inputOffset, std::span<std::uint8_t> output,
                      std::size_t outputOffset) const;
  // The 16 steps of the MAC cycle on one state block.
  void MacBlock(std::uint8_t* state) const;

 private:
  std::uint32_t F(std::uint32_t x) const;

  std::array<std::uint32_t, 8> FKey{};
  std::array<std::array<std::uint32_t, 256>, 4> FTables{};
};

// One-call forms over the CryptoPro A S-boxes.
TBytes GOST28147EncryptECB(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
TBytes GOST28147DecryptECB(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
TBytes GOST28147EncryptCFB(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> key,
                           std::span<const std::uint8_t> data);
// The MAC (imitovstavka) of the data from the vector as initial state;
// `bits` of it, 32 in every use here. A partial last block is zero-padded.
TBytes GOST28147MAC(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t> data, int bits = 32);

// RFC 4357 key diversification and CryptoPro key wrap (section 6.3).
std::optional<TBytes> CryptoProDiversifyKEK(std::span<const std::uint8_t> ukm, std::span<const std::uint8_t> kek);
struct TWrappedKey {
  TBytes EncryptedKey;  // 32 bytes
  TBytes Mac;           // 4 bytes
};
std::optional<TWrappedKey> CryptoProWrapKey(std::span<const std::uint8_t> ukm, std::span<const std::uint8_t> cek,
                                            std::span<const std::uint8_t> kek);
// The CEK only when its MAC matches.
std::optional<TBytes> CryptoProUnwrapKey(std::span<const std::uint8_t> ukm, std::span<const std::uint8_t> wrapped,
                                         std::span<const std::uint8_t> kek, std::span<const std::uint8_t> mac);

}  // namespace token::crypto
