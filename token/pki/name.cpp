#include "token/pki/name.h"

#include <algorithm>

namespace token::pki {

std::vector<TNameEntry> ReadNameEntries(const TDerElement& name) {
  if (!name.Is(kTagSequence)) throw ECertificateError("Invalid certificate data");
  std::vector<TNameEntry> entries;
  int group = 0;
  for (const TDerElement& set : name.Children()) {
    if (!set.Is(kTagSet)) throw ECertificateError("Invalid certificate data");
    for (const TDerElement& attribute : set.Children()) {
      if (!attribute.Is(kTagSequence)) throw ECertificateError("Invalid certificate data");
      std::vector<TDerElement> parts = attribute.Children();
      if (parts.size() != 2 || !parts[0].Is(kTagOid)) throw ECertificateError("Invalid certificate data");
      TNameEntry entry;
      entry.Oid = parts[0].ContentBytes();
      entry.Group = group;
      if (parts[1].Constructed()) {
        entry.Value = parts[1].WholeBytes();
        entry.Tag = kTagOctetString;
      } else {
        entry.Value = parts[1].ContentBytes();
        entry.Tag = parts[1].Tag;
      }
      entries.push_back(std::move(entry));
    }
    ++group;
  }
  return entries;
}

bool RDNEquals(const std::vector<TNameEntry>& a, const std::vector<TNameEntry>& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](const TNameEntry& entry) {
    return std::any_of(b.begin(), b.end(), [&](const TNameEntry& other) {
      return entry.Oid == other.Oid && entry.Value == other.Value && entry.Tag == other.Tag;
    });
  });
}

}  // namespace token::pki
