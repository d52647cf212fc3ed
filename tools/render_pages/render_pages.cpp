// Developer's tool: renders the pages of a PDF file through the library
// object and writes OUTDIR/page-N.bmp for each.
//   render_pages FILE DPI OUTDIR [FIRST LAST]
// Exits 0, or 1 when the file does not load; error texts go to stderr.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/paint/memory_stream.h"
#include "pdf/render/text_showing.h"
#include "pdf/render/toolkit.h"
#include "platform/file.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: render_pages FILE DPI OUTDIR [FIRST LAST]\n");
  return 2;
}

int Run(int argc, char** argv) {
  if (argc != 4 && argc != 6) return Usage();
  const std::filesystem::path file = platform::PathFromAnsi(argv[1]);
  const int dpi = std::atoi(argv[2]);
  const std::filesystem::path folder = platform::PathFromAnsi(argv[3]);
  if (dpi <= 0) return Usage();
  pdf::render::TPDFToolkitCore toolkit;
  toolkit.Extensions.MakeText = pdf::render::MakeTextShowing;
  if (toolkit.OpenFile(file, u"") != 1) {
    std::fprintf(stderr, "%s: cannot load (code %d)\n", argv[1], static_cast<int>(toolkit.LoadErrorCode));
    return 1;
  }
  const int count = toolkit.CountPages();
  int first = argc == 6 ? std::atoi(argv[4]) : 1;
  int last = argc == 6 ? std::atoi(argv[5]) : count;
  first = std::max(first, 1);
  last = std::min(last, count);
  platform::EnsureFolder(folder);
  for (int page = first; page <= last; ++page) {
    pdf::paint::TMemoryStream stream;
    int result = toolkit.RenderPageImage(dpi, page, stream);
    if (!toolkit.LastRenderError().empty())
      std::fprintf(stderr, "page %d: %s\n", page, toolkit.LastRenderError().c_str());
    if (result != 1) continue;
    std::filesystem::path out = folder / ("page-" + std::to_string(page) + ".bmp");
    if (!platform::WriteFileBytes(out, stream.Bytes())) std::fprintf(stderr, "page %d: cannot write\n", page);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "render_pages: %s\n", error.what());
    return 3;
  }
}
