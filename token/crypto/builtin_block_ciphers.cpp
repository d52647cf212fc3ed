/*
 * Connects the Twofish, Serpent, Camellia and SEED transforms to the common symmetric cipher
 * classes. Each class supplies a static table of its codes, identifiers and key lengths, and turns
 * the current key into the form its transform needs. Block calls then load the 16 bytes into four
 * words, run the transform and write the words back over the same bytes. Key expansion has to come
 * before the first block, except for SEED, which works from key bytes copied when the key is set.
 */
#include "token/crypto/builtin_block_ciphers.h"

#include <algorithm>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// Builds the words byte by byte, so the result doesn't depend on the machine's byte order or on
// the alignment of the block: bytes 01 02 03 04 give 0x04030201.
void LoadWords(const std::uint8_t* block, std::uint32_t words[4]) {
  for (int i = 0; i < 4; ++i)
    words[i] = std::uint32_t{block[4 * i]} | (std::uint32_t{block[4 * i + 1]} << 8) |
               (std::uint32_t{block[4 * i + 2]} << 16) | (std::uint32_t{block[4 * i + 3]} << 24);
}

// The exact inverse of LoadWords: the low byte of each word goes out first.
void StoreWords(const std::uint32_t words[4], std::uint8_t* block) {
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) block[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
}

// The transform works on a local copy, and the block is written only after it returns. If the
// transform throws, the block keeps its old bytes.
template <typename F>
void OnWords(std::uint8_t* block, F transform) {
  std::uint32_t words[4];
  LoadWords(block, words);
  transform(words);
  StoreWords(words, block);
}

}  // namespace

// ---- Twofish ----------------------------------------------------------------

const TCipherClassTable& TBuiltInTwofishSymmetricCrypto::Table() {
  // No identifiers are listed, so Twofish is described by its codes alone. The static is built on
  // the first call, and the returned reference stays valid after that.
  static const TCipherClassTable table{.Codes = {{alg::Twofish, 0, 0, 16},
                                                 {alg::Twofish128, 16, 16, 16},
                                                 {alg::Twofish192, 24, 24, 16},
                                                 {alg::Twofish256, 32, 32, 16}},
                                       .Identifiers = {},
                                       .DefaultCode = alg::Twofish,
                                       .BlockSize = 16,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16, 24, 32}, .Vector = 16}};
  return table;
}

// TwofishExpandKey leaves the length check to its caller, so the key must already be one of the
// lengths in the table. The same schedule is read by both block directions.
void TBuiltInTwofishSymmetricCrypto::ExpandKeyForEncryption() { TwofishExpandKey(Key()->GetValue(), *FSchedule); }

void TBuiltInTwofishSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { TwofishEncrypt(*FSchedule, words); });
}

void TBuiltInTwofishSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { TwofishDecrypt(*FSchedule, words); });
}

// ---- Serpent ----------------------------------------------------------------

const TCipherClassTable& TBuiltInSerpentSymmetricCrypto::Table() {
  // Each identifier is tied to one key length in bytes. Unlike the Twofish and Camellia tables,
  // the default code here is the one for 128-bit keys.
  static const TCipherClassTable table{.Codes = {{alg::Serpent, 0, 0, 16},
                                                 {alg::Serpent128, 16, 16, 16},
                                                 {alg::Serpent192, 24, 24, 16},
                                                 {alg::Serpent256, 32, 32, 16}},
                                       .Identifiers = {{asn1::OidFromText("1.3.6.1.4.1.11591.13.2.2"), 16},
                                                       {asn1::OidFromText("1.3.6.1.4.1.11591.13.2.22"), 24},
                                                       {asn1::OidFromText("1.3.6.1.4.1.11591.13.2.42"), 32}},
                                       .DefaultCode = alg::Serpent128,
                                       .BlockSize = 16,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16, 24, 32}, .Vector = 16},
                                       .KeepsIdentifier = false};
  return table;
}

// SerpentExpandKey accepts any length and pads or cuts it to 32 bytes, so it reports no wrong
// length itself; the lengths in the table are what limit the key.
void TBuiltInSerpentSymmetricCrypto::ExpandKeyForEncryption() { SerpentExpandKey(Key()->GetValue(), FSchedule); }

void TBuiltInSerpentSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SerpentEncrypt(words, FSchedule); });
}

void TBuiltInSerpentSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SerpentDecrypt(words, FSchedule); });
}

// ---- Camellia ---------------------------------------------------------------

const TCipherClassTable& TBuiltInCamelliaSymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::Camellia, 0, 0, 16},
                                                 {alg::Camellia128, 16, 16, 16},
                                                 {alg::Camellia192, 24, 24, 16},
                                                 {alg::Camellia256, 32, 32, 16}},
                                       .Identifiers = {{asn1::OidFromText("1.2.392.200011.61.1.1.1.2"), 16},
                                                       {asn1::OidFromText("1.2.392.200011.61.1.1.1.3"), 24},
                                                       {asn1::OidFromText("1.2.392.200011.61.1.1.1.4"), 32}},
                                       .DefaultCode = alg::Camellia,
                                       .BlockSize = 16,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16, 24, 32}, .Vector = 16}};
  return table;
}

// The schedule and FLongKey have to be set together: the flag tells CamelliaCrypt whether the
// schedule is for 18 or 24 rounds. A 16-byte key gives false; 24 and 32 bytes give true.
void TBuiltInCamelliaSymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  if (!CamelliaExpandKey(value, FSchedule)) InvalidKeyMaterial();
  FLongKey = value.size() > 16;
}

// Overwrites the same FSchedule with the reordered round keys, so the object is set up for one
// direction at a time and the last expansion decides which.
void TBuiltInCamelliaSymmetricCrypto::ExpandKeyForDecryption() {
  const TBytes value = Key()->GetValue();
  if (!CamelliaExpandDecryptionKey(value, FSchedule)) InvalidKeyMaterial();
  FLongKey = value.size() > 16;
}

// Also does the decrypting: the direction lies in the schedule, not in this call.
void TBuiltInCamelliaSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { CamelliaCrypt(words, FSchedule, FLongKey); });
}

// ---- SEED -------------------------------------------------------------------

const TCipherClassTable& TBuiltInSEEDSymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::SEED, 16, 16, 16}},
                                       .Identifiers = {{asn1::OidFromText("1.2.410.200004.1.4"), 16}},
                                       .DefaultCode = alg::SEED,
                                       .BlockSize = 16,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16}}};
  return table;
}

void TBuiltInSEEDSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  // The base call comes first, so if it throws, FKey still holds the previous key.
  TTabledSymmetricCrypto::SetKey(key);
  const TBytes value = key->GetValue();
  // Reads exactly 16 bytes, the one length the table lists. This is a copy, so a later change to
  // the key object has no effect here until SetKey is called again.
  std::copy_n(value.begin(), 16, FKey.begin());
}

void TBuiltInSEEDSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SEEDCrypt(words, FKey, false); });
}

// Uses the same key bytes as encryption; only the flag differs, and it makes SEEDCrypt take the
// round keys in reverse.
void TBuiltInSEEDSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SEEDCrypt(words, FKey, true); });
}

}  // namespace token::crypto
