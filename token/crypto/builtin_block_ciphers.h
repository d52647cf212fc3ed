#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "token/crypto/block_ciphers.h"
#include "token/crypto/builtin_ciphers.h"

namespace token::crypto {

class TBuiltInTwofishSymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TBuiltInTwofishSymmetricCrypto(std::int32_t code, std::int32_t mode);
  static const std::vector<TCipherCode>& Codes();
  TBuiltInTwofishSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode);
  static const std::vector<TCipherIdentifier>& Identifiers();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  std::unique_ptr<TTwofishSchedule> FSchedule = std::make_unique<TTwofishSchedule>();
};

class TBuiltInSerpentSymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TBuiltInSerpentSymmetricCrypto(std::int32_t code, std::int32_t mode);
  static const std::vector<TCipherCode>& Codes();
  TBuiltInSerpentSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode);
  static const std::vector<TCipherIdentifier>& Identifiers();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  TSerpentSchedule FSchedule{};
};

class TBuiltInCamelliaSymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TBuiltInCamelliaSymmetricCrypto(std::int32_t code, std::int32_t mode);
  TBuiltInCamelliaSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode);
  static const std::vector<TCipherCode>& Codes();
  static const std::vector<TCipherIdentifier>& Identifiers();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override { EncryptBlock(block); }
  void ExpandKeyForEncryption() override;
  void ExpandKeyForDecryption() override;

 private:
  TCamelliaSchedule FSchedule{};
  bool FLongKey = false;
};

// SEED keeps the key bytes; the round keys are derived again for each block.
class TBuiltInSEEDSymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TBuiltInSEEDSymmetricCrypto(std::int32_t code, std::int32_t mode);
  static const std::vector<TCipherCode>& Codes();
  TBuiltInSEEDSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode);
  static const std::vector<TCipherIdentifier>& Identifiers();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;

 private:
  std::array<std::uint8_t, 16> FKey{};
};

}  // namespace token::crypto
