// Developer's tool: renders the pages of a PDF file through the library
// object and writes OUTDIR/page-N.bmp for each.
//   render_pages [--timing] FILE DPI OUTDIR [FIRST LAST]
// Exits 0, or 1 when the file does not load; error texts go to stderr.
// --timing prints "seconds S" on stdout: the time from loading the file to
// the last page written; before it, "work N" for each page, the units of its
// work budget that the page used. The start of the process and the library object's
// set-up, which a host does once, are left out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/paint/memory_stream.h"
#include "pdf/render/standard_extensions.h"
#include "pdf/render/toolkit.h"
#include "platform/file.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: render_pages [--timing] FILE DPI OUTDIR [FIRST LAST]\n");
  return 2;
}

int Run(int argc, char** argv) {
  const bool timing = argc > 1 && std::string(argv[1]) == "--timing";
  if (timing) --argc, ++argv;
  if (argc != 4 && argc != 6) return Usage();
  const std::filesystem::path file = platform::PathFromAnsi(argv[1]);
  const int dpi = std::atoi(argv[2]);
  const std::filesystem::path folder = platform::PathFromAnsi(argv[3]);
  if (dpi <= 0) return Usage();
  pdf::render::TPDFToolkitCore toolkit;
  toolkit.Extensions = pdf::render::StandardExtensions();
  const auto start = std::chrono::steady_clock::now();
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
    if (timing) std::printf("work %llu\n", static_cast<unsigned long long>(toolkit.LastRenderWork()));
    if (result != 1) continue;
    std::filesystem::path out = folder / ("page-" + std::to_string(page) + ".bmp");
    if (!platform::WriteFileBytes(out, stream.Bytes())) std::fprintf(stderr, "page %d: cannot write\n", page);
  }
  if (timing)
    std::printf("seconds %.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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
