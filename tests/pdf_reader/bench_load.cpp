// Times loading a generated file of many objects: the document alone, then
// every object. Writes the file too, so that other tools can be timed on it.
//   pdf_reader_bench_load OBJECTS OUTPUT.pdf
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"

namespace {

// One page per 10 objects; the rest are small dictionaries, arrays and
// streams that the pages refer to.
std::string MakeFile(int objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<long> offsets(static_cast<std::size_t>(objects) + 1, 0);
  const int pages = objects / 10;
  auto begin = [&](int number) {
    offsets[static_cast<std::size_t>(number)] = static_cast<long>(out.size());
    out += std::to_string(number) + " 0 obj\n";
  };
  begin(1);
  out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin(2);
  out += "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [";
  for (int i = 0; i < pages; ++i) out += std::to_string(3 + i) + " 0 R ";
  out += "] >>\nendobj\n";
  for (int i = 0; i < pages; ++i) {
    begin(3 + i);
    int content = 3 + pages + i;
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(content) +
           " 0 R >>\nendobj\n";
  }
  for (int number = 3 + 2 * pages; number <= objects; ++number) {
    begin(number);
    out += "<< /Kind /Filler /Index " + std::to_string(number) + " /Items [1 2.5 (text) /N " +
           std::to_string(number - 1) + " 0 R] >>\nendobj\n";
  }
  for (int i = 0; i < pages; ++i) {
    begin(3 + pages + i);
    std::string data = "BT /F1 12 Tf (page " + std::to_string(i + 1) + ") Tj ET";
    out += "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  long xref = static_cast<long>(out.size());
  out += "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (int number = 1; number <= objects; ++number) {
    std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets[static_cast<std::size_t>(number)]);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  int objects = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string file = MakeFile(objects);
  if (argc > 2) std::ofstream(argv[2], std::ios::binary) << file;
  auto start = std::chrono::steady_clock::now();
  pdf::reader::TPDFDocument document;
  int result = document.LoadDocument(file, u"");
  double load = Seconds(start);
  int pages = document.PageTree().GetTotalPages();
  for (int number = 1; number <= objects; ++number) document.LookupObject(number, 0);
  double all = Seconds(start);
  std::printf("objects %d result %d pages %d load %.3f s, with every object %.3f s\n", objects, result, pages, load,
              all);
  return result;
}
