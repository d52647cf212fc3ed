/*
 * Implements a key whose material lives in token objects: it holds a session handle, a private (or
 * secret) object handle and a public one, and caches the public values. Setting handles through
 * SetKeyProp makes LoadFromToken fill the cache; import and generation go the other way, building
 * attribute lists, creating objects and keeping their handles. A public key may stay in memory
 * until PublicKeyForOperation needs an object for it. FOwnObject says whether the object in
 * FPrivateHandle is destroyed with the key, and ReleasePrivateObject acts on it.
 */
#include "token/pkcs11/crypto_key.h"

#include <algorithm>
#include <optional>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/rsa_key_blobs.h"
#include "token/pkcs11/algorithm_converter.h"
#include "token/pkcs11/attributes.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/ec_curves.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/object.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/token_properties.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
namespace prop = crypto::prop;
using crypto::FormatMessage;
using crypto::TBytes;

// Both codes are treated alike here; Generate stores ECDSA even when EC was asked for.
bool IsEC(std::int32_t algorithm) { return algorithm == alg::EC || algorithm == alg::ECDSA; }

// Unsigned big-endian without leading zeros; nothing left is a single zero.
TBytes Stripped(std::span<const std::uint8_t> value) {
  TBytes bytes = crypto::StripLeadingZeros(value);
  if (bytes.empty()) bytes.push_back(0);
  return bytes;
}

// Handles travel through key properties as 32-bit integers, so a handle has to fit in 32 bits to
// come back unchanged.
TBytes HandleBytes(CK_ULONG handle) { return crypto::IntegerValue(static_cast<std::int32_t>(handle)); }
// The step through uint32_t prevents sign extension: handle 0x80000001 is negative as an int32_t,
// yet comes back as 0x80000001 where CK_ULONG has 64 bits. A result of 0 means no object.
CK_ULONG HandleOf(std::span<const std::uint8_t> value) {
  return static_cast<CK_ULONG>(static_cast<std::uint32_t>(crypto::ReadInteger(value, 0)));
}

bool BoolProp(const crypto::TPropertyList* params, std::span<const std::uint8_t> id, bool fallback) {
  return crypto::ReadBoolean(crypto::LastPropValue(params, id), fallback);
}

// Drops the tag and length of a single DER element: the OCTET STRING 04 03 AA BB CC gives AA BB
// CC.
TBytes ContentOfElement(std::span<const std::uint8_t> der) { return asn1::DecodeASN1Primitive(der).Content; }

// A DSA private key: SEQUENCE { version, p, q, g, y, x }, or a PKCS#8 key,
// which carries no y.
std::optional<crypto::TDLKeyValues> DecodeDsaPrivateKey(std::span<const std::uint8_t> der) {
  asn1::TASN1ConstrainedTag root;
  const asn1::TASN1ConstrainedTag* sequence =
      root.LoadFromBuffer(der) && root.GetCount() == 1 ? root.GetConstrained(0) : nullptr;
  // The plain form has six INTEGERs, with y at index 4 and x at index 5; the version at index 0 is
  // read but not compared. Input of another shape goes on to DecodeDLPrivateKey.
  if (sequence && sequence->TagByte == 0x30 && sequence->GetCount() == 6) {
    TBytes fields[6];
    bool integers = true;
    for (int i = 0; i < 6 && integers; ++i) {
      const asn1::TASN1SimpleTag* field = sequence->GetSimple(i);
      integers = field && field->TagByte == 0x02;
      if (integers) fields[i] = Stripped(field->GetContent());
    }
    if (integers && !fields[5].empty())
      return crypto::TDLKeyValues{fields[1], fields[2], fields[3], {}, {}, fields[4], fields[5]};
  }
  return crypto::DecodeDLPrivateKey(alg::DSA, der);
}

// DSA domain parameters for a key pair the token generates: a p of the given
// size and a q of 160 bits, from a throwaway key made in software.
crypto::TDLKeyValues GenerateDSADomain(std::int32_t bits) {
  // The key exists just to obtain p, q and g: its public blob is exported and decoded, and the key
  // is released on success and on failure alike.
  crypto::TBuiltInCryptoProvider& software = crypto::TBuiltInCryptoProvider::Instance();
  crypto::TCustomCryptoKey* key = software.CreateKey(alg::DSA, 0, nullptr);
  std::optional<crypto::TDLKeyValues> values;
  try {
    crypto::TPropertyList params;
    crypto::AddProp(params, prop::DSAQBitsProp, crypto::IntegerValue(160));
    key->Generate(bits, &params, {});
    std::int32_t size = 0;
    // The first call has no buffer and just reports the size; the second fills a blob of that
    // size.
    key->ExportPublic(nullptr, size, nullptr);
    TBytes blob(static_cast<std::size_t>(std::max(size, 0)));
    key->ExportPublic(blob.data(), size, nullptr);
    values = crypto::DecodeDLPublicKey(alg::DSA, blob);
  } catch (...) {
    software.ReleaseKey(key);
    throw;
  }
  software.ReleaseKey(key);
  if (!values || values->P.empty() || values->Q.empty() || values->G.empty())
    throw EPKCS11CryptoProviderError("Internal error");
  return *std::move(values);
}

}  // namespace

TPKCS11CryptoKey::TPKCS11CryptoKey(TPKCS11CryptoProvider& provider)
    : crypto::TCustomCryptoKey(&provider), FTokenProvider(provider) {
  TPKCS11CryptoKey::Reset();
}

// Reset destroys the private object if this key owns it; objects the key merely refers to stay
// where they are.
TPKCS11CryptoKey::~TPKCS11CryptoKey() {
  try {
    TPKCS11CryptoKey::Reset();
  } catch (...) {
  }
}

// The session is looked up by handle on each use and no pointer is kept, so a session that is gone
// gives an exception here and not a dangling reference.
TPKCS11SessionInfo& TPKCS11CryptoKey::Session() const {
  if (!FTokenProvider.Module()) throw EPKCS11CryptoProviderError("PKCS#11 module not found");
  TPKCS11SessionInfo* session = FTokenProvider.FindSession(FSessionHandle);
  if (!session) throw EPKCS11CryptoProviderError("PKCS#11 session not found");
  return *session;
}

// Null stands for handle 0, which is answered without needing a session, and for an object missing
// from the session's list. A missing session throws, which PrivateObject turns into null.
TPKCS11Object* TPKCS11CryptoKey::ObjectOf(CK_OBJECT_HANDLE handle) const {
  if (handle == 0) return nullptr;
  return Session().FindObjectByHandle(handle);
}

TPKCS11Object* TPKCS11CryptoKey::PrivateObject() const {
  try {
    return ObjectOf(FPrivateHandle);
  } catch (const std::exception&) {
    return nullptr;
  }
}

TBytes TPKCS11CryptoKey::ReadAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
  TPKCS11SessionInfo& session = Session();
  return TPKCS11Utils::GetAttributeDef(session.Module(), session.Handle(), object, type);
}

namespace {

// The class of an object: from the session's list when it is there, else
// straight from the token.
CK_OBJECT_CLASS ClassOf(const TPKCS11SessionInfo& session, CK_OBJECT_HANDLE handle) {
  if (TPKCS11Object* object = session.FindObjectByHandle(handle)) return object->ObjectClass();
  return TPKCS11Utils::GetULongAttribute(session.Module(), session.Handle(), handle, CKA_CLASS,
                                         static_cast<CK_ULONG>(-1));
}

}  // namespace

// Handles take precedence over the in-memory flag, which counts just when the key has none. An RSA
// private object passes as public too, since the modulus and public exponent are read from it;
// other algorithms need a public object. An exception on the way answers false.
bool TPKCS11CryptoKey::GetIsPublic() const {
  try {
    if (FPrivateHandle) {
      const CK_OBJECT_CLASS kind = ClassOf(Session(), FPrivateHandle);
      if (FAlgorithm == alg::RSA) return kind == CKO_PUBLIC_KEY || kind == CKO_PRIVATE_KEY;
      if (kind == CKO_PUBLIC_KEY) return true;
      return FPublicHandle && ClassOf(Session(), FPublicHandle) == CKO_PUBLIC_KEY;
    }
    if (FPublicHandle) return ClassOf(Session(), FPublicHandle) == CKO_PUBLIC_KEY;
  } catch (const std::exception&) {
    return false;
  }
  return FPublicInMemory;
}

bool TPKCS11CryptoKey::GetIsSecret() const {
  if (!FPrivateHandle) return false;
  try {
    const CK_OBJECT_CLASS kind = ClassOf(Session(), FPrivateHandle);
    return kind == CKO_PRIVATE_KEY || kind == CKO_SECRET_KEY;
  } catch (const std::exception&) {
    return false;
  }
}

std::int32_t TPKCS11CryptoKey::GetBits() const {
  if (IsEC(FAlgorithm)) return ECParamsDirectory().BitsOf(FCurve);
  if (FPublicBlob.empty() && FModulus.empty() && FP.empty()) return 0;
  if (FAlgorithm == alg::RSA) {
    // Leading zeros go first so that a sign byte does not add 8 bits. Whole bytes are counted: a
    // 256-byte modulus gives 2048, and a 1023-bit one, held in 128 bytes, gives 1024.
    const TBytes modulus = crypto::StripLeadingZeros(FModulus);
    return static_cast<std::int32_t>(modulus.size() * 8);
  }
  if (FAlgorithm == alg::DSA) return static_cast<std::int32_t>(FP.size() * 8);
  return 0;
}

std::int32_t TPKCS11CryptoKey::GetMode() const { throw EPKCS11CryptoProviderError("Feature not available"); }
void TPKCS11CryptoKey::SetMode(std::int32_t) { throw EPKCS11CryptoProviderError("Feature not available"); }
void TPKCS11CryptoKey::ChangeAlgorithm(std::int32_t) { throw EPKCS11CryptoProviderError("Feature not available"); }
void TPKCS11CryptoKey::PrepareForEncryption(bool) { throw EPKCS11CryptoProviderError("Unsupported feature"); }
void TPKCS11CryptoKey::PrepareForSigning(bool) { throw EPKCS11CryptoProviderError("Unsupported feature"); }

// Both members are cleared before the token is touched, so a later call does not try a failed
// destroy again. An object the key does not own is just forgotten; an owned one needs its session
// and throws when that is gone.
void TPKCS11CryptoKey::ReleasePrivateObject() {
  if (!FPrivateHandle) return;
  const CK_OBJECT_HANDLE handle = FPrivateHandle;
  const bool own = FOwnObject;
  FPrivateHandle = 0;
  FOwnObject = false;
  if (!own) return;
  // The handle is cleared even when the token refuses to destroy the object.
  TPKCS11SessionInfo& session = Session();
  FTokenProvider.TokenCall([&] {
    // Going through the session keeps its object list in step. An object not on that list is
    // destroyed directly by handle, with the return code checked here.
    if (session.FindObjectByHandle(handle))
      session.DestroyObjectByHandle(handle);
    else
      RaisePKCS11Error(fnDestroyObject,
                       session.Module().Call<FnDestroyObject>(fnDestroyObject, session.Handle(), handle));
  });
}

// This also forgets the algorithm, session and curve, which is why Generate saves them first. FID
// and FSubject are left alone, so an identity set before Generate still reaches the new pair
// through AddIdentity.
void TPKCS11CryptoKey::Reset() {
  try {
    ReleasePrivateObject();
  } catch (...) {
    // Reset always leaves the key empty.
  }
  FPrivateHandle = FPublicHandle = 0;
  FSessionHandle = 0;
  FSecretBlob.clear();
  FPublicBlob.clear();
  FRaw = false;
  FIV.clear();
  FOwnObject = FPublicInMemory = false;
  FCurve.clear();
  FECPoint.clear();
  FECPrivate.clear();
  FAlgorithm = alg::Unknown;
}

// ---- reading from the token ---------------------------------------------------------------

void TPKCS11CryptoKey::LoadFromToken() {
  FPublicInMemory = false;
  if (FAlgorithm == alg::RSA) {
    // An empty attribute becomes one zero byte here; GetBits strips it again and so reports 0
    // bits.
    FModulus = Stripped(ReadAttribute(FPrivateHandle, CKA_MODULUS));
    FExponent = Stripped(ReadAttribute(FPrivateHandle, CKA_PUBLIC_EXPONENT));
    RebuildRsaBlob();
  } else if (FAlgorithm == alg::DSA) {
    FP = crypto::StripLeadingZeros(ReadAttribute(FPrivateHandle, CKA_PRIME));
    FQ = crypto::StripLeadingZeros(ReadAttribute(FPrivateHandle, CKA_SUBPRIME));
    FG = crypto::StripLeadingZeros(ReadAttribute(FPrivateHandle, CKA_BASE));
    // In a DSA private object CKA_VALUE is x, so y has to come from the public object and is empty
    // without one.
    FY = FPublicHandle ? crypto::StripLeadingZeros(ReadAttribute(FPublicHandle, CKA_VALUE)) : TBytes{};
  } else if (IsEC(FAlgorithm)) {
    const TBytes params = ReadAttribute(FPrivateHandle, CKA_EC_PARAMS);
    // An empty attribute keeps the curve set before. The DER header is dropped, so FCurve holds
    // the bare OID bytes, and CurveAsDerOid wraps them again for templates.
    if (!params.empty()) FCurve = ContentOfElement(params);
    TBytes point = ReadAttribute(FPrivateHandle, CKA_EC_POINT);
    // A private object may not carry the point, so the public one is asked next. If neither has
    // it, FECPoint keeps its earlier value.
    if (point.empty() && FPublicHandle) point = ReadAttribute(FPublicHandle, CKA_EC_POINT);
    if (!point.empty()) FECPoint = ContentOfElement(point);
  }
}

TBytes TPKCS11CryptoKey::BuildRsaBlob() const { return crypto::EncodeRSAPublicKey(FModulus, FExponent, FRaw); }

void TPKCS11CryptoKey::RebuildRsaBlob() {
  FPublicBlob = FModulus.empty() && FExponent.empty() ? TBytes{} : BuildRsaBlob();
}

// ---- properties -------------------------------------------------------------------------------

TBytes TPKCS11CryptoKey::GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const {
  if (SameProp(id, prop::PKCS11KeyHandleProp)) return HandleBytes(FPrivateHandle);
  if (SameProp(id, prop::PKCS11SessionHandleProp)) return HandleBytes(FSessionHandle);
  if (SameProp(id, prop::PKCS11PublicKeyHandleProp)) return HandleBytes(FPublicHandle);
  if (SameProp(id, tokenprop::KeyFormatProp)) return prop::Make("pkcs#1");
  if (SameProp(id, prop::RSARawKeyProp)) return crypto::BooleanValue(FRaw);
  if (SameProp(id, prop::RSAModulusProp)) return FModulus;
  if (SameProp(id, prop::RSAPublicExponentProp)) return FExponent;
  if (SameProp(id, tokenprop::DSAPProp)) return FP;
  if (SameProp(id, tokenprop::DSAQProp)) return FQ;
  if (SameProp(id, tokenprop::DSAGProp)) return FG;
  if (SameProp(id, tokenprop::DSAYProp)) return FY;
  if (SameProp(id, tokenprop::DSAQBitsProp)) return crypto::IntegerValue(static_cast<std::int32_t>(FQ.size() * 8));
  if (SameProp(id, prop::HashAlgorithmProp)) return asn1::OIDByHashAlgorithm(alg::SHA1);
  if (SameProp(id, prop::ECCurveProp)) return FCurve;
  if (SameProp(id, tokenprop::ECPublicPointProp)) return FECPoint;
  if (SameProp(id, tokenprop::ECPrivateValueProp)) return FECPrivate;
  const bool id_ = SameProp(id, tokenprop::PKCS11IDProp);
  if (id_ || SameProp(id, tokenprop::PKCS11SubjectProp)) {
    // The attribute is read on first request and kept in FID or FSubject. A failed or empty read
    // leaves the cache empty, so the next request asks the token again. The private object is
    // preferred to the public one.
    TBytes& kept = id_ ? FID : FSubject;
    const CK_OBJECT_HANDLE object = FPrivateHandle ? FPrivateHandle : FPublicHandle;
    if (kept.empty() && object) {
      try {
        kept = ReadAttribute(object, id_ ? CKA_ID : CKA_SUBJECT);
      } catch (const std::exception&) {
        kept.clear();
      }
    }
    return kept;
  }
  return fallback;
}

// The session and private handles may arrive in either order: the values are loaded once both are
// known. Setting p, q, g, a curve or a point changes the cached value alone, not an object on the
// token. Unknown ids are ignored.
void TPKCS11CryptoKey::SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  if (SameProp(id, prop::PKCS11KeyHandleProp)) {
    const CK_OBJECT_HANDLE handle = HandleOf(value);
    // An object this key made goes before the key takes another; the new
    // one is never what is destroyed.
    if (handle != FPrivateHandle) ReleasePrivateObject();
    FPrivateHandle = handle;
    if (FSessionHandle && FPrivateHandle) LoadFromToken();
  } else if (SameProp(id, prop::PKCS11SessionHandleProp)) {
    FSessionHandle = HandleOf(value);
    if (FSessionHandle && FPrivateHandle) LoadFromToken();
  } else if (SameProp(id, prop::PKCS11PublicKeyHandleProp)) {
    FPublicHandle = HandleOf(value);
    // Loads again even if the private object was read before, because a DSA y or a missing EC
    // point can come from the public object.
    if (FSessionHandle && (FPrivateHandle || FPublicHandle)) LoadFromToken();
  } else if (SameProp(id, prop::RSARawKeyProp)) {
    FRaw = crypto::ReadBoolean(value, false);
  } else if (SameProp(id, tokenprop::DSAPProp)) {
    FP.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::DSAQProp)) {
    FQ.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::DSAGProp)) {
    FG.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::DSAYProp)) {
    FY.assign(value.begin(), value.end());
  } else if (SameProp(id, prop::ECCurveProp)) {
    FCurve.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::ECPublicPointProp)) {
    FECPoint.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::ECPrivateValueProp)) {
    FECPrivate.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::PKCS11IDProp)) {
    FID.assign(value.begin(), value.end());
  } else if (SameProp(id, tokenprop::PKCS11SubjectProp)) {
    FSubject.assign(value.begin(), value.end());
  }
}

// Values are applied in list order, so a property given twice ends with its later value. Handle
// properties work here too and can trigger a load.
void TPKCS11CryptoKey::ApplyParameters(const crypto::TPropertyList* params) {
  if (!params) return;
  for (std::int32_t i = 0; i < params->GetCount(); ++i) SetKeyProp(params->GetOID(i), params->GetValue(i));
}

void TPKCS11CryptoKey::AddIdentity(TPKCS11AttributeList& list) const {
  if (!FID.empty()) list.Add(CKA_ID, FID);
  if (!FSubject.empty()) list.Add(CKA_SUBJECT, FSubject);
}

// CreateObject answers a position in the session's list. It is turned into a handle at once, since
// a position can shift when the list changes and a handle does not.
CK_OBJECT_HANDLE TPKCS11CryptoKey::CreateTokenObject(int kind, bool tokenObject, bool privateObject,
                                                     const TPKCS11AttributeList& list) {
  TPKCS11SessionInfo& session = Session();
  return FTokenProvider.TokenCall([&] {
    const int index = session.CreateObject(static_cast<TObjectKind>(kind), tokenObject, true, privateObject, &list);
    return session.Object(index).Handle();
  });
}

// ---- generation -----------------------------------------------------------------------------------

namespace {

// What a key-pair generation asks the token for.
struct TPairRequest {
  CK_MECHANISM_TYPE Mechanism = 0;
  TPKCS11AttributeList Public, Private;
};

// The mechanism and templates of a key pair of the algorithm; none for an
// algorithm the token does not generate pairs of.
std::optional<TPairRequest> PairRequest(std::int32_t algorithm, std::int32_t bits, const TBytes& curve) {
  TPairRequest request;
  TPKCS11AttributeList& publicTemplate = request.Public;
  TPKCS11AttributeList& privateTemplate = request.Private;
  if (algorithm == alg::RSA) {
    request.Mechanism = CKM_RSA_PKCS_KEY_PAIR_GEN;
    publicTemplate.AddBool(CKA_TOKEN, true);
    publicTemplate.AddULong(CKA_MODULUS_BITS, static_cast<CK_ULONG>(bits));
    publicTemplate.AddInteger(CKA_PUBLIC_EXPONENT, 65537);
    publicTemplate.AddBool(CKA_ENCRYPT, true);
    publicTemplate.AddBool(CKA_VERIFY, true);
    privateTemplate.AddBool(CKA_TOKEN, true);
    privateTemplate.AddBool(CKA_PRIVATE, true);
    privateTemplate.AddBool(CKA_DECRYPT, true);
    privateTemplate.AddBool(CKA_SIGN, true);
  } else if (IsEC(algorithm)) {
    request.Mechanism = CKM_EC_KEY_PAIR_GEN;
    publicTemplate.AddBool(CKA_TOKEN, true);
    publicTemplate.AddBool(CKA_PRIVATE, true);
    publicTemplate.AddBool(CKA_VERIFY, true);
    publicTemplate.Add(CKA_EC_PARAMS, CurveAsDerOid(curve));
    privateTemplate.AddBool(CKA_TOKEN, true);
    privateTemplate.AddBool(CKA_PRIVATE, true);
    privateTemplate.AddBool(CKA_SENSITIVE, true);
    privateTemplate.AddBool(CKA_SIGN, true);
  } else if (algorithm == alg::DSA) {
    // A DSA pair is generated from given p, q and g, so these are made in software first and
    // handed over in the public template.
    const crypto::TDLKeyValues domain = GenerateDSADomain(bits);
    request.Mechanism = CKM_DSA_KEY_PAIR_GEN;
    publicTemplate.AddBool(CKA_TOKEN, true);
    publicTemplate.AddBool(CKA_PRIVATE, true);
    publicTemplate.AddBool(CKA_ENCRYPT, false);
    publicTemplate.AddBool(CKA_VERIFY, true);
    publicTemplate.AddBool(CKA_WRAP, false);
    publicTemplate.Add(CKA_PRIME, domain.P);
    publicTemplate.Add(CKA_SUBPRIME, domain.Q);
    publicTemplate.Add(CKA_BASE, domain.G);
    privateTemplate.AddBool(CKA_TOKEN, true);
    privateTemplate.AddBool(CKA_PRIVATE, true);
    privateTemplate.AddBool(CKA_SENSITIVE, true);
    privateTemplate.AddBool(CKA_DECRYPT, false);
    privateTemplate.AddBool(CKA_SIGN, true);
    privateTemplate.AddBool(CKA_UNWRAP, false);
  } else {
    return std::nullopt;
  }
  return request;
}

}  // namespace

void TPKCS11CryptoKey::Generate(std::int32_t bits, const crypto::TPropertyList* params, const crypto::TProgressFunc&) {
  const std::int32_t limit = FTokenProvider.Options().MaxPublicKeySize;
  // A limit of 0 or less means none, and a size equal to the limit passes. The test comes before
  // the kind of key is known, so it covers secret keys as well.
  if (limit > 0 && limit < bits) throw EPKCS11CryptoProviderError("Public key is too long");
  // Reset wipes these three, so they are copied out here and put back after it.
  const std::int32_t algorithm = FAlgorithm;
  const CK_SESSION_HANDLE sessionHandle = FSessionHandle;
  const TBytes curve = FCurve;
  const bool secret = asn1::IsSymmetricAlgorithm(algorithm) ||
                      (asn1::IsMACAlgorithm(algorithm) &&
                       FTokenProvider.IsOperationSupported(crypto::op::KeyOperation, algorithm, 0, nullptr, params));
  // Releasing here, and not leaving it to Reset, also lets a failed destroy stop the generation;
  // Reset would swallow the error.
  if (secret) {
    // The old secret goes first, so that the new one is never the object
    // let go of.
    ReleasePrivateObject();
  }
  Reset();
  FAlgorithm = algorithm;
  FSessionHandle = sessionHandle;
  FCurve = curve;
  TPKCS11SessionInfo& session = Session();
  if (secret) {
    GenerateSecret(session, bits);
    return;
  }
  std::optional<TPairRequest> request = PairRequest(algorithm, bits, FCurve);
  if (!request) throw EPKCS11CryptoProviderError("Feature not available");
  // Both halves get the same identifier and subject, by which PublicKeyForOperation later finds
  // the public object from the private one.
  AddIdentity(request->Public);
  AddIdentity(request->Private);
  CK_OBJECT_HANDLE publicHandle = 0, privateHandle = 0;
  FTokenProvider.TokenCall([&] {
    // The hook runs before BuildTemplate, so that what it changes in the two lists still reaches
    // the token.
    FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::KeyPair, &request->Public, &request->Private);
    CK_MECHANISM mechanism{request->Mechanism, nullptr, 0};
    TPKCS11Template publicEntries = request->Public.BuildTemplate();
    TPKCS11Template privateEntries = request->Private.BuildTemplate();
    RaisePKCS11Error(fnGenerateKeyPair,
                     session.Module().Call<FnGenerateKeyPair>(
                         fnGenerateKeyPair, session.Handle(), &mechanism, publicEntries.Data(), publicEntries.Count(),
                         privateEntries.Data(), privateEntries.Count(), &publicHandle, &privateHandle));
  });
  // EC keys are generated as ECDSA keys.
  FAlgorithm = algorithm == alg::RSA || algorithm == alg::DSA ? algorithm : alg::ECDSA;
  // FOwnObject stays false after Reset: the templates ask for token objects, and those outlive
  // this key.
  FPrivateHandle = privateHandle;
  FPublicHandle = publicHandle;
  // The pair was made by a direct module call, so the session has to be told of both objects
  // before FindObjectByHandle can find them.
  session.AddObject(publicHandle);
  session.AddObject(privateHandle);
  // Generation answers handles alone; the modulus, domain values or point are read back from the
  // objects.
  LoadFromToken();
}

void TPKCS11CryptoKey::GenerateSecret(TPKCS11SessionInfo& session, std::int32_t bits) {
  TPKCS11AttributeList secretTemplate;
  // Whole bytes are requested: 256 bits give 32, and leftover bits are dropped, so 260 gives 32 as
  // well.
  secretTemplate.AddULong(CKA_VALUE_LEN, static_cast<CK_ULONG>(bits / 8));
  CK_OBJECT_HANDLE handle = 0;
  FTokenProvider.TokenCall([&] {
    FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::SecretKey, &secretTemplate, nullptr);
    CK_MECHANISM generate{CKM_GENERIC_SECRET_KEY_GEN, nullptr, 0};
    TPKCS11Template entries = secretTemplate.BuildTemplate();
    RaisePKCS11Error(fnGenerateKey, session.Module().Call<FnGenerateKey>(fnGenerateKey, session.Handle(), &generate,
                                                                         entries.Data(), entries.Count(), &handle));
  });
  // The key counts as a generic secret from now on, whatever cipher was asked for, and a cipher
  // operation gets a typed copy through TypedSecretFor. The template above does not ask for a
  // token object, so PKCS#11 defaults to a session object, which this key then owns.
  FAlgorithm = alg::GenericSecret;
  FPrivateHandle = handle;
  FOwnObject = true;
  session.AddObject(handle);
}

// ---- import and export -------------------------------------------------------------------------------

void TPKCS11CryptoKey::ImportPublic(std::span<const std::uint8_t> blob, const crypto::TPropertyList* params) {
  // Kept even when no object is made, because PublicKeyForOperation imports this blob again later.
  FPublicBlob.assign(blob.begin(), blob.end());
  if (FAlgorithm == alg::RSA) {
    if (auto parts = crypto::DecodeRSAPublicKey(blob, FRaw)) {
      FModulus = crypto::StripLeadingZeros(parts->first);
      FExponent = crypto::StripLeadingZeros(parts->second);
    } else {
      FModulus.clear();
      FExponent.clear();
    }
  }
  // A key refers to one public object at a time; a second import would lose the handle of the
  // first.
  if (FPublicHandle) throw EPKCS11CryptoProviderError("Cannot import public key to an existing key object");
  // A DSA or EC key takes its values also when it stays in memory: it
  // reports, exports and compares them, and builds its token object from
  // them when an operation asks for one.
  if (FAlgorithm == alg::DSA) {
    ApplyParameters(params);
    // The blob holds y alone, as a DER INTEGER: 02 02 00 9F gives 9F. The values p, q and g have
    // to come from the parameters or from properties set earlier.
    FY = crypto::StripLeadingZeros(ContentOfElement(blob));
  } else if (IsEC(FAlgorithm)) {
    ApplyParameters(params);
    FECPoint.assign(blob.begin(), blob.end());
  }
  const bool persistent = BoolProp(params, tokenprop::PKCS11PersistentProp, false);
  const bool force = BoolProp(params, tokenprop::PKCS11ForceObjectCreationProp, false);
  // Staying in memory takes the token option and a caller that asks for neither persistence nor an
  // object. PublicKeyForOperation sets the force property to get past this return.
  if (!persistent && !force && FTokenProvider.TokenOptions().KeepPublicKeysInMemory) {
    FPublicInMemory = true;
    return;
  }
  TPKCS11AttributeList list;
  const TBytes label = crypto::LastPropValue(params, tokenprop::PKCS11LabelProp);
  const TBytes id = crypto::LastPropValue(params, tokenprop::PKCS11IDProp);
  if (!label.empty()) list.Add(CKA_LABEL, label);
  if (!id.empty()) list.Add(CKA_ID, id);
  if (FAlgorithm == alg::RSA) {
    list.AddULong(CKA_KEY_TYPE, CKK_RSA);
    list.Add(CKA_MODULUS, FModulus);
    list.Add(CKA_PUBLIC_EXPONENT, FExponent);
    list.AddBool(CKA_ENCRYPT, true);
    list.AddBool(CKA_VERIFY, true);
  } else if (FAlgorithm == alg::DSA) {
    list.AddULong(CKA_KEY_TYPE, CKK_DSA);
    list.Add(CKA_PRIME, FP);
    list.Add(CKA_SUBPRIME, FQ);
    list.Add(CKA_BASE, FG);
    list.Add(CKA_VALUE, FY);
    list.AddBool(CKA_VERIFY, true);
  } else if (IsEC(FAlgorithm)) {
    list.AddULong(CKA_KEY_TYPE, CKK_EC);
    list.Add(CKA_EC_PARAMS, CurveAsDerOid(FCurve));
    // The raw point goes out inside a DER OCTET STRING, for an uncompressed P-256 point 04 41
    // followed by its 65 bytes. LoadFromToken takes that header off again.
    list.Add(CKA_EC_POINT, asn1::EncodeASN1OctetString(FECPoint));
    list.AddBool(CKA_VERIFY, true);
  } else {
    throw EPKCS11CryptoProviderError("Unsupported public key format");
  }
  FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::PublicKey, &list, nullptr);
  FPublicHandle = CreateTokenObject(static_cast<int>(TObjectKind::PublicKey), persistent, false, list);
  // If the flag stayed set, the next PublicKeyForOperation would run this import again, which
  // refuses a key that already has a public object.
  FPublicInMemory = false;
}

void TPKCS11CryptoKey::ImportSecret(std::span<const std::uint8_t> blob, const crypto::TPropertyList* params) {
  // An import does not replace an object; the key has to let go of its private handle first, for
  // instance through Reset.
  if (FPrivateHandle) throw EPKCS11CryptoProviderError("Cannot import secret key to an existing key object");
  TPKCS11SessionInfo& session = Session();
  TPKCS11AttributeList privateList, publicList;
  // The label and identifier go on both halves, so that the public object can later be found by
  // the private one's identifier.
  for (TPKCS11AttributeList* list : {&privateList, &publicList}) {
    const TBytes label = crypto::LastPropValue(params, tokenprop::PKCS11LabelProp);
    const TBytes id = crypto::LastPropValue(params, tokenprop::PKCS11IDProp);
    if (!label.empty()) list->Add(CKA_LABEL, label);
    if (!id.empty()) list->Add(CKA_ID, id);
  }
  // The quirks go in first, and the IndexOf test below then keeps CKA_SENSITIVE from being added
  // twice. A quirk therefore wins over a property that says false.
  if (session.Quirks().SensitiveOnImport) privateList.AddBool(CKA_SENSITIVE, true);
  if (session.Quirks().NotExtractableOnImport) privateList.AddBool(CKA_EXTRACTABLE, false);
  // A caller that asks for a sensitive key gets one whatever the token's quirks.
  if (crypto::HasProp(params, tokenprop::PKCS11SensitiveProp) && privateList.IndexOf(CKA_SENSITIVE) < 0)
    privateList.AddBool(CKA_SENSITIVE, BoolProp(params, tokenprop::PKCS11SensitiveProp, true));
  // With none of these properties given, the result is a private session object and a public
  // object beside it.
  const bool persistent = BoolProp(params, tokenprop::PKCS11PersistentProp, false);
  const bool privateObject = BoolProp(params, tokenprop::PKCS11PrivateProp, true);
  const bool createPublic = BoolProp(params, tokenprop::PKCS11CreatePublicProp, true);
  bool domainParameters = false;
  if (FAlgorithm == alg::RSA) {
    AddRSASecret(blob, privateList, publicList);
  } else if (FAlgorithm == alg::DSA) {
    AddDSASecret(blob, privateList, publicList);
  } else if (IsEC(FAlgorithm)) {
    // This has to come before AddECSecret, which takes the curve from the blob just when none has
    // been set.
    ApplyParameters(params);
    AddECSecret(blob, privateList, publicList);
  } else if (FAlgorithm == alg::DH) {
    // DH starts the public list afresh, so that object carries no label or identifier. The blob is
    // the bare private value; p and g come from the parameters.
    publicList.Clear();
    domainParameters = true;
    const TBytes p = crypto::LastPropValue(params, tokenprop::DHPProp);
    const TBytes g = crypto::LastPropValue(params, tokenprop::DHGProp);
    privateList.AddULong(CKA_KEY_TYPE, CKK_DH);
    privateList.Add(CKA_PRIME, p);
    privateList.Add(CKA_BASE, g);
    privateList.Add(CKA_VALUE, TBytes(blob.begin(), blob.end()));
    privateList.AddBool(CKA_DERIVE, true);
    publicList.AddULong(CKA_KEY_TYPE, CKK_DH);
    publicList.Add(CKA_PRIME, p);
    publicList.Add(CKA_BASE, g);
  } else {
    throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%d)", FAlgorithm));
  }
  FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::PrivateKey, nullptr, &privateList);
  // FOwnObject is not set, so the key does not destroy an imported object. If creating the public
  // half throws afterwards, the private object and its handle remain.
  FPrivateHandle = CreateTokenObject(static_cast<int>(TObjectKind::PrivateKey), persistent, privateObject, privateList);
  if (!createPublic) return;
  if (domainParameters) {
    FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::DHPublicKey, &publicList, nullptr);
    // The public half is persistent just when the key is persistent and not private. With
    // persistent true and the default private true, true && !true is false and a session object is
    // made. The other branch follows the same rule.
    FPublicHandle = CreateTokenObject(static_cast<int>(TObjectKind::DomainParameters), persistent && !privateObject,
                                      false, publicList);
  } else {
    FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::PublicKey, &publicList, nullptr);
    FPublicHandle =
        CreateTokenObject(static_cast<int>(TObjectKind::PublicKey), persistent && !privateObject, false, publicList);
  }
}

void TPKCS11CryptoKey::AddRSASecret(std::span<const std::uint8_t> blob, TPKCS11AttributeList& privateList,
                                    TPKCS11AttributeList& publicList) {
  auto values = crypto::DecodeRSAPrivateKey(blob);
  if (!values) throw EPKCS11CryptoProviderError("Invalid secret key");
  // The modulus and public exponent are kept in members for export and comparison. The private
  // exponent, the primes and the CRT values below go into the private list and are not kept here.
  FModulus = crypto::StripLeadingZeros(values->N);
  FExponent = crypto::StripLeadingZeros(values->E);
  RebuildRsaBlob();
  for (TPKCS11AttributeList* list : {&privateList, &publicList}) list->AddULong(CKA_KEY_TYPE, CKK_RSA);
  privateList.Add(CKA_MODULUS, FModulus);
  privateList.Add(CKA_PUBLIC_EXPONENT, FExponent);
  privateList.Add(CKA_PRIVATE_EXPONENT, crypto::StripLeadingZeros(values->D));
  privateList.Add(CKA_PRIME_1, crypto::StripLeadingZeros(values->P));
  privateList.Add(CKA_PRIME_2, crypto::StripLeadingZeros(values->Q));
  privateList.Add(CKA_EXPONENT_1, crypto::StripLeadingZeros(values->DP));
  privateList.Add(CKA_EXPONENT_2, crypto::StripLeadingZeros(values->DQ));
  privateList.Add(CKA_COEFFICIENT, crypto::StripLeadingZeros(values->QInv));
  privateList.AddBool(CKA_DECRYPT, true);
  privateList.AddBool(CKA_SIGN, true);
  publicList.Add(CKA_MODULUS, FModulus);
  publicList.Add(CKA_PUBLIC_EXPONENT, FExponent);
  publicList.AddBool(CKA_ENCRYPT, true);
  publicList.AddBool(CKA_VERIFY, true);
}

void TPKCS11CryptoKey::AddDSASecret(std::span<const std::uint8_t> blob, TPKCS11AttributeList& privateList,
                                    TPKCS11AttributeList& publicList) {
  auto values = DecodeDsaPrivateKey(blob);
  if (!values) throw EPKCS11CryptoProviderError("Invalid secret key");
  FP = values->P;
  FQ = values->Q;
  FG = values->G;
  FY = values->Y;
  for (TPKCS11AttributeList* list : {&privateList, &publicList}) {
    list->AddULong(CKA_KEY_TYPE, CKK_DSA);
    list->Add(CKA_PRIME, FP);
    list->Add(CKA_SUBPRIME, FQ);
    list->Add(CKA_BASE, FG);
  }
  // An x shorter than 20 bytes, the size of a 160-bit q, is padded to that length: a 19-byte x
  // goes out as 20 bytes.
  privateList.Add(CKA_VALUE, crypto::PaddedTo(values->X, 20));
  privateList.AddBool(CKA_SIGN, true);
  publicList.Add(CKA_VALUE, FY);
  publicList.AddBool(CKA_VERIFY, true);
}

void TPKCS11CryptoKey::AddECSecret(std::span<const std::uint8_t> blob, TPKCS11AttributeList& privateList,
                                   TPKCS11AttributeList& publicList) {
  // ECPrivateKey: SEQUENCE { INTEGER 1, OCTET STRING d, [0] curve OPTIONAL, [1] { BIT STRING Q }, ... }.
  // The curve element, which most writers include, names the curve when
  // the parameters do not.
  asn1::TASN1ConstrainedTag root;
  // Each pointer below is null when one it depends on is null. Testing point in the check further
  // down therefore covers sequence, version, secretValue and tagged as well.
  const asn1::TASN1ConstrainedTag* sequence = root.LoadFromBuffer(blob) ? root.GetConstrained(0) : nullptr;
  const asn1::TASN1SimpleTag* version = sequence && sequence->GetCount() > 2 ? sequence->GetSimple(0) : nullptr;
  const asn1::TASN1SimpleTag* secretValue = version ? sequence->GetSimple(1) : nullptr;
  const asn1::TASN1ConstrainedTag* curve = secretValue ? sequence->GetConstrained(2) : nullptr;
  if (curve && !curve->CheckType(0xA0, true)) curve = nullptr;
  // With a curve element the positions are version 0, secret 1, curve 2 and public point 3;
  // without it the point moves up to 2. A key that carries no public point is refused.
  const asn1::TASN1ConstrainedTag* tagged = secretValue ? sequence->GetConstrained(curve ? 3 : 2) : nullptr;
  const asn1::TASN1SimpleTag* point = tagged && tagged->GetCount() > 0 ? tagged->GetSimple(0) : nullptr;
  if (!point || sequence->TagByte != 0x30 || version->TagByte != 0x02 || version->GetContent() != TBytes{1} ||
      secretValue->TagByte != 0x04 || tagged->TagByte != 0xA1 || point->TagByte != 0x03)
    throw EPKCS11CryptoProviderError("Invalid secret key");
  const asn1::TASN1SimpleTag* named = curve && curve->GetCount() == 1 ? curve->GetSimple(0) : nullptr;
  // A curve set earlier or given in the parameters takes precedence over the one in the blob. The
  // blob's curve must be an OID (tag 06); explicit curve parameters are not taken.
  if (FCurve.empty() && named && named->TagByte == 0x06) FCurve = named->GetContent();
  SetKeyProp(tokenprop::ECPrivateValueProp, secretValue->GetContent());
  // The content of a BIT STRING starts with its count of unused bits, 0 for whole bytes, so 00 04
  // X Y becomes 04 X Y, the raw point.
  SetKeyProp(tokenprop::ECPublicPointProp, crypto::StripLeadingZeros(point->GetContent()));
  for (TPKCS11AttributeList* list : {&privateList, &publicList}) {
    list->AddULong(CKA_KEY_TYPE, CKK_EC);
    list->Add(CKA_EC_PARAMS, CurveAsDerOid(FCurve));
  }
  privateList.Add(CKA_VALUE, FECPrivate);
  privateList.AddBool(CKA_SIGN, true);
  publicList.Add(CKA_EC_POINT, asn1::EncodeASN1OctetString(FECPoint));
  publicList.AddBool(CKA_VERIFY, true);
}

namespace {

// A null buffer or a size of 0 just asks for the length. For a 65-byte point, size 64 throws and
// stays 64, while size 100 copies the bytes and comes back as 65.
void CopyOut(const TBytes& bytes, std::uint8_t* buffer, std::int32_t& size) {
  if (buffer && size != 0) {
    if (size < static_cast<std::int32_t>(bytes.size())) throw EPKCS11CryptoProviderError("Buffer is too small");
    std::ranges::copy(bytes, buffer);
  }
  size = static_cast<std::int32_t>(bytes.size());
}

}  // namespace

// DSA and EC keys go out in the form ImportPublic takes in: y as a DER INTEGER, or the raw point.
// The domain values and the curve are not part of the blob and have to be passed on separately.
void TPKCS11CryptoKey::ExportPublic(std::uint8_t* buffer, std::int32_t& size, const crypto::TPropertyList*) {
  if (FAlgorithm == alg::DSA) {
    CopyOut(asn1::EncodeASN1IntegerBytes(FY), buffer, size);
    return;
  }
  if (IsEC(FAlgorithm)) {
    CopyOut(FECPoint, buffer, size);
    return;
  }
  if (FAlgorithm == alg::RSA) {
    // Built anew on each export, so that a change of FRaw since the last build takes effect.
    FPublicBlob = BuildRsaBlob();
    if (FPublicBlob.empty()) throw crypto::ECryptoKeyError("Internal error");
  }
  CopyOut(FPublicBlob, buffer, size);
}

void TPKCS11CryptoKey::ExportSecret(std::uint8_t* buffer, std::int32_t& size, const crypto::TPropertyList*) {
  // A key that cannot be exported reports size 0 and does not throw, so a caller has to look at
  // the size.
  if (!GetIsExportable()) {
    size = 0;
    return;
  }
  CopyOut(FSecretBlob, buffer, size);
}

// ---- secret values ------------------------------------------------------------------------------

TBytes TPKCS11CryptoKey::GetValue() const {
  if (!asn1::IsSymmetricAlgorithm(FAlgorithm) && !asn1::IsMACAlgorithm(FAlgorithm))
    throw EPKCS11CryptoProviderError("Cannot access value for a non-symmetric key algorithm");
  // A key without an object has an empty value, while an object of another class throws.
  if (!FPrivateHandle) return {};
  if (ClassOf(Session(), FPrivateHandle) != CKO_SECRET_KEY)
    throw EPKCS11CryptoProviderError("Object is not a secret key");
  TPKCS11SessionInfo& session = Session();
  return TPKCS11Utils::GetAttribute(session.Module(), session.Handle(), FPrivateHandle, CKA_VALUE);
}

void TPKCS11CryptoKey::SetValue(std::span<const std::uint8_t> value) {
  // Public-key algorithms are ignored without an error; other algorithms that are neither
  // symmetric nor MAC throw.
  if (asn1::IsPublicKeyAlgorithm(FAlgorithm)) return;
  if (!asn1::IsSymmetricAlgorithm(FAlgorithm) && !asn1::IsMACAlgorithm(FAlgorithm))
    throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%d)", FAlgorithm));
  // The old object goes before the new one exists, so the new one is never
  // what gets destroyed.
  ReleasePrivateObject();
  if (FPrivateHandle) throw EPKCS11CryptoProviderError("Object already acquired");
  TPKCS11AttributeList list;
  // The object gets the generic type whatever the key's algorithm is; TypedSecretFor makes the
  // copy for a particular cipher when an operation needs it.
  list.AddULong(CKA_KEY_TYPE, CKK_GENERIC_SECRET);
  list.Add(CKA_VALUE, value.empty() ? TBytes(32, 0) : TBytes(value.begin(), value.end()));
  FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::SecretFromValue, nullptr, &list);
  FPrivateHandle = CreateTokenObject(static_cast<int>(TObjectKind::SecretKey), false, true, list);
  // The object was made for this key alone, so the next release destroys it.
  FOwnObject = true;
}

// The new object belongs to the caller, which has to destroy it; a context does so in CleanUp. The
// value is read from the token to build the copy, so CKA_VALUE of the generic secret has to be
// readable. This key's own handle does not change.
CK_OBJECT_HANDLE TPKCS11CryptoKey::TypedSecretFor(std::int32_t algorithm, std::int32_t mode) {
  TPKCS11Object* object = ObjectOf(FPrivateHandle);
  if (!object || object->ObjectClass() != CKO_SECRET_KEY || object->KeyType() != CKK_GENERIC_SECRET)
    throw EPKCS11CryptoProviderError("Object is not a generic secret key");
  TPKCS11SessionInfo& session = Session();
  TBytes value = TPKCS11Utils::GetAttribute(session.Module(), session.Handle(), FPrivateHandle, CKA_VALUE);
  // The padding rule has to match the one in TPKCS11CryptoContext::ChooseMechanism, or the key
  // type would come from a different row than the mechanism.
  const int row = AlgorithmConverter().FindMechanism(algorithm, mode, mode == 0 || mode == 2 ? 1 : 0, opEncrypt);
  if (row < 0) throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
  TPKCS11AttributeList list;
  list.AddULong(CKA_KEY_TYPE, AlgorithmConverter().Row(row).KeyType);
  list.Add(CKA_VALUE, value);
  std::ranges::fill(value, 0);
  FTokenProvider.BeforeCreateObject(*this, TPKCS11ObjectCreation::SecretFromValue, nullptr, &list);
  return CreateTokenObject(static_cast<int>(TObjectKind::SecretKey), false, true, list);
}

// Answers this key when its PrivateHandle is, or can be made, a public object. For a private
// object it answers a new key for the counterpart, which the caller has to release, or null when
// no counterpart is found. Callers tell the cases apart by comparing the result with the key they
// asked.
TPKCS11CryptoKey* TPKCS11CryptoKey::PublicKeyForOperation() {
  if (FPublicInMemory) {
    crypto::TPropertyList params;
    crypto::AddProp(params, tokenprop::PKCS11ForceObjectCreationProp, crypto::BooleanValue(true));
    crypto::AddProp(params, tokenprop::PKCS11PersistentProp, crypto::BooleanValue(false));
    // ImportPublic assigns to FPublicBlob from the span it is given, so it needs a copy: a vector
    // must not be assigned from a range of its own elements.
    const TBytes blob = FPublicBlob;
    ImportPublic(blob, &params);
    // Operations take their object from PrivateHandle, so the public handle is put there. A second
    // call finds the in-memory flag cleared and a public object in that handle, and answers this
    // key at once.
    FPrivateHandle = FPublicHandle;
    return this;
  }
  if (FPrivateHandle) {
    const CK_OBJECT_CLASS kind = ClassOf(Session(), FPrivateHandle);
    if (kind == CKO_PUBLIC_KEY) return this;
    if (kind != CKO_PRIVATE_KEY) throw EPKCS11CryptoProviderError("Object is not a private key");
    CK_OBJECT_HANDLE counterpart = 0;
    const TBytes subject = ReadAttribute(FPrivateHandle, CKA_SUBJECT);
    const TBytes id = ReadAttribute(FPrivateHandle, CKA_ID);
    // A subject or an identifier leads to a search in the session; FPublicHandle is used just when
    // the private object has neither.
    if (!subject.empty() || !id.empty()) {
      if (TPKCS11Object* found = Session().FindKeyObject(TObjectKind::PublicKey, subject, true, true, id))
        counterpart = found->Handle();
    } else {
      counterpart = FPublicHandle;
    }
    if (!counterpart) return nullptr;
    auto* key = static_cast<TPKCS11CryptoKey*>(FTokenProvider.CreateKey(FAlgorithm, 0, nullptr));
    // The new key refers to the object without owning it, so releasing that key leaves the object
    // in place.
    key->SetKeyProp(prop::PKCS11KeyHandleProp, HandleBytes(counterpart));
    return key;
  }
  if (FPublicHandle) {
    FPrivateHandle = FPublicHandle;
    return this;
  }
  return nullptr;
}

// ---- copies, comparison and persistence ----------------------------------------------------------

crypto::TCustomCryptoKey* TPKCS11CryptoKey::Clone(const crypto::TPropertyList* params) {
  auto* copy = static_cast<TPKCS11CryptoKey*>(FTokenProvider.CreateKey(FAlgorithm, 0, params));
  copy->FSecretBlob = FSecretBlob;
  copy->FPublicBlob = FPublicBlob;
  copy->FRaw = FRaw;
  copy->FIV = FIV;
  copy->FModulus = FModulus;
  copy->FExponent = FExponent;
  copy->FP = FP;
  copy->FQ = FQ;
  copy->FG = FG;
  copy->FY = FY;
  copy->FID = FID;
  copy->FSubject = FSubject;
  copy->FPublicInMemory = FPublicInMemory;
  copy->FCurve = FCurve;
  copy->FECPoint = FECPoint;
  copy->FECPrivate = FECPrivate;
  // For an on-demand session the handles are written straight to the members, because SetKeyProp
  // would read attributes from the token. Otherwise the session handle goes first and the object
  // handles trigger the load. A key with no object handle loads nothing and keeps the values
  // copied above.
  TPKCS11SessionInfo* session = FTokenProvider.FindSession(FSessionHandle);
  if (session && session->OnDemand()) {
    copy->FSessionHandle = FSessionHandle;
    copy->FPrivateHandle = FPrivateHandle;
    copy->FPublicHandle = FPublicHandle;
    copy->FPublicInMemory = false;
  } else {
    copy->SetKeyProp(prop::PKCS11SessionHandleProp, HandleBytes(FSessionHandle));
    copy->SetKeyProp(prop::PKCS11KeyHandleProp, HandleBytes(FPrivateHandle));
    copy->SetKeyProp(prop::PKCS11PublicKeyHandleProp, HandleBytes(FPublicHandle));
  }
  // A copy never owns the session object of the key it copies.
  copy->FOwnObject = false;
  return copy;
}

bool TPKCS11CryptoKey::Equals(const crypto::TCustomCryptoKey& other, bool, const crypto::TPropertyList*) const {
  if (other.GetAlgorithm() != FAlgorithm) return false;
  // A secret key that cannot be exported, on either side, raises an error and does not count as
  // unequal, so callers must be ready for an exception.
  if ((other.GetIsSecret() && !other.GetIsExportable()) || (GetIsSecret() && !GetIsExportable()))
    throw EPKCS11CryptoProviderError("Failed to export secret key");
  // The public values are compared, and a key that reveals a private exponent is unequal even if
  // its modulus matches.
  if (FAlgorithm == alg::RSA)
    return other.GetKeyProp(prop::MGFAlgorithmProp, {}) == GetKeyProp(prop::MGFAlgorithmProp, {}) &&
           other.GetKeyProp(tokenprop::KeyFormatProp, {}) == GetKeyProp(tokenprop::KeyFormatProp, {}) &&
           other.GetKeyProp(prop::RSAModulusProp, {}) == FModulus &&
           other.GetKeyProp(prop::RSAPublicExponentProp, {}) == FExponent &&
           other.GetKeyProp(prop::RSAPrivateExponentProp, {}).empty();
  if (FAlgorithm == alg::DSA)
    return other.GetKeyProp(tokenprop::DSAPProp, {}) == FP && other.GetKeyProp(tokenprop::DSAQProp, {}) == FQ &&
           other.GetKeyProp(tokenprop::DSAGProp, {}) == FG && other.GetKeyProp(tokenprop::DSAXProp, {}).empty() &&
           other.GetKeyProp(tokenprop::DSAYProp, {}) == FY;
  if (IsEC(FAlgorithm)) {
    if (other.GetKeyProp(prop::ECCurveProp, {}) != FCurve) return false;
    const TBytes point = other.GetKeyProp(tokenprop::ECPublicPointProp, {});
    // A point missing on either side counts as a match, and then the curve alone decides.
    return point.empty() || FECPoint.empty() || point == FECPoint;
  }
  return false;
}

void TPKCS11CryptoKey::MakePersistent() {
  if (!FPrivateHandle) throw EPKCS11CryptoProviderError("Key material has not been initialized");
  TPKCS11SessionInfo& session = Session();
  // The object's record is needed as well as its handle: it tells whether the object is already
  // persistent, and CopyObject copies from it. An object outside the session's list is therefore
  // refused.
  TPKCS11Object* privateObject = session.FindObjectByHandle(FPrivateHandle);
  if (!privateObject) throw EPKCS11CryptoProviderError("Key material has not been initialized");
  if (privateObject->Token()) throw EPKCS11CryptoProviderError("Object is already persistent");
  FTokenProvider.TokenCall([&] {
    const int copied = session.CopyObject(*privateObject, true, privateObject->Private(), true, nullptr);
    // The handle is taken before the old object is destroyed, because that can shift positions in
    // the session's list and make the index point elsewhere.
    const CK_OBJECT_HANDLE persistentHandle = session.Object(copied).Handle();
    // The session copy goes; the persistent copy is what the key holds now
    // and is never destroyed by it.
    ReleasePrivateObject();
    FPrivateHandle = persistentHandle;
    FOwnObject = false;
    if (FPublicHandle) {
      TPKCS11Object* publicObject = session.FindObjectByHandle(FPublicHandle);
      // A public object already on the token is kept as it is; a session one is copied to the
      // token as not private, and the key takes the copy's handle.
      if (publicObject && !publicObject->Token()) {
        const int copiedPublic = session.CopyObject(*publicObject, true, false, true, nullptr);
        FPublicHandle = session.Object(copiedPublic).Handle();
      }
    }
  });
}

}  // namespace token::pkcs11
