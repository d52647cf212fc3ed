#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "token/pki/name.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {

struct TEDIPartyName {
  std::string NameAssigner, PartyName;
};

struct TOtherName {
  TBytes TypeId;  // OID content
  TBytes Value;   // the DER inside the [0]
};

// An otherName of the permanent-identifier type, read out of its value.
struct TPermanentIdentifier {
  std::string IdentifierValue;
  TBytes Assigner;  // OID content
};

// One X.509 GeneralName, by kind.
struct TGeneralName {
  enum TKind : std::uint8_t {
    gnRfc822Name = 0,
    gnDnsName = 1,
    gnDirectoryName = 2,
    gnEdiPartyName = 3,
    gnUri = 4,
    gnIpAddress = 5,
    gnRegisteredId = 6,
    gnOtherName = 7,
    gnNone = 8,  // also an x400Address, which is not read
    gnPermanentIdentifier = 9,
  };

  TKind Kind = gnNone;
  std::string Rfc822Name, DnsName, Uri;
  std::string IpAddress;  // dotted decimal, a number a byte
  asn1::TRelativeDistinguishedName DirectoryName;
  TEDIPartyName EDIPartyName;
  TBytes RegisteredId;
  TOtherName OtherName;
  TPermanentIdentifier PermanentIdentifier;

  bool IsEmpty() const;
  bool Equals(const TGeneralName& other) const;
};

using TGeneralNames = std::vector<TGeneralName>;

// False when the element is none of the kinds (the name then stays gnNone).
bool ReadGeneralName(const TASN1CustomTag& element, TGeneralName& name);
// The DER of the name; nothing for gnNone.
std::optional<TBytes> WriteGeneralName(const TGeneralName& name);
// A GeneralNames SEQUENCE; with acceptBareNames a Name SEQUENCE among them is
// one directory name. False when a child could not be read (it is dropped).
bool ReadGeneralNames(const TASN1ConstrainedTag& sequence, TGeneralNames& names, bool acceptBareNames = false);
TBytes WriteGeneralNames(const TGeneralNames& names);
// Every name of other is equal to some name of names (true for an empty other).
bool Contains(const TGeneralNames& names, const TGeneralNames& other);
bool Equals(const TGeneralNames& a, const TGeneralNames& b);

}  // namespace token::pki
