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
inline const crypto::TBytes PKCS11DllPath = Make("prop:pkcs11-dll-path");
inline const crypto::TBytes PKCS11ProviderSession = Make("prop:pkcs11-provider-session");
inline const crypto::TBytes PKCS11Persistent = Make("prop:pkcs11-persistent");
inline const crypto::TBytes PKCS11ForceObjectCreation = Make("prop:pkcs11-force-object-creation");
inline const crypto::TBytes PKCS11Label = Make("prop:pkcs11-label");
inline const crypto::TBytes PKCS11ID = Make("prop:pkcs11-id");
inline const crypto::TBytes PKCS11Subject = Make("prop:pkcs11-subject");
inline const crypto::TBytes PKCS11Sensitive = Make("prop:pkcs11-sensitive");
inline const crypto::TBytes PKCS11Private = Make("prop:pkcs11-private");
inline const crypto::TBytes PKCS11CreatePublic = Make("prop:pkcs11-create-public");
inline const crypto::TBytes KeyFormat = Make("prop:key-format");
inline const crypto::TBytes DSAP = Make("prop:dsa-p");
inline const crypto::TBytes DSAQ = Make("prop:dsa-q");
inline const crypto::TBytes DSAG = Make("prop:dsa-g");
inline const crypto::TBytes DSAY = Make("prop:dsa-y");
inline const crypto::TBytes DSAX = Make("prop:dsa-x");
inline const crypto::TBytes DSAQBits = Make("prop:dsa-q-bits");
inline const crypto::TBytes DHP = Make("prop:dh-p");
inline const crypto::TBytes DHG = Make("prop:dh-g");
inline const crypto::TBytes ECPublicPoint = Make("prop:ec-public-point");
inline const crypto::TBytes ECPrivateValue = Make("prop:ec-private-value");
}  // namespace tokenprop

// Whether a property identifier is the one named.
inline bool SameProp(std::span<const std::uint8_t> id, const crypto::TBytes& name) {
  return std::ranges::equal(id, name);
}

}  // namespace token::pkcs11
