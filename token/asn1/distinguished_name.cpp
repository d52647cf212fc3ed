#include "token/asn1/distinguished_name.h"

#include <algorithm>
#include <cctype>

#include "platform/code_page.h"
#include "token/asn1/base_error.h"
#include "token/asn1/oid.h"

namespace token::asn1 {
namespace {

constexpr std::uint8_t SequenceTag = 0x30;
constexpr std::uint8_t SetTagByte = 0x31;
constexpr std::uint8_t OidTag = 0x06;
constexpr std::uint8_t DefaultStringTag = 4;

bool EqualIgnoringCase(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](std::uint8_t x, std::uint8_t y) { return std::tolower(x) == std::tolower(y); });
}

bool SameEntry(const TRelativeDistinguishedName::TEntry& a, const TRelativeDistinguishedName::TEntry& b) {
  return a.OID == b.OID && a.Value == b.Value && a.Tag == b.Tag;
}

}  // namespace

TRelativeDistinguishedName::TEntry& TRelativeDistinguishedName::At(std::int32_t index) {
  if (index < 0 || index >= GetCount()) throw EListIndexError(index);
  return FEntries[static_cast<std::size_t>(index)];
}

const TRelativeDistinguishedName::TEntry& TRelativeDistinguishedName::At(std::int32_t index) const {
  if (index < 0 || index >= GetCount()) throw EListIndexError(index);
  return FEntries[static_cast<std::size_t>(index)];
}

void TRelativeDistinguishedName::SetCount(std::int32_t count) {
  if (count < 0) throw EListIndexError(count);
  while (GetCount() > count) FEntries.pop_back();
  while (GetCount() < count) FEntries.push_back({{}, {}, DefaultStringTag, NextGroup()});
}

std::int32_t TRelativeDistinguishedName::Add(std::span<const std::uint8_t> oid, std::span<const std::uint8_t> value,
                                             std::uint8_t tag) {
  FEntries.push_back(
      {TBytes(oid.begin(), oid.end()), TBytes(value.begin(), value.end()), tag ? tag : DefaultStringTag, NextGroup()});
  return GetCount() - 1;
}

std::int32_t TRelativeDistinguishedName::IndexOfOID(std::span<const std::uint8_t> oid) const {
  for (std::int32_t i = 0; i < GetCount(); ++i)
    if (EqualIgnoringCase(FEntries[static_cast<std::size_t>(i)].OID, oid)) return i;
  return -1;
}

void TRelativeDistinguishedName::GetValuesByOID(std::span<const std::uint8_t> oid, std::vector<TBytes>& values) const {
  values.clear();
  for (const auto& entry : FEntries)
    if (std::equal(entry.OID.begin(), entry.OID.end(), oid.begin(), oid.end())) values.push_back(entry.Value);
}

bool TRelativeDistinguishedName::LoadFromTag(const TASN1ConstrainedTag& node, bool acceptAnyTag) {
  if (!acceptAnyTag && node.TagByte != SequenceTag) return false;
  FEntries.clear();
  for (std::int32_t group = 0; group < node.GetCount(); ++group) {
    const TASN1ConstrainedTag* set = node.GetConstrained(group);
    if (!set || set->TagByte != SetTagByte) return false;
    for (std::int32_t i = 0; i < set->GetCount(); ++i) {
      const TASN1ConstrainedTag* attribute = set->GetConstrained(i);
      if (!attribute || attribute->TagByte != SequenceTag || attribute->GetCount() != 2) return false;
      const TASN1SimpleTag* type = attribute->GetSimple(0);
      if (!type || type->TagByte != OidTag) return false;
      const TASN1CustomTag& valueNode = *attribute->GetField(1);
      TEntry entry{type->GetContent(), {}, valueNode.TagByte, group};
      if (const TASN1SimpleTag* simple = valueNode.AsSimple()) {
        entry.Value = simple->GetContent();
      } else {
        const TASN1ConstrainedTag& constructed = *valueNode.AsConstrained();
        for (std::int32_t k = 0; k < constructed.GetCount(); ++k) {
          const TBytes piece = constructed.GetField(k)->Encode();
          entry.Value.insert(entry.Value.end(), piece.begin(), piece.end());
        }
      }
      FEntries.push_back(std::move(entry));
    }
  }
  return true;
}

bool TRelativeDistinguishedName::SaveToTag(TASN1ConstrainedTag& node) const {
  node.TagByte = SequenceTag;
  TASN1ConstrainedTag* set = nullptr;
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    const TEntry& entry = FEntries[i];
    if (i == 0 || entry.Group != FEntries[i - 1].Group) {
      set = node.GetConstrained(node.AddField(true));
      set->TagByte = SetTagByte;
    }
    TASN1ConstrainedTag& attribute = *set->GetConstrained(set->AddField(true));
    attribute.TagByte = SequenceTag;
    TASN1SimpleTag& type = *attribute.GetSimple(attribute.AddField(false));
    type.TagByte = OidTag;
    type.SetContent(entry.OID);
    TASN1SimpleTag& value = *attribute.GetSimple(attribute.AddField(false));
    value.TagByte = entry.Tag;
    value.SetContent(entry.Value);
  }
  return true;
}

std::string TRelativeDistinguishedName::GetDisplayText() const { return TRDNConverter().RDNToText(*this); }

void TRelativeDistinguishedName::Assign(const TRelativeDistinguishedName* source) {
  if (!source) throw EConvertError("Can not assign nil to TRelativeDistinguishedName");
  if (source != this) FEntries = source->FEntries;
}

void TRelativeDistinguishedName::AssignTo(TRelativeDistinguishedName* destination) const {
  if (!destination) throw EConvertError("Can not assign TRelativeDistinguishedName to nil");
  destination->Assign(this);
}

bool RDNEquals(const TRelativeDistinguishedName& name1, const TRelativeDistinguishedName& name2) {
  if (name1.GetCount() != name2.GetCount()) return false;
  std::vector<bool> used(static_cast<std::size_t>(name2.GetCount()), false);
  for (const auto& entry : name1.Entries()) {
    bool matched = false;
    for (std::size_t j = 0; j < used.size() && !matched; ++j)
      if (!used[j] && SameEntry(entry, name2.Entries()[j])) used[j] = matched = true;
    if (!matched) return false;
  }
  return true;
}

void TRDNConverter::LoadDefaultPrefixes() {
  static const std::pair<const char*, const char*> defaults[] = {
      {"C", "2.5.4.6"},
      {"ST", "2.5.4.8"},
      {"L", "2.5.4.7"},
      {"O", "2.5.4.10"},
      {"OU", "2.5.4.11"},
      {"CN", "2.5.4.3"},
      {"N", "2.5.4.41"},
      {"G", "2.5.4.42"},
      {"S", "2.5.4.4"},
      {"I", "2.5.4.43"},
      {"T", "2.5.4.12"},
      {"E", "1.2.840.113549.1.9.1"},
      {"Email", "1.2.840.113549.1.9.1"},
      {"emailAddress", "1.2.840.113549.1.9.1"},
      {"SN", "2.5.4.5"},
      {"serialNumber", "2.5.4.5"},
  };
  FPrefixes.clear();
  FOids.clear();
  for (const auto& [prefix, dotted] : defaults) {
    FPrefixes.emplace_back(prefix);
    FOids.push_back(OidFromText(dotted));
  }
}

std::string TRDNConverter::RDNToText(const TRelativeDistinguishedName& name) const {
  std::string text = LeadingSeparator ? EntrySeparator : std::string();
  for (std::int32_t i = 0; i < name.GetCount(); ++i) {
    std::string prefix;
    for (std::size_t row = 0; row < FOids.size() && prefix.empty(); ++row)
      if (EqualIgnoringCase(FOids[row], name.GetOID(i))) prefix = FPrefixes[row];
    if (prefix.empty()) prefix = OidToText(name.GetOID(i));
    const TBytes& value = name.GetValue(i);
    text += prefix + "=" + platform::Utf16ToAnsi(platform::Utf8ToUtf16(std::string(value.begin(), value.end())));
    if (i + 1 < name.GetCount()) text += EntrySeparator;
  }
  return text;
}

}  // namespace token::asn1
