/*
 * Declares symmetric ciphers that share one base class, and the factories that choose among them
 * by algorithm code. The block-style classes give the TTabledSymmetricCrypto template a Table()
 * and override its block and key expansion steps, while identity and RC4 report themselves as
 * stream ciphers, list their own codes and process whole runs of bytes. Block steps work in place
 * on state that key expansion must have filled first. A factory holds a list of
 * TSymmetricCryptoClass records, and the first one that lists a code supplies the function that
 * makes the cipher.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "crypto/aes.h"
#include "crypto/rc4.h"
#include "token/crypto/blowfish.h"
#include "token/crypto/cast128.h"
#include "token/crypto/builtin_symmetric_crypto.h"
#include "token/crypto/cipher_class.h"
#include "token/crypto/cipher_identifiers.h"
#include "token/crypto/des_idea.h"
#include "token/crypto/gost28147.h"
#include "token/crypto/rc2.h"
#include "token/crypto/stream_ciphers.h"

namespace token::crypto {

class TBuiltInAESSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInAESSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  // Input and output are the same buffer, so the block is overwritten. FAes must hold a value by
  // now, because going through an empty optional is undefined behaviour.
  void EncryptBlock(std::uint8_t* block) override { FAes->EncryptBlock(block, block); }
  void DecryptBlock(std::uint8_t* block) override { FAes->DecryptBlock(block, block); }
  void ExpandKeyForEncryption() override;

 private:
  // Empty until a key has been expanded; one object serves both directions.
  std::optional<::crypto::TAes> FAes;
};

class TBuiltInIdentitySymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TBuiltInIdentitySymmetricCrypto(std::int32_t code, std::int32_t mode);
  // A single integer is taken as the mode, not as an algorithm code; the code is then fixed at
  // 0x700A. To choose the code, call the two-argument form.
  explicit TBuiltInIdentitySymmetricCrypto(std::int32_t mode) : TBuiltInIdentitySymmetricCrypto(0x700A, mode) {}
  static const std::vector<TCipherCode>& Codes();
  TBuiltInIdentitySymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode);
  static const std::vector<TCipherIdentifier>& Identifiers();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  bool StreamCipher() const override { return true; }
  void EncryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) override;
};

class TBuiltInRC4SymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TBuiltInRC4SymmetricCrypto(std::int32_t code, std::int32_t mode);
  // As with the identity cipher, the lone argument is the mode, and the code becomes 0x7001.
  explicit TBuiltInRC4SymmetricCrypto(std::int32_t mode) : TBuiltInRC4SymmetricCrypto(0x7001, mode) {}
  static const std::vector<TCipherCode>& Codes();
  TBuiltInRC4SymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode);
  static const std::vector<TCipherIdentifier>& Identifiers();
  void SetKey(TCustomCryptoKey* key) override;
  void InitializeEncryption() override;
  void InitializeDecryption() override;
  std::int32_t SkipCount = 0;

 protected:
  bool StreamCipher() const override { return true; }
  void EncryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) override;
  void ExpandKeyForEncryption() override;

 private:
  // RC4 changes its state with every byte it produces, so this object stands for a position in one
  // key stream. Starting a new message needs a fresh state from the key, not a continuation of
  // this one.
  std::optional<::crypto::TRc4> FRc4;
};

class TBuiltInRabbitSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInRabbitSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();
  void SetKey(TCustomCryptoKey* key) override;

 protected:
  // The same key stream XOR in both directions.
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override { EncryptBlock(block); }

 private:
  // Moves on as key stream is produced, so blocks must be processed in message order, and
  // decryption must start from the same state that encryption started from.
  TRabbitState FState;
};

class TBuiltInDESSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInDESSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  // DES runs the same rounds both ways with the round keys in opposite order, hence one schedule
  // for each direction. Both depend on the key, so a new key must refresh the two together.
  TDESSchedule FEncryption, FDecryption;
};

class TBuiltIn3DESSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltIn3DESSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  // Three single-DES schedules for each direction, one for each pass that triple DES makes over a
  // block.
  std::array<TDESSchedule, 3> FEncryption, FDecryption;
};

// IDEA (8.5 rounds, multiplication modulo 65537), only in the extended factory.
class TBuiltInIDEASymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInIDEASymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  // IDEA decrypts with the same rounds as it encrypts; only the subkeys differ. This is correct
  // only while FSubkeys holds the decryption subkeys.
  void DecryptBlock(std::uint8_t* block) override { EncryptBlock(block); }
  void ExpandKeyForEncryption() override;
  // Decryption needs its own expansion, since its subkeys are the inverses of the encryption ones,
  // in reverse order.
  void ExpandKeyForDecryption() override;

 private:
  // Shared by both directions, so whichever expansion ran last decides whether EncryptBlock
  // encrypts or decrypts.
  TIDEASchedule FSubkeys{};
};

class TBuiltInBlowfishSymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInBlowfishSymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  // Key() is dereferenced without a check, so a key must be set before expansion.
  void ExpandKeyForEncryption() override { BlowfishInit(*FSchedule, Key()->GetValue()); }

 private:
  // Blowfish's tables take over 4 KB (18 + 4 * 256 words of 32 bits), kept here on the heap. They
  // are allocated with the object, so BlowfishInit has a target from the start; the unique_ptr
  // also makes the cipher non-copyable.
  std::unique_ptr<TBlowfishSchedule> FSchedule = std::make_unique<TBlowfishSchedule>();
};

class TBuiltInCAST128SymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInCAST128SymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  TCAST128Schedule FSchedule{};
};

class TBuiltInRC2SymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInRC2SymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  // Rewrites FSchedule from the current key, which must be set by then. RC2 uses the one expanded
  // table for both directions.
  void ExpandKeyForEncryption() override { RC2ExpandKey(Key()->GetValue(), FSchedule); }

 private:
  TRC2Schedule FSchedule{};
};

// GOST 28147-89 with a chosen S-box set and the CryptoPro key meshing
// (RFC 4357 2.3.2): in CFB the key changes after every 1024 bytes.
class TBuiltInGOST28147SymmetricCrypto : public TTabledSymmetricCrypto<TBuiltInGOST28147SymmetricCrypto> {
 public:
  using TTabledSymmetricCrypto::TTabledSymmetricCrypto;
  static const TCipherClassTable& Table();
  // Raise EBuiltInCryptoProviderError "Invalid property value" for a set
  // that is not one of the five cipher sets, or a text not 128 characters.
  void SetParamSet(std::span<const std::uint8_t> oid);
  // The 128 characters match the cipher's 8 S-boxes of 16 entries, one character for each 4-bit
  // entry.
  void SetSubstitutionBlock(std::string_view text);
  // Off by default. Both sides must agree on it, or CFB data longer than 1024 bytes decrypts
  // wrongly after that point.
  bool KeyMeshing = false;

 protected:
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void ExpandKeyForEncryption() override;

 private:
  void MeshKey();

  TGOSTBase FCipher;
  // Blocks are 8 bytes, so the 1024-byte meshing interval is 128 blocks.
  std::int32_t FBlocks = 0;
};

// Makes the cipher object for an algorithm code.
// A built-in cipher class as the factory keeps it: its code table, how to
// make one and whether it is a stream cipher.
struct TSymmetricCryptoClass {
  // A function rather than a copied list, so the table stays with the cipher class and is read
  // when a lookup needs it.
  const std::vector<TCipherCode>& (*Codes)();
  std::unique_ptr<TBuiltInSymmetricCrypto> (*Make)(std::int32_t code, std::int32_t mode);
  bool Stream;

  // T must offer a static Codes() and a constructor taking (code, mode). The stream flag comes
  // from the caller because StreamCipher() is a protected virtual that needs an object, so the two
  // must be kept in agreement by hand.
  template <typename T>
  static TSymmetricCryptoClass Of(bool stream = false) {
    // The values follow the order of the fields. The lambda captures nothing, which is what lets
    // it convert to the plain function pointer in Make.
    return {&T::Codes,
            [](std::int32_t code, std::int32_t mode) -> std::unique_ptr<TBuiltInSymmetricCrypto> {
              return std::make_unique<T>(code, mode);
            },
            stream};
  }
};

// The registered cipher classes, in registration order; the first class
// that lists a code makes its ciphers.
class TBuiltInSymmetricCryptoFactory {
 public:
  // The qualified name spells out what happens anyway: during base construction a virtual call
  // can't reach a subclass's override.
  TBuiltInSymmetricCryptoFactory() { TBuiltInSymmetricCryptoFactory::RegisterDefaultClasses(); }
  virtual ~TBuiltInSymmetricCryptoFactory() = default;
  // Appends without looking for duplicates. A class added later can't take over a code that an
  // earlier one lists; it only serves codes that are still free.
  void RegisterClass(const TSymmetricCryptoClass& cipherClass) { FClasses.push_back(cipherClass); }
  std::unique_ptr<TBuiltInSymmetricCrypto> CreateInstance(std::int32_t code, std::int32_t mode) const;
  bool IsAlgorithmSupported(std::int32_t code) const;
  bool GetDefaultKeyAndBlockLengths(std::int32_t code, std::int32_t& keyLength, std::int32_t& blockLength) const;
  // Over the classes of the extended factory.
  static bool IsStreamCipher(std::int32_t code);

 protected:
  struct TNoClasses {};
  // For a subclass whose constructor runs its own RegisterDefaultClasses.
  explicit TBuiltInSymmetricCryptoFactory(TNoClasses) {}
  // AES, identity, Blowfish, Twofish, CAST-128, RC2, RC4, SEED, Rabbit, DES,
  // triple DES, Camellia, Serpent and GOST 28147-89, in this order.
  virtual void RegisterDefaultClasses();

 private:
  // Growing FClasses can move its elements, so a pointer into it must not be kept across
  // RegisterClass.
  const TSymmetricCryptoClass* FindClass(std::int32_t code) const;

  std::vector<TSymmetricCryptoClass> FClasses;
};

// The built-in classes and then IDEA.
class TBuiltInExtendedSymmetricCryptoFactory : public TBuiltInSymmetricCryptoFactory {
 public:
  // The tag keeps the base constructor from registering anything, so the override called below
  // builds the whole list and the built-in classes are not entered twice.
  TBuiltInExtendedSymmetricCryptoFactory() : TBuiltInSymmetricCryptoFactory(TNoClasses{}) {
    TBuiltInExtendedSymmetricCryptoFactory::RegisterDefaultClasses();
  }

 protected:
  void RegisterDefaultClasses() override;
};

}  // namespace token::crypto
