#pragma once

#include "token/crypto/properties.h"

namespace token::pkcs11 {

// Property identifiers that only the token provider, its keys and the
// token storage read. Values follow the provider layer's encoding: a Boolean
// is one byte, a handle four bytes most significant first, a text as is.
namespace tokenprop {
using crypto::TConstBytes;
inline constexpr TConstBytes PKCS11DllPathProp = TConstBytes::Text("prop:pkcs11-dll-path");
inline constexpr TConstBytes PKCS11ProviderSessionProp = TConstBytes::Text("prop:pkcs11-provider-session");
inline constexpr TConstBytes PKCS11PersistentProp = TConstBytes::Text("prop:pkcs11-persistent");
inline constexpr TConstBytes PKCS11ForceObjectCreationProp = TConstBytes::Text("prop:pkcs11-force-object-creation");
inline constexpr TConstBytes PKCS11LabelProp = TConstBytes::Text("prop:pkcs11-label");
inline constexpr TConstBytes PKCS11IDProp = TConstBytes::Text("prop:pkcs11-id");
inline constexpr TConstBytes PKCS11SubjectProp = TConstBytes::Text("prop:pkcs11-subject");
inline constexpr TConstBytes PKCS11SensitiveProp = TConstBytes::Text("prop:pkcs11-sensitive");
inline constexpr TConstBytes PKCS11PrivateProp = TConstBytes::Text("prop:pkcs11-private");
inline constexpr TConstBytes PKCS11CreatePublicProp = TConstBytes::Text("prop:pkcs11-create-public");
inline constexpr TConstBytes KeyFormatProp = TConstBytes::Text("prop:key-format");
inline constexpr TConstBytes DSAPProp = TConstBytes::Text("prop:dsa-p");
inline constexpr TConstBytes DSAQProp = TConstBytes::Text("prop:dsa-q");
inline constexpr TConstBytes DSAGProp = TConstBytes::Text("prop:dsa-g");
inline constexpr TConstBytes DSAYProp = TConstBytes::Text("prop:dsa-y");
inline constexpr TConstBytes DSAXProp = TConstBytes::Text("prop:dsa-x");
using crypto::prop::DSAQBitsProp;
inline constexpr TConstBytes DHPProp = TConstBytes::Text("prop:dh-p");
inline constexpr TConstBytes DHGProp = TConstBytes::Text("prop:dh-g");
inline constexpr TConstBytes ECPublicPointProp = TConstBytes::Text("prop:ec-public-point");
inline constexpr TConstBytes ECPrivateValueProp = TConstBytes::Text("prop:ec-private-value");
}  // namespace tokenprop

// Whether a property identifier is the one named.
using crypto::SameProp;

}  // namespace token::pkcs11
