#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "token/asn1/tag_tree.h"

namespace token::asn1 {

// A set of CMS attributes: type, the DER as read, and each value's DER.
class TPKCS7Attributes {
 public:
  std::int32_t GetCount() const { return static_cast<std::int32_t>(FAttributes.size()); }
  void SetCount(std::int32_t count);
  // Ignored when the index is not below the count.
  void SetAttributeOID(std::int32_t index, std::span<const std::uint8_t> oid);
  void SetRawSequence(std::int32_t index, std::span<const std::uint8_t> der);
  const TBytes& GetAttributeOID(std::int32_t index) const;
  const TBytes& GetRawSequence(std::int32_t index) const;
  // The value list of an attribute; none when the index is not below the count.
  std::vector<TBytes>* GetValues(std::int32_t index);
  const std::vector<TBytes>* GetValues(std::int32_t index) const;
  // Appends every attribute after those the destination has.
  void CopyTo(TPKCS7Attributes* destination) const;

 private:
  struct TAttribute {
    TBytes Type;
    TBytes Raw;
    std::vector<TBytes> Values;
  };
  TAttribute* Find(std::int32_t index);
  const TAttribute& At(std::int32_t index) const;

  std::vector<TAttribute> FAttributes;
};

// Appends each attribute as SEQUENCE { OID, SET { values as stored } }.
void WriteAttributeSet(TASN1ConstrainedTag& node, const TPKCS7Attributes& attributes, std::uint8_t tagByte);

}  // namespace token::asn1
