#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// The exported form of a symmetric key: algorithm code (low 16 bits), key
// length K, key, IV length V, IV, then the SHA-256 of every byte before it;
// lengths big-endian, K + V + 38 bytes in all.
struct TSecretKey {
  std::int32_t Algorithm = 0;
  TBytes Key;
  TBytes IV;
};

constexpr std::int32_t SecretKeyBlobOverhead = 38;

// A size below the blob's is refused with "Buffer too small", except a size
// of 0 (or no buffer), which is answered with the size needed.
void WriteSecretKeyBlob(const TSecretKey& key, std::uint8_t* output, std::int32_t& size);
TBytes WriteSecretKeyBlob(const TSecretKey& key);
// Raises ECryptoProviderError "Invalid key material" for a blob that is too
// short, has lengths the algorithm does not allow, or a wrong digest.
TSecretKey ReadSecretKeyBlob(std::span<const std::uint8_t> blob);

}  // namespace token::crypto
