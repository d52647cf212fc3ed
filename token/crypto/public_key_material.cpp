/*
 * Holds an RSA key inside a crypto provider and moves it between that provider and the outside
 * forms: bare RSA key bytes, PKCS#8, PEM, XML and algorithm identifiers. The base class does the
 * stream handling, the readiness checks and the swap of one provider key for another, while format
 * work is left to the RSA class. Both work on one provider key, FKey, which also stores the salt,
 * hash, label and mask settings as properties. Loading a secret key peels off PEM, encryption and
 * PKCS#8 in turn; saving puts them back as directed by KeyFormat, StoreFormat, PEMOutput and
 * Passphrase. Loads reset the two formats and PEMOutput, so a caller that wants PEM output must
 * ask for it after loading.
 */
#include "token/crypto/public_key_material.h"

#include <istream>
#include <ostream>
#include <string>

#include "base/base64.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/private_key_protection.h"
#include "token/crypto/rsa_key_blobs.h"
#include "token/crypto/rsa_key_xml.h"
#include "token/crypto/sized_output.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// Being noreturn, it can be the whole body of methods that return a value, such as Equals and
// Clone below.
[[noreturn]] void Unsupported() { throw EPublicKeyCryptoError("Unsupported operation"); }

// A count of 0 means everything from the current position to the end, which needs a seekable
// stream: at position 10 of 110 bytes, 100 are read. A negative count reads nothing. When the
// stream ends early, the result shrinks to the bytes that arrived, with no error raised here.
TBytes ReadStream(std::istream& stream, std::int64_t count) {
  if (count == 0) {
    const auto position = stream.tellg();
    stream.seekg(0, std::ios::end);
    count = static_cast<std::int64_t>(stream.tellg() - position);
    stream.seekg(position);
  }
  TBytes bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(stream.gcount()));
  return bytes;
}

// Builds an AlgorithmIdentifier: a SEQUENCE of the hash's OID and an explicit NULL for its
// parameters.
TBytes HashIdentifier(std::int32_t hash) {
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::OIDByHashAlgorithm(hash)), asn1::GetEncodedNull()});
}

// [0] the hash and [1] MGF1 over the same hash, both left out for SHA-1.
std::vector<TBytes> HashFields(std::int32_t hash) {
  // SHA-1 is the default for both fields in RFC 4055, and DER leaves defaults out. The callers
  // rely on the empty list to produce the short forms.
  if (hash == alg::SHA1) return {};
  // 0xA0 and 0xA1 are the constructed context tags [0] and [1]. The second element nests the hash
  // identifier as the parameter of MGF1, so mask and digest share one hash here.
  return {asn1::EncodeASN1Element(0xA0, HashIdentifier(hash)),
          asn1::EncodeASN1Element(
              0xA1, asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::oid::Mgf1), HashIdentifier(hash)}))};
}

// id-RSASSA-PSS with RSASSA-PSS-params (RFC 4055): the salt length always,
// the trailer field 1 never.
TBytes PSSKeyIdentifier(std::int32_t hash, std::int32_t saltLength) {
  // With SHA-256 and a salt of 32 the parameters hold [0], [1] and [2]; with SHA-1 only [2]
  // remains.
  std::vector<TBytes> fields = HashFields(hash);
  fields.push_back(asn1::EncodeASN1Element(0xA2, asn1::EncodeASN1Unsigned(static_cast<std::uint32_t>(saltLength))));
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::oid::RsassaPss), asn1::EncodeASN1Sequence(fields)});
}

// id-RSAES-OAEP with RSAES-OAEP-params: NULL when every field is its default.
TBytes OAEPKeyIdentifier(std::int32_t hash, const TBytes& label) {
  std::vector<TBytes> fields = HashFields(hash);
  // The label travels as the pSpecified source in field [2]. An empty label is the default and is
  // therefore omitted, so SHA-256 without a label gives just [0] and [1].
  if (!label.empty())
    fields.push_back(asn1::EncodeASN1Element(0xA2, asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::oid::PSpecified),
                                                                             asn1::EncodeASN1OctetString(label)})));
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::oid::RsaesOaep),
                                   fields.empty() ? asn1::GetEncodedNull() : asn1::EncodeASN1Sequence(fields)});
}

// The parameters of a PKCS#8 key's algorithm; unreadable ones are all
// defaults.
template <typename TIdentifier>
std::unique_ptr<TIdentifier> ReadKeyParameters(const asn1::TASN1ConstrainedTag& node) {
  auto identifier = std::make_unique<TIdentifier>();
  try {
    identifier->LoadFromTag(node);
  } catch (const asn1::EAlgorithmIdentifierError&) {
    // A failed load may have filled some fields already, so a new object replaces it instead of
    // mixing read values with defaults. Other exception types pass through to the caller.
    identifier = std::make_unique<TIdentifier>();
  }
  return identifier;
}

}  // namespace

// Shared by the save methods, so that a buffer that is too small is reported with the error type
// of this module.
void CopyToMaterialOutput(const TBytes& bytes, std::uint8_t* buffer, std::int32_t& size) {
  CopySizedOutput<EPublicKeyCryptoError>(bytes, buffer, size, "Output buffer is too small");
}

// Exports in two calls: the first, with a null buffer, asks for the size, and the second fills the
// buffer. The last resize matters because the second call may report fewer bytes than the first
// one announced.
TBytes ExportedKey(TCustomCryptoKey& key, bool secret) {
  std::int32_t size = 0;
  secret ? key.ExportSecret(nullptr, size, nullptr) : key.ExportPublic(nullptr, size, nullptr);
  TBytes bytes(static_cast<std::size_t>(size));
  secret ? key.ExportSecret(bytes.data(), size, nullptr) : key.ExportPublic(bytes.data(), size, nullptr);
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

// ---- PEM and PKCS#8 -----------------------------------------------------------

std::optional<TBytes> DecodePEM(std::span<const std::uint8_t> text) { return DecodePEM(text, {}); }

// Recognises PKCS#8 by shape alone: one complete SEQUENCE that starts with an INTEGER, a
// constructed algorithm field and an OCTET STRING. Further fields are accepted, since the format
// allows optional attributes, and the version number isn't examined. A bare RSAPrivateKey also
// starts with an INTEGER, but its second field is the modulus, a simple value, so it yields
// nullopt and LoadSecret can import it directly.
std::optional<TPrivateKeyInfo> ReadPKCS8(std::span<const std::uint8_t> der) {
  asn1::TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der) || root.GetCount() != 1 || !root.IsComplete()) return std::nullopt;
  const asn1::TASN1ConstrainedTag* info = root.GetConstrained(0);
  if (!info || info->TagByte != 0x30 || info->GetCount() < 3 || !info->GetField(0)->CheckType(0x02, false) ||
      !info->GetConstrained(1) || !info->GetField(2)->CheckType(0x04, false))
    return std::nullopt;
  // The algorithm field is encoded again as a whole, tag included, so LoadSecret can parse it as a
  // tree of its own.
  return TPrivateKeyInfo{info->GetField(1)->Encode(), info->GetSimple(2)->GetContent()};
}

// The algorithm identifier must already be a complete DER element, because it is inserted
// unchanged after version 0. The private key is raw content and gets its OCTET STRING wrapper
// here.
TBytes WritePKCS8(std::span<const std::uint8_t> algorithmIdentifier, std::span<const std::uint8_t> privateKey) {
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1Unsigned(0),
                                   TBytes(algorithmIdentifier.begin(), algorithmIdentifier.end()),
                                   asn1::EncodeASN1OctetString(privateKey)});
}

// ---- public-key material --------------------------------------------------------

TPublicKeyMaterial::TPublicKeyMaterial(TCustomCryptoProvider* provider)
    : TPublicKeyMaterial(static_cast<TCustomCryptoProviderManager*>(nullptr), provider) {}

// Settles the provider but creates no key; a derived class does that, as the RSA constructor
// shows. Until then the Prepare methods raise "Invalid key material".
TPublicKeyMaterial::TPublicKeyMaterial(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider) {
  FManager = manager;
  FProvider = &ResolveMaterialProvider(manager, provider);
}

// The base class knows no key format, so these defaults raise until a derived class overrides
// them. The stream methods below call the overrides, which is how a derived class gets stream
// support by writing only the buffer versions.
void TPublicKeyMaterial::LoadPublic(std::span<const std::uint8_t>) { Unsupported(); }
void TPublicKeyMaterial::LoadSecret(std::span<const std::uint8_t>) { Unsupported(); }
void TPublicKeyMaterial::SavePublic(std::uint8_t*, std::int32_t&) { Unsupported(); }
void TPublicKeyMaterial::SaveSecret(std::uint8_t*, std::int32_t&) { Unsupported(); }
void TPublicKeyMaterial::LoadParameters(const asn1::TAlgorithmIdentifier&) { Unsupported(); }
void TPublicKeyMaterial::SaveParameters(asn1::TAlgorithmIdentifier&) { Unsupported(); }
bool TPublicKeyMaterial::Equals(const TKeyMaterial&, bool) const { Unsupported(); }
std::unique_ptr<TKeyMaterial> TPublicKeyMaterial::Clone() const { Unsupported(); }

// Takes a clone, so the caller keeps its own key. The held key is released while FProvider still
// names its old provider; only afterwards do the key and provider fields change together.
void TPublicKeyMaterial::AssignCryptoKey(TCustomCryptoKey* key) {
  if (!key) throw EPublicKeyCryptoError("Invalid key material");
  // The copy first: the key given may be the one held, and a clone that
  // fails must leave the held key in place.
  TCustomCryptoProvider* provider = key->GetCryptoProvider();
  TCustomCryptoKey* copy = provider->CloneKey(key);
  if (FProvider && FKey) ReleaseHeldKey();
  FKey = copy;
  FProvider = provider;
}

// The choice follows the key held now, so a material with a private part is written as a secret
// key. SavePublicToStream must be called directly to write the public half alone.
void TPublicKeyMaterial::Save(std::ostream& stream) {
  if (GetIsSecret())
    SaveSecretToStream(stream);
  else
    SavePublicToStream(stream);
}

// Tries the bytes as a secret key first and falls back to a public key on any standard exception.
// If both attempts fail, the caller sees the error of the public one. The stream must be seekable,
// since the second attempt reads the same bytes again.
void TPublicKeyMaterial::Load(std::istream& stream, std::int64_t count) {
  const auto position = stream.tellg();
  try {
    LoadSecretFromStream(stream, count);
  } catch (const std::exception&) {
    // A count larger than the remaining data leaves the stream in a failed state, in which seekg
    // would do nothing. The state has to be cleared before going back.
    stream.clear();
    stream.seekg(position);
    LoadPublicFromStream(stream, count);
  }
}

// Asks SavePublic for the size with a null buffer, then writes only the size given back by the
// second call, which may be below the buffer's length.
void TPublicKeyMaterial::SavePublicToStream(std::ostream& stream) {
  std::int32_t size = 0;
  SavePublic(nullptr, size);
  TBytes bytes(static_cast<std::size_t>(size));
  SavePublic(bytes.data(), size);
  stream.write(reinterpret_cast<const char*>(bytes.data()), size);
}

// Follows the same two calls as the public version. With the RSA class each call runs the full
// export, including any encryption and PEM encoding.
void TPublicKeyMaterial::SaveSecretToStream(std::ostream& stream) {
  std::int32_t size = 0;
  SaveSecret(nullptr, size);
  TBytes bytes(static_cast<std::size_t>(size));
  SaveSecret(bytes.data(), size);
  stream.write(reinterpret_cast<const char*>(bytes.data()), size);
}

void TPublicKeyMaterial::LoadPublicFromStream(std::istream& stream, std::int64_t count) {
  LoadPublic(ReadStream(stream, count));
}

void TPublicKeyMaterial::LoadSecretFromStream(std::istream& stream, std::int64_t count) {
  LoadSecret(ReadStream(stream, count));
}

// The pending check comes before the key is touched, so a key in use by an asynchronous operation
// isn't prepared a second time.
void TPublicKeyMaterial::PrepareForEncryption(bool multiUse) {
  if (IsBusy()) throw EPublicKeyCryptoError("Async operation pending");
  if (!FKey) throw EPublicKeyCryptoError("Invalid key material");
  FKey->PrepareForEncryption(multiUse);
}

void TPublicKeyMaterial::PrepareForSigning(bool multiUse) {
  if (IsBusy()) throw EPublicKeyCryptoError("Async operation pending");
  if (!FKey) throw EPublicKeyCryptoError("Invalid key material");
  FKey->PrepareForSigning(multiUse);
}

void TPublicKeyMaterial::Clear() {
  ClearPublic();
  ClearSecret();
}

// The property is a signed 32-bit integer, so the cast keeps the bits and not the number: handle
// 0xFFFFFFFF is stored as -1. A key must already be held, here and in the session handle setter.
void TPublicKeyMaterial::SetPKCS11KeyHandle(std::uint32_t handle) {
  FKey->SetKeyProp(prop::PKCS11KeyHandleProp, IntegerValue(static_cast<std::int32_t>(handle)));
}

void TPublicKeyMaterial::SetPKCS11SessionHandle(std::uint32_t handle) {
  FKey->SetKeyProp(prop::PKCS11SessionHandleProp, IntegerValue(static_cast<std::int32_t>(handle)));
}

// Skips leading tabs, line breaks and spaces, then looks for the start of a PEM header. This only
// chooses the decoding path; whether the text is well formed is left to DecodePEM.
bool TPublicKeyMaterial::IsPEM(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && (bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == ' ')) ++at;
  static const std::string header = "-----BEGIN";
  // At least one byte must follow the 10 characters of the header, so a buffer that ends right
  // after them is not PEM. The subtraction can't wrap, because the loop stops with at no greater
  // than the size.
  return bytes.size() - at > header.size() &&
         std::equal(header.begin(), header.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---- RSA --------------------------------------------------------------------------

TRSAKeyMaterial::TRSAKeyMaterial(TCustomCryptoProvider* provider)
    : TRSAKeyMaterial(static_cast<TCustomCryptoProviderManager*>(nullptr), provider) {}

TRSAKeyMaterial::TRSAKeyMaterial(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider)
    : TPublicKeyMaterial(manager, provider) {
  // Creates an empty RSA key at once, so that imports and property setters have a target before
  // anything is loaded.
  FKey = FProvider->CreateKey(alg::RSA, 0, nullptr);
}

// Copies the format settings and passphrase along with the key, so the copy saves in the same form
// as its source. The type check comes before any change, which leaves this material intact when
// the source is another kind.
void TRSAKeyMaterial::Assign(const TKeyMaterial& source) {
  const auto* rsa = dynamic_cast<const TRSAKeyMaterial*>(&source);
  if (!rsa) throw EPublicKeyCryptoError("Invalid key material type");
  if (rsa == this) return;
  KeyFormat = rsa->KeyFormat;
  StoreFormat = rsa->StoreFormat;
  Passphrase = rsa->Passphrase;
  PEMOutput = rsa->PEMOutput;
  // Clone first, so that a failed clone leaves this material as it was.
  TCustomCryptoKey* copy = rsa->FKey ? rsa->FKey->GetCryptoProvider()->CloneKey(rsa->FKey) : nullptr;
  // The old key goes before FProvider and FManager are replaced, so the release still sees the
  // provider the key was held under.
  ReleaseHeldKey();
  FKey = copy;
  FProvider = rsa->FProvider;
  FManager = rsa->FManager;
}

// Returns false when either side has no key, even if both lack one. The provider compares the keys
// only when both are secret and publicOnly is false; otherwise modulus, exponent, mask algorithm
// and KeyFormat decide. The same modulus and exponent loaded once as plain RSA (0) and once as PSS
// (2) therefore count as different.
bool TRSAKeyMaterial::Equals(const TKeyMaterial& other, bool publicOnly) const {
  const auto* rsa = dynamic_cast<const TRSAKeyMaterial*>(&other);
  if (!rsa || !FKey || !rsa->FKey || FKey->GetIsPublic() != rsa->FKey->GetIsPublic()) return false;
  if (FKey->GetIsSecret() && rsa->FKey->GetIsSecret() && !publicOnly) return FKey->Equals(*rsa->FKey, false, nullptr);
  return GetMGFAlgorithm() == rsa->GetMGFAlgorithm() && KeyFormat == rsa->KeyFormat &&
         GetPublicModulus() == rsa->GetPublicModulus() && GetPublicExponent() == rsa->GetPublicExponent();
}

// The new material starts with an empty key from its constructor, which Assign then releases and
// replaces with the clone.
std::unique_ptr<TKeyMaterial> TRSAKeyMaterial::Clone() const {
  auto copy = std::make_unique<TRSAKeyMaterial>(FProvider);
  copy->Assign(*this);
  return copy;
}

void TRSAKeyMaterial::LoadPublic(std::span<const std::uint8_t> bytes) {
  // These fields steer SaveSecret, so values left by an earlier key must not carry over to this
  // one.
  KeyFormat = StoreFormat = 0;
  PEMOutput = false;
  if (IsPEM(bytes)) {
    // A public key is never sealed: a passphrase that doesn't open the
    // text is one more fault of the PEM data.
    std::optional<TBytes> der;
    try {
      der = DecodePEM(bytes, Passphrase);
    } catch (const EPublicKeyCryptoError&) {
    }
    if (!der) throw EPublicKeyCryptoError("Invalid PEM data");
    FKey->ImportPublic(*der, nullptr);
    return;
  }
  FKey->ImportPublic(bytes, nullptr);
}

// Peels the layers from the outside in: PEM text, encrypted PKCS#8, plain PKCS#8, then the RSA key
// itself. Input without a PKCS#8 wrapper goes straight to the provider's import and keeps both
// formats at 0, so a later save writes it bare again.
void TRSAKeyMaterial::LoadSecret(std::span<const std::uint8_t> bytes) {
  KeyFormat = StoreFormat = 0;
  PEMOutput = false;
  TBytes der(bytes.begin(), bytes.end());
  if (IsPEM(bytes)) {
    // Errors from DecodePEM pass through here, unlike in LoadPublic, because a secret key may
    // really be sealed with a passphrase.
    const auto decoded = DecodePEM(bytes, Passphrase);
    if (!decoded) throw EPublicKeyCryptoError("Invalid PEM data");
    der = *decoded;
  }
  if (IsEncryptedPKCS8(der)) {
    // A scheme this library doesn't read is not PKCS#8 to it: the key's
    // own import gets the bytes.
    auto opened = DecryptPKCS8(der, Passphrase);
    if (!opened) {
      FKey->ImportSecret(der, nullptr);
      return;
    }
    der = std::move(*opened);
  }
  const auto info = ReadPKCS8(der);
  if (!info) {
    FKey->ImportSecret(der, nullptr);
    return;
  }
  asn1::TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(info->AlgorithmIdentifier) || !root.GetConstrained(0))
    throw EPublicKeyCryptoError("Invalid key material");
  const asn1::TASN1ConstrainedTag& identifier = *root.GetConstrained(0);
  const asn1::TASN1SimpleTag* oid = identifier.GetSimple(0);
  // An identifier without an OID counts as Unknown and ends in the error below, with nothing after
  // the colon.
  const std::int32_t code = oid ? asn1::PublicKeyAlgorithmByOID(oid->GetContent()) : alg::Unknown;
  if (code != alg::CertRSA && code != alg::CertRSAPSS && code != alg::CertRSAOAEP)
    throw EPublicKeyCryptoError("Unsupported algorithm: " + (oid ? asn1::OidToText(oid->GetContent()) : std::string()));
  FKey->ImportSecret(info->PrivateKey, nullptr);
  // KeyFormat 2 stands for PSS, 1 for OAEP and 0 for plain RSA. SaveSecret reads the same codes to
  // choose the algorithm identifier.
  if (code == alg::CertRSAPSS) {
    const auto pss = ReadKeyParameters<asn1::TRSAPSSAlgorithmIdentifier>(identifier);
    SetSaltSize(pss->SaltLength);
    SetHashAlgorithm(pss->DigestAlgorithm);
    KeyFormat = 2;
  } else if (code == alg::CertRSAOAEP) {
    const auto oaep = ReadKeyParameters<asn1::TRSAOAEPAlgorithmIdentifier>(identifier);
    SetStrLabel(oaep->LabelValue);
    SetHashAlgorithm(oaep->DigestAlgorithm);
    KeyFormat = 1;
  }
  // Set last, so only a key whose PKCS#8 wrapper was read to the end is wrapped in PKCS#8 again on
  // saving.
  StoreFormat = 1;
}

void TRSAKeyMaterial::SavePublic(std::uint8_t* buffer, std::int32_t& size) {
  CopyToMaterialOutput(ExportedKey(*FKey, false), buffer, size);
}

// Wraps the exported key in the reverse order of LoadSecret: PKCS#8, encryption, PEM. StoreFormat
// 1 with KeyFormat 2, a passphrase and PEMOutput gives a PSS identifier inside an "ENCRYPTED
// PRIVATE KEY" block. A size query goes through all these steps too, as the length is known only
// at the end.
void TRSAKeyMaterial::SaveSecret(std::uint8_t* buffer, std::int32_t& size) {
  TBytes secret = ExportedKey(*FKey, true);
  if (StoreFormat == 1) {
    // A hash never stored is the parameters' default, SHA-1.
    const std::int32_t hash = GetHashAlgorithm() == alg::Unknown ? alg::SHA1 : GetHashAlgorithm();
    // The salt is read from the property and not through GetSaltSize, which answers 0 for a salt
    // never stored. The fallback here is 20, the default of the PSS parameters.
    const TBytes identifier =
        KeyFormat == 2 ? PSSKeyIdentifier(hash, ReadInteger(FKey->GetKeyProp(prop::SaltSizeProp, {}), 20))
        : KeyFormat == 1
            ? OAEPKeyIdentifier(hash, GetStrLabel())
            : asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::oid::RsaEncryption), asn1::GetEncodedNull()});
    secret = WritePKCS8(identifier, secret);
    if (!Passphrase.empty()) secret = EncryptPKCS8(secret, Passphrase);
  }
  if (PEMOutput) {
    // PKCS#8 carries its own encryption; a bare RSAPrivateKey takes the
    // legacy PEM headers.
    const char* label = StoreFormat != 1     ? "RSA PRIVATE KEY"
                        : Passphrase.empty() ? "PRIVATE KEY"
                                             : "ENCRYPTED PRIVATE KEY";
    const std::string pem = EncodePEM(label, secret, StoreFormat == 1 ? std::string_view() : Passphrase);
    secret.assign(pem.begin(), pem.end());
  }
  CopyToMaterialOutput(secret, buffer, size);
}

// The identifier's class decides both KeyFormat and which settings are taken: the salt and trailer
// field for PSS, the label for OAEP. Plain RSA only resets KeyFormat, and hash or salt properties
// from before stay on the key. An unknown class raises before anything changes.
void TRSAKeyMaterial::LoadParameters(const asn1::TAlgorithmIdentifier& identifier) {
  if (const auto* pss = dynamic_cast<const asn1::TRSAPSSAlgorithmIdentifier*>(&identifier)) {
    KeyFormat = 2;
    SetHashAlgorithm(pss->DigestAlgorithm);
    SetMGFAlgorithm(pss->MaskGenAlgorithm);
    SetSaltSize(pss->SaltLength);
    SetTrailerField(pss->TrailerValue);
  } else if (const auto* oaep = dynamic_cast<const asn1::TRSAOAEPAlgorithmIdentifier*>(&identifier)) {
    KeyFormat = 1;
    SetHashAlgorithm(oaep->DigestAlgorithm);
    SetMGFAlgorithm(oaep->MaskGenAlgorithm);
    SetStrLabel(oaep->LabelValue);
  } else if (dynamic_cast<const asn1::TRSAAlgorithmIdentifier*>(&identifier)) {
    KeyFormat = 0;
  } else {
    throw EPublicKeyCryptoError("Invalid key parameters");
  }
}

// A value the key never stored leaves the identifier's own in place.
void TRSAKeyMaterial::SaveParameters(asn1::TAlgorithmIdentifier& identifier) {
  // Looks at the raw property because the getters turn a missing value into a fallback such as 0,
  // which would otherwise overwrite a good value in the identifier.
  const auto stored = [this](std::span<const std::uint8_t> id) { return !FKey->GetKeyProp(id, {}).empty(); };
  const auto fillHashes = [&](auto& target) {
    // The key keeps a single hash property, so it fills both the digest and the mask digest: a
    // stored SHA-256 appears in both.
    if (stored(prop::HashAlgorithmProp)) target.DigestAlgorithm = target.MaskDigestAlgorithm = GetHashAlgorithm();
    if (stored(prop::MGFAlgorithmProp)) target.MaskGenAlgorithm = GetMGFAlgorithm();
  };
  if (auto* pss = dynamic_cast<asn1::TRSAPSSAlgorithmIdentifier*>(&identifier)) {
    fillHashes(*pss);
    if (stored(prop::SaltSizeProp)) pss->SaltLength = GetSaltSize();
    if (stored(prop::TrailerFieldProp)) pss->TrailerValue = GetTrailerField();
  } else if (auto* oaep = dynamic_cast<asn1::TRSAOAEPAlgorithmIdentifier*>(&identifier)) {
    fillHashes(*oaep);
    oaep->LabelValue = GetStrLabel();
  } else if (!dynamic_cast<asn1::TRSAAlgorithmIdentifier*>(&identifier)) {
    // Plain RSA identifiers have no parameters to fill and pass the test above untouched; any
    // other class is refused.
    throw EPublicKeyCryptoError("Invalid key parameters");
  }
}

// The old key is cleared before the text is parsed, so a parse error leaves the material empty,
// not with its former key. Such an error reaches the caller unchanged, as parsing happens outside
// the try block.
void TRSAKeyMaterial::LoadFromXML(std::string_view text) {
  Clear();
  const TRSAPrivateValues values = ParseRSAKeyXML(text);
  // Any private value makes it a private key, which without D is no key:
  // it is never taken for the public key alone.
  const bool secret = !values.D.empty() || !values.P.empty() || !values.Q.empty() || !values.DP.empty() ||
                      !values.DQ.empty() || !values.QInv.empty();
  try {
    if (!secret)
      FKey->ImportPublic(EncodeRSAPublicKey(values.N, values.E, false), nullptr);
    else
      FKey->ImportSecret(EncodeRSAPrivateKey(values), nullptr);
  } catch (const EBaseError&) {
    // Clears again in case the failed import left part of a key behind. The message follows the
    // path taken: XML with P but no D is reported as "Invalid secret key".
    Clear();
    throw EPublicKeyCryptoError(secret ? "Invalid secret key" : "Invalid public key");
  }
}

// Picks one of three forms. A secret key whose export decodes with its primes is written in full;
// one without them is written as modulus and both exponents. If no private part is wanted or
// present, the public form is used, and a material with no public key gives an empty string.
std::string TRSAKeyMaterial::SaveToXML(bool includePrivate) {
  TRSAPrivateValues values;
  if (includePrivate && GetIsSecret()) {
    const TBytes secret = ExportedKey(*FKey, true);
    if (secret.empty()) throw EPublicKeyCryptoError("Invalid secret key");
    if (auto decoded = DecodeRSAPrivateKey(secret); decoded && !decoded->P.empty())
      return FormatRSAKeyXML(*decoded, TRSAKeyXMLForm::Full);
    // The export couldn't be decoded or has no primes, so the values come from the key's
    // properties instead.
    values.N = GetPublicModulus();
    values.E = GetPublicExponent();
    values.D = GetPrivateExponent();
    return FormatRSAKeyXML(values, TRSAKeyXMLForm::Exponents);
  }
  if (!GetIsPublic()) return {};
  values.N = GetPublicModulus();
  values.E = GetPublicExponent();
  return FormatRSAKeyXML(values, TRSAKeyXMLForm::Public);
}

void TRSAKeyMaterial::SetRawKey(bool raw) { FKey->SetKeyProp(prop::RSARawKeyProp, BooleanValue(raw)); }
void TRSAKeyMaterial::SetStrLabel(std::span<const std::uint8_t> label) {
  FKey->SetKeyProp(prop::StrLabelKeyProp, label);
}
TBytes TRSAKeyMaterial::GetStrLabel() const { return FKey->GetKeyProp(prop::StrLabelKeyProp, {}); }
void TRSAKeyMaterial::SetSaltSize(std::int32_t size) { FKey->SetKeyProp(prop::SaltSizeProp, IntegerValue(size)); }
// A result of 0 may mean a salt of 0 or none stored; code that must tell them apart checks the
// property itself, as SaveParameters does.
std::int32_t TRSAKeyMaterial::GetSaltSize() const { return ReadInteger(FKey->GetKeyProp(prop::SaltSizeProp, {}), 0); }
// Hash and mask algorithms are stored as OIDs and turned back into codes on reading, so setter and
// getter must use matching tables.
void TRSAKeyMaterial::SetHashAlgorithm(std::int32_t hash) {
  FKey->SetKeyProp(prop::HashAlgorithmProp, asn1::OIDByHashAlgorithm(hash));
}
// A hash never stored comes back as Unknown, which SaveSecret replaces with SHA-1.
std::int32_t TRSAKeyMaterial::GetHashAlgorithm() const {
  return asn1::HashAlgorithmByOID(FKey->GetKeyProp(prop::HashAlgorithmProp, {}));
}
void TRSAKeyMaterial::SetMGFAlgorithm(std::int32_t algorithm) {
  FKey->SetKeyProp(prop::MGFAlgorithmProp, asn1::OIDByAlgorithm(algorithm));
}
std::int32_t TRSAKeyMaterial::GetMGFAlgorithm() const {
  return asn1::AlgorithmByOID(FKey->GetKeyProp(prop::MGFAlgorithmProp, {}), false);
}
void TRSAKeyMaterial::SetTrailerField(std::int32_t value) {
  FKey->SetKeyProp(prop::TrailerFieldProp, IntegerValue(value));
}
// Gives 0 when nothing is stored, which differs from the PSS default of 1.
std::int32_t TRSAKeyMaterial::GetTrailerField() const {
  return ReadInteger(FKey->GetKeyProp(prop::TrailerFieldProp, {}), 0);
}
TBytes TRSAKeyMaterial::GetPublicModulus() const { return FKey->GetKeyProp(prop::RSAModulusProp, {}); }
TBytes TRSAKeyMaterial::GetPublicExponent() const { return FKey->GetKeyProp(prop::RSAPublicExponentProp, {}); }
TBytes TRSAKeyMaterial::GetPrivateExponent() const { return FKey->GetKeyProp(prop::RSAPrivateExponentProp, {}); }

}  // namespace token::crypto
