#include "token/crypto/builtin_block_ciphers.h"

#include <algorithm>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

const TCipherCode& CodeRow(const std::vector<TCipherCode>& codes, std::int32_t code) {
  for (const auto& row : codes)
    if (row.Code == code) return row;
  throw EBuiltInSymmetricCryptoError(FormatMessage("Unsupported algorithm (%d)", code));
}

// 16, 24 or 32 key bytes, a vector of none or one block: the check of every
// class here but SEED, which takes 16 key bytes and leaves the vector to the
// base.
void CheckSixteenByteCipherKey(const TCustomCryptoKey* key, bool fixedSixteen, bool checkVector) {
  if (!key) throw EBuiltInSymmetricCryptoError("Invalid key material");
  const std::size_t length = key->GetValue().size();
  const bool lengthOk = fixedSixteen ? length == 16 : (length == 16 || length == 24 || length == 32);
  const std::size_t iv = key->GetIV().size();
  if (!lengthOk || (checkVector && iv != 0 && iv != 16)) throw EBuiltInSymmetricCryptoError("Invalid key material");
}

void LoadWords(const std::uint8_t* block, std::uint32_t words[4]) {
  for (int i = 0; i < 4; ++i)
    words[i] = std::uint32_t{block[4 * i]} | (std::uint32_t{block[4 * i + 1]} << 8) |
               (std::uint32_t{block[4 * i + 2]} << 16) | (std::uint32_t{block[4 * i + 3]} << 24);
}

void StoreWords(const std::uint32_t words[4], std::uint8_t* block) {
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) block[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
}

template <typename F>
void OnWords(std::uint8_t* block, F transform) {
  std::uint32_t words[4];
  LoadWords(block, words);
  transform(words);
  StoreWords(words, block);
}

}  // namespace

// ---- Twofish ----------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInTwofishSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::Twofish, 0, 0, 16},
                                                 {alg::Twofish128, 16, 16, 16},
                                                 {alg::Twofish192, 24, 24, 16},
                                                 {alg::Twofish256, 32, 32, 16}};
  return codes;
}

TBuiltInTwofishSymmetricCrypto::TBuiltInTwofishSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  const TCipherCode& row = CodeRow(Codes(), code);
  SetBlockSize(16);
  SetKeySize(row.KeySize);
}

const std::vector<TCipherIdentifier>& TBuiltInTwofishSymmetricCrypto::Identifiers() {
  static const std::vector<TCipherIdentifier> identifiers = {};
  return identifiers;
}

TBuiltInTwofishSymmetricCrypto::TBuiltInTwofishSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
    : TBuiltInTwofishSymmetricCrypto(alg::Twofish,
                                     IdentifierMode(oid, Identifiers(), TIdentifierModes::CBCOnly, mode)) {
  SetKeySize(IdentifierKeySize(oid, Identifiers()));
  SetOidText(IdentifierText(oid));
}

void TBuiltInTwofishSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckSixteenByteCipherKey(key, false, true);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInTwofishSymmetricCrypto::ExpandKeyForEncryption() { TwofishExpandKey(Key()->GetValue(), *FSchedule); }

void TBuiltInTwofishSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { TwofishEncrypt(*FSchedule, words); });
}

void TBuiltInTwofishSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { TwofishDecrypt(*FSchedule, words); });
}

// ---- Serpent ----------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInSerpentSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::Serpent, 0, 0, 16},
                                                 {alg::Serpent128, 16, 16, 16},
                                                 {alg::Serpent192, 24, 24, 16},
                                                 {alg::Serpent256, 32, 32, 16}};
  return codes;
}

TBuiltInSerpentSymmetricCrypto::TBuiltInSerpentSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  const TCipherCode& row = CodeRow(Codes(), code);
  SetBlockSize(16);
  SetKeySize(row.KeySize);
}

const std::vector<TCipherIdentifier>& TBuiltInSerpentSymmetricCrypto::Identifiers() {
  static const std::vector<TCipherIdentifier> identifiers = {
      {asn1::OidFromText("1.3.6.1.4.1.11591.13.2.2"), 16},
      {asn1::OidFromText("1.3.6.1.4.1.11591.13.2.22"), 24},
      {asn1::OidFromText("1.3.6.1.4.1.11591.13.2.42"), 32},
  };
  return identifiers;
}

TBuiltInSerpentSymmetricCrypto::TBuiltInSerpentSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
    : TBuiltInSerpentSymmetricCrypto(alg::Serpent128,
                                     IdentifierMode(oid, Identifiers(), TIdentifierModes::CBCOnly, mode)) {
  SetKeySize(IdentifierKeySize(oid, Identifiers()));
}

void TBuiltInSerpentSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckSixteenByteCipherKey(key, false, true);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInSerpentSymmetricCrypto::ExpandKeyForEncryption() { SerpentExpandKey(Key()->GetValue(), FSchedule); }

void TBuiltInSerpentSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SerpentEncrypt(words, FSchedule); });
}

void TBuiltInSerpentSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SerpentDecrypt(words, FSchedule); });
}

// ---- Camellia ---------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInCamelliaSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::Camellia, 0, 0, 16},
                                                 {alg::Camellia128, 16, 16, 16},
                                                 {alg::Camellia192, 24, 24, 16},
                                                 {alg::Camellia256, 32, 32, 16}};
  return codes;
}

TBuiltInCamelliaSymmetricCrypto::TBuiltInCamelliaSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  const TCipherCode& row = CodeRow(Codes(), code);
  SetBlockSize(16);
  SetKeySize(row.KeySize);
}

const std::vector<TCipherIdentifier>& TBuiltInCamelliaSymmetricCrypto::Identifiers() {
  static const std::vector<TCipherIdentifier> identifiers = {
      {asn1::OidFromText("1.2.392.200011.61.1.1.1.2"), 16},
      {asn1::OidFromText("1.2.392.200011.61.1.1.1.3"), 24},
      {asn1::OidFromText("1.2.392.200011.61.1.1.1.4"), 32},
  };
  return identifiers;
}

TBuiltInCamelliaSymmetricCrypto::TBuiltInCamelliaSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
    : TBuiltInCamelliaSymmetricCrypto(alg::Camellia,
                                      IdentifierMode(oid, Identifiers(), TIdentifierModes::CBCOnly, mode)) {
  SetKeySize(IdentifierKeySize(oid, Identifiers()));
  SetOidText(IdentifierText(oid));
}

void TBuiltInCamelliaSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckSixteenByteCipherKey(key, false, true);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInCamelliaSymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  if (!CamelliaExpandKey(value, FSchedule)) InvalidKeyMaterial();
  FLongKey = value.size() > 16;
}

void TBuiltInCamelliaSymmetricCrypto::ExpandKeyForDecryption() {
  const TBytes value = Key()->GetValue();
  if (!CamelliaExpandDecryptionKey(value, FSchedule)) InvalidKeyMaterial();
  FLongKey = value.size() > 16;
}

void TBuiltInCamelliaSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { CamelliaCrypt(words, FSchedule, FLongKey); });
}

// ---- SEED -------------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInSEEDSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::SEED, 16, 16, 16}};
  return codes;
}

TBuiltInSEEDSymmetricCrypto::TBuiltInSEEDSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  CodeRow(Codes(), code);
  SetBlockSize(16);
  SetKeySize(16);
}

const std::vector<TCipherIdentifier>& TBuiltInSEEDSymmetricCrypto::Identifiers() {
  static const std::vector<TCipherIdentifier> identifiers = {
      {asn1::OidFromText("1.2.410.200004.1.4"), 16},
  };
  return identifiers;
}

TBuiltInSEEDSymmetricCrypto::TBuiltInSEEDSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
    : TBuiltInSEEDSymmetricCrypto(alg::SEED, IdentifierMode(oid, Identifiers(), TIdentifierModes::CBCOnly, mode)) {
  SetKeySize(IdentifierKeySize(oid, Identifiers()));
  SetOidText(IdentifierText(oid));
}

void TBuiltInSEEDSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckSixteenByteCipherKey(key, true, false);
  TBuiltInSymmetricCrypto::SetKey(key);
  const TBytes value = key->GetValue();
  std::copy_n(value.begin(), 16, FKey.begin());
}

void TBuiltInSEEDSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SEEDCrypt(words, FKey, false); });
}

void TBuiltInSEEDSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnWords(block, [&](std::uint32_t* words) { SEEDCrypt(words, FKey, true); });
}

}  // namespace token::crypto
