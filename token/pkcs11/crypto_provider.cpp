/*
 * Binds the general crypto provider interface to a PKCS#11 module and one of its sessions, and
 * decides which algorithms and operations go to the token. The provider owns the keys and contexts
 * it hands out: they sit in two lists under FListLock, and callers give them back through the
 * release methods. A module path has to be set first and a session handle after it; without them
 * support queries answer no and token calls throw. An operation passes the support check, gets a
 * context, collects or forwards its input in the update steps and finishes in the final step. RSA
 * decryption is held back until that final step.
 */
#include "token/pkcs11/crypto_provider.h"

#include <algorithm>
#include <cctype>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_provider_manager.h"
#include "token/pkcs11/algorithm_converter.h"
#include "token/pkcs11/attributes.h"
#include "token/pkcs11/crypto_context.h"
#include "token/pkcs11/crypto_key.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/module_list.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/slot.h"
#include "token/pkcs11/token_properties.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
namespace op = crypto::op;
using crypto::FormatMessage;

// Operation 11 asks whether a key of the algorithm can be created at all.
constexpr std::int32_t kOpKeyCreation = 11;

// Compares byte by byte without regard to letter case; texts of different length are unequal. The
// cast to unsigned char is needed because tolower is undefined for negative char values, which
// bytes above 0x7F can be.
bool SamePathText(const std::string& a, const std::string& b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Going through an unsigned 32-bit value stops sign extension. The bytes of 0xFFFFFFFE read as the
// integer -2 and become 4294967294 again, where a direct widening to a 64-bit handle would set the
// upper half.
std::uint32_t HandleValue(std::span<const std::uint8_t> value) {
  return static_cast<std::uint32_t>(crypto::ReadInteger(value, 0));
}

}  // namespace

// By default the token serves public-key algorithms alone, and of these it leaves encryption and
// verification to other providers. An option added to the class needs its default here and a line
// in Assign.
void TPKCS11CryptoProviderOptions::Init() {
  crypto::TCustomCryptoProviderOptions::Init();
  UsePublicKeyAlgorithms = true;
  UseSymmetricAlgorithms = false;
  UseHashAlgorithms = false;
  // While this is false, IsOperationSupported refuses Encrypt, Verify and VerifyDetached for
  // public-key algorithms.
  AllowPublicKeyEncryptAndVerify = false;
  PreferHashSignMechanisms = false;
  KeepPublicKeysInMemory = true;
  SerializeTokenCalls = false;
  ReportAllAlgorithmsSupported = false;
  // Read by RsaDecrypt, which then pads or trims the encrypted block to the length of the modulus.
  FitDecryptInputToModulus = true;
  ContextSpecificPIN.clear();
}

// Clone copies its options through this method, so an option left out here would silently fall
// back to its default in the copy.
void TPKCS11CryptoProviderOptions::Assign(const crypto::TCustomCryptoProviderOptions& source) {
  crypto::TCustomCryptoProviderOptions::Assign(source);
  const auto* other = dynamic_cast<const TPKCS11CryptoProviderOptions*>(&source);
  // Options of another provider class have just the common part to give; the token's own settings
  // then stay as they are.
  if (!other) return;
  UsePublicKeyAlgorithms = other->UsePublicKeyAlgorithms;
  UseSymmetricAlgorithms = other->UseSymmetricAlgorithms;
  UseHashAlgorithms = other->UseHashAlgorithms;
  AllowPublicKeyEncryptAndVerify = other->AllowPublicKeyEncryptAndVerify;
  PreferHashSignMechanisms = other->PreferHashSignMechanisms;
  KeepPublicKeysInMemory = other->KeepPublicKeysInMemory;
  SerializeTokenCalls = other->SerializeTokenCalls;
  ReportAllAlgorithmsSupported = other->ReportAllAlgorithmsSupported;
  FitDecryptInputToModulus = other->FitDecryptInputToModulus;
  ContextSpecificPIN = other->ContextSpecificPIN;
}

// TokenOptions casts the stored options without a check, so options of this class have to be in
// place before anything reads them.
TPKCS11CryptoProvider::TPKCS11CryptoProvider() { SetOptions(CreateOptions()); }

TPKCS11CryptoProvider::~TPKCS11CryptoProvider() { Deinit(); }

std::unique_ptr<TPKCS11CryptoProviderOptions> TPKCS11CryptoProvider::CreateOptions() {
  return std::make_unique<TPKCS11CryptoProviderOptions>();
}

// Empties the provider in the order of dependence: contexts, keys, module. The destructor runs it
// too, and a second run finds empty lists and no module, so it does nothing.
void TPKCS11CryptoProvider::Deinit() noexcept {
  {
    platform::TWriteLock lock(FListLock);
    // Contexts first: they may hold keys of this provider.
    while (!FContexts.empty()) {
      // The entry leaves the list before it is destroyed, so code reached from its destructor does
      // not find it there any more.
      std::unique_ptr<TPKCS11CryptoContext> context = std::move(FContexts.back());
      FContexts.pop_back();
      context.reset();
    }
    while (!FKeys.empty()) {
      std::unique_ptr<TPKCS11CryptoKey> key = std::move(FKeys.back());
      FKeys.pop_back();
      try {
        key.reset();
      } catch (...) {
      }
    }
  }
  // The module goes last because a key that destroys its own object still has to reach the token
  // through it.
  if (FModule) {
    TPKCS11Module* module = FModule;
    // Cleared before the release, so this provider no longer points to a module it has given up.
    FModule = nullptr;
    try {
      ModuleList().ReleaseModule(*module);
    } catch (...) {
    }
  }
}

TPKCS11CryptoProvider& TPKCS11CryptoProvider::Instance() {
  // The module list must outlive the instance, which gives its module back.
  ModuleList();
  // The initializer of a local static runs once, even when several threads arrive together, so the
  // provider is registered a single time.
  static TPKCS11CryptoProvider* instance = [] {
    static TPKCS11CryptoProvider provider;
    crypto::DefaultCryptoProviderManager().RegisterCryptoProvider(provider);
    return &provider;
  }();
  return *instance;
}

void TPKCS11CryptoProvider::SetAsDefault() {
  // Creates and registers the provider first, so the manager has an instance of this type when it
  // is made the default.
  Instance();
  crypto::DefaultCryptoProviderManager().SetDefaultCryptoProviderType<TPKCS11CryptoProvider>();
}

// The cast is unchecked and relies on the constructor having installed options of this class.
TPKCS11CryptoProviderOptions& TPKCS11CryptoProvider::TokenOptions() {
  return static_cast<TPKCS11CryptoProviderOptions&>(Options());
}

const TPKCS11CryptoProviderOptions& TPKCS11CryptoProvider::TokenOptions() const {
  return static_cast<const TPKCS11CryptoProviderOptions&>(Options());
}

// The copy has the same options, callback, module path and session handle, but starts without keys
// or contexts; those stay with the original.
std::unique_ptr<crypto::TCustomCryptoProvider> TPKCS11CryptoProvider::Clone() const {
  auto copy = std::make_unique<TPKCS11CryptoProvider>();
  copy->Options().Assign(Options());
  copy->OnBeforeCreateObject = OnBeforeCreateObject;
  // Acquires the module a second time on behalf of the copy, so each provider releases its own
  // hold and either may go first.
  copy->SetModulePath(FDLLPath);
  // Just the handle is copied: both providers then work in the same session, and no new one is
  // opened.
  copy->FSessionHandle = FSessionHandle;
  return copy;
}

TPKCS11Module& TPKCS11CryptoProvider::RequireModule() const {
  if (!FModule) throw EPKCS11CryptoProviderError("Driver not found");
  return *FModule;
}

TPKCS11SessionInfo* TPKCS11CryptoProvider::FindSession(CK_SESSION_HANDLE handle) const {
  // Without a module the answer is null, as for an unknown handle; callers that must have a
  // session use RequireSession.
  return FModule ? FModule->FindSession(handle) : nullptr;
}

TPKCS11SessionInfo& TPKCS11CryptoProvider::RequireSession(CK_SESSION_HANDLE handle) const {
  // Called for its exception, so that a missing module is reported as such and not as a missing
  // session.
  RequireModule();
  TPKCS11SessionInfo* session = FindSession(handle);
  if (!session) throw EPKCS11CryptoProviderError("PKCS#11 session not found");
  return *session;
}

crypto::TCustomCryptoProviderManager& TPKCS11CryptoProvider::EffectiveManager() const {
  // A provider that was given a manager uses it; otherwise the process-wide default steps in.
  return Manager ? *Manager : crypto::DefaultCryptoProviderManager();
}

// ---- support queries ------------------------------------------------------------------

namespace {

// The class switches of the options.
bool ClassAllowed(const TPKCS11CryptoProviderOptions& options, std::int32_t algorithm) {
  // An algorithm in none of these classes passes, and the mechanism lookup that follows decides
  // about it.
  if (asn1::IsSymmetricAlgorithm(algorithm)) return options.UseSymmetricAlgorithms;
  if (asn1::IsHashAlgorithm(algorithm) || asn1::IsMACAlgorithm(algorithm)) return options.UseHashAlgorithms;
  if (asn1::IsPublicKeyAlgorithm(algorithm)) return options.UsePublicKeyAlgorithms;
  return true;
}

std::string SchemeOf(const crypto::TPropertyList* params) {
  const crypto::TBytes value = crypto::LastPropValue(params, crypto::prop::AlgorithmSchemeProp);
  return std::string(value.begin(), value.end());
}

bool SlotOffers(const TPKCS11SlotInfo& slot, int row) {
  // A negative row means the table found no mechanism. It has to be tested first, as it is no
  // valid index for Row.
  return row >= 0 && slot.HasMechanism(AlgorithmConverter().Row(row).Mechanism);
}

}  // namespace

bool TPKCS11CryptoProvider::IsAlgorithmSupported(std::int32_t algorithm, std::int32_t mode) {
  // Related codes of one public-key algorithm are brought to a common one before the switches and
  // the table are consulted.
  const std::int32_t code = asn1::NormalizePublicKeyAlgorithm(algorithm);
  if (!ClassAllowed(TokenOptions(), code)) return false;
  // Skips the look at the slot but not the class switches above, so a class that is switched off
  // stays unsupported.
  if (TokenOptions().ReportAllAlgorithmsSupported) return true;
  // Without a module (the process-wide instance in the default manager,
  // before any storage binds it) the provider supports nothing.
  if (!FModule) return false;
  // With a module loaded but no valid session this throws instead of returning false.
  const TPKCS11SlotInfo& slot = RequireSession(FSessionHandle).Slot();
  std::vector<int> rows;
  AlgorithmConverter().ListMechanisms(code, mode, rows);
  // One offered mechanism is enough; which operations it can do is checked in
  // IsOperationSupported.
  return std::ranges::any_of(rows, [&](int row) { return SlotOffers(slot, row); });
}

bool TPKCS11CryptoProvider::IsAlgorithmSupportedByOID(TSpan oid, TSpan, std::int32_t mode) {
  return IsAlgorithmSupported(asn1::AlgorithmByOID(oid, true), mode);
}

// The gate that the init methods pass before creating a context. It applies the refusals first
// (foreign key, class switches, public-key restrictions, padding schemes), then asks the slot for
// a mechanism.
bool TPKCS11CryptoProvider::IsOperationSupported(std::int32_t operation, std::int32_t algorithm, std::int32_t mode,
                                                 const crypto::TCustomCryptoKey* key,
                                                 const crypto::TPropertyList* params) {
  // The init methods cast their key with static_cast on the strength of this test. A null key is
  // let through, so a method that needs one has to check for itself, as SignInit does.
  if (key && !dynamic_cast<const TPKCS11CryptoKey*>(key)) return false;
  const TPKCS11CryptoProviderOptions& options = TokenOptions();
  if (!ClassAllowed(options, algorithm)) return false;
  // Decryption and signing are not affected by this switch, as they need the private key on the
  // token.
  if (asn1::IsPublicKeyAlgorithm(algorithm) &&
      (operation == op::Encrypt || operation == op::Verify || operation == op::VerifyDetached) &&
      !options.AllowPublicKeyEncryptAndVerify)
    return false;
  // The token does PKCS#1 v1.5 only: OAEP encryption and PSS verification
  // are left to a provider that can run them, never run as v1.5.
  const std::string scheme = SchemeOf(params);
  if ((operation == op::Encrypt && scheme == "oaep") ||
      ((operation == op::Verify || operation == op::VerifyDetached) && scheme == "pss"))
    return false;
  // Comes after the refusals, so even with this option OAEP encryption and PSS verification are
  // turned down.
  if (options.ReportAllAlgorithmsSupported) return true;
  if (!FModule) return false;
  const TPKCS11SlotInfo& slot = RequireSession(FSessionHandle).Slot();
  const TPKCS11AlgorithmConverter& table = AlgorithmConverter();
  // Creating a key requires a row in the table, whether or not the slot offers the mechanism.
  if (operation == kOpKeyCreation) {
    std::vector<int> rows;
    table.ListMechanisms(algorithm, mode, rows);
    return !rows.empty();
  }
  if (SlotOffers(slot, table.FindMechanism(algorithm, mode, 1, operation))) return true;
  // A second chance for signing when the plain mechanism is missing. If a slot lacks CKM_RSA_PKCS
  // but has CKM_SHA256_RSA_PKCS, an RSA signature with SHA-256 is still possible. It requires the
  // unhashed data, so input that already is a hash does not qualify.
  if (operation == op::SignDetached && params) {
    const bool inputIsHash = crypto::ReadBoolean(crypto::LastPropValue(params, crypto::prop::InputIsHashProp), false);
    const std::int32_t hash = asn1::HashAlgorithmByOID(crypto::LastPropValue(params, crypto::prop::HashAlgorithmProp));
    if (!inputIsHash && hash != alg::Unknown && SlotOffers(slot, table.FindByHash(algorithm, hash))) return true;
  }
  return false;
}

bool TPKCS11CryptoProvider::IsOperationSupportedByOID(std::int32_t operation, TSpan oid, TSpan, std::int32_t,
                                                      const crypto::TCustomCryptoKey* key,
                                                      const crypto::TPropertyList* params) {
  return IsOperationSupported(operation, asn1::AlgorithmByOID(oid, true), 0, key, params);
}

crypto::TBytes TPKCS11CryptoProvider::GetAlgorithmProperty(std::int32_t algorithm, std::int32_t mode,
                                                           TSpan propertyId) {
  // Algorithms served by the token have no properties of their own here and yield an empty value;
  // questions about others go to the default manager.
  if (IsAlgorithmSupported(algorithm, mode)) return {};
  return crypto::DefaultCryptoProviderManager().GetAlgorithmProperty(algorithm, mode, propertyId);
}

crypto::TBytes TPKCS11CryptoProvider::GetAlgorithmPropertyByOID(TSpan oid, TSpan parameters, std::int32_t mode,
                                                                TSpan propertyId) {
  if (IsAlgorithmSupportedByOID(oid, parameters, mode)) return {};
  return crypto::DefaultCryptoProviderManager().GetAlgorithmPropertyByOID(oid, parameters, mode, propertyId);
}

std::int32_t TPKCS11CryptoProvider::GetAlgorithmClass(std::int32_t algorithm) {
  if (IsAlgorithmSupported(algorithm, 0)) return crypto::algorithm_class::PublicKey;
  // An algorithm that the token does not serve is classified by the default manager.
  return crypto::DefaultCryptoProviderManager().GetAlgorithmClass(algorithm);
}

std::int32_t TPKCS11CryptoProvider::GetAlgorithmClassByOID(TSpan oid, TSpan parameters) {
  if (IsAlgorithmSupportedByOID(oid, parameters, 0)) return crypto::algorithm_class::PublicKey;
  return crypto::DefaultCryptoProviderManager().GetAlgorithmClassByOID(oid, parameters);
}

// ---- properties -------------------------------------------------------------------------

crypto::TBytes TPKCS11CryptoProvider::GetProviderProp(TSpan propertyId, const crypto::TBytes&) {
  if (SameProp(propertyId, tokenprop::PKCS11DllPathProp)) return crypto::TBytes(FDLLPath.begin(), FDLLPath.end());
  // The handle travels as a 32-bit integer, the form that SetProviderProp reads back. An unknown
  // property throws below; the caller's fallback value is not used.
  if (SameProp(propertyId, tokenprop::PKCS11ProviderSessionProp))
    return crypto::IntegerValue(static_cast<std::int32_t>(FSessionHandle));
  throw EPKCS11CryptoProviderError(
      FormatMessage("Unsupported property (%s)", std::string(propertyId.begin(), propertyId.end())));
}

// An empty path acquires nothing and so leaves the provider without a module. If acquiring throws,
// the old module and path are still in place, because no field has been touched by then.
void TPKCS11CryptoProvider::SetModulePath(const std::string& path) {
  // The new module is acquired before the old one goes, so that a path in
  // other letter case never unloads what it names.
  TPKCS11Module* acquired = nullptr;
  if (!path.empty()) {
    TModuleOptions options;
    options.TrySingleThreaded = true;
    // The support queries look up mechanisms in the slot, so the module is asked to read them.
    options.ReadMechanisms = true;
    options.KeepSlotFlags = false;
    options.OnDemand = false;
    acquired = &ModuleList().AcquireModule(path, options);
  }
  // The field is switched to the new module before the old one is released, so it does not refer
  // to a released module in between.
  TPKCS11Module* previous = FModule;
  FModule = acquired;
  FDLLPath = path;
  if (previous) ModuleList().ReleaseModule(*previous);
}

void TPKCS11CryptoProvider::SetProviderProp(TSpan propertyId, TSpan value) {
  if (SameProp(propertyId, tokenprop::PKCS11DllPathProp)) {
    // Setting the current path again, even in other letter case, keeps the loaded module and does
    // not load it anew.
    const std::string path(value.begin(), value.end());
    // An empty path gives the module back.
    if (!SamePathText(path, FDLLPath) || (path.empty() && FModule)) SetModulePath(path);
    return;
  }
  if (SameProp(propertyId, tokenprop::PKCS11ProviderSessionProp)) {
    // A value that is not exactly four bytes long resets the handle to 0.
    const CK_SESSION_HANDLE handle = value.size() == 4 ? HandleValue(value) : 0;
    if (handle == FSessionHandle) return;
    // The handle is stored even when the module does not know the session; the error then appears
    // at the next RequireSession.
    FSessionHandle = handle;
    // A slot whose mechanism list is still empty is read now, since the support queries would
    // otherwise find nothing on it.
    if (TPKCS11SessionInfo* session = FindSession(handle))
      if (session->Slot().MechanismCount() == 0) session->Slot().ReadMechanisms();
    return;
  }
  throw EPKCS11CryptoProviderError(
      FormatMessage("Unsupported property (%s)", std::string(propertyId.begin(), propertyId.end())));
}

// ---- keys ---------------------------------------------------------------------------------

bool TPKCS11CryptoProvider::OwnsKey(const crypto::TCustomCryptoKey* key) const {
  // Compares addresses without following the pointer, so it can be asked about a key of any
  // provider or about null. The shared lock lets several such lookups run side by side.
  platform::TReadLock lock(FListLock);
  return std::ranges::any_of(FKeys, [&](const auto& listed) { return listed.get() == key; });
}

crypto::TCustomCryptoKey* TPKCS11CryptoProvider::CreateKey(std::int32_t algorithm, std::int32_t mode,
                                                           const crypto::TPropertyList*) {
  // The normalized code is also what the key stores, so later comparisons see one code for each
  // algorithm family.
  const std::int32_t code = asn1::NormalizePublicKeyAlgorithm(algorithm);
  if (!IsAlgorithmSupported(code, mode))
    throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%d)", code));
  auto key = std::make_unique<TPKCS11CryptoKey>(*this);
  key->SetAlgorithm(code);
  // The key keeps the session that is current now; a later change of the provider's session does
  // not move existing keys.
  key->SetSessionHandleDirect(FSessionHandle);
  // The lock covers just the list change, as the key is complete by now and still unknown to
  // others.
  platform::TWriteLock lock(FListLock);
  FKeys.push_back(std::move(key));
  // The list holds the key by unique_ptr, so the returned address stays valid while the list
  // grows. It ends with ReleaseKey, DeleteKey or Deinit.
  return FKeys.back().get();
}

crypto::TCustomCryptoKey* TPKCS11CryptoProvider::CreateKeyByOID(TSpan oid, TSpan, const crypto::TPropertyList* params) {
  const std::int32_t code = asn1::AlgorithmByOID(oid, false);
  // CreateKey would refuse the algorithm as well, but with its numeric code; checking here lets
  // the message show the OID.
  if (!IsAlgorithmSupported(code, 0))
    throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return CreateKey(code, 0, params);
}

crypto::TCustomCryptoKey* TPKCS11CryptoProvider::CloneKey(crypto::TCustomCryptoKey* key) {
  // Ownership is proven before the cast below, which does not check the type itself.
  if (!OwnsKey(key)) throw EPKCS11CryptoProviderError("Invalid key material");
  // The key's own Clone registers the copy through CreateKey.
  return static_cast<TPKCS11CryptoKey*>(key)->Clone(nullptr);
}

// Lets go of the key in memory and sets the caller's pointer to null. Unlike DeleteKey it leaves a
// token object alone unless the key created that object itself.
void TPKCS11CryptoProvider::ReleaseKey(crypto::TCustomCryptoKey*& key) {
  std::unique_ptr<TPKCS11CryptoKey> released;
  {
    platform::TWriteLock lock(FListLock);
    auto found = std::ranges::find_if(FKeys, [&](const auto& listed) { return listed.get() == key; });
    // A key that is not in the list is left untouched, and so is the caller's pointer.
    if (found == FKeys.end()) return;
    released = std::move(*found);
    FKeys.erase(found);
    key = nullptr;
    // The destructor destroys an object the key itself created.
    released.reset();
  }
}

// Removes the key and also destroys its object on the token, whoever created it. A key without a
// private object just leaves the list.
void TPKCS11CryptoProvider::DeleteKey(crypto::TCustomCryptoKey*& key) {
  platform::TWriteLock lock(FListLock);
  auto found = std::ranges::find_if(FKeys, [&](const auto& listed) { return listed.get() == key; });
  if (found == FKeys.end()) return;
  std::unique_ptr<TPKCS11CryptoKey> deleted = std::move(*found);
  // List and caller's pointer are settled before the token is called. If destroying the object
  // then throws, the local unique_ptr still frees the key and nobody keeps a dangling pointer.
  FKeys.erase(found);
  key = nullptr;
  if (deleted->PrivateHandle() != 0) {
    TPKCS11SessionInfo& session = RequireSession(deleted->SessionHandle());
    // Read before ReleasePrivateObject, because the key lets go of its object there and the handle
    // is still needed afterwards.
    const CK_OBJECT_HANDLE handle = deleted->PrivateHandle();
    // A key destroys an object it made itself when it lets go of it; any
    // other object goes here, once.
    const bool own = deleted->OwnsObject();
    deleted->ReleasePrivateObject();
    // The object is already gone in this case, and a second destroy call would fail on an invalid
    // handle.
    if (own) return;
    TokenCall([&] {
      // An object that the session knows is destroyed through the session; for any other handle
      // C_DestroyObject is called directly.
      if (session.FindObjectByHandle(handle))
        session.DestroyObjectByHandle(handle);
      else
        RaisePKCS11Error(fnDestroyObject,
                         session.Module().Call<FnDestroyObject>(fnDestroyObject, session.Handle(), handle));
    });
  }
}

// Unwraps by decrypting the value into memory and loading it into a new key, so the new key may
// belong to a different provider than the unwrapping key. The caller releases it there.
crypto::TCustomCryptoKey* TPKCS11CryptoProvider::DecryptKey(TSpan wrapped, TSpan newKeyOid, TSpan newKeyParameters,
                                                            crypto::TCustomCryptoKey* unwrapKey, TSpan unwrapOid,
                                                            TSpan unwrapParameters, const crypto::TPropertyList* params,
                                                            const crypto::TProgressFunc& progress) {
  // Also catches a null key, for which the dynamic_cast yields null.
  if (!dynamic_cast<TPKCS11CryptoKey*>(unwrapKey)) throw EPKCS11CryptoProviderError("Unsupported key material");
  std::int32_t size = 0;
  // The first call has no buffer and just learns the size.
  DecryptByOID(unwrapOid, unwrapParameters, 0, unwrapKey, wrapped, nullptr, size, params, progress);
  // At least one byte, so that data() is not null; a null pointer would make the second call
  // another size query.
  crypto::TBytes value(static_cast<std::size_t>(std::max(size, 1)));
  size = static_cast<std::int32_t>(value.size());
  DecryptByOID(unwrapOid, unwrapParameters, 0, unwrapKey, wrapped, value.data(), size, params, progress);
  // The first answer was an upper bound. For a 2048-bit key 256 bytes were reserved, and a 32-byte
  // key value leaves 32 of them.
  value.resize(static_cast<std::size_t>(std::max(size, 0)));
  crypto::TCustomCryptoProvider& target = EffectiveManager().GetSuitableProviderByOID(newKeyOid, newKeyParameters, 0);
  crypto::TCustomCryptoKey* key = target.CreateKeyByOID(newKeyOid, newKeyParameters, nullptr);
  try {
    key->SetValue(value);
  } catch (...) {
    std::ranges::fill(value, 0);
    // The key was made by target, so it goes back to target and not to this provider.
    target.ReleaseKey(key);
    throw;
  }
  std::ranges::fill(value, 0);
  return key;
}

// ---- contexts and decryption ----------------------------------------------------------------

TPKCS11CryptoContext& TPKCS11CryptoProvider::Context(crypto::TCustomCryptoContext* context) const {
  // Turns null and contexts of other provider classes into one clear exception. The update and
  // final methods start here, before they use any token-specific member.
  auto* token = dynamic_cast<TPKCS11CryptoContext*>(context);
  if (!token) throw EPKCS11CryptoProviderError("Invalid context");
  return *token;
}

// Takes ownership and returns a plain pointer that stays valid until ReleaseCryptoContext or
// Deinit removes the entry.
TPKCS11CryptoContext* TPKCS11CryptoProvider::AddContext(std::unique_ptr<TPKCS11CryptoContext> context) {
  platform::TWriteLock lock(FListLock);
  FContexts.push_back(std::move(context));
  return FContexts.back().get();
}

void TPKCS11CryptoProvider::ReleaseCryptoContext(crypto::TCustomCryptoContext*& context) {
  TPKCS11CryptoContext& token = Context(context);
  // Declared before the lock on purpose of order: locals are destroyed in reverse, so the lock is
  // released first and the context's destructor runs without it. Swapping the two lines would run
  // that destructor under FListLock, which ReleaseKey also takes.
  std::unique_ptr<TPKCS11CryptoContext> released;
  platform::TWriteLock lock(FListLock);
  auto found = std::ranges::find_if(FContexts, [&](const auto& listed) { return listed.get() == &token; });
  // A context that is not in this provider's list is not destroyed, and the caller's pointer keeps
  // its value.
  if (found == FContexts.end()) return;
  released = std::move(*found);
  FContexts.erase(found);
  context = nullptr;
}

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::DecryptInit(std::int32_t algorithm, std::int32_t mode,
                                                                 crypto::TCustomCryptoKey* key,
                                                                 const crypto::TPropertyList* params,
                                                                 const crypto::TProgressFunc&) {
  if (!IsOperationSupported(op::Decrypt, algorithm, mode, key, params))
    throw EPKCS11CryptoProviderError("Unsupported operation");
  TPKCS11CryptoContext* context = AddContext(std::make_unique<TPKCS11CryptoContext>(
      *this, TContextOperation::Decrypt, algorithm, mode, static_cast<TPKCS11CryptoKey*>(key), params));
  // A symmetric operation starts on the token now. A public-key one waits for RsaDecrypt, so its
  // size queries leave no operation open in the session.
  if (context->Class() == TContextClass::Symmetric) {
    try {
      TokenCall([&] {
        RaisePKCS11Error(fnDecryptInit,
                         RequireModule().Call<FnOperationInit>(fnDecryptInit, context->SessionHandle(),
                                                               context->Mechanism(), context->ObjectHandle()));
      });
    } catch (...) {
      // The context was listed before the start, so a failure has to take it off again before the
      // exception goes on.
      crypto::TCustomCryptoContext* release = context;
      ReleaseCryptoContext(release);
      throw;
    }
  }
  return context;
}

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::DecryptInitByOID(TSpan oid, TSpan parameters, std::int32_t mode,
                                                                      crypto::TCustomCryptoKey* key,
                                                                      const crypto::TPropertyList* params,
                                                                      const crypto::TProgressFunc& progress) {
  // The OID is checked before it is turned into an algorithm code; DecryptInit then repeats the
  // check with the caller's mode.
  if (!IsOperationSupportedByOID(op::Decrypt, oid, parameters, mode, key, params))
    throw EPKCS11CryptoProviderError("Unsupported operation");
  return DecryptInit(asn1::AlgorithmByOID(oid, true), mode, key, params, progress);
}

void TPKCS11CryptoProvider::DecryptUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input,
                                          std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                          const crypto::TPropertyList*, const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  if (token.Class() == TContextClass::PublicKey) {
    // The query consumes no input, so the same data has to come again with a buffer.
    if (!output) {
      outputSize = 1;
      return;
    }
    // The encrypted block may arrive in pieces, but RSA needs it whole, so nothing is decrypted
    // before DecryptFinal.
    if (input && inputSize > 0) token.Collected.insert(token.Collected.end(), input, input + inputSize);
    outputSize = 0;
    return;
  }
  if (token.Class() != TContextClass::Symmetric) throw EPKCS11CryptoProviderError("Unsupported operation");
  // Room on entry, written length on return, with a negative room treated as 0.
  CK_ULONG size = static_cast<CK_ULONG>(std::max(outputSize, 0));
  TokenCall([&] {
    RaisePKCS11Error(fnDecryptUpdate, RequireModule().Call<FnOneShot>(fnDecryptUpdate, token.SessionHandle(),
                                                                      const_cast<std::uint8_t*>(input),
                                                                      static_cast<CK_ULONG>(inputSize), output, &size));
  });
  outputSize = static_cast<std::int32_t>(size);
}

void TPKCS11CryptoProvider::DecryptFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output,
                                         std::int32_t& outputSize, const crypto::TPropertyList*,
                                         const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  if (token.Class() == TContextClass::PublicKey) {
    std::int32_t needed = 0;
    // With a size of 0 this is a pure query: RsaDecrypt sets needed and returns before it touches
    // the token.
    RsaDecrypt(token, nullptr, needed);
    if (!output) {
      outputSize = needed ? needed : 1;
      return;
    }
    // The room must cover the whole modulus although the plain text is shorter. For 2048 bits that
    // is 256 bytes, while PKCS#1 v1.5 leaves at most 245 for the message.
    if (outputSize < needed) throw EPKCS11CryptoProviderError("Buffer is too small");
    std::int32_t size = outputSize;
    RsaDecrypt(token, output, size);
    // Reached when more data was collected than there is room: RsaDecrypt then reports the
    // collected length and decrypts nothing, which must not pass for a result.
    if (size > outputSize) throw EPKCS11CryptoProviderError("Buffer is too small");
    outputSize = size;
    return;
  }
  if (token.Class() != TContextClass::Symmetric) {
    outputSize = 0;
    return;
  }
  CK_ULONG size = static_cast<CK_ULONG>(std::max(outputSize, 0));
  TokenCall([&] {
    RaisePKCS11Error(fnDecryptFinal,
                     RequireModule().Call<FnFinal>(fnDecryptFinal, token.SessionHandle(), output, &size));
  });
  outputSize = static_cast<std::int32_t>(size);
}

// On a size query (no output, or less room than the modulus) only the size
// is set. Otherwise the collected block is decrypted on the token; when it is
// longer than the room the size answers its length and nothing is decrypted.
void TPKCS11CryptoProvider::RsaDecrypt(TPKCS11CryptoContext& context, std::uint8_t* output, std::int32_t& size) {
  TPKCS11Module& module = RequireModule();
  TPKCS11CryptoKey* key = context.Key();
  if (!key) throw EPKCS11CryptoProviderError("Invalid key material");
  const std::int32_t bits = key->GetBits();
  if (context.IsOAEP()) {
    // The token is never asked for OAEP, and a token key cannot be exported
    // to run it elsewhere.
    const std::int32_t needed = bits / 8 + 1;
    // A size query for OAEP is answered with the estimate, 257 for 2048 bits; a call with enough
    // room ends in the exception below.
    if (size < needed) {
      size = needed;
      return;
    }
    throw EPKCS11CryptoProviderError("Failed to export secret key");
  }
  // A key whose modulus could not be read has no size to decrypt with.
  if (bits <= 0) throw EPKCS11CryptoProviderError("Invalid key material");
  // Rounds up to whole bytes: 2048 bits give 2047 / 8 + 1 = 256, and 1025 bits give 129.
  const std::int32_t modulus = (bits - 1) / 8 + 1;
  if (size < modulus) {
    size = modulus;
    return;
  }
  // Tested after the size query, so the query is answered for other algorithms too and the refusal
  // comes with the actual decryption.
  if (context.GetAlgorithm() != alg::RSA)
    throw EPKCS11CryptoProviderError(
        FormatMessage("Certificate algorithm (%d) does not support encryption", context.GetAlgorithm()));
  const std::int32_t collected = static_cast<std::int32_t>(context.Collected.size());
  // Compares the block before any trimming, so one with extra leading zeros needs room for its
  // full length to get past this point.
  if (collected > size || !output) {
    size = collected;
    return;
  }
  TokenCall([&] {
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    RaisePKCS11Error(fnDecryptInit, module.Call<FnOperationInit>(fnDecryptInit, key->SessionHandle(), &mechanism,
                                                                 key->PrivateHandle()));
    // Must stand between C_DecryptInit and C_Decrypt, since the login authorizes the operation
    // that is active at that moment.
    ContextSpecificLogin(key->SessionHandle(), key->PrivateHandle());
    // Works on a copy, so the collected data stays unchanged while the block is fitted to the
    // modulus.
    crypto::TBytes input = context.Collected;
    if (TokenOptions().FitDecryptInputToModulus) {
      const std::size_t m = static_cast<std::size_t>(modulus);
      // The encrypted block is a big-endian number, so leading zeros do not change its value. A
      // 255-byte block for a 256-byte modulus gets one zero in front, and a 257-byte block that
      // starts with zero loses it. A longer block with a nonzero first byte goes to the token as
      // it is.
      if (input.size() < m) input.insert(input.begin(), m - input.size(), 0);
      while (input.size() > m && input.front() == 0) input.erase(input.begin());
    }
    CK_ULONG length = static_cast<CK_ULONG>(size);
    RaisePKCS11Error(fnDecrypt, module.Call<FnOneShot>(fnDecrypt, key->SessionHandle(), input.data(),
                                                       static_cast<CK_ULONG>(input.size()), output, &length));
    // The length of the plain text after the token has removed the padding.
    size = static_cast<std::int32_t>(length);
  });
}

// Gives the PIN again for keys that demand it for each use. It is called right after an
// operation's init and before its data is processed, the one point where Cryptoki accepts this
// kind of login.
void TPKCS11CryptoProvider::ContextSpecificLogin(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
  const std::string& pin = TokenOptions().ContextSpecificPIN;
  // Without a configured PIN there is nothing to send, and the operation goes on without the
  // login.
  if (pin.empty() || !FModule || !FindSession(FSessionHandle)) return;
  // An object that does not have the attribute counts as not requiring the login.
  if (!TPKCS11Utils::GetBoolAttribute(*FModule, FSessionHandle, object, CKA_ALWAYS_AUTHENTICATE, false)) return;
  // C_Login takes a non-const pointer, so it gets a copy, which is overwritten before any error is
  // raised.
  std::string copy = pin;
  CK_RV rv = FModule->Call<FnLogin>(fnLogin, session, CKU_CONTEXT_SPECIFIC, reinterpret_cast<CK_BYTE*>(copy.data()),
                                    static_cast<CK_ULONG>(copy.size()));
  std::ranges::fill(copy, '\0');
  // The token sees no operation waiting for a login. This is not treated as an error, and the
  // caller carries on with its next token call.
  if (rv == CKR_OPERATION_NOT_INITIALIZED) return;
  RaisePKCS11Error(fnLogin, rv);
}

void TPKCS11CryptoProvider::BeforeCreateObject(TPKCS11CryptoKey& key, TPKCS11ObjectCreation kind,
                                               TPKCS11AttributeList* first, TPKCS11AttributeList* second) {
  // The callback is optional. It receives the attribute lists by pointer, so it can change them
  // before the object is created.
  if (OnBeforeCreateObject) OnBeforeCreateObject(*this, key, kind, first, second);
}

// ---- random numbers ---------------------------------------------------------------------------

void TPKCS11CryptoProvider::RandomInit(TSpan seed, const crypto::TPropertyList*) { RandomSeed(seed); }

void TPKCS11CryptoProvider::RandomSeed(TSpan data) {
  // Random numbers come from the provider's own session, so one has to be set even though no key
  // is involved.
  TPKCS11SessionInfo& session = RequireSession(FSessionHandle);
  crypto::TBytes copy(data.begin(), data.end());
  TokenCall([&] {
    // C_SeedRandom and C_GenerateRandom both take a session, a buffer and a length, so one
    // function type serves both.
    RaisePKCS11Error(fnSeedRandom, session.Module().Call<FnGenerateRandom>(fnSeedRandom, session.Handle(), copy.data(),
                                                                           static_cast<CK_ULONG>(copy.size())));
  });
}

void TPKCS11CryptoProvider::RandomGenerate(std::uint8_t* buffer, std::int32_t size) {
  TPKCS11SessionInfo& session = RequireSession(FSessionHandle);
  // The session is looked up first, so a missing one is reported even when no bytes are wanted.
  if (size <= 0) return;
  TokenCall([&] {
    RaisePKCS11Error(fnGenerateRandom, session.Module().Call<FnGenerateRandom>(fnGenerateRandom, session.Handle(),
                                                                               buffer, static_cast<CK_ULONG>(size)));
  });
}

std::int32_t TPKCS11CryptoProvider::RandomNumber(std::int32_t) {
  // The token delivers raw bytes, not numbers within a range; callers use RandomGenerate.
  throw EPKCS11CryptoProviderError("Unsupported operation");
}

}  // namespace token::pkcs11
