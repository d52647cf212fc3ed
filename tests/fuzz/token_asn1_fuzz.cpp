// Loads arbitrary bytes into a tag tree, first element and whole buffer, and
// saves whatever was read; also reads any name or algorithm identifier in it.
#include <cstdint>
#include <span>

#include "token/asn1/algorithm_identifier.h"
#include "token/asn1/base_error.h"
#include "token/asn1/distinguished_name.h"
#include "token/asn1/tag_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace token::asn1;
  const std::span<const std::uint8_t> input(data, size);
  TASN1ConstrainedTag first;
  first.ReadFirstElement(input);
  TASN1ConstrainedTag root;
  root.LoadFromBuffer(input);
  root.EmitHeader = false;
  std::int32_t needed = 0;
  root.SaveToBuffer(nullptr, needed);
  (void)root.Encode();
  for (std::int32_t i = 0; i < root.GetCount(); ++i) {
    const TASN1ConstrainedTag* element = root.GetConstrained(i);
    if (!element) continue;
    TRelativeDistinguishedName name;
    if (name.LoadFromTag(*element, true)) (void)name.GetDisplayText();
    try {
      auto identifier = TAlgorithmIdentifier::NewFromTag(*element);
      (void)identifier->Save();
      (void)identifier->Clone();
    } catch (const EBaseError&) {
    }
  }
  return 0;
}
