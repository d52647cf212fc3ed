/*
 * Packs a symmetric key with its IV into a self-describing blob closed by a SHA-256 digest, and
 * unpacks it again. Writing places the fields one after another and hashes everything before the
 * digest. Reading walks the same layout, checks each length against the blob's size and the
 * algorithm's rule before relying on it, and copies the key out only once the digest matches. The
 * length rules are applied on reading, not on writing.
 */
#include "token/crypto/secret_key_blob.h"

#include <algorithm>

#include "crypto/sha256.h"
#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// Lengths are in bytes, and both key limits are inclusive.
struct TLengthRule {
  std::size_t MinKey, MaxKey;
  std::size_t IV;  // 0 means any of 0, 8 or 16 (codes without a rule of their own)
};

TLengthRule RuleFor(std::int32_t algorithm) {
  switch (algorithm) {
    case alg::RC4:
      return {1, 32, 0};
    case alg::DES:
      return {8, 8, 8};
    case alg::TripleDES:
      return {24, 24, 8};
    case alg::RC2:
      return {1, 16, 8};
    case alg::AES128:
      return {16, 16, 16};
    case alg::AES192:
      return {24, 24, 16};
    case alg::AES256:
      return {32, 32, 16};
    case alg::Blowfish:
      return {4, 56, 8};
    case alg::Twofish:
    case alg::Camellia:
    case alg::Serpent:
      return {16, 32, 16};
    case alg::CAST128:
    case alg::IDEA:
      return {16, 16, 8};
    default:
      return {1, 56, 0};
  }
}

// An empty IV is accepted for each algorithm, so a key can be stored without one. RC4 takes no
// other length and needs its own test, as its rule has IV 0 and would otherwise let 8 and 16
// through.
bool IvLengthAllowed(std::int32_t algorithm, std::size_t length) {
  if (length == 0) return true;
  if (algorithm == alg::RC4) return false;
  const TLengthRule rule = RuleFor(algorithm);
  // Codes without a rule accept the lengths export writes for them.
  return rule.IV ? length == rule.IV : (length == 8 || length == 16);
}

[[noreturn]] void Invalid() { throw ECryptoProviderError("Invalid key material"); }

// Does no range check; the caller makes sure that at + 1 lies inside the bytes.
std::size_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::size_t{bytes[at]} << 8) | bytes[at + 1];
}

}  // namespace

TBytes WriteSecretKeyBlob(const TSecretKey& key) {
  const std::size_t keyLength = key.Key.size(), ivLength = key.IV.size();
  // The overhead of 38 is three two-byte fields plus the 32-byte digest. A 32-byte key with a
  // 16-byte IV gives 86 bytes: IV length at 36, IV at 38, digest at 54.
  TBytes blob(keyLength + ivLength + SecretKeyBlobOverhead);
  const auto put16 = [&](std::size_t at, std::size_t value) {
    blob[at] = static_cast<std::uint8_t>(value >> 8);
    blob[at + 1] = static_cast<std::uint8_t>(value);
  };
  put16(0, static_cast<std::uint16_t>(key.Algorithm));
  put16(2, keyLength);
  std::copy(key.Key.begin(), key.Key.end(), blob.begin() + 4);
  put16(4 + keyLength, ivLength);
  std::copy(key.IV.begin(), key.IV.end(), blob.begin() + static_cast<std::ptrdiff_t>(6 + keyLength));
  const std::size_t signedLength = keyLength + ivLength + 6;
  const auto digest = ::crypto::Sha256(std::span(blob).first(signedLength));
  std::copy(digest.begin(), digest.end(), blob.begin() + static_cast<std::ptrdiff_t>(signedLength));
  return blob;
}

void WriteSecretKeyBlob(const TSecretKey& key, std::uint8_t* output, std::int32_t& size) {
  const auto needed = static_cast<std::int32_t>(key.Key.size() + key.IV.size() + SecretKeyBlobOverhead);
  if (!output || size < needed) {
    // Without a buffer the incoming size is ignored. With one, only 0 asks for the length; any
    // other short size, negative ones included, raises and leaves size as it was.
    if (output && size != 0) throw ECryptoProviderError("Buffer too small");
    size = needed;
    return;
  }
  const TBytes blob = WriteSecretKeyBlob(key);
  std::copy(blob.begin(), blob.end(), output);
  size = needed;
}

TSecretKey ReadSecretKeyBlob(std::span<const std::uint8_t> blob) {
  // Guarantees that the algorithm code and the key length can be read.
  if (blob.size() < SecretKeyBlobOverhead) Invalid();
  TSecretKey key;
  // Comes back as 0 to 65535, since only the low 16 bits of the code are stored.
  key.Algorithm = static_cast<std::int32_t>(U16(blob, 0));
  const std::size_t keyLength = U16(blob, 2);
  // Must come before the IV length is read: it proves that the two bytes behind the key exist.
  if (blob.size() < keyLength + SecretKeyBlobOverhead) Invalid();
  const TLengthRule rule = RuleFor(key.Algorithm);
  if (keyLength < rule.MinKey || keyLength > rule.MaxKey) Invalid();
  const std::size_t ivLength = U16(blob, 4 + keyLength);
  if (!IvLengthAllowed(key.Algorithm, ivLength) || blob.size() < keyLength + ivLength + SecretKeyBlobOverhead)
    Invalid();
  const std::size_t signedLength = keyLength + ivLength + 6;
  const auto digest = ::crypto::Sha256(blob.first(signedLength));
  // The digest also covers the algorithm code and both lengths, so a change in any of them is
  // noticed as well.
  if (!std::equal(digest.begin(), digest.end(), blob.begin() + static_cast<std::ptrdiff_t>(signedLength))) Invalid();
  key.Key.assign(blob.begin() + 4, blob.begin() + 4 + static_cast<std::ptrdiff_t>(keyLength));
  key.IV.assign(blob.begin() + 6 + static_cast<std::ptrdiff_t>(keyLength),
                blob.begin() + static_cast<std::ptrdiff_t>(signedLength));
  return key;
}

}  // namespace token::crypto
