// The XML of the commands in a server update package, as it comes out of the
// package: the reader is lenient, so any bytes must give some tree.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "card_common/xml_tree.h"

namespace {

// Walks the whole tree the way the command reader does, by name and by
// attribute, from a work list: the nesting is the file's.
void Visit(card_common::TXMLNode& root) {
  std::vector<card_common::TXMLNode*> pending{&root};
  while (!pending.empty()) {
    card_common::TXMLNode& node = *pending.back();
    pending.pop_back();
    node.FindAttribute("Level");
    node.FindChild("Command");
    for (int i = 0; i < node.ChildCount(); ++i) pending.push_back(&node.Child(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  card_common::TXMLTree tree("root");
  tree.ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  Visit(tree);
  for (std::string_view path : {"", "N_I_0", "N_I_0.N_I_1", "ModifyRecord.Command", "N_I_99999999999"})
    tree.FindByPath(path);
  return 0;
}
