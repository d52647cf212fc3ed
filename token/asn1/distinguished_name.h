#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "token/asn1/tag_tree.h"

namespace token::asn1 {

// An X.501 Name (entries of one group form one RDN) and, in the crypto
// layer, the property list of every provider, key and context operation
// (the OID field then holds the property identifier).
class TRelativeDistinguishedName {
 public:
  struct TEntry {
    TBytes OID;
    TBytes Value;
    std::uint8_t Tag = 4;
    std::int32_t Group = 0;
  };

  std::int32_t GetCount() const { return static_cast<std::int32_t>(FEntries.size()); }
  // Growing appends empty entries, each in a group of its own, tag 4.
  void SetCount(std::int32_t count);
  const TBytes& GetOID(std::int32_t index) const { return At(index).OID; }
  void SetOID(std::int32_t index, std::span<const std::uint8_t> oid) { At(index).OID.assign(oid.begin(), oid.end()); }
  const TBytes& GetValue(std::int32_t index) const { return At(index).Value; }
  void SetValue(std::int32_t index, std::span<const std::uint8_t> value) {
    At(index).Value.assign(value.begin(), value.end());
  }
  std::uint8_t GetTag(std::int32_t index) const { return At(index).Tag; }
  void SetTag(std::int32_t index, std::uint8_t tag) { At(index).Tag = tag; }
  std::int32_t GetGroup(std::int32_t index) const { return At(index).Group; }
  void SetGroup(std::int32_t index, std::int32_t group) { At(index).Group = group; }

  // Appends an entry in a new group; a tag of 0 is stored as 4.
  std::int32_t Add(std::span<const std::uint8_t> oid, std::span<const std::uint8_t> value, std::uint8_t tag = 0);
  // First entry whose OID equals the argument as text, ignoring letter case.
  std::int32_t IndexOfOID(std::span<const std::uint8_t> oid) const;
  // The values of every entry whose OID is byte-equal, in entry order.
  void GetValuesByOID(std::span<const std::uint8_t> oid, std::vector<TBytes>& values) const;
  void Clear() { FEntries.clear(); }

  // Reads a Name (SEQUENCE OF SET OF SEQUENCE {OID, value}); false for any
  // other shape, keeping the entries read so far.
  bool LoadFromTag(const TASN1ConstrainedTag& node, bool acceptAnyTag = false);
  bool SaveToTag(TASN1ConstrainedTag& node) const;
  // "/C=CN/CN=Test User", values in the system's ANSI code page.
  std::string GetDisplayText() const;

  // Raises EConvertError "Can not assign nil to TRelativeDistinguishedName"
  // without a source.
  void Assign(const TRelativeDistinguishedName* source);
  // The destination's Assign with this name; no destination raises.
  void AssignTo(TRelativeDistinguishedName* destination) const;
  const std::vector<TEntry>& Entries() const { return FEntries; }

 private:
  TEntry& At(std::int32_t index);
  const TEntry& At(std::int32_t index) const;
  std::int32_t NextGroup() const { return FEntries.empty() ? 0 : FEntries.back().Group + 1; }

  std::vector<TEntry> FEntries;
};

// Same number of entries, and each entry of the first matched by its own
// entry of the second (same OID, value and string tag); order and groups
// do not matter.
bool RDNEquals(const TRelativeDistinguishedName& name1, const TRelativeDistinguishedName& name2);

class TRDNConverter {
 public:
  TRDNConverter() { LoadDefaultPrefixes(); }
  void LoadDefaultPrefixes();
  std::string RDNToText(const TRelativeDistinguishedName& name) const;

  std::string EntrySeparator = "/";
  bool LeadingSeparator = true;

 private:
  std::vector<std::string> FPrefixes;
  std::vector<TBytes> FOids;
};

}  // namespace token::asn1
