#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "token/asn1/tag_tree.h"

// Questions the certificate and message readers ask of tag-tree nodes.
namespace token::pki {

using TBytes = std::vector<std::uint8_t>;
using asn1::TASN1ConstrainedTag;
using asn1::TASN1CustomTag;
using asn1::TASN1SimpleTag;

inline constexpr std::uint8_t kTagBoolean = 0x01;
inline constexpr std::uint8_t kTagInteger = 0x02;
inline constexpr std::uint8_t kTagBitString = 0x03;
inline constexpr std::uint8_t kTagOctetString = 0x04;
inline constexpr std::uint8_t kTagOid = 0x06;
inline constexpr std::uint8_t kTagUtf8String = 0x0C;
inline constexpr std::uint8_t kTagPrintableString = 0x13;
inline constexpr std::uint8_t kTagIA5String = 0x16;
inline constexpr std::uint8_t kTagUtcTime = 0x17;
inline constexpr std::uint8_t kTagGeneralizedTime = 0x18;
inline constexpr std::uint8_t kTagVisibleString = 0x1A;
inline constexpr std::uint8_t kTagBmpString = 0x1E;
inline constexpr std::uint8_t kTagSequence = 0x30;
inline constexpr std::uint8_t kTagSet = 0x31;

// The child at the index as a primitive node with that tag, or none.
inline const TASN1SimpleTag* SimpleAt(const TASN1ConstrainedTag& node, std::int32_t index, std::uint8_t tag) {
  const TASN1SimpleTag* child = node.GetSimple(index);
  return child && child->TagByte == tag ? child : nullptr;
}

// The child at the index as a constructed node with that tag, or none.
inline const TASN1ConstrainedTag* ConstructedAt(const TASN1ConstrainedTag& node, std::int32_t index, std::uint8_t tag) {
  const TASN1ConstrainedTag* child = node.GetConstrained(index);
  return child && child->TagByte == tag ? child : nullptr;
}

inline const TASN1ConstrainedTag* AsConstructed(const TASN1CustomTag* node, std::uint8_t tag) {
  const TASN1ConstrainedTag* constructed = node ? node->AsConstrained() : nullptr;
  return constructed && constructed->TagByte == tag ? constructed : nullptr;
}

inline const TASN1SimpleTag* AsPrimitive(const TASN1CustomTag* node, std::uint8_t tag) {
  const TASN1SimpleTag* simple = node ? node->AsSimple() : nullptr;
  return simple && simple->TagByte == tag ? simple : nullptr;
}

// The bytes of a node as they stood in the input it was loaded from (the
// exact bytes a signature covers); a node of indefinite length, or one
// outside the input, is encoded afresh.
inline TBytes WholeBytes(std::span<const std::uint8_t> input, const TASN1CustomTag& node) {
  const bool inside = node.HeaderOffset >= 0 && node.EncodedSize > 0 &&
                      node.HeaderOffset + node.EncodedSize <= static_cast<std::int64_t>(input.size());
  if (node.Indefinite || !inside) return node.Encode();
  auto from = input.begin() + static_cast<std::ptrdiff_t>(node.HeaderOffset);
  return TBytes(from, from + static_cast<std::ptrdiff_t>(node.EncodedSize));
}

// The tree puts a zero byte into an INTEGER that had no content; a version
// number without content is malformed, which this tells.
inline bool HadNoContent(const TASN1SimpleTag& node) {
  return node.EncodedSize > 0 && node.EncodedSize < static_cast<std::int64_t>(node.GetContent().size()) + 2;
}

// The single element of a buffer, or false when the buffer holds anything
// else (no element, several, bytes that do not parse).
inline bool LoadSingle(TASN1ConstrainedTag& root, std::span<const std::uint8_t> bytes) {
  root.Clear();
  return !bytes.empty() && root.LoadFromBuffer(bytes) && root.GetCount() == 1 && root.IsComplete();
}

// The content of a primitive node as text, byte for byte.
inline std::string Text(const TASN1SimpleTag& node) {
  return std::string(node.GetContent().begin(), node.GetContent().end());
}

// The encodings of a node's children, one after the other: the node's DER
// without its own header.
inline TBytes JoinedChildren(const TASN1ConstrainedTag& node) {
  TBytes joined;
  for (std::int32_t i = 0; i < node.GetCount(); ++i) {
    TBytes child = node.GetField(i)->Encode();
    joined.insert(joined.end(), child.begin(), child.end());
  }
  return joined;
}

}  // namespace token::pki
