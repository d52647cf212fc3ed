/*
 * Declares a crypto provider that fits a PKCS#11 token into the library's general provider
 * interface, together with its options and error type. Callers name an algorithm by number or OID,
 * get a key or context back as a base-class pointer, and pass that pointer to the later calls. An
 * operation goes through an Init, its Update calls and a Final, and its context is then given up
 * through ReleaseCryptoContext. The provider owns the keys and contexts behind those pointers, and
 * it ties them to one module and one session handle. Calls into the module can go through
 * TokenCall, which decides from the options whether they run under a lock.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_write_lock.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/crypto_provider.h"
#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

// Forward declarations are enough for the pointers and references below. Code that looks inside
// these types, or destroys the elements of FKeys and FContexts, needs their full definitions.
class TPKCS11Module;
class TPKCS11SessionInfo;
class TPKCS11AttributeList;
class TPKCS11CryptoKey;
class TPKCS11CryptoContext;

// Adds no state and inherits the base constructors, so a handler for crypto::ECryptoProviderError
// catches this one too. Catch this type first where token errors need their own treatment.
class EPKCS11CryptoProviderError : public crypto::ECryptoProviderError {
 public:
  using crypto::ECryptoProviderError::ECryptoProviderError;
};

class TPKCS11CryptoProviderOptions : public crypto::TCustomCryptoProviderOptions {
 public:
  // Virtual dispatch does not reach a further derived class during construction, so the call names
  // this class's Init outright. A subclass with its own Init has to call it from its own
  // constructor.
  TPKCS11CryptoProviderOptions() { TPKCS11CryptoProviderOptions::Init(); }
  void Init() override;
  // Copies everything from options of this class, only the base field from others.
  void Assign(const crypto::TCustomCryptoProviderOptions& source) override;

  // These initialisers run before the constructor body calls Init, so a value that Init assigns
  // wins over the one written here. Check both places when changing a default.
  bool UsePublicKeyAlgorithms = true;
  bool UseSymmetricAlgorithms = false;
  bool UseHashAlgorithms = false;
  bool AllowPublicKeyEncryptAndVerify = false;
  bool PreferHashSignMechanisms = false;
  bool KeepPublicKeysInMemory = true;
  // TokenCall reads this on each call, so a change applies from the next call on. Set it before
  // threads share the provider: a call that began while it was false holds no lock and can overlap
  // a later one that does.
  bool SerializeTokenCalls = false;
  bool ReportAllAlgorithmsSupported = false;
  bool FitDecryptInputToModulus = true;
  // Given to C_Login as CKU_CONTEXT_SPECIFIC before an operation on a key
  // that demands it; empty means never.
  std::string ContextSpecificPIN;
};

// What the token is about to be asked to create, for OnBeforeCreateObject.
enum class TPKCS11ObjectCreation : int {
  KeyPair = 0,
  SecretKey = 1,
  PublicKey = 2,
  PrivateKey = 3,
  DHPublicKey = 4,
  SecretFromValue = 5,
};

// A provider whose keys are objects on a PKCS#11 token and whose operations
// run on the token: the private key of an asymmetric pair is used there and
// never read. One provider serves one session; the token storage gives each
// session a clone of its template provider.
class TPKCS11CryptoProvider : public crypto::TExternalCryptoProvider {
 public:
  using TBeforeCreateObject =
      std::function<void(TPKCS11CryptoProvider& sender, TPKCS11CryptoKey& key, TPKCS11ObjectCreation kind,
                         TPKCS11AttributeList* first, TPKCS11AttributeList* second)>;

  TPKCS11CryptoProvider();
  // Has to be defined where the key and context classes are complete, since destroying the
  // unique_ptr elements needs their destructors. Deinit is noexcept, which suits a destructor: an
  // exception leaving either would end the process.
  ~TPKCS11CryptoProvider() override;

  // A new options object of this provider's kind.
  static std::unique_ptr<TPKCS11CryptoProviderOptions> CreateOptions();
  // Frees every key and context still held and gives the module back to the
  // shared list; the provider then holds nothing. Run by the destructor.
  void Deinit() noexcept;

  // The process-wide instance, registered with the default manager on first use.
  static TPKCS11CryptoProvider& Instance();
  // Makes this class the default provider of the default manager.
  static void SetAsDefault();

  // Narrows the options to this provider's own class, so the object behind it must be of that
  // kind, such as one from CreateOptions.
  TPKCS11CryptoProviderOptions& TokenOptions();
  const TPKCS11CryptoProviderOptions& TokenOptions() const;
  // Optional hook before the token creates or generates objects; the handler
  // may add attributes.
  TBeforeCreateObject OnBeforeCreateObject;

  // The vectors of unique_ptr rule out plain copying, so this is the way to get a second provider.
  // The caller owns the result.
  std::unique_ptr<crypto::TCustomCryptoProvider> Clone() const override;

  bool IsAlgorithmSupported(std::int32_t algorithm, std::int32_t mode) override;
  bool IsAlgorithmSupportedByOID(TSpan oid, TSpan parameters, std::int32_t mode) override;
  bool IsOperationSupported(std::int32_t operation, std::int32_t algorithm, std::int32_t mode,
                            const crypto::TCustomCryptoKey* key, const crypto::TPropertyList* params) override;
  bool IsOperationSupportedByOID(std::int32_t operation, TSpan oid, TSpan parameters, std::int32_t mode,
                                 const crypto::TCustomCryptoKey* key, const crypto::TPropertyList* params) override;
  crypto::TBytes GetAlgorithmProperty(std::int32_t algorithm, std::int32_t mode, TSpan propertyId) override;
  crypto::TBytes GetAlgorithmPropertyByOID(TSpan oid, TSpan parameters, std::int32_t mode, TSpan propertyId) override;
  std::int32_t GetAlgorithmClass(std::int32_t algorithm) override;
  std::int32_t GetAlgorithmClassByOID(TSpan oid, TSpan parameters) override;
  crypto::TBytes GetProviderProp(TSpan propertyId, const crypto::TBytes& fallback) override;
  void SetProviderProp(TSpan propertyId, TSpan value) override;

  // The caller gets a bare pointer while the provider keeps ownership through FKeys. Never delete
  // it directly, or the key would be freed a second time when FKeys drops it. The pointer is dead
  // after Deinit or the provider's destruction, even if it was never released.
  crypto::TCustomCryptoKey* CreateKey(std::int32_t algorithm, std::int32_t mode,
                                      const crypto::TPropertyList* params) override;
  crypto::TCustomCryptoKey* CreateKeyByOID(TSpan oid, TSpan parameters, const crypto::TPropertyList* params) override;
  crypto::TCustomCryptoKey* CloneKey(crypto::TCustomCryptoKey* key) override;
  // Taking the pointer by reference lets the call change the caller's variable. Other copies of
  // the pointer are not reached by that and must not be used afterwards.
  void ReleaseKey(crypto::TCustomCryptoKey*& key) override;
  void DeleteKey(crypto::TCustomCryptoKey*& key) override;
  crypto::TCustomCryptoKey* DecryptKey(TSpan wrapped, TSpan newKeyOid, TSpan newKeyParameters,
                                       crypto::TCustomCryptoKey* unwrapKey, TSpan unwrapOid, TSpan unwrapParameters,
                                       const crypto::TPropertyList* params,
                                       const crypto::TProgressFunc& progress) override;

  // The returned context stays owned by the provider, in FContexts. Hand it back through
  // ReleaseCryptoContext instead of deleting it.
  crypto::TCustomCryptoContext* EncryptInit(std::int32_t algorithm, std::int32_t mode, crypto::TCustomCryptoKey* key,
                                            const crypto::TPropertyList* params,
                                            const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* EncryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode,
                                                 crypto::TCustomCryptoKey* key, const crypto::TPropertyList* params,
                                                 const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* DecryptInit(std::int32_t algorithm, std::int32_t mode, crypto::TCustomCryptoKey* key,
                                            const crypto::TPropertyList* params,
                                            const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* DecryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode,
                                                 crypto::TCustomCryptoKey* key, const crypto::TPropertyList* params,
                                                 const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* SignInit(std::int32_t algorithm, crypto::TCustomCryptoKey* key, bool detached,
                                         const crypto::TPropertyList* params,
                                         const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* SignInitByOID(TSpan oid, TSpan parameters, crypto::TCustomCryptoKey* key, bool detached,
                                              const crypto::TPropertyList* params,
                                              const crypto::TProgressFunc& progress) override;
  // The signature is supplied here, before any data, because neither VerifyUpdate nor VerifyFinal
  // has a parameter for it.
  crypto::TCustomCryptoContext* VerifyInit(std::int32_t algorithm, crypto::TCustomCryptoKey* key, TSpan signature,
                                           const crypto::TPropertyList* params,
                                           const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* VerifyInitByOID(TSpan oid, TSpan parameters, crypto::TCustomCryptoKey* key,
                                                TSpan signature, const crypto::TPropertyList* params,
                                                const crypto::TProgressFunc& progress) override;

  // Sizes are signed 32-bit, so one call takes at most 2,147,483,647 bytes and longer data must be
  // split. An input of 5 GiB (5,368,709,120 bytes), for example, needs at least three calls on the
  // same context.
  void EncryptUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                     std::uint8_t* output, std::int32_t& outputSize, const crypto::TPropertyList* params,
                     const crypto::TProgressFunc& progress) override;
  void DecryptUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                     std::uint8_t* output, std::int32_t& outputSize, const crypto::TPropertyList* params,
                     const crypto::TProgressFunc& progress) override;
  void SignUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                  std::uint8_t* output, std::int32_t& outputSize, const crypto::TPropertyList* params,
                  const crypto::TProgressFunc& progress) override;
  void VerifyUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input, std::int32_t inputSize,
                    std::uint8_t* output, std::int32_t& outputSize, const crypto::TPropertyList* params,
                    const crypto::TProgressFunc& progress) override;
  void EncryptFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                    const crypto::TPropertyList* params, const crypto::TProgressFunc& progress) override;
  void DecryptFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                    const crypto::TPropertyList* params, const crypto::TProgressFunc& progress) override;
  void SignFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                 const crypto::TPropertyList* params, const crypto::TProgressFunc& progress) override;
  // Unlike the other Final calls that fill a buffer, this one returns a value, and the outcome of
  // the check has to be read from it.
  std::int32_t VerifyFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                           const crypto::TPropertyList* params, const crypto::TProgressFunc& progress) override;

  crypto::TCustomCryptoContext* HashInit(std::int32_t algorithm, crypto::TCustomCryptoKey* key,
                                         const crypto::TPropertyList* params,
                                         const crypto::TProgressFunc& progress) override;
  crypto::TCustomCryptoContext* HashInitByOID(TSpan oid, TSpan parameters, crypto::TCustomCryptoKey* key,
                                              const crypto::TPropertyList* params,
                                              const crypto::TProgressFunc& progress) override;
  crypto::TBytes HashFinal(crypto::TCustomCryptoContext* context, const crypto::TPropertyList* params,
                           const crypto::TProgressFunc& progress) override;
  void HashUpdate(crypto::TCustomCryptoContext* context, TSpan input, const crypto::TPropertyList* params,
                  const crypto::TProgressFunc& progress) override;
  void ReleaseCryptoContext(crypto::TCustomCryptoContext*& context) override;

  void RandomInit(TSpan seed, const crypto::TPropertyList* params) override;
  void RandomSeed(TSpan data) override;
  void RandomGenerate(std::uint8_t* buffer, std::int32_t size) override;
  std::int32_t RandomNumber(std::int32_t maximum) override;

  // For the keys and contexts of this provider.
  TPKCS11Module* Module() const { return FModule; }
  // Returns a reference and so cannot express "no module". Use it where the work cannot go on
  // without one, and Module() where null is an expected answer.
  TPKCS11Module& RequireModule() const;
  CK_SESSION_HANDLE SessionHandle() const { return FSessionHandle; }
  // The module's open session with that handle, none when there is none.
  TPKCS11SessionInfo* FindSession(CK_SESSION_HANDLE handle) const;
  // The counterpart of FindSession for callers that cannot continue without the session, as a
  // reference leaves no room for a null result.
  TPKCS11SessionInfo& RequireSession(CK_SESSION_HANDLE handle) const;
  // Runs a call into the module, under the token lock when calls are serialised.
  template <typename F>
  auto TokenCall(F&& call) {
    // Without serialising, the callable runs at once and no lock is touched. Both returns yield
    // the callable's own result, so the deduced types agree, and a callable returning void works
    // too. Plain auto returns by value, so a reference result is copied.
    if (!TokenOptions().SerializeTokenCalls) return call();
    // Held until call() has finished, including when it throws. Keep the callable short and do not
    // use TokenCall inside it, as that would ask for the write lock while it is already held. The
    // lock belongs to this object, so it orders only calls made through this provider.
    platform::TWriteLock lock(FTokenLock);
    return call();
  }
  // Logs in for one operation on a key object that always asks for the PIN.
  void ContextSpecificLogin(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object);
  bool OwnsKey(const crypto::TCustomCryptoKey* key) const;
  // OnBeforeCreateObject is optional, and invoking an empty std::function throws
  // std::bad_function_call, so the hook must be tested before it is run.
  void BeforeCreateObject(TPKCS11CryptoKey& key, TPKCS11ObjectCreation kind, TPKCS11AttributeList* first,
                          TPKCS11AttributeList* second);

 private:
  // Turns the base-class pointer that the public methods receive into this provider's own context
  // type.
  TPKCS11CryptoContext& Context(crypto::TCustomCryptoContext* context) const;
  // Takes over the context and returns the bare pointer that an Init method can pass to its
  // caller. The argument is empty once moved in, so use the returned pointer from then on.
  TPKCS11CryptoContext* AddContext(std::unique_ptr<TPKCS11CryptoContext> context);
  void SetModulePath(const std::string& path);
  void RsaDecrypt(TPKCS11CryptoContext& context, std::uint8_t* output, std::int32_t& size);
  crypto::TBytes SignStep(TPKCS11CryptoContext& context, const crypto::TBytes& digest, bool sizeOnly,
                          std::int32_t& needed);
  crypto::TBytes ContextDigest(TPKCS11CryptoContext& context);
  void StartHashSign(TPKCS11CryptoContext& context);
  crypto::TCustomCryptoProviderManager& EffectiveManager() const;

  // Growth of the vector moves the unique_ptrs, not the objects they own, so pointers already
  // handed out stay valid. Members are destroyed in reverse order: the locks go first, then the
  // contexts, then the keys. Deinit therefore has to empty both lists while the locks still exist.
  std::vector<std::unique_ptr<TPKCS11CryptoKey>> FKeys;
  std::vector<std::unique_ptr<TPKCS11CryptoContext>> FContexts;
  // Mutable so that const methods can lock too. It is separate from FTokenLock, which TokenCall
  // may hold for as long as the token takes to answer.
  mutable platform::TReadWriteLock FListLock;
  mutable platform::TReadWriteLock FTokenLock;
  std::string FDLLPath;
  // Not owned: the module comes from a shared list and goes back to it in Deinit, so it must not
  // be deleted here. Null means no module is attached.
  TPKCS11Module* FModule = nullptr;
  // Zero is the invalid handle in PKCS#11, so a new provider starts without a session. A handle
  // has meaning only for the module that issued it, so this value and FModule must change
  // together.
  CK_SESSION_HANDLE FSessionHandle = 0;
};

}  // namespace token::pkcs11
