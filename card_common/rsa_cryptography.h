/*
 * Declares the storage and interface shared by public-key ciphers, and RSA on top of it. Each key
 * exists as text in the base, and CanSign, CanVerify, CanEncrypt and CanDecrypt only ask whether
 * that text is empty. The RSA class also holds the numbers as giants for its arithmetic.
 * PublicKeyChanged and PrivateKeyChanged are the virtual hooks between the two levels: the base
 * versions fire the notifications, and RSA overrides them. Digests and the prime generator are raw
 * pointers, so the caller must keep them alive while they are set.
 */
#pragma once

#include <memory>
#include <utility>

#include "card_common/cryptography.h"
#include "card_common/digest.h"
#include "card_common/giant.h"
#include "card_common/prime_generator.h"

namespace card_common {

// Base of the public-key ciphers: keys as hexadecimal DER text, digests for
// padding and signatures, the last signature.
class TAsymCryptography : public TCryptography {
 public:
  TAsymCryptography();

  const std::string& PublicKeyBitValue() const { return FPublicKey; }
  void SetPublicKeyBitValue(const std::string& text);
  const std::string& PrivateKeyBitValue() const { return FPrivateKey; }
  void SetPrivateKeyBitValue(const std::string& text);

  virtual std::string GetSignatureAlgorithm() const;
  virtual void SetSignatureAlgorithm(const std::string& oid) { FSignatureAlgorithm = oid; }

  // Not owned; may be null.
  TDigest* EncryptingDigest = nullptr;
  // Also a raw pointer: reset it to null before destroying the digest it points to.
  TDigest* SigningDigest = nullptr;
  // Lines "digest identifier=signature identifier".
  std::vector<std::string> SigningDigestMap;
  // Sign returns nothing, so its result is picked up here; Verify takes the signature as an
  // argument instead.
  std::vector<std::uint8_t> SignatureData;

  TNotifyEvent OnChangePublicKey, OnChangePrivateKey;
  // Not fired by any operation of this library; kept for applications.
  TNotifyEvent OnBeforeSign, OnAfterSign, OnBeforeVerify, OnAfterVerify;

  // Describes a signature that matched. There is no success flag because a mismatch leaves Verify
  // by exception.
  struct TVerified {
    std::string DigestHex;
    std::string DigestOid;
  };
  virtual void Sign(std::span<const std::uint8_t> data) = 0;
  // Raises ErrorCipher when the signature does not match the data.
  virtual TVerified Verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) = 0;
  virtual int PublicKeySize() const = 0;
  virtual int PrivateKeySize() const = 0;
  // Depends on the key text alone; whether SigningDigest is set plays no part in the answer.
  virtual bool CanSign() const { return !FPrivateKey.empty(); }
  virtual bool CanVerify() const { return !FPublicKey.empty(); }
  void LoadPublicKey(const std::filesystem::path& fileName);
  void SavePublicKey(const std::filesystem::path& fileName) const;
  void LoadPrivateKey(const std::filesystem::path& fileName);
  void SavePrivateKey(const std::filesystem::path& fileName) const;

 protected:
  // An override that does not call this version must fire the notification itself, or listeners
  // miss the change.
  virtual void PublicKeyChanged() { Notify(OnChangePublicKey); }
  virtual void PrivateKeyChanged() { Notify(OnChangePrivateKey); }

 private:
  std::string FPublicKey;
  std::string FPrivateKey;
  // The initial value is the standard identifier of PKCS#1 v1.5 signatures over SHA-1.
  std::string FSignatureAlgorithm = "1.2.840.113549.1.1.5";
};

enum class TRSAEncryptionScheme { esPkcs1 = 0, esOaep = 1, esPlain = 2 };

// RSA with keys given as hexadecimal modulus and exponent: PKCS#1 v1.5 and
// OAEP encryption, unpadded blocks, PKCS#1 v1.5 signatures, key generation.
class TRSACryptography : public TAsymCryptography {
 public:
  TRSACryptography();

  TRSAEncryptionScheme EncryptionScheme() const { return FScheme; }
  void SetEncryptionScheme(TRSAEncryptionScheme scheme);
  // Unpadded blocks only: encrypt with (d, private modulus), decrypt with
  // (e, public modulus).
  bool EncryptedByPrivKey = false;
  const std::string& EncodingParam() const { return FEncodingParam; }
  void SetEncodingParam(const std::string& label);
  std::string SeedHexStr() const;
  void SetSeedHexStr(const std::string& hex);
  int SmallPublicExp() const { return FSmallPublicExp; }
  void SetSmallPublicExp(int exponent);
  // Not owned; needed by GenerateKeys.
  TPrimeGenerator* PrimeGenerator = nullptr;

  void SetPublicKey(const std::string& modulusHex, const std::string& exponentHex);
  void SetPrivateKey(const std::string& modulusHex, const std::string& exponentHex);
  // Modulus first, exponent second, matching the arguments of SetPublicKey. KeyEHexStr and
  // KeyNPubHexStr pick their half by position, so the order must not change.
  std::pair<std::string, std::string> GetPublicKey() const;
  std::pair<std::string, std::string> GetPrivateKey() const;

  std::string KeyEHexStr() const { return GetPublicKey().second; }
  void SetKeyEHexStr(const std::string& hex);
  std::string KeyNPubHexStr() const { return GetPublicKey().first; }
  void SetKeyNPubHexStr(const std::string& hex);
  std::string KeyDHexStr() const { return GetPrivateKey().second; }
  void SetKeyDHexStr(const std::string& hex);
  std::string KeyNPrivHexStr() const { return GetPrivateKey().first; }
  void SetKeyNPrivHexStr(const std::string& hex);
  // The primes are read and written directly as giants. Setting one does not touch the key text
  // and fires no change notification.
  std::string PrimePHexStr() const { return GiantToHex(*FP, false); }
  void SetPrimePHexStr(const std::string& hex) { HexToGiant(hex, *FP); }
  std::string PrimeQHexStr() const { return GiantToHex(*FQ, false); }
  void SetPrimeQHexStr(const std::string& hex) { HexToGiant(hex, *FQ); }

  TNotifyEvent OnChangeScheme, OnChangeEncodingParam, OnChangeSeed, OnChangeSmallPubExp;

  void GenerateKeys(int sizeInBytes) override;
  // Lines of "n", "npub", "npriv", "e" and "d".
  void LoadKeys(const std::filesystem::path& fileName) override;
  void SaveKeys(const std::filesystem::path& fileName) override;
  int MinKeySize() const override;
  // In bytes, so the largest modulus is 512 * 8 = 4096 bits.
  int MaxKeySize() const override { return 512; }
  bool CanEncrypt() const override { return !PublicKeyBitValue().empty(); }
  bool CanDecrypt() const override { return !PrivateKeyBitValue().empty(); }
  // The argument is ignored and false is passed on, because padded output is longer than its
  // input: with a 128-byte modulus, PKCS#1 v1.5 turns at most 117 bytes into a block of 128.
  void SetCipherInPlace(bool) override { TCryptography::SetCipherInPlace(false); }

  void Sign(std::span<const std::uint8_t> data) override;
  TVerified Verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) override;
  int PublicKeySize() const override;
  int PrivateKeySize() const override;

 protected:
  void EncryptData(std::span<std::uint8_t> buffer) override;
  void DecryptData(std::span<std::uint8_t> buffer) override;
  void PublicKeyChanged() override;
  void PrivateKeyChanged() override;

 private:
  struct TKeyParts {
    std::string Modulus;
    std::string Exponent;
  };
  // Inverse of BuildKeyText; a change to the text format has to be made in both.
  static TKeyParts ParseKeyText(const std::string& text);
  static std::string BuildKeyText(const std::string& modulusHex, const std::string& exponentHex);

  // The length is passed in because a number loses its leading zero bytes while an RSA block has a
  // fixed width: a result of 5 in a 128-byte block needs 127 zero bytes before it.
  std::vector<std::uint8_t> PowerBlock(std::span<const std::uint8_t> block, const TGiant& exponent,
                                       const TGiant& modulus, std::size_t outputLength) const;
  void EncryptPlain(std::span<const std::uint8_t> data);
  void DecryptPlain(std::span<const std::uint8_t> data);
  void EncryptPkcs1(std::span<const std::uint8_t> data);
  void DecryptPkcs1(std::span<const std::uint8_t> data);
  // OAEP uses up two digest lengths plus two bytes of each block: a 128-byte modulus and a 20-byte
  // digest leave 128 - 40 - 2 = 86 bytes for data.
  void EncryptOaep(std::span<const std::uint8_t> data);
  void DecryptOaep(std::span<const std::uint8_t> data);
  int CheckPkcs1Bits(int bits) const;
  int OaepDigestSize(int bits) const;
  std::vector<std::uint8_t> Mgf1(std::span<const std::uint8_t> seed, std::size_t length) const;
  std::vector<std::uint8_t> DigestOf(TDigest& digest, std::span<const std::uint8_t> data) const;

  // The inline prime accessors dereference FP and FQ unchecked, so both must exist as long as the
  // object does. Unique ownership also makes the class non-copyable.
  std::unique_ptr<TGiant> FPublicModulus, FE, FPrivateModulus, FD, FP, FQ;
  TRSAEncryptionScheme FScheme = TRSAEncryptionScheme::esPkcs1;
  std::string FEncodingParam;
  std::vector<std::uint8_t> FSeed;
  int FSmallPublicExp = 0;
};

}  // namespace card_common
