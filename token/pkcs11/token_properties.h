#pragma once

#include "token/crypto/properties.h"

namespace token::pkcs11 {

// Property identifiers that only the token provider, its keys and the
// token storage read. Values follow the provider layer's encoding: a Boolean
// is one byte, a handle four bytes most significant first, a text as is.
namespace tokenprop {
using crypto::prop::Id;
constexpr auto PKCS11DllPathProp = Id("prop:pkcs11-dll-path");
constexpr auto PKCS11ProviderSessionProp = Id("prop:pkcs11-provider-session");
constexpr auto PKCS11PersistentProp = Id("prop:pkcs11-persistent");
constexpr auto PKCS11ForceObjectCreationProp = Id("prop:pkcs11-force-object-creation");
constexpr auto PKCS11LabelProp = Id("prop:pkcs11-label");
constexpr auto PKCS11IDProp = Id("prop:pkcs11-id");
constexpr auto PKCS11SubjectProp = Id("prop:pkcs11-subject");
constexpr auto PKCS11SensitiveProp = Id("prop:pkcs11-sensitive");
constexpr auto PKCS11PrivateProp = Id("prop:pkcs11-private");
constexpr auto PKCS11CreatePublicProp = Id("prop:pkcs11-create-public");
constexpr auto KeyFormatProp = Id("prop:key-format");
constexpr auto DSAPProp = Id("prop:dsa-p");
constexpr auto DSAQProp = Id("prop:dsa-q");
constexpr auto DSAGProp = Id("prop:dsa-g");
constexpr auto DSAYProp = Id("prop:dsa-y");
constexpr auto DSAXProp = Id("prop:dsa-x");
using crypto::prop::DSAQBitsProp;
constexpr auto DHPProp = Id("prop:dh-p");
constexpr auto DHGProp = Id("prop:dh-g");
constexpr auto ECPublicPointProp = Id("prop:ec-public-point");
constexpr auto ECPrivateValueProp = Id("prop:ec-private-value");
}  // namespace tokenprop

// Whether a property identifier is the one named.
using crypto::SameProp;

}  // namespace token::pkcs11
