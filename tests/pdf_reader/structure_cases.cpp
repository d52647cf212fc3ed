#include "tests/pdf_reader/structure_cases.h"

#include <cstdio>
#include <map>

#include "tests/pdf_reader/pdf_builder.h"

namespace pdf::reader::testing {
namespace {

std::string Offset10(long offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%010ld", offset);
  return text;
}

// Appends numbered objects and cross-reference sections to a file.
struct TWriter {
  std::string Out;
  std::map<int, long> Offsets;

  long Size() const { return static_cast<long>(Out.size()); }
  void Object(int number, const std::string& body) {
    Offsets[number] = Size();
    Out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  void Stream(int number, const std::string& entries, const std::string& data) {
    Object(number,
           "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  // A classic section of the free head and one subsection per number.
  // Returns its offset.
  long Table(const std::vector<int>& numbers, const std::string& trailer) {
    long at = Size();
    Out += "xref\n0 1\n0000000000 65535 f \n";
    for (int number : numbers) Out += std::to_string(number) + " 1\n" + Offset10(Offsets.at(number)) + " 00000 n \n";
    Out += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return at;
  }
  // A cross-reference stream that lists itself: `plain` objects at their
  // offsets (less `shift`), `packed` ones as (number, index) in object
  // stream `container`. Returns its offset.
  long XRefStream(int number, const std::vector<int>& plain, int container, const std::vector<int>& packed,
                  const std::string& trailer, long shift = 0) {
    std::map<int, std::string> rows;
    auto row = [](int type, long second, int third) {
      return std::string{static_cast<char>(type),         static_cast<char>(second >> 24),
                         static_cast<char>(second >> 16), static_cast<char>(second >> 8),
                         static_cast<char>(second),       static_cast<char>(third >> 8),
                         static_cast<char>(third)};
    };
    for (int n : plain) rows[n] = row(1, Offsets.at(n) - shift, 0);
    rows[number] = row(1, Size() - shift, 0);
    for (std::size_t k = 0; k < packed.size(); ++k) rows[packed[k]] = row(2, container, static_cast<int>(k));
    std::string index, data;
    for (const auto& [n, bytes] : rows) index += std::to_string(n) + " 1 ", data += bytes;
    Stream(number, "/Type /XRef /W [1 4 2] /Index [" + index + "] " + trailer, data);
    long at = Offsets.at(number);
    Out += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return at;
  }
};

const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";

std::string Content(const std::string& text) {
  return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
}

// An object stream of the given objects, in order.
void PackedObjects(TWriter& w, int number, const std::vector<std::pair<int, std::string>>& objects) {
  std::string first, body;
  for (const auto& [n, text] : objects) {
    first += std::to_string(n) + " " + std::to_string(body.size()) + " ";
    body += text + "\n";
  }
  w.Stream(number, "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(first.size()),
           first + body);
}

// An object stream (5) holding the catalog (1) and the page tree (2); the
// page (3), its content (4) and the stream's own section (6) stand outside.
// `padding` goes between the object stream and the section.
TWriter PackedFile(const std::string& padding, long& section, long shift = 0) {
  TWriter w;
  w.Out = "%PDF-1.5\n";
  w.Object(3, kPage);
  w.Object(4, Content("BT (old) Tj ET"));
  PackedObjects(w, 5, {{1, kCatalog}, {2, kPages}});
  w.Out += padding;
  section = w.XRefStream(6, {3, 4, 5}, 5, {1, 2}, "/Size 7 /Root 1 0 R", shift);
  return w;
}

}  // namespace

std::vector<TStructureCase> StructureCases() {
  std::vector<TStructureCase> cases;

  {
    // The update replaces every object after the catalog: the catalog's text
    // runs on through their old copies, a content stream among them.
    TWriter w;
    w.Out = "%PDF-1.4\n";
    w.Object(1, kCatalog);
    w.Object(2, kPages);
    w.Object(3, kPage);
    w.Object(4, Content("BT (old) Tj ET"));
    long first = w.Table({1, 2, 3, 4}, "/Size 5 /Root 1 0 R");
    w.Object(2, kPages);
    w.Object(3, kPage);
    w.Object(4, Content("BT (new) Tj ET"));
    w.Table({2, 3, 4}, "/Size 5 /Root 1 0 R /Prev " + std::to_string(first));
    cases.push_back({"an update replaces the objects after the catalog", w.Out, "BT (new) Tj ET", false, 0});
  }
  {
    // The first table is numbered from 1, so each entry names the object
    // after the one at its offset; a later update hides that from the
    // renumbering of such tables.
    TPdfBuilder builder;
    builder.Objects[1] = kCatalog;
    builder.Objects[2] = kPages;
    builder.Objects[3] = kPage;
    builder.Objects[4] = Content("BT (old) Tj ET");
    TWriter w;
    w.Out = builder.Build();
    w.Out.replace(w.Out.find("xref\n0 "), 7, "xref\n1 ");
    long first = static_cast<long>(w.Out.rfind("\nxref\n") + 1);
    w.Object(4, Content("BT (new) Tj ET"));
    w.Table({4}, "/Size 5 /Root 1 0 R /Prev " + std::to_string(first));
    cases.push_back({"an old table numbered from 1 below an update", w.Out, "BT (new) Tj ET", true, 2});
  }
  {
    // The update's /Prev points at the 25 blanks before the first section.
    long section = 0;
    TWriter w = PackedFile(std::string(25, ' '), section);
    w.Object(4, Content("BT (new) Tj ET"));
    w.XRefStream(7, {4}, 0, {}, "/Size 8 /Root 1 0 R /Prev " + std::to_string(section - 25));
    cases.push_back({"a /Prev that points at blanks before its section", w.Out, "BT (new) Tj ET", false, 0});
  }
  {
    // Every offset of the section is 3 bytes short, so the table is rebuilt;
    // only the object stream knows the catalog and the page tree.
    long section = 0;
    TWriter w = PackedFile("", section, 3);
    cases.push_back({"a rebuilt file whose page tree lies in an object stream", w.Out, "BT (old) Tj ET", true, 3});
  }
  {
    // An update packs a new copy of the page into a second object stream;
    // both sections' offsets are 3 bytes short, so the table is rebuilt, and
    // the later stream's copy is the page.
    TWriter w;
    w.Out = "%PDF-1.5\n";
    w.Object(4, Content("BT (old) Tj ET"));
    w.Object(8, Content("BT (new) Tj ET"));
    PackedObjects(w, 5, {{1, kCatalog}, {2, kPages}, {3, kPage}});
    long section = w.XRefStream(6, {4, 5, 8}, 5, {1, 2, 3}, "/Size 10 /Root 1 0 R", 3);
    std::string page = kPage;
    page.replace(page.find("4 0 R"), 5, "8 0 R");
    PackedObjects(w, 7, {{3, page}});
    w.XRefStream(9, {7}, 7, {3}, "/Size 10 /Root 1 0 R /Prev " + std::to_string(section), 3);
    cases.push_back({"a rebuilt file whose update packs the page anew", w.Out, "BT (new) Tj ET", true, 3});
  }
  return cases;
}

}  // namespace pdf::reader::testing
