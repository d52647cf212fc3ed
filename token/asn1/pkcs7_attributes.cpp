#include "token/asn1/pkcs7_attributes.h"

#include "token/asn1/base_error.h"
#include "token/asn1/tree_helpers.h"

namespace token::asn1 {

void TPKCS7Attributes::SetCount(std::int32_t count) {
  if (count < 0) throw EListIndexError(count);
  FAttributes.resize(static_cast<std::size_t>(count));
}

TPKCS7Attributes::TAttribute* TPKCS7Attributes::Find(std::int32_t index) {
  if (index < 0) throw EListIndexError(index);
  return index < GetCount() ? &FAttributes[static_cast<std::size_t>(index)] : nullptr;
}

const TPKCS7Attributes::TAttribute& TPKCS7Attributes::At(std::int32_t index) const {
  if (index < 0 || index >= GetCount()) throw EListIndexError(index);
  return FAttributes[static_cast<std::size_t>(index)];
}

void TPKCS7Attributes::SetAttributeOID(std::int32_t index, std::span<const std::uint8_t> oid) {
  if (TAttribute* attribute = Find(index)) attribute->Type.assign(oid.begin(), oid.end());
}

void TPKCS7Attributes::SetRawSequence(std::int32_t index, std::span<const std::uint8_t> der) {
  if (TAttribute* attribute = Find(index)) attribute->Raw.assign(der.begin(), der.end());
}

const TBytes& TPKCS7Attributes::GetAttributeOID(std::int32_t index) const { return At(index).Type; }

const TBytes& TPKCS7Attributes::GetRawSequence(std::int32_t index) const { return At(index).Raw; }

std::vector<TBytes>* TPKCS7Attributes::GetValues(std::int32_t index) {
  TAttribute* attribute = Find(index);
  return attribute ? &attribute->Values : nullptr;
}

const std::vector<TBytes>* TPKCS7Attributes::GetValues(std::int32_t index) const {
  return const_cast<TPKCS7Attributes*>(this)->GetValues(index);
}

void TPKCS7Attributes::CopyTo(TPKCS7Attributes* destination) const {
  if (!destination) return;
  const auto copy = FAttributes;  // also safe when copying into itself
  destination->FAttributes.insert(destination->FAttributes.end(), copy.begin(), copy.end());
}

void WriteAttributeSet(TASN1ConstrainedTag& node, const TPKCS7Attributes& attributes, std::uint8_t tagByte) {
  node.TagByte = tagByte;
  for (std::int32_t i = 0; i < attributes.GetCount(); ++i) {
    TASN1ConstrainedTag& attribute = tree::AddSequence(node);
    tree::AddOid(attribute, attributes.GetAttributeOID(i));
    TASN1ConstrainedTag& set = *attribute.GetConstrained(attribute.AddField(true));
    set.TagByte = 0x31;
    for (const TBytes& value : *attributes.GetValues(i)) {
      TASN1SimpleTag& element = tree::AddPrimitive(set, 0, value);
      element.EmitHeader = false;
    }
  }
}

}  // namespace token::asn1
