#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// Private keys under a passphrase, in the two forms other tools write:
// PKCS#8 EncryptedPrivateKeyInfo (PBES2 of RFC 8018: PBKDF2 with an HMAC and
// AES or triple DES in CBC) and PEM with "Proc-Type: 4,ENCRYPTED" headers
// (the key from MD5 over passphrase and salt, the IV's first 8 bytes being
// the salt). A passphrase that doesn't open the data raises
// EPublicKeyCryptoError "Invalid passphrase".

// Whether the DER is an EncryptedPrivateKeyInfo at all.
bool IsEncryptedPKCS8(std::span<const std::uint8_t> der);
// The PrivateKeyInfo inside; nullopt for a scheme other than those above
// (or an iteration count above ten million, which would hold the host).
std::optional<TBytes> DecryptPKCS8(std::span<const std::uint8_t> der, std::string_view passphrase);
// PBES2 with PBKDF2-HMAC-SHA256 (a fresh 16-byte salt, 2048 rounds) and
// AES-256-CBC (a fresh IV).
TBytes EncryptPKCS8(std::span<const std::uint8_t> privateKeyInfo, std::string_view passphrase);

// The DER inside PEM armour, decrypted when the headers say so; nullopt when
// the armour, the headers (an unknown cipher too) or the Base64 are bad.
std::optional<TBytes> DecodePEM(std::span<const std::uint8_t> text, std::string_view passphrase);
// PEM armour with 64-character lines; with a passphrase the body is
// encrypted with AES-256-CBC under the legacy headers.
std::string EncodePEM(std::string_view label, std::span<const std::uint8_t> der, std::string_view passphrase = {});

}  // namespace token::crypto
