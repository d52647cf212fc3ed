#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "token/asn1/distinguished_name.h"
#include "token/asn1/oid.h"

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;
// Every provider, key and context operation takes its optional parameters
// as a property list: the entry's OID field holds the identifier.
using TPropertyList = asn1::TRelativeDistinguishedName;
using asn1::TConstBytes;

// Property identifiers, one constant each, shared by every provider; the
// compiler makes them.
namespace prop {
// A text value (a scheme or padding name) as bytes.
inline TBytes Make(std::string_view name) { return asn1::BytesOf(name); }
inline constexpr TConstBytes PKCS11KeyHandleProp = TConstBytes::Text("prop:pkcs11-key-handle");
inline constexpr TConstBytes PKCS11SessionHandleProp = TConstBytes::Text("prop:pkcs11-session-handle");
inline constexpr TConstBytes PKCS11PubKeyHandleProp = TConstBytes::Text("prop:pkcs11-public-key-handle");
inline constexpr TConstBytes RSAModulusProp = TConstBytes::Text("prop:rsa-modulus");
inline constexpr TConstBytes RSAPublicExponentProp = TConstBytes::Text("prop:rsa-public-exponent");
inline constexpr TConstBytes RSAPrivateExponentProp = TConstBytes::Text("prop:rsa-private-exponent");
inline constexpr TConstBytes RSARawKeyProp = TConstBytes::Text("prop:rsa-raw-key");
inline constexpr TConstBytes HashAlgorithmProp = TConstBytes::Text("prop:hash-algorithm");
inline constexpr TConstBytes MGFAlgorithmProp = TConstBytes::Text("prop:mgf-algorithm");
inline constexpr TConstBytes SaltSizeProp = TConstBytes::Text("prop:salt-size");
inline constexpr TConstBytes TrailerFieldProp = TConstBytes::Text("prop:trailer-field");
inline constexpr TConstBytes StrLabelKeyProp = TConstBytes::Text("prop:oaep-key-label");
inline constexpr TConstBytes StrLabelProp = TConstBytes::Text("prop:oaep-label");
inline constexpr TConstBytes AlgorithmSchemeProp = TConstBytes::Text("prop:algorithm-scheme");
inline constexpr TConstBytes InputIsHashProp = TConstBytes::Text("prop:input-is-hash");
inline constexpr TConstBytes UseAlgorithmPrefixProp = TConstBytes::Text("prop:use-algorithm-prefix");
inline constexpr TConstBytes HashFuncOIDProp = TConstBytes::Text("prop:hash-function-oid");
inline constexpr TConstBytes PaddingTypeProp = TConstBytes::Text("prop:padding-type");
inline constexpr TConstBytes SkipKeystreamBytesProp = TConstBytes::Text("prop:skip-keystream-bytes");
inline constexpr TConstBytes CTRLittleEndianProp = TConstBytes::Text("prop:ctr-little-endian");
inline constexpr TConstBytes AEADNonceProp = TConstBytes::Text("prop:aead-nonce");
inline constexpr TConstBytes AEADTagSizeProp = TConstBytes::Text("prop:aead-tag-size");
inline constexpr TConstBytes AEADAssociatedDataProp = TConstBytes::Text("prop:aead-associated-data");
inline constexpr TConstBytes CCMASizeProp = TConstBytes::Text("prop:ccm-associated-size");
inline constexpr TConstBytes CCMPayloadSizeProp = TConstBytes::Text("prop:ccm-payload-size");
inline constexpr TConstBytes GOST28147ParamSetProp = TConstBytes::Text("prop:gost28147-param-set");
inline constexpr TConstBytes GOST28147ParametersProp = TConstBytes::Text("prop:gost28147-parameters");
inline constexpr TConstBytes GOST28147KeyMeshingProp = TConstBytes::Text("prop:gost28147-key-meshing");
inline constexpr TConstBytes GOST3410UKMProp = TConstBytes::Text("prop:gost3410-ukm");
inline constexpr TConstBytes GOST3410EphemeralKeyProp = TConstBytes::Text("prop:gost3410-ephemeral-key");
inline constexpr TConstBytes GOST3410CEKMACProp = TConstBytes::Text("prop:gost3410-cek-mac");
inline constexpr TConstBytes ECDSAPlainProp = TConstBytes::Text("prop:ecdsa-plain");
inline constexpr TConstBytes ECCurveProp = TConstBytes::Text("prop:ec-curve");  // curve OID of an EC or GOST key
inline constexpr TConstBytes DSAQBitsProp =
    TConstBytes::Text("prop:dsa-q-bits");  // bits of q for a DSA key generation (integer)
inline constexpr TConstBytes BlockSizeProp = TConstBytes::Text("prop:block-size");
inline constexpr TConstBytes DefaultKeySizeProp = TConstBytes::Text("prop:default-key-size");
inline constexpr TConstBytes DigestSizeProp = TConstBytes::Text("prop:digest-size");
}  // namespace prop

// Whether a property list entry's identifier names the given property.
inline bool SameProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> name) {
  return std::ranges::equal(id, name);
}

// Integers are exactly 4 bytes, big-endian two's complement; booleans one
// byte 01 or 00. Any other form reads as the default.
TBytes IntegerValue(std::int32_t value);
std::int32_t ReadInteger(std::span<const std::uint8_t> value, std::int32_t fallback);
TBytes BooleanValue(bool value);
bool ReadBoolean(std::span<const std::uint8_t> value, bool fallback);

// The value of the last entry with that identifier (entries apply in list
// order, so a repeated identifier ends with its last value); the default
// when there is none or no list.
TBytes LastPropValue(const TPropertyList* list, std::span<const std::uint8_t> id, const TBytes& fallback = {});
bool HasProp(const TPropertyList* list, std::span<const std::uint8_t> id);
// Appends one (identifier, value) entry.
void AddProp(TPropertyList& list, std::span<const std::uint8_t> id, std::span<const std::uint8_t> value);

}  // namespace token::crypto
