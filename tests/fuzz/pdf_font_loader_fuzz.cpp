// Loads arbitrary bytes as a PDF file and every font that its pages name,
// then shows a few strings with each: font dictionaries, descriptors,
// encodings, widths, CMaps, ToUnicode and font programs all come from the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/reader_objects.h"
#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"
#include "pdf/render/text_layout.h"
#include "tests/pdf_fonts/null_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pdf;
  reader::TPDFDocument document;
  if (document.LoadDocument(std::string(reinterpret_cast<const char*>(data), size), u"") !=
      reader::TPDFDocument::kLoaded)
    return 0;
  reader::TPDFPageTree& tree = document.PageTree();
  const int pages = std::min(tree.GetTotalPages(), 8);
  fonts::TNullCanvas canvas;
  const std::vector<std::string_view> items{"(AB \\311)", "-250", "<00410042D6D0>", "<0001>"};
  for (int page = 1; page <= pages; ++page) {
    tree.SetCurrentPage(page);
    reader::TPDFDictionary* resources = tree.GetPageResources();
    auto* fontResources = resources ? resources->Get<reader::TPDFDictionary>("Font") : nullptr;
    if (!fontResources) continue;
    fonts::TReaderFontObjects objects;
    fonts::TPDFFontCollection collection(&objects, nullptr);
    collection.LoadFontPrograms = true;
    for (const auto& entry : fontResources->Entries()) {
      if (auto* reference = reader::As<reader::TPDFIndRef>(entry.Value))
        collection.SelectFontResource(objects.Register(*reference));
      else
        collection.LoadFont(objects.Convert(entry.Value));
      render::TTextPlacement placement;
      placement.FontSize = 12;
      render::LayOutText(collection, placement, items, &canvas,
                         [&](const std::string& glyph, const paint::TPDFMatrix& matrix) {
                           if (auto* font = collection.CurrentFont(); font && font->Rasterizer)
                             font->Rasterizer->DrawGlyph(0, 0, glyph, matrix, &canvas);
                         });
      collection.GetUnicodeText(0x41);
    }
  }
  return 0;
}
