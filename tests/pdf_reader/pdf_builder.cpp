/*
 * Turns numbered object bodies into the bytes of a PDF file. WithPages fills the object map, a
 * test may then change bodies or settings, and Build lays out the objects first because the table
 * needs their offsets.
 */
#include "tests/pdf_reader/pdf_builder.h"

#include <cstdio>

namespace pdf::reader::testing {

TPdfBuilder TPdfBuilder::WithPages(const std::vector<std::string>& texts) {
  TPdfBuilder builder;
  builder.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Up to seven texts keep the page numbers (3 to 9) clear of the content numbers, which start
    // at 10.
    int page = 3 + static_cast<int>(i);
    int content = 10 + static_cast<int>(i);
    kids += std::to_string(page) + " 0 R ";
    builder.Objects[page] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(content) + " 0 R >>";
    builder.Objects[content] =
        "<< /Length " + std::to_string(texts[i].size()) + " >>\nstream\n" + texts[i] + "\nendstream";
  }
  builder.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>";
  return builder;
}

std::string TPdfBuilder::Build() const {
  std::string out = Header;
  Offsets.clear();
  // The map is ordered, so the last object leaves the highest number plus one here.
  int size = 1;
  for (const auto& [number, body] : Objects) {
    Offsets[number] = static_cast<long>(out.size());
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    size = number + 1;
  }
  long xref = static_cast<long>(out.size());
  if (WriteTable) {
    const char* eol = ShortEntries ? "\n" : " \n";
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f" + eol;
    char line[32];
    for (int number = 1; number < size; ++number) {
      auto found = Offsets.find(number);
      // Gaps become free entries, since an entry's position in the table is its object number.
      if (found == Offsets.end()) {
        out += std::string("0000000000 00000 f") + eol;
        continue;
      }
      // Only the written entry is shifted; Offsets keeps the real position.
      std::snprintf(line, sizeof line, "%010ld 00000 n", found->second + OffsetError);
      out += std::string(line) + eol;
    }
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " " + Trailer + " >>\nstartxref\n" + std::to_string(xref) +
         "\n" + BeforeEof + EndMarker + AfterEof;
  return out;
}

}  // namespace pdf::reader::testing
