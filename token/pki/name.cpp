/*
 * Flattens a parsed Name tree into a list of type and value entries, each marked with the index of
 * the SET it came from. The tree supplies the structure and the primitive contents; the input
 * bytes serve only for constructed values, which are copied as whole encodings.
 */
#include "token/pki/name.h"

namespace token::pki {

bool ReadName(const TASN1ConstrainedTag& name, std::span<const std::uint8_t> input,
              asn1::TRelativeDistinguishedName& entries) {
  entries.Clear();
  if (name.TagByte != kTagSequence) return false;
  for (std::int32_t group = 0; group < name.GetCount(); ++group) {
    const TASN1ConstrainedTag* set = ConstructedAt(name, group, kTagSet);
    if (!set) return false;
    // An empty SET adds no entry but still uses up its group number: SETs of 1, 0 and 1 attributes
    // give groups 0 and 2.
    for (std::int32_t i = 0; i < set->GetCount(); ++i) {
      const TASN1ConstrainedTag* attribute = ConstructedAt(*set, i, kTagSequence);
      if (!attribute || attribute->GetCount() != 2) return false;
      const TASN1SimpleTag* type = SimpleAt(*attribute, 0, kTagOid);
      if (!type) return false;
      const TASN1CustomTag& value = *attribute->GetField(1);
      std::int32_t index;
      if (const TASN1SimpleTag* simple = value.AsSimple())
        index = entries.Add(type->GetContent(), simple->GetContent(), simple->TagByte);
      else
        index = entries.Add(type->GetContent(), WholeBytes(input, value), kTagOctetString);
      // A string tag of 0 stays as it was read, not as the list's default.
      entries.SetTag(index, value.AsSimple() ? value.TagByte : kTagOctetString);
      entries.SetGroup(index, group);
    }
  }
  return true;
}

}  // namespace token::pki
