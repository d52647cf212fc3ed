/*
 * Declares the classes that offer four 16-byte block ciphers through the shared table-driven base.
 * The base is a template over the derived class, whose static table describes the cipher, while
 * the overrides expand keys and transform one block in place. Twofish and Serpent use one schedule
 * for both directions, Camellia rebuilds its schedule for each direction, and SEED stores only the
 * key.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "token/crypto/block_ciphers.h"
#include "token/crypto/builtin_ciphers.h"

namespace token::crypto {

class TBuiltInTwofishSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInTwofishSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  // Held on the heap because the four word tables alone take 4096 bytes.
  std::unique_ptr<TTwofishSchedule> FSchedule = std::make_unique<TTwofishSchedule>();
};

class TBuiltInSerpentSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInSerpentSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  TSerpentSchedule FSchedule{};
};

class TBuiltInCamelliaSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInCamelliaSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  // Correct only after ExpandKeyForDecryption has filled FSchedule; with the encryption schedule
  // it would encrypt.
  void DecryptBlock(std::uint8_t* block) override { EncryptBlock(block); }
  void ExpandKeyForEncryption() override;
  void ExpandKeyForDecryption() override;

 private:
  TCamelliaSchedule FSchedule{};
  // Goes with FSchedule: true when it came from a 24- or 32-byte key, which means 24 rounds.
  bool FLongKey = false;
};

// SEED keeps the key bytes; the round keys are derived again for each block.
class TBuiltInSEEDSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInSEEDSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;

 private:
  // Filled by SetKey; all zeros until then.
  std::array<std::uint8_t, 16> FKey{};
};

}  // namespace token::crypto
