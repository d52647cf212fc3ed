// Page rendering beside pdftoppm, both at 200 dpi: the first page of every
// PDF file in the folder that PDF_BENCH_CORPUS names, and generated documents
// of 1 to 32 pages, whose time should grow in line with their page count.
//
// Our side is the Windows build of the page renderer (tools/render-pages, the
// win64 preset unless PRESET names another) under Wine, timed inside the
// program from loading the file on, so that neither Wine's nor the process's
// start counts, nor the library object's set-up, which a host does once.
// pdftoppm is timed from outside; the time it takes for an empty page of one
// point stands for its start-up and is taken off. "ratio" is our time over
// pdftoppm's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 200;

std::string Quote(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TScratch {
  fs::path Folder = fs::temp_directory_path() / ("pdf_render_bench_" + std::to_string(::getpid()));
  TScratch() { fs::create_directories(Folder); }
  ~TScratch() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  fs::path Output() const {
    std::error_code ignored;
    fs::remove_all(Folder / "out", ignored);
    fs::create_directories(Folder / "out");
    return Folder / "out";
  }
};

const TScratch& Scratch() {
  static const TScratch scratch;
  return scratch;
}

// Our seconds for pages first to last, or a negative value when the file
// did not render.
double OurSeconds(const fs::path& file, int first, int last) {
  const std::string command = Quote(fs::path(VAT_SOURCE_ROOT) / "tools/render-pages") + " --timing " + Quote(file) +
                              " " + std::to_string(kDpi) + " " + Quote(Scratch().Output()) + " " +
                              std::to_string(first) + " " + std::to_string(last) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) std::sscanf(line, "seconds %lf", &seconds);
  return pclose(pipe) == 0 ? seconds : -1;
}

// pdftoppm's whole run, start-up included, or a negative value on failure.
double PdftoppmRun(const fs::path& file, int first, int last) {
  const std::string command = "pdftoppm -r " + std::to_string(kDpi) + " -f " + std::to_string(first) + " -l " +
                              std::to_string(last) + " " + Quote(file) + " " + Quote(Scratch().Output() / "p") +
                              " > /dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

std::string PdfFile(const std::vector<std::string>& pageContents) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::size_t pages = pageContents.size();
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  object("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (std::size_t i = 0; i < pages; ++i) {
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
           std::to_string(5 + 2 * i) + " 0 R >>");
    object("<< /Length " + std::to_string(pageContents[i].size()) + " >>\nstream\n" + pageContents[i] + "\nendstream");
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (std::size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A page of an invoice's kind: a ruled table, text in every cell, a seal.
std::string InvoicePage(int number) {
  std::string content = "0.2 0.2 0.6 RG 0.8 w 40 80 515 680 re S\n";
  for (int row = 0; row < 30; ++row) {
    const int y = 740 - row * 22;
    content += "40 " + std::to_string(y) + " m 555 " + std::to_string(y) + " l S\n";
    content += "BT /F1 9 Tf 46 " + std::to_string(y - 15) + " Td (Page " + std::to_string(number) + " row " +
               std::to_string(row) + ": goods and services, quantity 12, unit price 34.50) Tj ET\n";
  }
  content +=
      "1 0 0 RG 3 w 480 140 m 480 173 507 200 540 200 c 573 200 600 173 600 140 c "
      "600 107 573 80 540 80 c 507 80 480 107 480 140 c S\n";
  return content;
}

fs::path GeneratedDocument(int pages) {
  std::vector<std::string> contents;
  for (int i = 1; i <= pages; ++i) contents.push_back(InvoicePage(i));
  const fs::path path = Scratch().Folder / ("pages-" + std::to_string(pages) + ".pdf");
  std::ofstream(path, std::ios::binary) << PdfFile(contents);
  return path;
}

// The middle of five runs on an empty page of one point: pdftoppm's start-up.
double PdftoppmStartUp() {
  static const double startUp = [] {
    const fs::path empty = Scratch().Folder / "empty.pdf";
    std::string file = PdfFile({""});
    file.replace(file.find("/MediaBox [0 0 595 842]"), 23, "/MediaBox [0 0 1 1]    ");
    std::ofstream(empty, std::ios::binary) << file;
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(PdftoppmRun(empty, 1, 1));
    std::sort(runs.begin(), runs.end());
    return runs[2];
  }();
  return startUp;
}

double PdftoppmSeconds(const fs::path& file, int first, int last) {
  const double run = PdftoppmRun(file, first, last);
  return run < 0 ? run : std::max(run - PdftoppmStartUp(), 1e-6);
}

void BM_CorpusFirstPages(benchmark::State& state) {
  const char* folder = std::getenv("PDF_BENCH_CORPUS");
  if (!folder || !fs::is_directory(folder)) {
    state.SkipWithError("set PDF_BENCH_CORPUS to a folder of PDF files");
    return;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  double ours = 0, theirs = 0;
  int rendered = 0, failed = 0;
  std::vector<std::pair<double, std::string>> excess;
  for (auto _ : state) {
    for (const fs::path& file : files) {
      const double a = OurSeconds(file, 1, 1), b = PdftoppmSeconds(file, 1, 1);
      if (a < 0 || b < 0) {
        ++failed;
        continue;
      }
      ours += a, theirs += b, ++rendered;
      excess.emplace_back(a - b, file.filename().string());
    }
    state.SetIterationTime(ours);
  }
  std::sort(excess.rbegin(), excess.rend());
  for (std::size_t i = 0; i < std::min<std::size_t>(excess.size(), 8); ++i)
    std::fprintf(stderr, "  %-40s %+.3f s beside pdftoppm\n", excess[i].second.c_str(), excess[i].first);
  state.counters["files"] = rendered;
  state.counters["failed"] = failed;
  state.counters["ours_s"] = ours;
  state.counters["pdftoppm_s"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_CorpusFirstPages)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_GeneratedPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const fs::path file = GeneratedDocument(pages);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double a = OurSeconds(file, 1, pages), b = PdftoppmSeconds(file, 1, pages);
    if (a < 0 || b < 0) {
      state.SkipWithError("a generated document did not render");
      return;
    }
    ours += a, theirs += b;
    state.SetIterationTime(a);
  }
  state.SetComplexityN(pages);
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_GeneratedPages)
    ->RangeMultiplier(2)
    ->Range(1, 32)
    ->Iterations(2)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The hostile pages of tests/data/pdf_render/hostile, each of which ends
// on the page's work budget, on refusing to enter itself again, or simply
// draws; with PDF_BENCH_CORPUS set, the corpus's slowest first page beside them.
void BM_HostilePages(benchmark::State& state) {
  const fs::path folder = fs::path(VAT_SOURCE_ROOT) / "tests/data/pdf_render/hostile";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  double slowest = 0;
  for (auto _ : state) {
    for (const fs::path& file : files) {
      const double seconds = OurSeconds(file, 1, 1);
      std::fprintf(stderr, "  %-28s %.3f s\n", file.filename().string().c_str(), seconds);
      state.counters[file.stem().string() + "_s"] = seconds;
      slowest = std::max(slowest, seconds);
    }
    state.SetIterationTime(slowest);
  }
  if (const char* corpus = std::getenv("PDF_BENCH_CORPUS"); corpus && fs::is_directory(corpus)) {
    double corpusSlowest = 0;
    std::string name;
    for (const auto& entry : fs::directory_iterator(corpus)) {
      if (entry.path().extension() != ".pdf") continue;
      const double seconds = OurSeconds(entry.path(), 1, 1);
      if (seconds > corpusSlowest) corpusSlowest = seconds, name = entry.path().filename().string();
    }
    std::fprintf(stderr, "  corpus's slowest: %-28s %.3f s\n", name.c_str(), corpusSlowest);
    state.counters["corpus_slowest_s"] = corpusSlowest;
  }
}
BENCHMARK(BM_HostilePages)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
