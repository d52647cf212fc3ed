#pragma once

#include <algorithm>
#include <span>

#include "token/crypto/properties.h"

namespace token::pkcs11 {

// Property identifiers that only the token provider, its keys and the
// token storage read. Values follow the provider layer's encoding: a Boolean
// is one byte, a handle four bytes most significant first, a text as is.
namespace tokenprop {
using crypto::prop::Make;
inline const crypto::TBytes PKCS11DllPathProp = Make("prop:pkcs11-dll-path");
inline const crypto::TBytes PKCS11ProviderSessionProp = Make("prop:pkcs11-provider-session");
inline const crypto::TBytes PKCS11PersistentProp = Make("prop:pkcs11-persistent");
inline const crypto::TBytes PKCS11ForceObjectCreationProp = Make("prop:pkcs11-force-object-creation");
inline const crypto::TBytes PKCS11LabelProp = Make("prop:pkcs11-label");
inline const crypto::TBytes PKCS11IDProp = Make("prop:pkcs11-id");
inline const crypto::TBytes PKCS11SubjectProp = Make("prop:pkcs11-subject");
inline const crypto::TBytes PKCS11SensitiveProp = Make("prop:pkcs11-sensitive");
inline const crypto::TBytes PKCS11PrivateProp = Make("prop:pkcs11-private");
inline const crypto::TBytes PKCS11CreatePublicProp = Make("prop:pkcs11-create-public");
inline const crypto::TBytes KeyFormatProp = Make("prop:key-format");
inline const crypto::TBytes DSAPProp = Make("prop:dsa-p");
inline const crypto::TBytes DSAQProp = Make("prop:dsa-q");
inline const crypto::TBytes DSAGProp = Make("prop:dsa-g");
inline const crypto::TBytes DSAYProp = Make("prop:dsa-y");
inline const crypto::TBytes DSAXProp = Make("prop:dsa-x");
inline const crypto::TBytes DSAQBitsProp = Make("prop:dsa-q-bits");
inline const crypto::TBytes DHPProp = Make("prop:dh-p");
inline const crypto::TBytes DHGProp = Make("prop:dh-g");
inline const crypto::TBytes ECPublicPointProp = Make("prop:ec-public-point");
inline const crypto::TBytes ECPrivateValueProp = Make("prop:ec-private-value");
}  // namespace tokenprop

// Whether a property identifier is the one named.
using crypto::SameProp;

}  // namespace token::pkcs11
