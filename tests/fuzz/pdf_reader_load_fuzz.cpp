// Loads arbitrary bytes as a PDF file and walks what it finds: every page,
// its resources and content, and every object of the table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pdf::reader;
  TPDFDocument document;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (document.LoadDocument(bytes, u"") != TPDFDocument::kLoaded) return 0;
  TPDFPageTree& tree = document.PageTree();
  int pages = tree.GetTotalPages();
  for (int page = 1; page <= pages && page <= 64; ++page) {
    tree.SetCurrentPage(page);
    tree.GetPageResources();
    // A page may list one stream many times; each is decoded once.
    std::unordered_set<TPDFStream*> decoded;
    for (TPDFStream* stream : tree.ContentStreams())
      if (decoded.insert(stream).second) stream->GetDecodedData();
    tree.Writer().AppendText("q Q", true);
    tree.Writer().Flush();
  }
  TPDFOCGStateList states;
  document.GetOCGStates(states);
  for (int number = 0; number <= document.HighestObjectNumber() && number < 4096; ++number) {
    TPDFObject* object = document.LookupObject(number, 0);
    if (!object) continue;
    object->ToText();
    if (auto* stream = As<TPDFStream>(object)) stream->GetDecodedData();
  }
  return 0;
}
