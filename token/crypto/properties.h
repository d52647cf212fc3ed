#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "token/asn1/distinguished_name.h"

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;
// Every provider, key and context operation takes its optional parameters
// as a property list: the entry's OID field holds the identifier.
using TPropertyList = asn1::TRelativeDistinguishedName;

// Property identifiers, one constant each, shared by every provider.
namespace prop {
inline const TBytes Make(std::string_view name) { return TBytes(name.begin(), name.end()); }
// A property identifier fixed at compile time: the name's bytes without its
// terminating zero. It binds wherever an identifier span is taken and needs
// no construction at load.
template <std::size_t N>
consteval std::array<std::uint8_t, N - 1> Id(const char (&name)[N]) {
  std::array<std::uint8_t, N - 1> bytes{};
  for (std::size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<std::uint8_t>(name[i]);
  return bytes;
}
inline const TBytes PKCS11KeyHandleProp = Make("prop:pkcs11-key-handle");
inline const TBytes PKCS11SessionHandleProp = Make("prop:pkcs11-session-handle");
inline const TBytes PKCS11PubKeyHandleProp = Make("prop:pkcs11-public-key-handle");
inline const TBytes RSAModulusProp = Make("prop:rsa-modulus");
inline const TBytes RSAPublicExponentProp = Make("prop:rsa-public-exponent");
inline const TBytes RSAPrivateExponentProp = Make("prop:rsa-private-exponent");
inline const TBytes RSARawKeyProp = Make("prop:rsa-raw-key");
inline const TBytes HashAlgorithmProp = Make("prop:hash-algorithm");
inline const TBytes MGFAlgorithmProp = Make("prop:mgf-algorithm");
inline const TBytes SaltSizeProp = Make("prop:salt-size");
inline const TBytes TrailerFieldProp = Make("prop:trailer-field");
inline const TBytes StrLabelKeyProp = Make("prop:oaep-key-label");
inline const TBytes StrLabelProp = Make("prop:oaep-label");
inline const TBytes AlgorithmSchemeProp = Make("prop:algorithm-scheme");
inline const TBytes InputIsHashProp = Make("prop:input-is-hash");
inline const TBytes UseAlgorithmPrefixProp = Make("prop:use-algorithm-prefix");
inline const TBytes HashFuncOIDProp = Make("prop:hash-function-oid");
inline const TBytes PaddingTypeProp = Make("prop:padding-type");
inline const TBytes SkipKeystreamBytesProp = Make("prop:skip-keystream-bytes");
inline const TBytes CTRLittleEndianProp = Make("prop:ctr-little-endian");
inline const TBytes AEADNonceProp = Make("prop:aead-nonce");
inline const TBytes AEADTagSizeProp = Make("prop:aead-tag-size");
inline const TBytes AEADAssociatedDataProp = Make("prop:aead-associated-data");
inline const TBytes CCMASizeProp = Make("prop:ccm-associated-size");
inline const TBytes CCMPayloadSizeProp = Make("prop:ccm-payload-size");
inline const TBytes GOST28147ParamSetProp = Make("prop:gost28147-param-set");
inline const TBytes GOST28147ParametersProp = Make("prop:gost28147-parameters");
inline const TBytes GOST28147KeyMeshingProp = Make("prop:gost28147-key-meshing");
inline const TBytes GOST3410UKMProp = Make("prop:gost3410-ukm");
inline const TBytes GOST3410EphemeralKeyProp = Make("prop:gost3410-ephemeral-key");
inline const TBytes GOST3410CEKMACProp = Make("prop:gost3410-cek-mac");
inline const TBytes ECDSAPlainProp = Make("prop:ecdsa-plain");
inline const TBytes ECCurveProp = Make("prop:ec-curve");     // curve OID of an EC or GOST key
inline const TBytes DSAQBitsProp = Make("prop:dsa-q-bits");  // bits of q for a DSA key generation (integer)
inline const TBytes BlockSizeProp = Make("prop:block-size");
inline const TBytes DefaultKeySizeProp = Make("prop:default-key-size");
inline const TBytes DigestSizeProp = Make("prop:digest-size");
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
