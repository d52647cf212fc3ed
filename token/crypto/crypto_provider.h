/*
 * Defines the contract between callers and a cryptographic provider. An Init call yields a
 * context, Update feeds data through it, Final completes the operation and ReleaseCryptoContext
 * ends it. The non-virtual one-shot methods chain these steps for callers that hold the whole
 * input in memory. Subclasses supply the pure virtual steps, and override the capability queries
 * so that a manager can find them. Options live in a replaceable object owned by the provider.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "token/crypto/crypto_key.h"

namespace token::crypto {

class TCustomCryptoProviderManager;

// Settings that a provider carries. Subclasses extend it by overriding Init for their defaults and
// Assign for copying; an Assign override should call this one too, or MaxPublicKeySize is left
// uncopied.
class TCustomCryptoProviderOptions {
 public:
  // The call is qualified because virtual dispatch cannot reach a subclass from a base
  // constructor. A subclass with further defaults has to run its own Init from its own
  // constructor.
  TCustomCryptoProviderOptions() { TCustomCryptoProviderOptions::Init(); }
  // Virtual because the provider deletes its options through a pointer to this base.
  virtual ~TCustomCryptoProviderOptions() = default;
  virtual void Init() { MaxPublicKeySize = 8192; }
  virtual void Assign(const TCustomCryptoProviderOptions& source) { MaxPublicKeySize = source.MaxPublicKeySize; }
  // Bits; 0 or less means no limit.
  std::int32_t MaxPublicKeySize = 8192;
};

// A provider of algorithms, keys and contexts. It owns every key and context
// it creates until they are given back through ReleaseKey and
// ReleaseCryptoContext. Buffers come with an in/out size: in, the room; out,
// the bytes written or needed. No buffer, or a size of 0, asks only for the
// size and consumes nothing.
class TCustomCryptoProvider {
 public:
  using TObjectEvent = std::function<void(TCustomCryptoProvider& provider, const void* object)>;
  using TSpan = std::span<const std::uint8_t>;

  TCustomCryptoProvider();
  explicit TCustomCryptoProvider(const TCustomCryptoProviderOptions& options);
  // Frees the options alone. This base keeps no list of keys or contexts, so a subclass that
  // creates them has to free what is left in its own destructor.
  virtual ~TCustomCryptoProvider();
  TCustomCryptoProvider(const TCustomCryptoProvider&) = delete;
  TCustomCryptoProvider& operator=(const TCustomCryptoProvider&) = delete;

  // The manager that registered this provider; none means the default manager.
  TCustomCryptoProviderManager* Manager = nullptr;
  // Starts empty. Calling an empty std::function throws std::bad_function_call, so code that
  // raises the event has to test it first.
  TObjectEvent OnCreateObject;
  TObjectEvent OnDestroyObject;
  // Read by the manager when it walks its list: a disabled provider is passed over there, but the
  // default provider is still asked first by the GetSuitableProvider calls.
  bool Enabled = true;
  // Dereferences without a test, so FOptions must not be null. The reference goes stale once
  // SetOptions replaces the object.
  TCustomCryptoProviderOptions& Options() { return *FOptions; }
  const TCustomCryptoProviderOptions& Options() const { return *FOptions; }

  // The options object a provider of this class starts with (MaxPublicKeySize
  // 8192). A subclass with options of its own hides it and passes its own to
  // SetOptions.
  static std::unique_ptr<TCustomCryptoProviderOptions> CreateOptions();

  // Raises "Failed to instantiate the type" unless a subclass can copy itself.
  virtual std::unique_ptr<TCustomCryptoProvider> Clone() const;

  // The base answers false to these capability queries. The manager picks a provider by them, so a
  // subclass that leaves one as it is will not be chosen through it.
  virtual bool IsAlgorithmSupported(std::int32_t algorithm, std::int32_t mode);
  virtual bool IsAlgorithmSupportedByOID(TSpan oid, TSpan parameters, std::int32_t mode);
  // The manager's GetSuitableProvider asks this and not IsAlgorithmSupported, so a subclass has to
  // keep the two answers consistent.
  virtual bool IsOperationSupported(std::int32_t operation, std::int32_t algorithm, std::int32_t mode,
                                    const TCustomCryptoKey* key, const TPropertyList* params);
  virtual bool IsOperationSupportedByOID(std::int32_t operation, TSpan oid, TSpan parameters, std::int32_t mode,
                                         const TCustomCryptoKey* key, const TPropertyList* params);
  // Throws in the base. The manager calls it once the matching support query has answered true, so
  // a subclass that answers true there should override this as well.
  virtual TBytes GetAlgorithmProperty(std::int32_t algorithm, std::int32_t mode, TSpan propertyId);
  virtual TBytes GetAlgorithmPropertyByOID(TSpan oid, TSpan parameters, std::int32_t mode, TSpan propertyId);
  virtual std::int32_t GetAlgorithmClass(std::int32_t algorithm) = 0;
  virtual std::int32_t GetAlgorithmClassByOID(TSpan oid, TSpan parameters) = 0;
  // The base ignores fallback and throws, so it is up to an override to decide when fallback is
  // used.
  virtual TBytes GetProviderProp(TSpan propertyId, const TBytes& fallback);
  virtual void SetProviderProp(TSpan propertyId, TSpan value);

  virtual TCustomCryptoKey* CreateKey(std::int32_t algorithm, std::int32_t mode, const TPropertyList* params) = 0;
  virtual TCustomCryptoKey* CreateKeyByOID(TSpan oid, TSpan parameters, const TPropertyList* params) = 0;
  virtual TCustomCryptoKey* CloneKey(TCustomCryptoKey* key) = 0;
  // Frees a key of this provider and clears the variable; other keys stay.
  virtual void ReleaseKey(TCustomCryptoKey*& key) = 0;
  virtual void DeleteKey(TCustomCryptoKey*& key) = 0;
  // Unwraps an encrypted key with unwrapKey, then creates a key of the new
  // algorithm holding the result.
  virtual TCustomCryptoKey* DecryptKey(TSpan wrapped, TSpan newKeyOid, TSpan newKeyParameters,
                                       TCustomCryptoKey* unwrapKey, TSpan unwrapOid, TSpan unwrapParameters,
                                       const TPropertyList* params, const TProgressFunc& progress) = 0;

  // Begins the streaming form: the returned context goes to EncryptUpdate with the data, to
  // EncryptFinal, then to ReleaseCryptoContext. The caller does the release, also after a failure
  // in between.
  virtual TCustomCryptoContext* EncryptInit(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key,
                                            const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual TCustomCryptoContext* EncryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key,
                                                 const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual TCustomCryptoContext* DecryptInit(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key,
                                            const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual TCustomCryptoContext* DecryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key,
                                                 const TPropertyList* params, const TProgressFunc& progress) = 0;
  // detached is fixed at Init because Update and Final take no such flag.
  virtual TCustomCryptoContext* SignInit(std::int32_t algorithm, TCustomCryptoKey* key, bool detached,
                                         const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual TCustomCryptoContext* SignInitByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, bool detached,
                                              const TPropertyList* params, const TProgressFunc& progress) = 0;
  // An empty signature asks for message recovery.
  virtual TCustomCryptoContext* VerifyInit(std::int32_t algorithm, TCustomCryptoKey* key, TSpan signature,
                                           const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual TCustomCryptoContext* VerifyInitByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan signature,
                                                const TPropertyList* params, const TProgressFunc& progress) = 0;

  // outputSize has to be set to the free room before each call, since the previous call left its
  // own count there. Advance output by that count as well: 64 bytes written into a buffer of 100
  // leave 36 for the next call.
  virtual void EncryptUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                             std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                             const TProgressFunc& progress) = 0;
  virtual void DecryptUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                             std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                             const TProgressFunc& progress) = 0;
  virtual void SignUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                          std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                          const TProgressFunc& progress) = 0;
  // Detached verification also passes through here, first with no buffer and then with one. An
  // implementation therefore has to support the size query and must not take the input into
  // account twice.
  virtual void VerifyUpdate(TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                            std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                            const TProgressFunc& progress) = 0;
  // Output may still come at this step, so leave room after the last Update. The one-shot Encrypt
  // hands it the rest of the same buffer.
  virtual void EncryptFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                            const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual void DecryptFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                            const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual void SignFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                         const TPropertyList* params, const TProgressFunc& progress) = 0;
  // A verification result (verdict::...).
  virtual std::int32_t VerifyFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                                   const TPropertyList* params, const TProgressFunc& progress) = 0;

  // One-shot forms, through Init, Update and Final; the context is released
  // in every case.
  void Encrypt(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key, TSpan input, std::uint8_t* output,
               std::int32_t& outputSize, const TPropertyList* params, const TProgressFunc& progress = {});
  void EncryptByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key, TSpan input,
                    std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                    const TProgressFunc& progress = {});
  // A first call with no output puts an estimate in outputSize to allocate from; a second call
  // replaces it with the bytes written, which can be fewer.
  void Decrypt(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key, TSpan input, std::uint8_t* output,
               std::int32_t& outputSize, const TPropertyList* params, const TProgressFunc& progress = {});
  void DecryptByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key, TSpan input,
                    std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                    const TProgressFunc& progress = {});
  void Sign(std::int32_t algorithm, TCustomCryptoKey* key, bool detached, TSpan input, std::uint8_t* output,
            std::int32_t& outputSize, const TPropertyList* params, const TProgressFunc& progress = {});
  void SignByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, bool detached, TSpan input, std::uint8_t* output,
                 std::int32_t& outputSize, const TPropertyList* params, const TProgressFunc& progress = {});
  // Update receives output before VerifyFinal gives the verdict, so do not rely on the content
  // until the returned value has been examined.
  std::int32_t Verify(std::int32_t algorithm, TCustomCryptoKey* key, TSpan input, std::uint8_t* output,
                      std::int32_t& outputSize, const TPropertyList* params, const TProgressFunc& progress = {});
  std::int32_t VerifyByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan input, std::uint8_t* output,
                           std::int32_t& outputSize, const TPropertyList* params, const TProgressFunc& progress = {});
  // Takes the signature apart from the data and returns no content, so there is no size to query:
  // a call always attempts the full verification.
  std::int32_t VerifyDetached(std::int32_t algorithm, TCustomCryptoKey* key, TSpan input, TSpan signature,
                              const TPropertyList* params, const TProgressFunc& progress = {});
  std::int32_t VerifyDetachedByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan input, TSpan signature,
                                   const TPropertyList* params, const TProgressFunc& progress = {});

  virtual TCustomCryptoContext* HashInit(std::int32_t algorithm, TCustomCryptoKey* key, const TPropertyList* params,
                                         const TProgressFunc& progress) = 0;
  virtual TCustomCryptoContext* HashInitByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key,
                                              const TPropertyList* params, const TProgressFunc& progress) = 0;
  // Returns the result by value, so there is no size query as in the other Final calls.
  virtual TBytes HashFinal(TCustomCryptoContext* context, const TPropertyList* params,
                           const TProgressFunc& progress) = 0;
  virtual void HashUpdate(TCustomCryptoContext* context, TSpan input, const TPropertyList* params,
                          const TProgressFunc& progress) = 0;
  TBytes Hash(std::int32_t algorithm, TCustomCryptoKey* key, TSpan input, const TPropertyList* params,
              const TProgressFunc& progress = {});
  TBytes HashByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan input, const TPropertyList* params,
                   const TProgressFunc& progress = {});
  // Takes the pointer by reference so that an implementation can clear the variable. The one-shot
  // code calls it from a destructor, so an override should not let an exception out.
  virtual void ReleaseCryptoContext(TCustomCryptoContext*& context) = 0;

  virtual void RandomInit(TSpan seed, const TPropertyList* params) = 0;
  virtual void RandomSeed(TSpan data) = 0;
  virtual void RandomGenerate(std::uint8_t* buffer, std::int32_t size) = 0;
  virtual std::int32_t RandomNumber(std::int32_t maximum) = 0;

 protected:
  // Subclasses with options of their own put them in place here.
  void SetOptions(std::unique_ptr<TCustomCryptoProviderOptions> options) { FOptions = std::move(options); }

 private:
  // The callables stand for Init, Update and Final, which lets the number and OID forms of
  // Encrypt, Decrypt, Sign and Verify share one flow. The body is in the .cpp, so callers have to
  // be there too.
  template <typename TInit, typename TUpdate, typename TFinal>
  void RunOneShot(TInit init, TUpdate update, TFinal final, TSpan input, std::uint8_t* output,
                  std::int32_t& outputSize);

  // Holds an object from construction on; a subclass must not pass null to SetOptions.
  std::unique_ptr<TCustomCryptoProviderOptions> FOptions;
};

// The base of the built-in providers; adds nothing.
class TBaseCryptoProvider : public TCustomCryptoProvider {
 public:
  using TCustomCryptoProvider::TCustomCryptoProvider;
};

// The base of providers that work outside the process (the token).
class TExternalCryptoProvider : public TBaseCryptoProvider {
 public:
  using TBaseCryptoProvider::TBaseCryptoProvider;
};

}  // namespace token::crypto
