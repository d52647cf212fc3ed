/*
 * Tests nodes for two tags and appends tagged children to a constructed node, which keeps
 * ownership of them.
 */
#pragma once

#include <span>

#include "token/asn1/tag_tree.h"

// Small builders and tests shared by the readers of algorithm parameters.
namespace token::asn1::tree {

// A null pointer answers false, so the result of a lookup can be passed in directly; the content
// is not looked at.
inline bool IsNull(const TASN1CustomTag* node) { return node && node->CheckType(0x05, false); }
inline bool IsOid(const TASN1CustomTag* node) { return node && node->CheckType(0x06, false); }

// The parent owns the new node, so the reference must not outlive it there.
inline TASN1SimpleTag& AddPrimitive(TASN1ConstrainedTag& parent, std::uint8_t tag,
                                    std::span<const std::uint8_t> content) {
  TASN1SimpleTag& node = *parent.GetSimple(parent.AddField(false));
  node.TagByte = tag;
  node.SetContent(content);
  return node;
}
inline void AddOid(TASN1ConstrainedTag& parent, std::span<const std::uint8_t> oid) { AddPrimitive(parent, 0x06, oid); }
inline void AddNull(TASN1ConstrainedTag& parent) { AddPrimitive(parent, 0x05, {}); }
inline TASN1ConstrainedTag& AddSequence(TASN1ConstrainedTag& parent) {
  TASN1ConstrainedTag& node = *parent.GetConstrained(parent.AddField(true));
  node.TagByte = 0x30;
  return node;
}

// Raises EAlgorithmIdentifierError "Invalid algorithm identifier parameters".
[[noreturn]] void InvalidParameters();

}  // namespace token::asn1::tree
