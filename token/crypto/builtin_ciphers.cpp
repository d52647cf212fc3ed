#include "token/crypto/builtin_ciphers.h"

#include <algorithm>
#include <cstring>

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

const TCipherCode* FindCode(const std::vector<TCipherCode>& codes, std::int32_t code) {
  for (const auto& row : codes)
    if (row.Code == code) return &row;
  return nullptr;
}

const TCipherCode& RequireCode(const std::vector<TCipherCode>& codes, std::int32_t code) {
  const TCipherCode* row = FindCode(codes, code);
  if (!row) throw EBuiltInSymmetricCryptoError(FormatMessage("Unsupported algorithm (%d)", code));
  return *row;
}

// The class's own key and vector checks, made before the base checks.
void CheckKey(const TCustomCryptoKey* key, std::initializer_list<std::size_t> lengths, std::size_t minimum,
              std::size_t maximum, std::size_t vector) {
  if (!key) throw EBuiltInSymmetricCryptoError("Invalid key material");
  const std::size_t length = key->GetValue().size();
  const bool listed = lengths.size() ? std::find(lengths.begin(), lengths.end(), length) != lengths.end()
                                     : (length >= minimum && length <= maximum);
  const std::size_t iv = key->GetIV().size();
  if (!listed || (vector != SIZE_MAX && iv != 0 && iv != vector))
    throw EBuiltInSymmetricCryptoError("Invalid key material");
}

std::span<const std::uint8_t, 8> Eight(const std::uint8_t* bytes) { return std::span<const std::uint8_t, 8>(bytes, 8); }

}  // namespace

// ---- AES ------------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInAESSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {
      {alg::AES128, 16, 16, 16}, {alg::AES192, 24, 24, 16}, {alg::AES256, 32, 32, 16}};
  return codes;
}

TBuiltInAESSymmetricCrypto::TBuiltInAESSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  const TCipherCode& row = RequireCode(Codes(), code);
  SetBlockSize(16);
  SetKeySize(row.KeySize);
}

void TBuiltInAESSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckKey(key, {16, 24, 32}, 0, 0, 16);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInAESSymmetricCrypto::ExpandKeyForEncryption() {
  // One schedule a message serves both directions.
  const TBytes value = Key() ? Key()->GetValue() : TBytes{};
  if (::crypto::AesRoundsForKey(value.size()) == 0) InvalidKeyMaterial();
  FAes.emplace(value);
}

// ---- identity -------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInIdentitySymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::Identity, 0, 0, 0}};
  return codes;
}

TBuiltInIdentitySymmetricCrypto::TBuiltInIdentitySymmetricCrypto(std::int32_t, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, true) {}

void TBuiltInIdentitySymmetricCrypto::SetKey(TCustomCryptoKey*) {}

void TBuiltInIdentitySymmetricCrypto::EncryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  std::memmove(output, input, size);
}

// ---- RC4 ------------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInRC4SymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::RC4, 0, 16, 0}};
  return codes;
}

TBuiltInRC4SymmetricCrypto::TBuiltInRC4SymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, true) {
  RequireCode(Codes(), code);
  if (mode != builtin_mode::None) throw EBuiltInSymmetricCryptoError("Invalid cipher mode of operation");
}

void TBuiltInRC4SymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckKey(key, {}, 1, 32, SIZE_MAX);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInRC4SymmetricCrypto::ExpandKeyForEncryption() {
  if (!Key()) InvalidKeyMaterial();
  FRc4.emplace(RC4Init(Key()->GetValue()));
}

void TBuiltInRC4SymmetricCrypto::InitializeEncryption() {
  TBuiltInSymmetricCrypto::InitializeEncryption();
  if (SkipCount > 0) FRc4->Skip(static_cast<std::size_t>(SkipCount));
}

void TBuiltInRC4SymmetricCrypto::InitializeDecryption() {
  TBuiltInSymmetricCrypto::InitializeDecryption();
  if (SkipCount > 0) FRc4->Skip(static_cast<std::size_t>(SkipCount));
}

void TBuiltInRC4SymmetricCrypto::EncryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  if (!FRc4) InvalidKeyMaterial();
  FRc4->Apply(std::span(input, size), std::span(output, size));
}

// ---- Rabbit ---------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInRabbitSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::Rabbit, 16, 16, 16}};
  return codes;
}

TBuiltInRabbitSymmetricCrypto::TBuiltInRabbitSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  RequireCode(Codes(), code);
  SetBlockSize(16);
  SetKeySize(16);
}

// The key set-up runs here, not per message: consecutive messages on one
// object continue the key stream.
void TBuiltInRabbitSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckKey(key, {16}, 0, 0, 16);
  TBuiltInSymmetricCrypto::SetKey(key);
  RabbitKeySetup(FState, key->GetValue());
  const TBytes iv = key->GetIV();
  if (!iv.empty()) RabbitIVSetup(FState, iv);
}

void TBuiltInRabbitSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  RabbitCrypt(FState, std::span<const std::uint8_t>(block, 16), std::span(block, 16));
}

// ---- DES and triple DES ---------------------------------------------------

const std::vector<TCipherCode>& TBuiltInDESSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::DES, 8, 8, 8}};
  return codes;
}

TBuiltInDESSymmetricCrypto::TBuiltInDESSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  RequireCode(Codes(), code);
  SetBlockSize(8);
  SetKeySize(8);
}

void TBuiltInDESSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckKey(key, {8}, 0, 0, 8);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInDESSymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  FKey = ::crypto::TDesKey(Eight(value.data()));
}

void TBuiltInDESSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  const ::crypto::TDesStage stage{&FKey, ::crypto::TDesDirection::Encrypt};
  ::crypto::DesCryptStages(std::span(&stage, 1), std::span<std::uint8_t, 8>(block, 8));
}

void TBuiltInDESSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  const ::crypto::TDesStage stage{&FKey, ::crypto::TDesDirection::Decrypt};
  ::crypto::DesCryptStages(std::span(&stage, 1), std::span<std::uint8_t, 8>(block, 8));
}

const std::vector<TCipherCode>& TBuiltIn3DESSymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::TripleDES, 24, 24, 8}};
  return codes;
}

TBuiltIn3DESSymmetricCrypto::TBuiltIn3DESSymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, false) {
  RequireCode(Codes(), code);
  SetBlockSize(8);
  SetKeySize(24);
}

void TBuiltIn3DESSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  CheckKey(key, {24}, 0, 0, 8);
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltIn3DESSymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  for (std::size_t i = 0; i < 3; ++i) FKeys[i] = ::crypto::TDesKey(Eight(value.data() + 8 * i));
}

void TBuiltIn3DESSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  using ::crypto::TDesDirection;
  const ::crypto::TDesStage stages[3] = {
      {&FKeys[0], TDesDirection::Encrypt}, {&FKeys[1], TDesDirection::Decrypt}, {&FKeys[2], TDesDirection::Encrypt}};
  ::crypto::DesCryptStages(stages, std::span<std::uint8_t, 8>(block, 8));
}

void TBuiltIn3DESSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  using ::crypto::TDesDirection;
  const ::crypto::TDesStage stages[3] = {
      {&FKeys[2], TDesDirection::Decrypt}, {&FKeys[1], TDesDirection::Encrypt}, {&FKeys[0], TDesDirection::Decrypt}};
  ::crypto::DesCryptStages(stages, std::span<std::uint8_t, 8>(block, 8));
}

// ---- factory --------------------------------------------------------------

namespace {

struct TRegistration {
  const std::vector<TCipherCode>& (*Codes)();
  std::unique_ptr<TBuiltInSymmetricCrypto> (*Make)(std::int32_t code, std::int32_t mode);
  bool Stream;
};

template <typename T>
std::unique_ptr<TBuiltInSymmetricCrypto> Make(std::int32_t code, std::int32_t mode) {
  return std::make_unique<T>(code, mode);
}

const std::vector<TRegistration>& Registered() {
  static const std::vector<TRegistration> classes = {
      {&TBuiltInAESSymmetricCrypto::Codes, &Make<TBuiltInAESSymmetricCrypto>, false},
      {&TBuiltInIdentitySymmetricCrypto::Codes, &Make<TBuiltInIdentitySymmetricCrypto>, true},
      {&TBuiltInRC4SymmetricCrypto::Codes, &Make<TBuiltInRC4SymmetricCrypto>, true},
      {&TBuiltInRabbitSymmetricCrypto::Codes, &Make<TBuiltInRabbitSymmetricCrypto>, false},
      {&TBuiltInDESSymmetricCrypto::Codes, &Make<TBuiltInDESSymmetricCrypto>, false},
      {&TBuiltIn3DESSymmetricCrypto::Codes, &Make<TBuiltIn3DESSymmetricCrypto>, false},
  };
  return classes;
}

const TRegistration* FindClass(std::int32_t code) {
  for (const auto& registration : Registered())
    if (FindCode(registration.Codes(), code)) return &registration;
  return nullptr;
}

}  // namespace

std::unique_ptr<TBuiltInSymmetricCrypto> TBuiltInSymmetricCryptoFactory::CreateInstance(std::int32_t code,
                                                                                        std::int32_t mode) const {
  const TRegistration* registration = FindClass(code);
  return registration ? registration->Make(code, mode) : nullptr;
}

bool TBuiltInSymmetricCryptoFactory::IsAlgorithmSupported(std::int32_t code) const {
  return FindClass(code) != nullptr;
}

bool TBuiltInSymmetricCryptoFactory::GetDefaultKeyAndBlockLengths(std::int32_t code, std::int32_t& keyLength,
                                                                  std::int32_t& blockLength) const {
  const TRegistration* registration = FindClass(code);
  if (!registration) return false;
  const TCipherCode& row = *FindCode(registration->Codes(), code);
  keyLength = row.DefaultKey;
  blockLength = row.DefaultBlock;
  return true;
}

bool TBuiltInSymmetricCryptoFactory::IsStreamCipher(std::int32_t code) {
  const TRegistration* registration = FindClass(code);
  return registration && registration->Stream;
}

}  // namespace token::crypto
