#pragma once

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
inline const TBytes PKCS11KeyHandle = Make("prop:pkcs11-key-handle");
inline const TBytes PKCS11SessionHandle = Make("prop:pkcs11-session-handle");
inline const TBytes PKCS11PubKeyHandle = Make("prop:pkcs11-public-key-handle");
inline const TBytes RSAModulus = Make("prop:rsa-modulus");
inline const TBytes RSAPublicExponent = Make("prop:rsa-public-exponent");
inline const TBytes RSAPrivateExponent = Make("prop:rsa-private-exponent");
inline const TBytes RSARawKey = Make("prop:rsa-raw-key");
inline const TBytes HashAlgorithm = Make("prop:hash-algorithm");
inline const TBytes MGFAlgorithm = Make("prop:mgf-algorithm");
inline const TBytes SaltSize = Make("prop:salt-size");
inline const TBytes TrailerField = Make("prop:trailer-field");
inline const TBytes StrLabelKey = Make("prop:oaep-key-label");
inline const TBytes StrLabel = Make("prop:oaep-label");
inline const TBytes AlgorithmScheme = Make("prop:algorithm-scheme");
inline const TBytes InputIsHash = Make("prop:input-is-hash");
inline const TBytes UseAlgorithmPrefix = Make("prop:use-algorithm-prefix");
inline const TBytes HashFuncOID = Make("prop:hash-function-oid");
inline const TBytes PaddingType = Make("prop:padding-type");
inline const TBytes SkipKeystreamBytes = Make("prop:skip-keystream-bytes");
inline const TBytes CTRLittleEndian = Make("prop:ctr-little-endian");
inline const TBytes AEADNonce = Make("prop:aead-nonce");
inline const TBytes AEADTagSize = Make("prop:aead-tag-size");
inline const TBytes AEADAssociatedData = Make("prop:aead-associated-data");
inline const TBytes CCMASize = Make("prop:ccm-associated-size");
inline const TBytes CCMPayloadSize = Make("prop:ccm-payload-size");
inline const TBytes GOST28147ParamSet = Make("prop:gost28147-param-set");
inline const TBytes GOST28147Parameters = Make("prop:gost28147-parameters");
inline const TBytes GOST28147KeyMeshing = Make("prop:gost28147-key-meshing");
inline const TBytes GOST3410UKM = Make("prop:gost3410-ukm");
inline const TBytes GOST3410EphemeralKey = Make("prop:gost3410-ephemeral-key");
inline const TBytes GOST3410CEKMAC = Make("prop:gost3410-cek-mac");
inline const TBytes ECDSAPlain = Make("prop:ecdsa-plain");
inline const TBytes ECCurve = Make("prop:ec-curve");     // curve OID of an EC or GOST key
inline const TBytes DSAQBits = Make("prop:dsa-q-bits");  // bits of q for a DSA key generation (integer)
inline const TBytes BlockSize = Make("prop:block-size");
inline const TBytes DefaultKeySize = Make("prop:default-key-size");
inline const TBytes DigestSize = Make("prop:digest-size");
}  // namespace prop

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
