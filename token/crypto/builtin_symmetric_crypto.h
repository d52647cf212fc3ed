#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "token/crypto/crypto_key.h"

namespace token::crypto {

// Modes as the built-in ciphers number them.
namespace builtin_mode {
constexpr std::int32_t None = 0, ECB = 1, CBC = 2, CTR = 3, CFB = 4, CCM = 5, GCM = 6;
}

// The run of one built-in cipher over a key: the modes of operation, the
// buffering of partial blocks across updates, PKCS#5 padding and the size
// rules. Subclasses add the block or stream transform and the key schedule.
// An output of none, or a size of 0, asks for the size and consumes nothing.
class TBuiltInSymmetricCrypto {
 public:
  virtual ~TBuiltInSymmetricCrypto() = default;
  TBuiltInSymmetricCrypto(const TBuiltInSymmetricCrypto&) = delete;
  TBuiltInSymmetricCrypto& operator=(const TBuiltInSymmetricCrypto&) = delete;

  virtual void SetKey(TCustomCryptoKey* key);
  virtual void InitializeEncryption();
  virtual void InitializeDecryption();
  void EncryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  void DecryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  void FinalizeEncryption(std::uint8_t* output, std::int32_t& size);
  // A wrong GCM or CCM tag gives size -1 and writes nothing.
  void FinalizeDecryption(std::uint8_t* output, std::int32_t& size);
  // False ends the associated-data phase of GCM and CCM.
  void SetAssociatedDataPhase(bool phase);

  std::int32_t Mode() const { return FMode; }
  std::int32_t BlockSize() const { return FBlockSize; }
  std::int32_t KeySize() const { return FKeySize; }
  bool IsStreamCipher() const { return StreamCipher(); }
  const std::string& AlgorithmOID() const { return FOidText; }

  // Settings made by the provider's context.
  std::int32_t Padding = 0;
  bool CTRLittleEndian = false;
  TBytes Nonce;
  std::int32_t TagSize = 0;
  // Whether associated data is being taken (GCM and CCM).
  bool AssociatedDataPhase() const { return FAssociatedPhase; }
  std::int64_t DeclaredAssociatedSize = 0;
  std::int64_t DeclaredPayloadSize = 0;

 protected:
  TBuiltInSymmetricCrypto(std::int32_t mode, bool streamCipher);

  virtual bool StreamCipher() const { return false; }
  // In place, on one block of BlockSize bytes.
  virtual void EncryptBlock(std::uint8_t* /*block*/) {}
  virtual void DecryptBlock(std::uint8_t* /*block*/) {}
  virtual void EncryptStream(const std::uint8_t* /*input*/, std::uint8_t* /*output*/, std::size_t /*size*/) {}
  virtual void DecryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
    EncryptStream(input, output, size);
  }
  virtual void ExpandKeyForEncryption() {}
  virtual void ExpandKeyForDecryption() { ExpandKeyForEncryption(); }

  [[noreturn]] static void InvalidKeyMaterial();
  void SetMode(std::int32_t mode) { FMode = mode; }
  void SetBlockSize(std::int32_t size) { FBlockSize = size; }
  void SetKeySize(std::int32_t size) { FKeySize = size; }
  void SetOidText(std::string text) { FOidText = std::move(text); }
  TCustomCryptoKey* Key() const { return FKey; }

 private:
  enum class TState { Idle, Encrypting, Decrypting };
  using TBlock = std::array<std::uint8_t, 16>;

  bool Authenticated() const { return FMode == builtin_mode::GCM || FMode == builtin_mode::CCM; }
  bool KeyStreamMode() const { return FMode == builtin_mode::CTR || FMode == builtin_mode::CFB; }
  void StartRun(bool encrypting);
  void CheckVector() const;
  // Whole blocks for ECB, CBC, GCM and CCM; any length for CTR and CFB.
  void RunEncrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t size);
  void RunDecrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t size);
  void RunCtr(const std::uint8_t* input, std::uint8_t* output, std::size_t size);
  void RunCfb(const std::uint8_t* input, std::uint8_t* output, std::size_t size, bool encrypting);
  void IncrementCounter();
  void AuthenticatedBlock(const std::uint8_t* input, std::uint8_t* output, bool encrypting);

  void InitializeGCM();
  void InitializeCCM();
  void GhashBlock(const std::uint8_t* block);
  void FinalizeGcmEncryption(std::uint8_t* output, std::int32_t& size);
  void FinalizeCcmEncryption(std::uint8_t* output, std::int32_t& size);
  void FinalizeGcmDecryption(std::uint8_t* output, std::int32_t& size);
  void FinalizeCcmDecryption(std::uint8_t* output, std::int32_t& size);
  TBlock LengthBlock(std::int64_t payloadBytes) const;
  // The shared steps of the GCM and CCM finals: the size answer (true when
  // the call was only a size query), the tag from the MAC, and the delivery
  // of the plaintext only when the received tag equals it.
  bool AnswerAeadSizeQuery(const std::uint8_t* output, std::int32_t& size, std::size_t needed) const;
  bool AnswerAeadDecryptionSizeQuery(const std::uint8_t* output, std::int32_t& size, std::int64_t plain) const;
  TBlock AuthenticationTag();
  void WriteTag(std::uint8_t* output, std::size_t written, std::int32_t& size);
  void DeliverWhenTagMatches(const TBytes& plainText, std::size_t length, const TBytes& received, std::uint8_t* output,
                             std::int32_t& size);

  std::int32_t FMode = 0;
  TState FState = TState::Idle;
  std::int32_t FKeySize = 0;
  std::int32_t FBlockSize = 0;
  TCustomCryptoKey* FKey = nullptr;
  std::string FOidText;

  TBytes FVector;     // chaining value, counter block or shift register
  TBytes FKeyStream;  // CTR and CFB: the key stream of the current block
  std::size_t FKeyStreamPosition = 0;
  TBytes FPending;   // less than one block of input
  TBytes FHeldBack;  // the last decrypted block while padding is on

  // GCM and CCM.
  bool FAssociatedPhase = false;
  std::int64_t FAssociatedCount = 0;
  std::int64_t FPayloadCount = 0;
  std::int64_t FCounterBlocksLeft = 0;
  TBlock FHashKey{};
  TBlock FMac{};
  TBlock FFirstCounter{};
};

}  // namespace token::crypto
