#include "token/pkcs11/object.h"

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/public_key_crypto.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/session.h"

namespace token::pkcs11 {

bool IsKeyKind(TObjectKind kind) {
  return kind == TObjectKind::PublicKey || kind == TObjectKind::PrivateKey || kind == TObjectKind::SecretKey;
}

bool IsCertificateKind(TObjectKind kind) {
  return kind == TObjectKind::Certificate || kind == TObjectKind::X509Certificate ||
         kind == TObjectKind::WTLSCertificate || kind == TObjectKind::X509AttributeCertificate;
}

namespace {

CK_OBJECT_CLASS ClassOfKind(TObjectKind kind) {
  switch (kind) {
    case TObjectKind::Data:
      return CKO_DATA;
    case TObjectKind::Certificate:
    case TObjectKind::X509Certificate:
    case TObjectKind::WTLSCertificate:
    case TObjectKind::X509AttributeCertificate:
      return CKO_CERTIFICATE;
    case TObjectKind::PublicKey:
      return CKO_PUBLIC_KEY;
    case TObjectKind::PrivateKey:
      return CKO_PRIVATE_KEY;
    case TObjectKind::SecretKey:
      return CKO_SECRET_KEY;
    case TObjectKind::DomainParameters:
      return CKO_DOMAIN_PARAMETERS;
    case TObjectKind::Object:
      break;
  }
  return static_cast<CK_OBJECT_CLASS>(-1);
}

}  // namespace

std::vector<TPKCS11Object::TAttributeSpec> TPKCS11Object::Specs(TObjectKind kind) {
  using K = TValueKind;
  std::vector<TAttributeSpec> specs = {{CKA_TOKEN, K::Bool, false},
                                       {CKA_PRIVATE, K::Bool, false},
                                       {CKA_MODIFIABLE, K::Bool, false},
                                       {CKA_LABEL, K::Bytes, false}};
  auto add = [&](std::initializer_list<TAttributeSpec> more) { specs.insert(specs.end(), more); };
  if (IsCertificateKind(kind))
    add({{CKA_CERTIFICATE_TYPE, K::ULong, false},
         {CKA_TRUSTED, K::Bool, true},
         {CKA_CERTIFICATE_CATEGORY, K::ULong, true},
         {CKA_CHECK_VALUE, K::Bytes, true},
         {CKA_START_DATE, K::Date, true},
         {CKA_END_DATE, K::Date, true}});
  if (IsKeyKind(kind))
    add({{CKA_KEY_TYPE, K::ULong, false},
         {CKA_ID, K::Bytes, false},
         {CKA_DERIVE, K::Bool, false},
         {CKA_LOCAL, K::Bool, false},
         {CKA_START_DATE, K::Date, true},
         {CKA_END_DATE, K::Date, true}});
  switch (kind) {
    case TObjectKind::Data:
      add({{CKA_APPLICATION, K::Bytes, false}, {CKA_OBJECT_ID, K::Bytes, false}, {CKA_VALUE, K::Bytes, false}});
      break;
    case TObjectKind::X509Certificate:
      add({{CKA_SUBJECT, K::Bytes, false},
           {CKA_ID, K::Bytes, false},
           {CKA_ISSUER, K::Bytes, false},
           {CKA_SERIAL_NUMBER, K::Bytes, false},
           {CKA_VALUE, K::Bytes, false},
           {CKA_URL, K::Bytes, true},
           {CKA_HASH_OF_SUBJECT_PUBLIC_KEY, K::Bytes, true},
           {CKA_HASH_OF_ISSUER_PUBLIC_KEY, K::Bytes, true},
           {CKA_JAVA_MIDP_SECURITY_DOMAIN, K::ULong, true}});
      break;
    case TObjectKind::WTLSCertificate:
      add({{CKA_SUBJECT, K::Bytes, false},
           {CKA_ISSUER, K::Bytes, false},
           {CKA_VALUE, K::Bytes, false},
           {CKA_URL, K::Bytes, false},
           {CKA_HASH_OF_SUBJECT_PUBLIC_KEY, K::Bytes, false},
           {CKA_HASH_OF_ISSUER_PUBLIC_KEY, K::Bytes, false}});
      break;
    case TObjectKind::X509AttributeCertificate:
      add({{CKA_OWNER, K::Bytes, false},
           {CKA_AC_ISSUER, K::Bytes, false},
           {CKA_SERIAL_NUMBER, K::Bytes, false},
           {CKA_ATTR_TYPES, K::Bytes, false},
           {CKA_VALUE, K::Bytes, false}});
      break;
    case TObjectKind::PublicKey:
      add({{CKA_SUBJECT, K::Bytes, false},
           {CKA_ENCRYPT, K::Bool, false},
           {CKA_VERIFY_RECOVER, K::Bool, false},
           {CKA_VERIFY, K::Bool, false},
           {CKA_WRAP, K::Bool, false},
           {CKA_TRUSTED, K::Bool, true}});
      break;
    case TObjectKind::PrivateKey:
      add({{CKA_SUBJECT, K::Bytes, false},
           {CKA_SENSITIVE, K::Bool, false},
           {CKA_DECRYPT, K::Bool, false},
           {CKA_SIGN_RECOVER, K::Bool, false},
           {CKA_SIGN, K::Bool, false},
           {CKA_UNWRAP, K::Bool, false},
           {CKA_EXTRACTABLE, K::Bool, false},
           {CKA_ALWAYS_SENSITIVE, K::Bool, false},
           {CKA_NEVER_EXTRACTABLE, K::Bool, false},
           {CKA_WRAP_WITH_TRUSTED, K::Bool, true},
           {CKA_ALWAYS_AUTHENTICATE, K::Bool, true}});
      break;
    case TObjectKind::SecretKey:
      add({{CKA_SENSITIVE, K::Bool, false},
           {CKA_ENCRYPT, K::Bool, false},
           {CKA_DECRYPT, K::Bool, false},
           {CKA_SIGN, K::Bool, false},
           {CKA_VERIFY, K::Bool, false},
           {CKA_WRAP, K::Bool, false},
           {CKA_UNWRAP, K::Bool, false},
           {CKA_EXTRACTABLE, K::Bool, false},
           {CKA_ALWAYS_SENSITIVE, K::Bool, false},
           {CKA_NEVER_EXTRACTABLE, K::Bool, false},
           {CKA_CHECK_VALUE, K::Bytes, true},
           {CKA_WRAP_WITH_TRUSTED, K::Bool, true},
           {CKA_TRUSTED, K::Bool, true}});
      break;
    case TObjectKind::DomainParameters:
      add({{CKA_KEY_TYPE, K::ULong, false}});
      break;
    default:
      break;
  }
  return specs;
}

TPKCS11Object::TPKCS11Object(TObjectKind kind, TPKCS11SessionInfo& session, CK_OBJECT_HANDLE handle, bool compatible)
    : FKind(kind),
      FObjectClass(ClassOfKind(kind)),
      FSession(session),
      FHandle(handle),
      FCompatible(compatible),
      FSpecs(Specs(kind)) {}

TPKCS11Object::~TPKCS11Object() = default;

TPKCS11Module& TPKCS11Object::Module() const { return FSession.Module(); }
TPKCS11SlotInfo& TPKCS11Object::Slot() const { return FSession.Slot(); }

void TPKCS11Object::Reset() {
  FObjectClass = ClassOfKind(FKind);
  FCached = false;
  FCache.clear();
}

void TPKCS11Object::CheckSession() const {
  if (FHandle == 0 || FSession.Handle() == 0)
    throw EPKCS11ModuleError("Object does not belong to any PKCS #11 session");
}

const TPKCS11Object::TAttributeSpec* TPKCS11Object::FindSpec(CK_ATTRIBUTE_TYPE type) const {
  for (const TAttributeSpec& spec : FSpecs)
    if (spec.Type == type) return &spec;
  return nullptr;
}

bool TPKCS11Object::ReadsAttribute(CK_ATTRIBUTE_TYPE type) const {
  const TAttributeSpec* spec = FindSpec(type);
  return spec && !(spec->FullOnly && FCompatible);
}

TBytes TPKCS11Object::Raw(CK_ATTRIBUTE_TYPE type) const {
  const TAttributeSpec* spec = FindSpec(type);
  if (spec && spec->FullOnly && FCompatible) return {};
  if (FCached && spec) {
    auto found = FCache.find(type);
    return found == FCache.end() ? TBytes{} : found->second;
  }
  return TPKCS11Utils::GetAttributeDef(Module(), FSession.Handle(), FHandle, type);
}

void TPKCS11Object::LoadAttributes() {
  FCache.clear();
  for (const TAttributeSpec& spec : FSpecs) {
    if (spec.FullOnly && FCompatible) continue;
    FCache[spec.Type] = TPKCS11Utils::GetAttributeDef(Module(), FSession.Handle(), FHandle, spec.Type);
  }
  CK_ULONG size = 0;
  FObjectSize = Module().Call<FnGetObjectSize>(fnGetObjectSize, FSession.Handle(), FHandle, &size) == CKR_OK
                    ? static_cast<long long>(size)
                    : -1;
  FCached = true;
}

TBytes TPKCS11Object::Bytes(CK_ATTRIBUTE_TYPE type) const { return Raw(type); }
bool TPKCS11Object::Bool(CK_ATTRIBUTE_TYPE type) const { return TPKCS11Utils::BoolFromBytes(Raw(type), false); }
CK_ULONG TPKCS11Object::ULong(CK_ATTRIBUTE_TYPE type) const { return TPKCS11Utils::ULongFromBytes(Raw(type), 0); }
TPKCS11Date TPKCS11Object::Date(CK_ATTRIBUTE_TYPE type) const { return TPKCS11Utils::DateFromBytes(Raw(type), {}); }

int TPKCS11Object::Algorithm() const {
  if (!IsKeyKind(FKind) && FKind != TObjectKind::DomainParameters) return TPKCS11Utils::KeyTypeToAlgorithm(~0UL);
  TBytes raw = Raw(CKA_KEY_TYPE);
  if (raw.size() < 4) return TPKCS11Utils::KeyTypeToAlgorithm(~0UL);
  return TPKCS11Utils::KeyTypeToAlgorithm(TPKCS11Utils::ULongFromBytes(raw, 0));
}

CK_ULONG TPKCS11Object::Category(CK_ATTRIBUTE_TYPE type) const {
  CK_ULONG value = ULong(type);
  return value >= 1 && value <= 3 ? value : 0;
}

crypto::TCustomCryptoProvider& TPKCS11Object::CryptoProvider() const {
  crypto::TCustomCryptoProvider* provider = FSession.CryptoProvider();
  return provider ? *provider : TPKCS11CryptoProvider::Instance();
}

void TPKCS11Object::ReleaseKeyMaterial() { FKeyMaterial.reset(); }

void TPKCS11Object::CreateKeyMaterial() {
  ReleaseKeyMaterial();
  if (FKind != TObjectKind::PublicKey && FKind != TObjectKind::PrivateKey) return;
  const int algorithm = Algorithm();
  if (!asn1::IsPublicKeyAlgorithm(algorithm)) return;
  try {
    std::unique_ptr<crypto::TPublicKeyMaterial> material =
        crypto::TPublicKeyCryptoFactory(&CryptoProvider()).CreateKeyMaterial(algorithm);
    if (!material || !material->FKey) return;
    material->FKey->SetKeyProp(crypto::prop::PKCS11KeyHandleProp,
                               crypto::IntegerValue(static_cast<std::int32_t>(FHandle)));
    material->FKey->SetKeyProp(crypto::prop::PKCS11SessionHandleProp,
                               crypto::IntegerValue(static_cast<std::int32_t>(FSession.Handle())));
    FKeyMaterial = std::move(material);
  } catch (const std::exception&) {
  }
}

long long TPKCS11Object::ObjectSize() const {
  if (FCached) return FObjectSize;
  CK_ULONG size = 0;
  return Module().Call<FnGetObjectSize>(fnGetObjectSize, FSession.Handle(), FHandle, &size) == CKR_OK
             ? static_cast<long long>(size)
             : -1;
}

std::unique_ptr<TPKCS11Object> CreateObjectWrapper(TObjectKind kind, TPKCS11SessionInfo& session,
                                                   CK_OBJECT_HANDLE handle, bool compatible) {
  switch (kind) {
    case TObjectKind::Data:
      return std::make_unique<TPKCS11DataObject>(session, handle, compatible);
    case TObjectKind::Certificate:
      return std::make_unique<TPKCS11CertificateObject>(session, handle, compatible);
    case TObjectKind::X509Certificate:
      return std::make_unique<TPKCS11X509CertificateObject>(session, handle, compatible);
    case TObjectKind::WTLSCertificate:
      return std::make_unique<TPKCS11WTLSCertificateObject>(session, handle, compatible);
    case TObjectKind::X509AttributeCertificate:
      return std::make_unique<TPKCS11X509AttributeCertificateObject>(session, handle, compatible);
    case TObjectKind::PublicKey:
      return std::make_unique<TPKCS11PublicKeyObject>(session, handle, compatible);
    case TObjectKind::PrivateKey:
      return std::make_unique<TPKCS11PrivateKeyObject>(session, handle, compatible);
    case TObjectKind::SecretKey:
      return std::make_unique<TPKCS11SecretKeyObject>(session, handle, compatible);
    case TObjectKind::DomainParameters:
      return std::make_unique<TPKCS11DomainParametersObject>(session, handle, compatible);
    default:
      return std::make_unique<TPKCS11Object>(kind, session, handle, compatible);
  }
}

}  // namespace token::pkcs11
