#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/builtin_dl_key.h"
#include "token/crypto/public_key_operation.h"

namespace token::crypto {

// The key transport of GOST R 34.10-2001 keys (RFC 4490): a 32-byte content
// key wrapped with the CryptoPro key wrap under the VKO key-encryption key
// of an ephemeral key pair and the recipient's key (RFC 4357 sections 5.2
// and 6.3). What travels beside the wrapped key are the three transport
// values: the UKM, the sender's ephemeral public key and the wrap's MAC.
class TGost2001KeyTransportOperation : public TPublicKeyOperation {
 public:
  explicit TGost2001KeyTransportOperation(const TBuiltInDLKey& key) : FKey(key) {}

  // Mutable: encryption hands its transport values back through them.
  // 8 bytes; encryption draws a fresh one when none is set.
  mutable TBytes UKM;
  // x || y, 32 bytes each, little-endian, as in a certificate's key; set by
  // encryption, needed by decryption.
  mutable TBytes EphemeralKey;
  // 4 bytes; set by encryption, checked by decryption.
  mutable TBytes CEKMAC;

  std::int32_t ResultSize() const override { return 32; }
  // The wrapped key for the recipient whose public key this is.
  TBytes Encrypt(std::span<const std::uint8_t> contentKey) const override;
  // The content key, when the MAC matches under this private key.
  TBytes Decrypt(std::span<const std::uint8_t> wrapped) const override;
  TBytes Sign(std::span<const std::uint8_t> input) const override;
  std::int32_t Verify(std::span<const std::uint8_t> input) const override;

 private:
  const TBuiltInDLKey& FKey;
};

// VKO GOST R 34.10-2001: the GOST R 34.11-94 digest of the point
// (UKM * d) * Q, its coordinates little-endian. `curve` is the dotted OID;
// the point is 04 || x || y. Raises "Invalid public key" for a point off the
// curve.
TBytes Gost2001KeyEncryptionKey(const std::string& curve, std::span<const std::uint8_t> privateScalar,
                                std::span<const std::uint8_t> peerPoint, std::span<const std::uint8_t> ukm);

}  // namespace token::crypto
