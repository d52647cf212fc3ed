/*
 * Runs symmetric ciphers, hashes, MACs and public-key operations in software behind one provider
 * interface. Callers make a key, open a context with an Init call, feed it with Update and collect
 * the result with Final. Keys and contexts adopted here live in FKeys and FContexts under
 * FObjectLock; callers hold raw pointers that stay valid until the matching Release call or
 * Deinit. A context wraps one cipher, one hash object or one public-key operation, and its kind
 * decides which calls and properties it accepts. Ciphers and hashes take data as it comes, while
 * public-key contexts gather it in Spool and work only in Final. The random source stands apart,
 * with its own lock, seed pool and counter.
 */
#include "token/crypto/builtin_provider.h"

#include <algorithm>
#include <chrono>

#include "crypto/sha256.h"
#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/crypto_provider_manager.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// A mode without a counterpart becomes None instead of raising here, so it is left to the
// symmetric factory to accept or refuse it.
std::int32_t BuiltInMode(std::int32_t providerMode) {
  switch (providerMode) {
    case mode::ECB:
      return builtin_mode::ECB;
    case mode::CBC:
      return builtin_mode::CBC;
    case mode::CFB:
      return builtin_mode::CFB;
    case mode::CTR:
      return builtin_mode::CTR;
    case mode::CCM:
      return builtin_mode::CCM;
    case mode::GCM:
      return builtin_mode::GCM;
    default:
      return builtin_mode::None;
  }
}

// The inverse of BuiltInMode for the six listed modes. None and everything else come back as
// Default, so a mode that BuiltInMode could not map does not survive a round trip.
std::int32_t ProviderMode(std::int32_t builtinMode) {
  switch (builtinMode) {
    case builtin_mode::ECB:
      return mode::ECB;
    case builtin_mode::CBC:
      return mode::CBC;
    case builtin_mode::CFB:
      return mode::CFB;
    case builtin_mode::CTR:
      return mode::CTR;
    case builtin_mode::CCM:
      return mode::CCM;
    case builtin_mode::GCM:
      return mode::GCM;
    default:
      return mode::Default;
  }
}

// Throws ECryptoProviderError, while several checks below throw EBuiltInCryptoProviderError with
// the same text, so a handler that tells the two types apart sees a difference. The noreturn mark
// is what lets GetAlgorithmProperty end on this call without a return value.
[[noreturn]] void UnsupportedAlgorithm(std::int32_t algorithm) {
  throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
}

// The key an operation of each public-key algorithm runs on.
std::int32_t KeyAlgorithmOf(std::int32_t algorithm) {
  // ECDSA and ECDH are operations, not key types: both run on a key whose GetAlgorithm is EC. Any
  // other code must equal the key's own algorithm, so an RSA operation on a DSA key is refused in
  // CreateOperationObject.
  return algorithm == alg::ECDSA || algorithm == alg::ECDH ? alg::EC : algorithm;
}

// The software object for one public-key operation on a key of this provider.
std::unique_ptr<TPublicKeyOperation> CreateOperationObject(std::int32_t algorithm, std::int32_t operation,
                                                           TCustomCryptoKey& key) {
  // The algorithm code is compared first and the class is checked by the casts below, since the
  // operation objects need the concrete key type and not just a matching number.
  if (key.GetAlgorithm() != KeyAlgorithmOf(algorithm)) throw EBuiltInCryptoProviderError("Invalid key material");
  // Every operation other than Encrypt and Decrypt counts as signing or verifying in the choices
  // below. RSA does not look at this flag, because one object serves both uses.
  const bool ciphering = operation == op::Encrypt || operation == op::Decrypt;
  if (algorithm == alg::RSA) {
    auto* rsa = dynamic_cast<TBuiltInRSAKey*>(&key);
    if (!rsa) throw EBuiltInCryptoProviderError("Invalid key material");
    return std::make_unique<TRSAOperation>(*rsa);
  }
  auto* dl = dynamic_cast<TBuiltInDLKey*>(&key);
  if (!dl) throw EBuiltInCryptoProviderError("Invalid key material");
  switch (algorithm) {
    case alg::ElGamal:
      if (ciphering) return std::make_unique<TElGamalCipherOperation>(*dl);
      return std::make_unique<TDLSignatureOperation>(*dl);
    case alg::GOST3410_2001:
      if (ciphering) return std::make_unique<TGost2001KeyTransportOperation>(*dl);
      return std::make_unique<TDLSignatureOperation>(*dl);
    case alg::DSA:
    case alg::ECDSA:
    case alg::GOST3410_94:
      if (ciphering) throw EBuiltInCryptoProviderError("Unsupported operation");
      return std::make_unique<TDLSignatureOperation>(*dl);
    // Key agreement is reached through the encrypt and decrypt entry points, so a DH or ECDH
    // context comes from EncryptInit or DecryptInit and never from SignInit.
    case alg::DH:
    case alg::ECDH:
      if (!ciphering) throw EBuiltInCryptoProviderError("Unsupported operation");
      return std::make_unique<TKeyAgreementOperation>(*dl);
    // EC ends here: it names a key type, so IsAlgorithmSupported accepts it and it matches an EC
    // key above, yet there is no operation to run under that code. Callers have to ask for ECDSA
    // or ECDH.
    default:
      throw EBuiltInCryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
  }
}

// Wraps CreateOperationObject to record the key's bit length on the operation. GetKeySize later
// answers from that number without touching the key, so it reports the size the key had when the
// context was opened.
std::unique_ptr<TPublicKeyOperation> CreatePublicKeyOperation(std::int32_t algorithm, std::int32_t operation,
                                                              TCustomCryptoKey& key) {
  std::unique_ptr<TPublicKeyOperation> made = CreateOperationObject(algorithm, operation, key);
  made->KeyBits = key.GetBits();
  return made;
}

}  // namespace

// ---- context ----------------------------------------------------------------

TBuiltInCryptoContext::TBuiltInCryptoContext(TBuiltInCryptoProvider* provider, std::int32_t algorithm,
                                             std::unique_ptr<TBuiltInSymmetricCrypto> cipher)
    : TCustomCryptoContext(provider), FKind(TKind::Symmetric), FAlgorithm(algorithm), FCipher(std::move(cipher)) {}

// Each of the three constructors fixes FKind and fills just one of FCipher, FHash and FPublicKey.
// The methods below rely on that pairing and sometimes test the kind, sometimes the pointer.
TBuiltInCryptoContext::TBuiltInCryptoContext(TBuiltInCryptoProvider* provider, std::int32_t algorithm,
                                             std::unique_ptr<THashObject> hash)
    : TCustomCryptoContext(provider), FKind(TKind::Hash), FAlgorithm(algorithm), FHash(std::move(hash)) {}

void TBuiltInCryptoContext::ReadOnly() { throw EBuiltInCryptoProviderError("Cannot change read-only property"); }

// The downcast holds because each constructor accepts only a TBuiltInCryptoProvider and passes
// that same pointer to the base class.
TBuiltInCryptoProvider& TBuiltInCryptoContext::Provider() const {
  return *static_cast<TBuiltInCryptoProvider*>(GetCryptoProvider());
}

// FRsa, FSigner and FTransport are typed views of the object FPublicKey owns, null when it is of
// another class. They are cast from the member because the parameter has been moved from by then.
// Members are initialised in declaration order, so FPublicKey must stay declared before the three
// views.
TBuiltInCryptoContext::TBuiltInCryptoContext(TBuiltInCryptoProvider* provider, std::int32_t algorithm,
                                             std::int32_t operation,
                                             std::unique_ptr<TPublicKeyOperation> operationObject)
    : TCustomCryptoContext(provider),
      FKind(TKind::PublicKey),
      FAlgorithm(algorithm),
      FPublicKey(std::move(operationObject)),
      FRsa(dynamic_cast<TRSAOperation*>(FPublicKey.get())),
      FSigner(dynamic_cast<TDLSignatureOperation*>(FPublicKey.get())),
      FTransport(dynamic_cast<TGost2001KeyTransportOperation*>(FPublicKey.get())),
      FOperation(operation) {}

// This accessor, Cipher and HashObject turn a call on the wrong kind of context into a named error
// instead of a null dereference. Getters built on them inherit that: GetBlockSize raises for a
// hash context.
TPublicKeyOperation& TBuiltInCryptoContext::PublicKeyOperation() const {
  if (!FPublicKey) throw EBuiltInCryptoProviderError("Not a public key operation context");
  return *FPublicKey;
}

TBuiltInSymmetricCrypto& TBuiltInCryptoContext::Cipher() const {
  if (!FCipher) throw EBuiltInCryptoProviderError("Not a symmetric cipher context");
  return *FCipher;
}

THashObject& TBuiltInCryptoContext::HashObject() const {
  if (!FHash) throw EBuiltInCryptoProviderError("Not a hash context");
  return *FHash;
}

std::int32_t TBuiltInCryptoContext::GetAlgorithmClass() const { return Provider().GetAlgorithmClass(FAlgorithm); }
// Unlike its neighbours this one does not raise for a hash context, keyed or not, but answers 0.
std::int32_t TBuiltInCryptoContext::GetKeySize() const {
  if (FPublicKey) return FPublicKey->KeyBits;
  return FCipher ? FCipher->KeySize() : 0;
}
std::int32_t TBuiltInCryptoContext::GetBlockSize() const { return Cipher().BlockSize(); }
std::int32_t TBuiltInCryptoContext::GetDigestSize() const { return HashObject().DigestBits(); }
std::int32_t TBuiltInCryptoContext::GetMode() const { return ProviderMode(Cipher().Mode()); }
// Padding is a two-state value here: 1 is on and every other number is off, both when read and
// when set. SetPadding(2) therefore switches padding off and GetPadding then gives 0.
std::int32_t TBuiltInCryptoContext::GetPadding() const { return Cipher().Padding == 1 ? 1 : 0; }
void TBuiltInCryptoContext::SetPadding(std::int32_t padding) { Cipher().Padding = padding == 1 ? 1 : 0; }

namespace {

// An RSA scheme as the property text names it.
std::int32_t SchemeOf(const std::string& text) {
  // The SSL type has no name here, because it is chosen through the hash property with the SSL
  // pseudo OID. SchemeText reports that type as "pkcs#1".
  if (text == "pkcs#1") return rsa_type::PKCS1;
  if (text == "oaep") return rsa_type::OAEP;
  if (text == "pss") return rsa_type::PSS;
  throw EBuiltInCryptoProviderError(FormatMessage("Unsupported property value (%s)", text));
}

const char* SchemeText(std::int32_t type) {
  return type == rsa_type::OAEP ? "oaep" : type == rsa_type::PSS ? "pss" : "pkcs#1";
}

}  // namespace

// A property of one kind of context asked of another raises the text of the
// context it belongs to; unknown identifiers pass.
void TBuiltInCryptoContext::CheckPropertyKind(std::span<const std::uint8_t> id, bool setting) const {
  // True when the identifier is one of a list. The fail helper further down throws, so the first
  // rule that matches decides the error text and the order of the tests matters.
  const auto any = [&](std::initializer_list<std::span<const std::uint8_t>> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](std::span<const std::uint8_t> one) { return SameProp(id, one); });
  };
  // Hash contexts are turned away by both callers, so a context that is neither a cipher nor a
  // public-key one does not arrive here. Whether a cipher really is RC4 or GOST 28147-89 is tested
  // later, where the cipher object is cast.
  const bool cipher = FKind == TKind::Symmetric, publicKey = FKind == TKind::PublicKey;
  const auto fail = [](const char* text) { throw EBuiltInCryptoProviderError(text); };
  if (SameProp(id, prop::SkipKeystreamBytesProp) && !cipher) fail("Not a RC4 context");
  if (any({prop::CTRLittleEndianProp, prop::PaddingTypeProp, prop::AEADNonceProp, prop::AEADTagSizeProp,
           prop::AEADAssociatedDataProp, prop::CCMASizeProp, prop::CCMPayloadSizeProp}) &&
      !cipher)
    fail("Not a symmetric cipher context");
  if (any({prop::GOST28147ParamSetProp, prop::GOST28147ParametersProp, prop::GOST28147KeyMeshingProp}) && !cipher)
    fail("Not a GOST 28147-89 context");
  if (SameProp(id, prop::UseAlgorithmPrefixProp) && !FRsa) fail("Not a RSA context");
  if (SameProp(id, prop::InputIsHashProp) && !publicKey) fail("Not a public key operation context");
  // Raised only for public-key contexts other than RSA. On a cipher context the same identifier
  // passes and ends up ignored by the setter or answered with the fallback by the getter.
  if (SameProp(id, prop::HashFuncOIDProp) && publicKey && !FRsa) fail("Not a RSA context");
  // These belong to RSA alone, but the text depends on how far off the context is: asking for the
  // salt size gives "Invalid context" on a cipher and "Not a RSA context" on a DSA signer.
  if (any({prop::AlgorithmSchemeProp, prop::SaltSizeProp, prop::TrailerFieldProp, prop::MGFAlgorithmProp})) {
    if (!publicKey) fail("Invalid context");
    if (!FRsa) fail("Not a RSA context");
  }
  // Reading and setting differ for a cipher context: a read fails with "Invalid context", a set
  // with "Not a ECDSA context". An ECDH context fails too, since its algorithm is not ECDSA.
  if (SameProp(id, prop::ECDSAPlainProp)) {
    if (!publicKey && !setting) fail("Invalid context");
    if (!FSigner || FAlgorithm != alg::ECDSA) fail("Not a ECDSA context");
  }
}

// Looks the identifier up in the one operation the context holds and gives the caller's fallback
// for what that operation does not know. A hash context skips the kind check, matches none of the
// pointers and so answers everything with the fallback.
TBytes TBuiltInCryptoContext::GetContextProp(std::span<const std::uint8_t> id, const TBytes& fallback) const {
  if (FKind != TKind::Hash) CheckPropertyKind(id, false);
  const bool transportValue = SameProp(id, prop::GOST3410UKMProp) || SameProp(id, prop::GOST3410EphemeralKeyProp) ||
                              SameProp(id, prop::GOST3410CEKMACProp);
  // These three values exist only for GOST 34.10-2001 key transport. A signing context of the same
  // algorithm has the right algorithm but no FTransport, so it yields the fallback and not an
  // error.
  if (transportValue && FKind != TKind::Hash) {
    if (!FPublicKey) throw EBuiltInCryptoProviderError("Invalid context");
    if (FAlgorithm != alg::GOST3410_2001) throw EBuiltInCryptoProviderError("Not a GOST 34.10-2001 context");
    if (!FTransport) return fallback;
    return SameProp(id, prop::GOST3410UKMProp)            ? FTransport->UKM
           : SameProp(id, prop::GOST3410EphemeralKeyProp) ? FTransport->EphemeralKey
                                                          : FTransport->CEKMAC;
  }
  if (FRsa) {
    const TRSAOperation& rsa = *FRsa;
    if (SameProp(id, prop::UseAlgorithmPrefixProp)) return BooleanValue(rsa.UseAlgorithmPrefix);
    if (SameProp(id, prop::InputIsHashProp)) return BooleanValue(rsa.InputIsHash);
    // The SSL type is reported as its pseudo OID, mirroring SetRsaProp, where that OID selects the
    // type. The stored HashAlgorithm is not consulted in that case.
    if (SameProp(id, prop::HashAlgorithmProp))
      return rsa.Type == rsa_type::SSL ? asn1::SSLHashPseudoOID : asn1::OIDByHashAlgorithm(rsa.HashAlgorithm);
    if (SameProp(id, prop::HashFuncOIDProp)) return rsa.HashFunctionOID;
    if (SameProp(id, prop::AlgorithmSchemeProp)) return prop::Make(SchemeText(rsa.Type));
    if (SameProp(id, prop::SaltSizeProp)) return IntegerValue(rsa.SaltSize);
    if (SameProp(id, prop::TrailerFieldProp)) return IntegerValue(rsa.TrailerField);
    // A mask hash of 0 means none was set, and the mask function then follows the main hash. With
    // HashAlgorithm at SHA-256 and no mask hash, the answer is the OID of SHA-256.
    if (SameProp(id, prop::MGFAlgorithmProp))
      return asn1::OIDByHashAlgorithm(rsa.MaskHashAlgorithm ? rsa.MaskHashAlgorithm : rsa.HashAlgorithm);
    if (SameProp(id, prop::StrLabelProp)) return rsa.Label;
    return fallback;
  }
  if (FPublicKey) {
    if (SameProp(id, prop::InputIsHashProp)) return BooleanValue(FPublicKey->InputIsHash);
    const bool ecdsa = FSigner && FAlgorithm == alg::ECDSA;
    // Only ECDSA and ElGamal signers report their hash. DSA and GOST signing contexts go on to the
    // fallback.
    if (SameProp(id, prop::HashAlgorithmProp) && FSigner && (ecdsa || FAlgorithm == alg::ElGamal))
      return asn1::OIDByHashAlgorithm(FSigner->HashAlgorithm);
    if (SameProp(id, prop::ECDSAPlainProp)) {
      if (!ecdsa) throw EBuiltInCryptoProviderError("Not a ECDSA context");
      return BooleanValue(FSigner->Plain);
    }
    return fallback;
  }
  if (!FCipher) return fallback;
  const TBuiltInSymmetricCrypto& cipher = *FCipher;
  // The nonce, tag size and associated-data properties have a meaning only in the two
  // authenticated modes, so reading one in CBC, say, raises instead of giving the fallback.
  const bool aead = cipher.Mode() == builtin_mode::GCM || cipher.Mode() == builtin_mode::CCM;
  if (SameProp(id, prop::SkipKeystreamBytesProp)) {
    const auto* rc4 = dynamic_cast<const TBuiltInRC4SymmetricCrypto*>(&cipher);
    if (!rc4) throw EBuiltInCryptoProviderError("Not a RC4 context");
    return IntegerValue(rc4->SkipCount);
  }
  if (SameProp(id, prop::CTRLittleEndianProp)) return BooleanValue(cipher.CTRLittleEndian);
  if (SameProp(id, prop::PaddingTypeProp)) return cipher.Padding == 1 ? prop::Make("pkcs#5") : TBytes{};
  if (SameProp(id, prop::AEADNonceProp) || SameProp(id, prop::AEADTagSizeProp) ||
      SameProp(id, prop::AEADAssociatedDataProp)) {
    if (!aead) throw EBuiltInCryptoProviderError("Invalid cipher mode of operation");
    if (SameProp(id, prop::AEADNonceProp)) return cipher.Nonce;
    if (SameProp(id, prop::AEADTagSizeProp)) return IntegerValue(cipher.TagSize);
    // Reads as whether the cipher is currently taking associated data, which is the state
    // SetCipherProp switches with the same property, not the data itself.
    return BooleanValue(cipher.AssociatedDataPhase());
  }
  if (SameProp(id, prop::CCMASizeProp) || SameProp(id, prop::CCMPayloadSizeProp)) {
    if (cipher.Mode() != builtin_mode::CCM) throw EBuiltInCryptoProviderError("Invalid cipher mode of operation");
    return IntegerValue(static_cast<std::int32_t>(SameProp(id, prop::CCMASizeProp) ? cipher.DeclaredAssociatedSize
                                                                                   : cipher.DeclaredPayloadSize));
  }
  return fallback;
}

// Applies one property to whichever object the context holds. Hash contexts ignore all of them,
// and identifiers that no setter below knows are passed over silently, so a params list may carry
// entries meant for something else.
void TBuiltInCryptoContext::SetContextProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  if (FKind == TKind::Hash) return;
  CheckPropertyKind(id, true);
  // The transport values are routed before the RSA test, so an RSA context given one of them fails
  // with "Not a GOST 34.10-2001 context" instead of ignoring it.
  if (SameProp(id, prop::GOST3410UKMProp) || SameProp(id, prop::GOST3410EphemeralKeyProp) ||
      SameProp(id, prop::GOST3410CEKMACProp))
    SetTransportProp(id, value);
  else if (FRsa)
    SetRsaProp(id, value);
  else if (FPublicKey)
    SetPublicKeyProp(id, value);
  else
    SetCipherProp(id, value);
}

void TBuiltInCryptoContext::SetTransportProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  if (!FPublicKey) throw EBuiltInCryptoProviderError("Invalid context");
  if (FAlgorithm != alg::GOST3410_2001) throw EBuiltInCryptoProviderError("Not a GOST 34.10-2001 context");
  if (!FTransport) return;  // a signing context has no use for them
  TBytes& field = SameProp(id, prop::GOST3410UKMProp)            ? FTransport->UKM
                  : SameProp(id, prop::GOST3410EphemeralKeyProp) ? FTransport->EphemeralKey
                                                                 : FTransport->CEKMAC;
  field.assign(value.begin(), value.end());
}

void TBuiltInCryptoContext::SetRsaProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  TRSAOperation& rsa = *FRsa;
  if (SameProp(id, prop::UseAlgorithmPrefixProp)) {
    rsa.UseAlgorithmPrefix = ReadBoolean(value, false);
  } else if (SameProp(id, prop::InputIsHashProp)) {
    rsa.InputIsHash = ReadBoolean(value, false);
  } else if (SameProp(id, prop::HashAlgorithmProp)) {
    // The pseudo OID is no real hash, so it changes the type and leaves HashAlgorithm as it was.
    // An empty value changes nothing. Moving from SSL to a real hash returns the type to PKCS#1,
    // while a context already on PSS or OAEP keeps its scheme.
    if (SameProp(value, asn1::SSLHashPseudoOID)) {
      rsa.Type = rsa_type::SSL;
    } else if (!value.empty()) {
      // Setting the hash keeps the scheme; only the SSL pseudo hash changes it.
      if (rsa.Type == rsa_type::SSL) rsa.Type = rsa_type::PKCS1;
      rsa.HashAlgorithm = asn1::HashAlgorithmByOID(value);
    }
  } else if (SameProp(id, prop::HashFuncOIDProp)) {
    rsa.HashFunctionOID.assign(value.begin(), value.end());
  } else if (SameProp(id, prop::AlgorithmSchemeProp)) {
    rsa.Type = SchemeOf(std::string(value.begin(), value.end()));
  } else if (SameProp(id, prop::SaltSizeProp)) {
    rsa.SaltSize = ReadInteger(value, 0);
  } else if (SameProp(id, prop::TrailerFieldProp)) {
    rsa.TrailerField = ReadInteger(value, 0);
  } else if (SameProp(id, prop::MGFAlgorithmProp)) {
    // The general lookup is tried first, and its code is used only when it names a hash. Otherwise
    // HashAlgorithmByOID decides what the value means.
    const std::int32_t code = asn1::AlgorithmByOID(value, false);
    rsa.MaskHashAlgorithm = asn1::IsHashAlgorithm(code) ? code : asn1::HashAlgorithmByOID(value);
  } else if (SameProp(id, prop::StrLabelProp)) {
    rsa.Label.assign(value.begin(), value.end());
  }
}

void TBuiltInCryptoContext::SetPublicKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  if (SameProp(id, prop::InputIsHashProp)) {
    // A hash set on a DSA context is passed over without an error, as is an empty value.
    // InputIsHash, in contrast, applies to every public-key operation.
    FPublicKey->InputIsHash = ReadBoolean(value, false);
  } else if (SameProp(id, prop::HashAlgorithmProp) && FSigner && FAlgorithm != alg::DSA && !value.empty()) {
    const std::int32_t hash = asn1::HashAlgorithmByOID(value);
    // Tested before the assignment, so a refused hash leaves the signer with the one it had.
    if (!IsHashSupported(hash))
      throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", hash));
    FSigner->HashAlgorithm = hash;
  } else if (SameProp(id, prop::ECDSAPlainProp)) {
    if (!FSigner || FAlgorithm != alg::ECDSA) throw EBuiltInCryptoProviderError("Not a ECDSA context");
    FSigner->Plain = ReadBoolean(value, false);
  }
}

void TBuiltInCryptoContext::SetCipherProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  TBuiltInSymmetricCrypto& cipher = Cipher();
  // Properties that depend on the mode raise when the cipher runs in another one, so the mode has
  // to be settled when the cipher is created; CipherInit does so before it applies any property.
  const bool aead = cipher.Mode() == builtin_mode::GCM || cipher.Mode() == builtin_mode::CCM;
  const bool ccm = cipher.Mode() == builtin_mode::CCM;
  if (SameProp(id, prop::SkipKeystreamBytesProp)) {
    auto* rc4 = dynamic_cast<TBuiltInRC4SymmetricCrypto*>(&cipher);
    if (!rc4) throw EBuiltInCryptoProviderError("Not a RC4 context");
    rc4->SkipCount = ReadInteger(value, 0);
  } else if (SameProp(id, prop::CTRLittleEndianProp)) {
    cipher.CTRLittleEndian = ReadBoolean(value, false);
  } else if (SameProp(id, prop::PaddingTypeProp)) {
    const std::string text(value.begin(), value.end());
    // An empty value is the way to switch padding off by property, and GetContextProp reports the
    // unpadded state the same way. Names other than "pkcs#5" are refused.
    if (text == "pkcs#5")
      cipher.Padding = 1;
    else if (text.empty())
      cipher.Padding = 0;
    else
      throw EBuiltInCryptoProviderError(FormatMessage("Unsupported property value (%s)", text));
  } else if (SameProp(id, prop::AEADNonceProp) || SameProp(id, prop::AEADTagSizeProp) ||
             SameProp(id, prop::AEADAssociatedDataProp)) {
    if (!aead) throw EBuiltInCryptoProviderError("Invalid cipher mode of operation");
    if (SameProp(id, prop::AEADNonceProp))
      cipher.Nonce.assign(value.begin(), value.end());
    else if (SameProp(id, prop::AEADTagSizeProp))
      cipher.TagSize = ReadInteger(value, 0);
    else
      cipher.SetAssociatedDataPhase(ReadBoolean(value, false));
  } else if (SameProp(id, prop::CCMASizeProp) || SameProp(id, prop::CCMPayloadSizeProp)) {
    // CCM puts the payload length into its first block, so unlike GCM it has to be told the
    // lengths before data arrives. The expression below picks which of the two declared lengths
    // receives the number.
    if (!ccm) throw EBuiltInCryptoProviderError("Invalid cipher mode of operation");
    (SameProp(id, prop::CCMASizeProp) ? cipher.DeclaredAssociatedSize : cipher.DeclaredPayloadSize) =
        ReadInteger(value, 0);
  } else if (SameProp(id, prop::GOST28147ParamSetProp) || SameProp(id, prop::GOST28147ParametersProp) ||
             SameProp(id, prop::GOST28147KeyMeshingProp)) {
    auto* gost = dynamic_cast<TBuiltInGOST28147SymmetricCrypto*>(&cipher);
    if (!gost) throw EBuiltInCryptoProviderError("Not a GOST 28147-89 context");
    if (SameProp(id, prop::GOST28147ParamSetProp))
      gost->SetParamSet(value);
    else if (SameProp(id, prop::GOST28147ParametersProp))
      gost->SetSubstitutionBlock(std::string(value.begin(), value.end()));
    else
      gost->KeyMeshing = ReadBoolean(value, false);
  }
}

// Only a hash can be forked, for example to take the digest of a common prefix and then go on
// hashing. The copy is a context of its own, owned by the provider, and needs its own release.
TCustomCryptoContext* TBuiltInCryptoContext::Clone() const {
  if (FKind != TKind::Hash) throw EBuiltInCryptoProviderError("Cannot clone a context");
  return Provider().AdoptContext(std::make_unique<TBuiltInCryptoContext>(&Provider(), FAlgorithm, FHash->Clone()));
}

// Gives the output size in bytes. A hash has a fixed result, so 256 digest bits give 32 whatever
// the input, and a public-key operation gives its own result size. Only ciphers depend on
// inputSize.
std::int64_t TBuiltInCryptoContext::EstimateOutputSize(std::int64_t inputSize) const {
  if (FKind == TKind::Hash) return FHash->DigestBits() / 8;
  if (FPublicKey) return FPublicKey->ResultSize();
  // A block size of 0 is raised to 1 so that the division below is defined; the size then equals
  // the input size.
  const std::int64_t block = std::max(FCipher->BlockSize(), 1);
  // Rounds up to whole blocks: with 16-byte blocks, 17 bytes give (16 / 16 + 1) * 16 = 32, and 16
  // bytes give 16. Division truncates toward zero, so an input of 0 gives one block of 16 as well.
  std::int64_t size = ((inputSize - 1) / block + 1) * block;
  // Padding fills a complete extra block when the input already ends on a block boundary: 16 bytes
  // become 32. The block is added for other lengths too, so 17 bytes estimate 48 where padded data
  // takes 32, which makes this an upper bound for a buffer and not an exact length.
  if (Encrypting && FCipher->Padding == 1 && !FCipher->IsStreamCipher()) size += block;
  return size;
}

// ---- provider ---------------------------------------------------------------

TBuiltInCryptoProvider::TBuiltInCryptoProvider() = default;

TBuiltInCryptoProvider::~TBuiltInCryptoProvider() { Deinit(); }

// Drops all keys and contexts, which ends the life of every raw pointer handed out for them. Keys
// go before contexts, so a context's destructor must not reach for its key. The handler is told of
// each object while it still exists and runs with FObjectLock held. Because of noexcept, an
// exception escaping a handler terminates the program.
void TBuiltInCryptoProvider::Deinit() noexcept {
  platform::TWriteLock lock(FObjectLock);
  for (auto& key : FKeys) {
    if (OnDestroyObject) OnDestroyObject(*this, key.get());
    key.reset();
  }
  for (auto& context : FContexts) {
    if (OnDestroyObject) OnDestroyObject(*this, context.get());
    context.reset();
  }
  FKeys.clear();
  FContexts.clear();
}

// The instance is built on first use and is separate from the one of the extended class. Keys and
// contexts belong to the instance that made them, and the ownership tests of the other one reject
// them.
TBuiltInCryptoProvider& TBuiltInCryptoProvider::Instance() {
  static TBuiltInCryptoProvider instance;
  return instance;
}

TBuiltInExtendedCryptoProvider& TBuiltInExtendedCryptoProvider::Instance() {
  static TBuiltInExtendedCryptoProvider instance;
  return instance;
}

void TBuiltInCryptoProvider::SetAsDefault() { SetAsDefaultClass<TBuiltInCryptoProvider>(); }
void TBuiltInExtendedCryptoProvider::SetAsDefault() { SetAsDefaultClass<TBuiltInExtendedCryptoProvider>(); }

// Support tests, default key and block lengths and cipher creation all go through this factory, so
// the extended provider changes the three together by returning its own.
std::unique_ptr<TBuiltInSymmetricCryptoFactory> TBuiltInCryptoProvider::CreateSymmetricFactory() const {
  return std::make_unique<TBuiltInSymmetricCryptoFactory>();
}

std::unique_ptr<TBuiltInSymmetricCryptoFactory> TBuiltInExtendedCryptoProvider::CreateSymmetricFactory() const {
  return std::make_unique<TBuiltInExtendedSymmetricCryptoFactory>();
}

// Takes ownership and returns the plain pointer callers work with, read before the move empties
// the argument. Init and create methods call this or AdoptContext last, so an object whose setup
// throws is freed by its unique_ptr and never listed.
TCustomCryptoKey* TBuiltInCryptoProvider::AdoptKey(std::unique_ptr<TCustomCryptoKey> key) {
  TCustomCryptoKey* raw = key.get();
  {
    platform::TWriteLock lock(FObjectLock);
    FKeys.push_back(std::move(key));
  }
  // Raised after the lock is released, so the handler may call methods that take FObjectLock, and
  // the object is already listed when it does.
  if (OnCreateObject) OnCreateObject(*this, raw);
  return raw;
}

TCustomCryptoContext* TBuiltInCryptoProvider::AdoptContext(std::unique_ptr<TBuiltInCryptoContext> context) {
  TBuiltInCryptoContext* raw = context.get();
  {
    platform::TWriteLock lock(FObjectLock);
    FContexts.push_back(std::move(context));
  }
  if (OnCreateObject) OnCreateObject(*this, raw);
  return raw;
}

// Compares addresses only and never reads through the pointer, so it can be asked about null or
// about a key already released. The search is linear in the number of live keys.
bool TBuiltInCryptoProvider::Owns(const TCustomCryptoKey* key) {
  platform::TReadLock lock(FObjectLock);
  return std::any_of(FKeys.begin(), FKeys.end(), [key](const auto& held) { return held.get() == key; });
}

bool TBuiltInCryptoProvider::Owns(const TCustomCryptoContext* context) {
  platform::TReadLock lock(FObjectLock);
  return std::any_of(FContexts.begin(), FContexts.end(), [context](const auto& held) { return held.get() == context; });
}

// With unknownFails the unknown OID is raised as an error that spells it out; without it the
// caller gets Unknown back and handles it. Queries use the second form so that they can answer no.
std::int32_t TBuiltInCryptoProvider::CodeOfOID(TSpan oid, bool unknownFails) {
  const std::int32_t code = asn1::AlgorithmByOID(oid, true);
  if (code == alg::Unknown && unknownFails)
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return code;
}

// The mode is not considered, so a yes does not promise that a cipher exists in the mode asked
// for. GenericSecret is accepted without asking the factory, because it can be a key even where
// there is no cipher for it.
bool TBuiltInCryptoProvider::IsAlgorithmSupported(std::int32_t algorithm, std::int32_t) {
  if (asn1::IsSymmetricAlgorithm(algorithm))
    return algorithm == alg::GenericSecret || CreateSymmetricFactory()->IsAlgorithmSupported(algorithm);
  if (asn1::IsHashAlgorithm(algorithm) || asn1::IsMACAlgorithm(algorithm)) return IsHashSupported(algorithm);
  // The public-key algorithms this provider runs.
  switch (algorithm) {
    case alg::RSA:
    case alg::DSA:
    case alg::ElGamal:
    case alg::GOST3410_94:
    case alg::EC:
    case alg::ECDSA:
    case alg::DH:
    case alg::ECDH:
    case alg::GOST3410_2001:
      return true;
    default:
      return false;
  }
}

bool TBuiltInCryptoProvider::IsAlgorithmSupportedByOID(TSpan oid, TSpan, std::int32_t mode) {
  const std::int32_t code = CodeOfOID(oid, false);
  return code != alg::Unknown && IsAlgorithmSupported(code, mode);
}

// The tests run from cheap to specific. None and AlgorithmFree are granted before the algorithm is
// looked at, so they hold even for an unknown OID, and hashing needs no key to be reported as
// supported.
bool TBuiltInCryptoProvider::IsOperationSupported(std::int32_t operation, std::int32_t algorithm, std::int32_t mode,
                                                  const TCustomCryptoKey* key, const TPropertyList*) {
  if (operation == op::None || operation == op::AlgorithmFree) return true;
  // Sign and Verify are answered with no at once, whatever the algorithm and key. Their detached
  // forms go on to the tests below.
  if (operation == op::Refused || operation == op::Sign || operation == op::Verify) return false;
  if (!IsAlgorithmSupported(algorithm, mode)) return false;
  if (operation == op::Hash || operation == op::MAC) return true;
  if (!key) return false;
  // A secret held outside the process cannot be used here.
  if (op::NeedsSecret(operation) && !(key->GetIsSecret() && key->GetIsExportable())) return false;
  // These algorithms only sign, which matches CreateOperationObject, where a request to encrypt or
  // decrypt with them raises "Unsupported operation".
  if ((operation == op::Encrypt || operation == op::Decrypt) &&
      (algorithm == alg::DSA || algorithm == alg::ECDSA || algorithm == alg::GOST3410_94))
    return false;
  return true;
}

bool TBuiltInCryptoProvider::IsOperationSupportedByOID(std::int32_t operation, TSpan oid, TSpan, std::int32_t mode,
                                                       const TCustomCryptoKey* key, const TPropertyList* params) {
  return IsOperationSupported(operation, CodeOfOID(oid, false), mode, key, params);
}

// Unknown properties are treated differently by class: for a hash or MAC anything but the digest
// size raises, while for a symmetric cipher the answer is empty. Public-key algorithms have no
// properties here and always raise.
TBytes TBuiltInCryptoProvider::GetAlgorithmProperty(std::int32_t algorithm, std::int32_t, TSpan propertyId) {
  if (asn1::IsHashAlgorithm(algorithm) || asn1::IsMACAlgorithm(algorithm)) {
    if (!SameProp(propertyId, prop::DigestSizeProp))
      throw ECryptoProviderError(
          FormatMessage("Unknown algorithm property (%s)", std::string(propertyId.begin(), propertyId.end())));
    return IntegerValue(asn1::HashAlgorithmDigestBits(algorithm));
  }
  if (asn1::IsSymmetricAlgorithm(algorithm)) {
    std::int32_t key = 0, block = 0;
    if (!CreateSymmetricFactory()->GetDefaultKeyAndBlockLengths(algorithm, key, block)) UnsupportedAlgorithm(algorithm);
    if (SameProp(propertyId, prop::DefaultKeySizeProp)) return IntegerValue(key);
    if (SameProp(propertyId, prop::BlockSizeProp)) return IntegerValue(block);
    return {};
  }
  UnsupportedAlgorithm(algorithm);
}

TBytes TBuiltInCryptoProvider::GetAlgorithmPropertyByOID(TSpan oid, TSpan, std::int32_t mode, TSpan propertyId) {
  const std::int32_t code = CodeOfOID(oid, false);
  if (code == alg::Unknown)
    throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return GetAlgorithmProperty(code, mode, propertyId);
}

std::int32_t TBuiltInCryptoProvider::GetAlgorithmClass(std::int32_t algorithm) {
  // The stream ciphers are picked out first, because whatever the symmetric test accepts after
  // this line is classed as Block.
  if (algorithm == alg::RC4 || algorithm == alg::Identity) return algorithm_class::Stream;
  if (asn1::IsSymmetricAlgorithm(algorithm)) return algorithm_class::Block;
  if (asn1::IsPublicKeyAlgorithm(algorithm)) return algorithm_class::PublicKey;
  if (asn1::IsHashAlgorithm(algorithm) || asn1::IsMACAlgorithm(algorithm)) return algorithm_class::Hash;
  return algorithm_class::Unknown;
}

std::int32_t TBuiltInCryptoProvider::GetAlgorithmClassByOID(TSpan oid, TSpan) {
  const std::int32_t code = CodeOfOID(oid, false);
  return code == alg::Unknown ? algorithm_class::Unknown : GetAlgorithmClass(code);
}

// Picks the key class from the algorithm, then sets mode and properties before the provider adopts
// the key. ECDSA and ECDH are not accepted, since their keys are created as EC.
TCustomCryptoKey* TBuiltInCryptoProvider::CreateKey(std::int32_t algorithm, std::int32_t keyMode,
                                                    const TPropertyList* params) {
  std::unique_ptr<TCustomCryptoKey> key;
  if (asn1::IsSymmetricAlgorithm(algorithm)) {
    auto symmetric = std::make_unique<TBuiltInSymmetricCryptoKey>(this);
    // The constructor used here leaves the algorithm at 0, so it has to be set separately, while
    // the pointer still has its concrete type.
    symmetric->ChangeAlgorithm(algorithm);
    key = std::move(symmetric);
  } else if (asn1::IsMACAlgorithm(algorithm)) {
    key = std::make_unique<TBuiltInKeyedHashKey>(this, algorithm);
  } else if (algorithm == alg::RSA) {
    key = std::make_unique<TBuiltInRSAKey>(this);
  } else if (algorithm == alg::DSA || algorithm == alg::EC || algorithm == alg::DH || algorithm == alg::ElGamal ||
             algorithm == alg::GOST3410_94 || algorithm == alg::GOST3410_2001) {
    key = std::make_unique<TBuiltInDLKey>(this, algorithm);
  } else {
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
  }
  key->SetMode(keyMode);
  // Matters for the public-key and keyed-hash classes, since a symmetric key's SetKeyProp does
  // nothing with the entries.
  if (params)
    for (std::int32_t i = 0; i < params->GetCount(); ++i) key->SetKeyProp(params->GetOID(i), params->GetValue(i));
  return AdoptKey(std::move(key));
}

// The algorithm parameters count only for symmetric keys, where the constructor reads the IV from
// them. Other algorithms go through CreateKey with mode 0 and the parameters unused, and an
// unknown OID ends in the error raised there.
TCustomCryptoKey* TBuiltInCryptoProvider::CreateKeyByOID(TSpan oid, TSpan parameters, const TPropertyList* params) {
  const std::int32_t code = asn1::AlgorithmByOID(oid, false);
  if (!asn1::IsSymmetricAlgorithm(code)) return CreateKey(code, 0, params);
  auto key = std::make_unique<TBuiltInSymmetricCryptoKey>(this, oid, parameters);
  if (params)
    for (std::int32_t i = 0; i < params->GetCount(); ++i) key->SetKeyProp(params->GetOID(i), params->GetValue(i));
  return AdoptKey(std::move(key));
}

TCustomCryptoKey* TBuiltInCryptoProvider::CloneKey(TCustomCryptoKey* key) {
  if (!Owns(key)) throw EBuiltInCryptoProviderError("Invalid key material");
  return key->Clone(nullptr);
}

// Destroys the key and clears the caller's pointer; other copies of that pointer dangle
// afterwards. A key this provider does not hold, or null, is left alone without an error and the
// pointer keeps its value, so a second call with the cleared pointer does nothing.
void TBuiltInCryptoProvider::ReleaseKey(TCustomCryptoKey*& key) {
  platform::TWriteLock lock(FObjectLock);
  const auto found = std::find_if(FKeys.begin(), FKeys.end(), [key](const auto& held) { return held.get() == key; });
  if (found == FKeys.end()) return;
  // Must come before the erase, which destroys the object the handler receives. As in Deinit, the
  // handler runs with the lock held.
  if (OnDestroyObject) OnDestroyObject(*this, key);
  FKeys.erase(found);
  key = nullptr;
}

// Unwraps a key in two passes, one to learn the size and one to decrypt, and then builds a new key
// from the plain bytes. The new key is created only after decryption succeeds, so a failed unwrap
// leaves nothing behind in FKeys.
TCustomCryptoKey* TBuiltInCryptoProvider::DecryptKey(TSpan wrapped, TSpan newKeyOid, TSpan newKeyParameters,
                                                     TCustomCryptoKey* unwrapKey, TSpan unwrapOid,
                                                     TSpan unwrapParameters, const TPropertyList* params,
                                                     const TProgressFunc& progress) {
  if (!IsOperationSupportedByOID(op::DecryptKey, unwrapOid, unwrapParameters, 0, unwrapKey, params))
    throw EBuiltInCryptoProviderError("Decryption failed");
  std::int32_t size = 0;
  DecryptByOID(unwrapOid, unwrapParameters, 0, unwrapKey, wrapped, nullptr, size, params);
  // At least one byte is allocated because a null output means a size query: an empty vector may
  // give a null data pointer, and the second pass would then ask for the size again instead of
  // decrypting.
  TBytes value(static_cast<std::size_t>(std::max(size, 1)));
  size = static_cast<std::int32_t>(value.size());
  DecryptByOID(unwrapOid, unwrapParameters, 0, unwrapKey, wrapped, value.data(), size, params, progress);
  // The first pass may announce more than is produced. If it says 256 and 16 bytes come out, the
  // key value has to be cut to those 16.
  value.resize(static_cast<std::size_t>(size));
  TCustomCryptoKey* key = CreateKeyByOID(newKeyOid, newKeyParameters, params);
  key->SetValue(value);
  return key;
}

// The shared path of the four encrypt and decrypt Init methods. The order is fixed: create the
// cipher in its mode, give it the key, apply the properties, start it, adopt the context.
// Public-key algorithms leave for PublicKeyInit, which takes no mode.
TCustomCryptoContext* TBuiltInCryptoProvider::CipherInit(std::int32_t algorithm, std::int32_t providerMode,
                                                         TCustomCryptoKey* key, const TPropertyList* params,
                                                         bool encrypting) {
  if (!IsAlgorithmSupported(algorithm, providerMode)) UnsupportedAlgorithm(algorithm);
  if (asn1::IsPublicKeyAlgorithm(algorithm))
    return PublicKeyInit(algorithm, encrypting ? op::Encrypt : op::Decrypt, key, params, {});
  // Hashes and MACs pass the support test above, so they have to be turned away here.
  if (!asn1::IsSymmetricAlgorithm(algorithm))
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
  auto cipher = CreateSymmetricFactory()->CreateInstance(algorithm, BuiltInMode(providerMode));
  // IsAlgorithmSupported says yes to GenericSecret without asking the factory and ignores the
  // mode, so the factory may still come back with nothing.
  if (!cipher) throw EBuiltInCryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
  cipher->SetKey(key);
  auto context = std::make_unique<TBuiltInCryptoContext>(this, algorithm, std::move(cipher));
  // EstimateOutputSize reads this flag to decide whether padding can add a block.
  context->Encrypting = encrypting;
  // Applied before the cipher is initialised, so that padding, nonce, tag size and the CCM lengths
  // are in place when it starts.
  if (params)
    for (std::int32_t i = 0; i < params->GetCount(); ++i)
      context->SetContextProp(params->GetOID(i), params->GetValue(i));
  if (encrypting)
    context->Cipher().InitializeEncryption();
  else
    context->Cipher().InitializeDecryption();
  return AdoptContext(std::move(context));
}

TCustomCryptoContext* TBuiltInCryptoProvider::EncryptInit(std::int32_t algorithm, std::int32_t mode,
                                                          TCustomCryptoKey* key, const TPropertyList* params,
                                                          const TProgressFunc&) {
  return CipherInit(algorithm, mode, key, params, true);
}

TCustomCryptoContext* TBuiltInCryptoProvider::EncryptInitByOID(TSpan oid, TSpan, std::int32_t mode,
                                                               TCustomCryptoKey* key, const TPropertyList* params,
                                                               const TProgressFunc&) {
  // The support test comes first, so an unknown or unsupported OID raises ECryptoProviderError
  // here. The algorithm parameters are not used: the mode comes from the argument.
  if (!IsAlgorithmSupportedByOID(oid, {}, mode))
    throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return CipherInit(CodeOfOID(oid, true), mode, key, params, true);
}

TCustomCryptoContext* TBuiltInCryptoProvider::DecryptInit(std::int32_t algorithm, std::int32_t mode,
                                                          TCustomCryptoKey* key, const TPropertyList* params,
                                                          const TProgressFunc&) {
  return CipherInit(algorithm, mode, key, params, false);
}

TCustomCryptoContext* TBuiltInCryptoProvider::DecryptInitByOID(TSpan oid, TSpan, std::int32_t mode,
                                                               TCustomCryptoKey* key, const TPropertyList* params,
                                                               const TProgressFunc&) {
  if (!IsAlgorithmSupportedByOID(oid, {}, mode))
    throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return CipherInit(CodeOfOID(oid, true), mode, key, params, false);
}

// Opens the context for signing, verifying, public-key encryption and key agreement. Nothing is
// computed yet; the operation object, the signature to check and the properties are only stored
// for Final.
TCustomCryptoContext* TBuiltInCryptoProvider::PublicKeyInit(std::int32_t algorithm, std::int32_t operation,
                                                            TCustomCryptoKey* key, const TPropertyList* params,
                                                            TSpan signature) {
  if (!IsAlgorithmSupported(algorithm, 0)) UnsupportedAlgorithm(algorithm);
  // Ownership is tested before anything is read from the key, so GetBits below runs only on a key
  // that is still in FKeys.
  if (!key || !Owns(key)) throw EBuiltInCryptoProviderError("Invalid key material");
  // A limit of 0 or less switches the size check off. With a limit of 4096, a key of 4096 bits
  // passes and a longer one is refused before any arithmetic is done with it.
  const std::int32_t limit = Options().MaxPublicKeySize;
  if (limit > 0 && key->GetBits() > limit) throw EBuiltInCryptoProviderError("Public key is too long");
  auto operationObject = CreatePublicKeyOperation(algorithm, operation, *key);
  operationObject->Signature.assign(signature.begin(), signature.end());
  auto context = std::make_unique<TBuiltInCryptoContext>(this, algorithm, operation, std::move(operationObject));
  if (params)
    for (std::int32_t i = 0; i < params->GetCount(); ++i)
      context->SetContextProp(params->GetOID(i), params->GetValue(i));
  return AdoptContext(std::move(context));
}

// The detached flag only chooses the operation code kept in the context; PublicKeyFinal sends both
// codes to the same Sign call.
TCustomCryptoContext* TBuiltInCryptoProvider::SignInit(std::int32_t algorithm, TCustomCryptoKey* key, bool detached,
                                                       const TPropertyList* params, const TProgressFunc&) {
  return PublicKeyInit(algorithm, detached ? op::SignDetached : op::Sign, key, params, {});
}

TCustomCryptoContext* TBuiltInCryptoProvider::SignInitByOID(TSpan oid, TSpan, TCustomCryptoKey* key, bool detached,
                                                            const TPropertyList* params,
                                                            const TProgressFunc& progress) {
  return SignInit(CodeOfOID(oid, true), key, detached, params, progress);
}

TCustomCryptoContext* TBuiltInCryptoProvider::VerifyInit(std::int32_t algorithm, TCustomCryptoKey* key, TSpan signature,
                                                         const TPropertyList* params, const TProgressFunc&) {
  // An empty signature selects Verify and a given one VerifyDetached. VerifyFinal does not branch
  // on the code, so the operation object has to work from the stored Signature and the spooled
  // data.
  return PublicKeyInit(algorithm, signature.empty() ? op::Verify : op::VerifyDetached, key, params, signature);
}

TCustomCryptoContext* TBuiltInCryptoProvider::VerifyInitByOID(TSpan oid, TSpan, TCustomCryptoKey* key, TSpan signature,
                                                              const TPropertyList* params,
                                                              const TProgressFunc& progress) {
  return VerifyInit(CodeOfOID(oid, true), key, signature, params, progress);
}

// Collects input for Final. A null output is a size query that takes in no data, so the caller
// must repeat the call with a real buffer or the input is lost. The query answers 1 although
// nothing is ever written, which makes callers allocate a buffer that is not null. For 1000 bytes
// the query gives 1, and the second call spools all 1000 and sets the size to 0.
void TBuiltInCryptoProvider::PublicKeyUpdate(TCustomCryptoContext* context, const std::uint8_t* input,
                                             std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize) {
  TBuiltInCryptoContext& rsa = Context(context, TBuiltInCryptoContext::TKind::PublicKey);
  if (!output) {
    outputSize = 1;
    return;
  }
  if (inputSize > 0) rsa.Spool.insert(rsa.Spool.end(), input, input + inputSize);
  outputSize = 0;
}

// Runs the operation over everything spooled. A null output only asks for the size and leaves the
// context unchanged; a size of 0 is reported as 1 so that the caller's next buffer is not null.
void TBuiltInCryptoProvider::PublicKeyFinal(TCustomCryptoContext* context, std::uint8_t* output,
                                            std::int32_t& outputSize) {
  TBuiltInCryptoContext& rsa = Context(context, TBuiltInCryptoContext::TKind::PublicKey);
  const std::int32_t needed = rsa.PublicKeyOperation().ResultSize();
  if (!output) {
    outputSize = needed ? needed : 1;
    return;
  }
  TBytes result;
  switch (rsa.Operation()) {
    case op::Encrypt:
      result = rsa.PublicKeyOperation().Encrypt(rsa.Spool);
      break;
    case op::Decrypt:
      result = rsa.PublicKeyOperation().Decrypt(rsa.Spool);
      break;
    // Takes in both Sign and SignDetached.
    default:
      result = rsa.PublicKeyOperation().Sign(rsa.Spool);
      break;
  }
  // Checked against the real result and not the announced size, since decryption may give fewer
  // bytes. The operation has already run by now; the spool is kept, so a repeat with a larger
  // buffer computes the result again.
  if (outputSize < static_cast<std::int32_t>(result.size())) throw EBuiltInCryptoProviderError("Buffer too small");
  std::copy(result.begin(), result.end(), output);
  outputSize = static_cast<std::int32_t>(result.size());
}

// Null or a context of another class gives false, which sends the caller to the symmetric path,
// where Context raises the error. Ownership is not tested here but in the Context call that
// follows on either path.
bool TBuiltInCryptoProvider::IsPublicKeyContext(TCustomCryptoContext* context) {
  const auto* builtIn = dynamic_cast<const TBuiltInCryptoContext*>(context);
  return builtIn && builtIn->Kind() == TBuiltInCryptoContext::TKind::PublicKey;
}

// The gate for Update and Final calls: the context must be of this provider's class, of the
// expected kind and still listed. The lock is held only during the lookup, so a context must not
// be released while another thread is working with it.
TBuiltInCryptoContext& TBuiltInCryptoProvider::Context(TCustomCryptoContext* context,
                                                       TBuiltInCryptoContext::TKind kind) {
  auto* builtIn = dynamic_cast<TBuiltInCryptoContext*>(context);
  if (!builtIn || builtIn->Kind() != kind || !Owns(context)) throw EBuiltInCryptoProviderError("Invalid context");
  return *builtIn;
}

// Public-key encryption shares this entry point with the ciphers but behaves differently: a cipher
// may write output on each call, while a public-key context writes its result only in
// EncryptFinal.
void TBuiltInCryptoProvider::EncryptUpdate(TCustomCryptoContext* context, const std::uint8_t* input,
                                           std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                           const TPropertyList*, const TProgressFunc&) {
  if (IsPublicKeyContext(context)) return PublicKeyUpdate(context, input, inputSize, output, outputSize);
  Context(context, TBuiltInCryptoContext::TKind::Symmetric)
      .Cipher()
      .EncryptUpdate(input, inputSize, output, outputSize);
}

void TBuiltInCryptoProvider::DecryptUpdate(TCustomCryptoContext* context, const std::uint8_t* input,
                                           std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                           const TPropertyList*, const TProgressFunc&) {
  if (IsPublicKeyContext(context)) return PublicKeyUpdate(context, input, inputSize, output, outputSize);
  Context(context, TBuiltInCryptoContext::TKind::Symmetric)
      .Cipher()
      .DecryptUpdate(input, inputSize, output, outputSize);
}

void TBuiltInCryptoProvider::SignUpdate(TCustomCryptoContext* context, const std::uint8_t* input,
                                        std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                        const TPropertyList*, const TProgressFunc&) {
  PublicKeyUpdate(context, input, inputSize, output, outputSize);
}

void TBuiltInCryptoProvider::VerifyUpdate(TCustomCryptoContext* context, const std::uint8_t* input,
                                          std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                          const TPropertyList*, const TProgressFunc&) {
  PublicKeyUpdate(context, input, inputSize, output, outputSize);
}

void TBuiltInCryptoProvider::EncryptFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                                          const TPropertyList*, const TProgressFunc&) {
  if (IsPublicKeyContext(context)) return PublicKeyFinal(context, output, outputSize);
  Context(context, TBuiltInCryptoContext::TKind::Symmetric).Cipher().FinalizeEncryption(output, outputSize);
}

void TBuiltInCryptoProvider::DecryptFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                                          const TPropertyList*, const TProgressFunc&) {
  if (IsPublicKeyContext(context)) return PublicKeyFinal(context, output, outputSize);
  Context(context, TBuiltInCryptoContext::TKind::Symmetric).Cipher().FinalizeDecryption(output, outputSize);
}

void TBuiltInCryptoProvider::SignFinal(TCustomCryptoContext* context, std::uint8_t* output, std::int32_t& outputSize,
                                       const TPropertyList*, const TProgressFunc&) {
  PublicKeyFinal(context, output, outputSize);
}

// The verdict is the return value and no bytes are written, so a real call sets the size to 0. A
// call with a null output is a size query that checks nothing and returns NoVerdict, which callers
// must not take for a result.
std::int32_t TBuiltInCryptoProvider::VerifyFinal(TCustomCryptoContext* context, std::uint8_t* output,
                                                 std::int32_t& outputSize, const TPropertyList*, const TProgressFunc&) {
  TBuiltInCryptoContext& rsa = Context(context, TBuiltInCryptoContext::TKind::PublicKey);
  if (!output) {
    outputSize = 1;
    return verdict::NoVerdict;
  }
  outputSize = 0;
  return rsa.PublicKeyOperation().Verify(rsa.Spool);
}

// Opens a plain hash or a MAC. A plain hash ignores the key, while a MAC needs a keyed-hash key
// held by this provider.
TCustomCryptoContext* TBuiltInCryptoProvider::HashInit(std::int32_t algorithm, TCustomCryptoKey* key,
                                                       const TPropertyList* params, const TProgressFunc&) {
  if (!IsAlgorithmSupported(algorithm, 0)) UnsupportedAlgorithm(algorithm);
  if (!asn1::IsHashAlgorithm(algorithm) && !asn1::IsMACAlgorithm(algorithm))
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", algorithm));
  std::unique_ptr<THashObject> hash;
  if (asn1::IsMACAlgorithm(algorithm)) {
    // A null key also gives null here, so a missing key and one of the wrong class end in the same
    // error.
    auto* keyed = dynamic_cast<TBuiltInKeyedHashKey*>(key);
    if (!keyed || !Owns(key)) throw EBuiltInCryptoProviderError("Invalid key material");
    hash = CreateKeyedHash(algorithm, keyed->GetValue());
  } else {
    hash = CreateHash(algorithm);
  }
  auto context = std::make_unique<TBuiltInCryptoContext>(this, algorithm, std::move(hash));
  if (params)
    for (std::int32_t i = 0; i < params->GetCount(); ++i)
      context->SetContextProp(params->GetOID(i), params->GetValue(i));
  return AdoptContext(std::move(context));
}

TCustomCryptoContext* TBuiltInCryptoProvider::HashInitByOID(TSpan oid, TSpan, TCustomCryptoKey* key,
                                                            const TPropertyList* params,
                                                            const TProgressFunc& progress) {
  if (!IsAlgorithmSupportedByOID(oid, {}, 0))
    throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return HashInit(CodeOfOID(oid, true), key, params, progress);
}

TBytes TBuiltInCryptoProvider::HashFinal(TCustomCryptoContext* context, const TPropertyList*, const TProgressFunc&) {
  return Context(context, TBuiltInCryptoContext::TKind::Hash).HashObject().Final();
}

void TBuiltInCryptoProvider::HashUpdate(TCustomCryptoContext* context, TSpan input, const TPropertyList*,
                                        const TProgressFunc&) {
  Context(context, TBuiltInCryptoContext::TKind::Hash).HashObject().Update(input);
}

// Follows the rules of ReleaseKey: the handler runs first and under the lock, the caller's pointer
// is cleared, and a context that is not listed is left alone. Any spooled input goes with the
// context.
void TBuiltInCryptoProvider::ReleaseCryptoContext(TCustomCryptoContext*& context) {
  platform::TWriteLock lock(FObjectLock);
  const auto found =
      std::find_if(FContexts.begin(), FContexts.end(), [context](const auto& held) { return held.get() == context; });
  if (found == FContexts.end()) return;
  if (OnDestroyObject) OnDestroyObject(*this, context);
  FContexts.erase(found);
  context = nullptr;
}

// Replaces the pool with the seed and eight bytes of clock time, low byte first. The pool is
// therefore not empty even for an empty seed, and RandomGenerate mixes it in from then on. The
// block counter is not reset, so repeating a seed does not restart the stream.
void TBuiltInCryptoProvider::RandomInit(TSpan seed, const TPropertyList*) {
  platform::TWriteLock lock(FRandomLock);
  FSeedPool.assign(seed.begin(), seed.end());
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  for (int i = 0; i < 8; ++i) FSeedPool.push_back(static_cast<std::uint8_t>(now >> (8 * i)));
}

// Adds to the pool instead of replacing it. The pool is hashed in full for every 32 bytes
// generated, so the cost of RandomGenerate grows with what is added.
void TBuiltInCryptoProvider::RandomSeed(TSpan data) {
  platform::TWriteLock lock(FRandomLock);
  FSeedPool.insert(FSeedPool.end(), data.begin(), data.end());
}

// Fills the buffer from the system first and then XORs in SHA-256 blocks of pool and counter, so
// the caller's seed never takes the place of system randomness. Without a seed the system's bytes
// are returned as they are. The lock is exclusive because the counter changes.
void TBuiltInCryptoProvider::RandomGenerate(std::uint8_t* buffer, std::int32_t size) {
  if (size <= 0) return;
  platform::TWriteLock lock(FRandomLock);
  platform::RandomBytes(std::span(buffer, static_cast<std::size_t>(size)));
  if (FSeedPool.empty()) return;
  // The caller's seed adds a keyed stream on top of the system's bytes.
  for (std::int32_t at = 0; at < size; at += 32) {
    ::crypto::TSha256 hash;
    hash.Update(FSeedPool);
    std::uint8_t counter[8];
    // The counter gives each block its own hash input although the pool stays the same, and it
    // runs on across calls. A request of 40 bytes uses two counter values, the second block giving
    // only its first 8 bytes.
    for (int i = 0; i < 8; ++i) counter[i] = static_cast<std::uint8_t>(FRandomCounter >> (8 * i));
    ++FRandomCounter;
    hash.Update(counter);
    const auto block = hash.Final();
    for (std::int32_t i = 0; i < 32 && at + i < size; ++i) buffer[at + i] ^= block[static_cast<std::size_t>(i)];
  }
}

// Reduces four random bytes, read as a signed number with the high byte first, by maximum. Bytes
// 0, 0, 1, 2 make 258, and a maximum of 100 gives 58. The remainder takes the sign of the value,
// so with 100 the result lies between -99 and 99.
std::int32_t TBuiltInCryptoProvider::RandomNumber(std::int32_t maximum) {
  std::uint8_t bytes[4];
  RandomGenerate(bytes, 4);
  const auto value = static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                               (std::uint32_t{bytes[2]} << 8) | bytes[3]);
  // A maximum of 0 asks for the full 32-bit range and also keeps the remainder below from dividing
  // by zero.
  if (maximum == 0) return value;
  // Every remainder by -1 is 0, and the smallest value by -1 would overflow.
  return maximum == -1 ? 0 : value % maximum;
}

}  // namespace token::crypto
