/*
 * Declares a software crypto provider that runs cipher, hash and public-key work through contexts:
 * an Init call makes one, the matching Update calls feed it, and a Final call ends it. Contexts
 * and keys reach callers as raw pointers while the provider holds the owning pointers, so what a
 * caller has is good only until it is released or the provider is torn down. A context carries a
 * kind tag that tells which of its three possible workers is in use. Algorithms can be named by
 * number or by OID through paired methods. A derived provider changes the set of ciphers by
 * overriding one factory method.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/read_write_lock.h"
#include "token/crypto/builtin_ciphers.h"
#include "token/crypto/builtin_dl_operations.h"
#include "token/crypto/gost2001_key_transport.h"
#include "token/crypto/builtin_rsa.h"
#include "token/crypto/crypto_provider.h"
#include "token/crypto/hash_facility.h"

namespace token::crypto {

// Declared ahead because the context's constructors take a provider pointer, while the provider's
// own declarations further down name the context.
class TBuiltInCryptoProvider;

// The built-in provider's one context class: a symmetric cipher run or a
// hash. It owns the object doing the work.
class TBuiltInCryptoContext : public TCustomCryptoContext {
 public:
  // Numbered from 1, so a zero value never matches a kind. The kind decides which of Cipher,
  // HashObject and PublicKeyOperation makes sense for a context; know it before calling one of
  // them.
  enum class TKind { Symmetric = 1, PublicKey = 2, Hash = 3 };

  // The worker comes in as a unique_ptr by value, so the caller gives it up with the call. The
  // provider is a plain pointer that the context does not own, and it has to outlive the context.
  TBuiltInCryptoContext(TBuiltInCryptoProvider* provider, std::int32_t algorithm,
                        std::unique_ptr<TBuiltInSymmetricCrypto> cipher);
  TBuiltInCryptoContext(TBuiltInCryptoProvider* provider, std::int32_t algorithm, std::unique_ptr<THashObject> hash);
  // Public-key work needs the operation number as well, because the algorithm alone does not tell
  // signing from decrypting: RSA uses one algorithm code for both. A symmetric context keeps its
  // direction in Encrypting instead.
  TBuiltInCryptoContext(TBuiltInCryptoProvider* provider, std::int32_t algorithm, std::int32_t operation,
                        std::unique_ptr<TPublicKeyOperation> operationObject);

  TKind Kind() const { return FKind; }
  // Starts as false, so a context counts as decrypting until whoever sets it up for encryption
  // says otherwise.
  bool Encrypting = false;
  // These three accessors are const yet hand out non-const references, which works because a
  // unique_ptr does not pass constness on to its target. A const context can therefore still have
  // its cipher, hash or key operation moved forward.
  TBuiltInSymmetricCrypto& Cipher() const;
  THashObject& HashObject() const;
  TPublicKeyOperation& PublicKeyOperation() const;
  std::int32_t Operation() const { return FOperation; }
  // Input gathered by the updates of a public-key operation.
  TBytes Spool;

  std::int32_t GetAlgorithm() const override { return FAlgorithm; }
  std::int32_t GetAlgorithmClass() const override;
  std::int32_t GetKeySize() const override;
  // The base class demands these setters, but a context refuses them: ReadOnly is declared
  // noreturn, so such a call never comes back normally. Padding is the exception among these
  // numeric settings and has a working setter of its own.
  void SetKeySize(std::int32_t) override { ReadOnly(); }
  std::int32_t GetBlockSize() const override;
  void SetBlockSize(std::int32_t) override { ReadOnly(); }
  std::int32_t GetDigestSize() const override;
  void SetDigestSize(std::int32_t) override { ReadOnly(); }
  std::int32_t GetMode() const override;
  void SetMode(std::int32_t) override { ReadOnly(); }
  std::int32_t GetPadding() const override;
  void SetPadding(std::int32_t padding) override;
  TBytes GetContextProp(std::span<const std::uint8_t> id, const TBytes& fallback) const override;
  void SetContextProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) override;
  TCustomCryptoContext* Clone() const override;
  // Sizes are 64-bit here, while one update takes a 32-bit count. A 5 GiB input can be estimated
  // in one call, yet has to be fed in at least three updates, since each holds at most 2147483647
  // bytes.
  std::int64_t EstimateOutputSize(std::int64_t inputSize) const override;

 private:
  [[noreturn]] static void ReadOnly();
  TBuiltInCryptoProvider& Provider() const;
  // The properties of each kind of operation.
  void SetTransportProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value);
  void SetRsaProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value);
  void SetPublicKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value);
  void CheckPropertyKind(std::span<const std::uint8_t> id, bool setting) const;
  void SetCipherProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value);

  TKind FKind;
  std::int32_t FAlgorithm;
  // Each constructor receives just one of these three workers, so the other two pointers have
  // nothing to own. FKind tells which one to read.
  std::unique_ptr<TBuiltInSymmetricCrypto> FCipher;
  std::unique_ptr<THashObject> FHash;
  std::unique_ptr<TPublicKeyOperation> FPublicKey;
  // This and the next two pointers are typed views of the object that FPublicKey owns, so
  // scheme-specific settings are reached without a cast. They own nothing, must not be deleted,
  // and would dangle if FPublicKey were replaced without updating them.
  TRSAOperation* FRsa = nullptr;                         // FPublicKey when it is RSA
  TDLSignatureOperation* FSigner = nullptr;              // FPublicKey when it signs DSA, ElGamal, ECDSA or GOST
  TGost2001KeyTransportOperation* FTransport = nullptr;  // FPublicKey when it wraps GOST R 34.10-2001 keys
  std::int32_t FOperation = 0;
};

// The software provider: symmetric ciphers, hashes and keyed hashes, and
// random bytes, and RSA, DSA, ElGamal, ECDSA, ECDH, DH and GOST R 34.10-94
// and -2001. It keeps every key and context it made until they are given
// back.
class TBuiltInCryptoProvider : public TBaseCryptoProvider {
 public:
  TBuiltInCryptoProvider();
  ~TBuiltInCryptoProvider() override;

  static TBuiltInCryptoProvider& Instance();
  // Makes this class the default provider of the default manager.
  static void SetAsDefault();
  // Frees every key and then every context still held, each after
  // OnDestroyObject. Run by the destructor.
  void Deinit() noexcept;
  // The hook through which a derived provider changes the cipher set; the caller owns the returned
  // factory. Called from this class's constructor it would run this version, since virtual calls
  // do not reach a derived class that is not yet built.
  virtual std::unique_ptr<TBuiltInSymmetricCryptoFactory> CreateSymmetricFactory() const;
  // Takes a key made for this provider into its key list.
  TCustomCryptoKey* AdoptKey(std::unique_ptr<TCustomCryptoKey> key);
  // Whether the provider made this key or context and has not freed it yet.
  bool Owns(const TCustomCryptoKey* key);
  bool Owns(const TCustomCryptoContext* context);

  bool IsAlgorithmSupported(std::int32_t algorithm, std::int32_t mode) override;
  bool IsAlgorithmSupportedByOID(TSpan oid, TSpan parameters, std::int32_t mode) override;
  bool IsOperationSupported(std::int32_t operation, std::int32_t algorithm, std::int32_t mode,
                            const TCustomCryptoKey* key, const TPropertyList* params) override;
  bool IsOperationSupportedByOID(std::int32_t operation, TSpan oid, TSpan parameters, std::int32_t mode,
                                 const TCustomCryptoKey* key, const TPropertyList* params) override;
  TBytes GetAlgorithmProperty(std::int32_t algorithm, std::int32_t mode, TSpan propertyId) override;
  TBytes GetAlgorithmPropertyByOID(TSpan oid, TSpan parameters, std::int32_t mode, TSpan propertyId) override;
  std::int32_t GetAlgorithmClass(std::int32_t algorithm) override;
  std::int32_t GetAlgorithmClassByOID(TSpan oid, TSpan parameters) override;

  TCustomCryptoKey* CreateKey(std::int32_t algorithm, std::int32_t mode, const TPropertyList* params) override;
  TCustomCryptoKey* CreateKeyByOID(TSpan oid, TSpan parameters, const TPropertyList* params) override;
  TCustomCryptoKey* CloneKey(TCustomCryptoKey* key) override;
  // The pointer is taken by reference, so the call can change the caller's variable too. Other
  // copies of the same pointer are out of its reach and must not be used once the key is freed.
  void ReleaseKey(TCustomCryptoKey*& key) override;
  // Deleting does nothing beyond releasing here, so an override of ReleaseKey in a derived class
  // changes both calls.
  void DeleteKey(TCustomCryptoKey*& key) override { ReleaseKey(key); }
  TCustomCryptoKey* DecryptKey(TSpan wrapped, TSpan newKeyOid, TSpan newKeyParameters, TCustomCryptoKey* unwrapKey,
                               TSpan unwrapOid, TSpan unwrapParameters, const TPropertyList* params,
                               const TProgressFunc& progress) override;

  TCustomCryptoContext* EncryptInit(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key,
                                    const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* EncryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key,
                                         const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* DecryptInit(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key,
                                    const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* DecryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key,
                                         const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* SignInit(std::int32_t algorithm, TCustomCryptoKey* key, bool detached,
                                 const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* SignInitByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, bool detached,
                                      const TPropertyList* params, const TProgressFunc& progress) override;
  // The signature is given at the start and the signed data follows in the updates. This suits the
  // RSA operation, whose Verify reads the signature from its own field and takes only the data as
  // an argument.
  TCustomCryptoContext* VerifyInit(std::int32_t algorithm, TCustomCryptoKey* key, TSpan signature,
                                   const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* VerifyInitByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan signature,
                                        const TPropertyList* params, const TProgressFunc& progress) override;
  void EncryptUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                     std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                     const TProgressFunc& progress) override;
  void DecryptUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                     std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                     const TProgressFunc& progress) override;
  void SignUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                  std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                  const TProgressFunc& progress) override;
  void VerifyUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                    std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                    const TProgressFunc& progress) override;
  void EncryptFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                    const TPropertyList* params, const TProgressFunc& progress) override;
  void DecryptFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                    const TPropertyList* params, const TProgressFunc& progress) override;
  void SignFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                 const TPropertyList* params, const TProgressFunc& progress) override;
  // The outcome is the returned number. The RSA check reports a mismatch as a verdict and does not
  // throw for it, so callers must look at the value and not take a normal return as a match.
  std::int32_t VerifyFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                           const TPropertyList* params, const TProgressFunc& progress) override;
  TCustomCryptoContext* HashInit(std::int32_t algorithm, TCustomCryptoKey* key, const TPropertyList* params,
                                 const TProgressFunc& progress) override;
  TCustomCryptoContext* HashInitByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, const TPropertyList* params,
                                      const TProgressFunc& progress) override;
  // Returns its bytes directly, unlike the other finals, so there is no output buffer to size
  // beforehand.
  TBytes HashFinal(TCustomCryptoContext* context, const TPropertyList* params, const TProgressFunc& progress) override;
  void HashUpdate(TCustomCryptoContext* context, TSpan input, const TPropertyList* params,
                  const TProgressFunc& progress) override;
  void ReleaseCryptoContext(TCustomCryptoContext*& context) override;
  // Takes the concrete context type, because FContexts holds only that, and returns the base
  // pointer that the Init methods hand out. Ownership stays with the provider.
  TCustomCryptoContext* AdoptContext(std::unique_ptr<TBuiltInCryptoContext> context);

  // Random bytes always come from the operating system's source; seeds are
  // mixed in on top and can never replace it.
  void RandomInit(TSpan seed, const TPropertyList* params) override;
  void RandomSeed(TSpan data) override;
  void RandomGenerate(std::uint8_t* buffer, std::int32_t size) override;
  std::int32_t RandomNumber(std::int32_t maximum) override;

 private:
  TBuiltInCryptoContext& Context(TCustomCryptoContext* context, TBuiltInCryptoContext::TKind kind);
  static bool IsPublicKeyContext(TCustomCryptoContext* context);
  TCustomCryptoContext* PublicKeyInit(std::int32_t algorithm, std::int32_t operation, TCustomCryptoKey* key,
                                      const TPropertyList* params, TSpan signature);
  void PublicKeyUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                       std::uint8_t* output, std::int32_t& outputSize);
  void PublicKeyFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize);
  TCustomCryptoContext* CipherInit(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key,
                                   const TPropertyList* params, bool encrypting);
  std::int32_t CodeOfOID(TSpan oid, bool unknownFails);

  platform::TReadWriteLock FObjectLock;
  platform::TReadWriteLock FRandomLock;
  // The elements are held through unique_ptr, so growth of the vector moves only the pointers. A
  // key or context keeps its address, and raw pointers already handed out stay good while others
  // are added.
  std::vector<std::unique_ptr<TCustomCryptoKey>> FKeys;
  std::vector<std::unique_ptr<TBuiltInCryptoContext>> FContexts;
  TBytes FSeedPool;
  std::uint64_t FRandomCounter = 0;
};

// The default provider of the process: the built-in provider whose cipher
// factory also has IDEA.
class TBuiltInExtendedCryptoProvider : public TBuiltInCryptoProvider {
 public:
  // Being static, this hides the base class's Instance and does not override it: the class named
  // in the call decides which provider comes back. The same holds for SetAsDefault below.
  static TBuiltInExtendedCryptoProvider& Instance();
  static void SetAsDefault();
  std::unique_ptr<TBuiltInSymmetricCryptoFactory> CreateSymmetricFactory() const override;
};

}  // namespace token::crypto
