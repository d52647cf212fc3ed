// Prints what the reader makes of a PDF file, for comparison with other
// tools:  pdf_reader_inspect FILE [--password TEXT] [--stream N]
//   default output: "result R", "pages N", "rebuilt B"
//   --stream N: the decoded data of object N on standard output
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"
#include "platform/code_page.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--password TEXT] [--stream N]\n", argv[0]);
    return 2;
  }
  std::string password;
  int stream = -1;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--password") == 0) password = argv[i + 1];
    if (std::strcmp(argv[i], "--stream") == 0) stream = std::atoi(argv[i + 1]);
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  pdf::reader::TPDFDocument document;
  int result = document.LoadDocument(std::move(bytes), platform::Utf8ToUtf16(password));
  if (stream >= 0) {
    auto* object = pdf::reader::As<pdf::reader::TPDFStream>(document.LookupObject(stream, 0));
    if (!object) return 1;
    std::string data = object->GetDecodedData();
    std::fwrite(data.data(), 1, data.size(), stdout);
    return 0;
  }
  std::printf("result %d\npages %d\nrebuilt %d\n", result, document.PageTree().GetTotalPages(),
              document.IsRebuilt() ? 1 : 0);
  return 0;
}
