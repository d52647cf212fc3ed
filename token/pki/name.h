#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "token/asn1/base_error.h"
#include "token/pki/der_element.h"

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

// One attribute of a Name, as read: the value's content bytes with its string
// tag (4 for a constructed value, kept whole), and the index of its SET.
struct TNameEntry {
  TBytes Oid;
  TBytes Value;
  std::uint8_t Tag = 0;
  int Group = 0;
  bool operator==(const TNameEntry&) const = default;
};

// Name equality whatever the order and grouping of the attributes: the same
// number of entries, each found with an equal OID, value and string tag.
bool RDNEquals(const std::vector<TNameEntry>& a, const std::vector<TNameEntry>& b);

// The attributes of a DER Name, in order; raises ECertificateError when it is
// not a SEQUENCE OF SET OF SEQUENCE {OID, value}.
std::vector<TNameEntry> ReadNameEntries(const TDerElement& name);

}  // namespace token::pki
