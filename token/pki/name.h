#pragma once

#include <span>

#include "token/asn1/base_error.h"
#include "token/asn1/distinguished_name.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {

// Structural faults of a certificate ("Invalid certificate data") and
// refusals of the writers.
class ECertificateError : public asn1::EBaseError {
 public:
  using EBaseError::EBaseError;
};
// "Certificate is too long".
class EX509Error : public asn1::EBaseError {
 public:
  using EBaseError::EBaseError;
};

// Reads a Name, SEQUENCE OF SET OF SEQUENCE {OID, value}, into the list: a
// primitive value gives its content with its tag byte as string tag, a
// constructed one its complete DER with string tag 4; the group is the SET's
// index. False for any other shape, keeping the entries read so far.
bool ReadName(const TASN1ConstrainedTag& name, std::span<const std::uint8_t> input,
              asn1::TRelativeDistinguishedName& entries);

}  // namespace token::pki
