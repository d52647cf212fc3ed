// Loading time on generated files of many objects: the document alone, every
// object of it, and the same file rebuilt without its table; beside it
// qpdf --check on the same file, with the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"

namespace {

// One page per 10 objects; the rest are small dictionaries, arrays and
// streams that the pages refer to.
std::string MakeFile(int objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<long> offsets(static_cast<std::size_t>(objects) + 1, 0);
  // Numbers are laid out as catalog 1, page tree 2, then the pages, their content streams and the
  // filler. With 100 objects there are 10 pages: 3 to 12 are pages, 13 to 22 contents, 23 to 100
  // filler. At least 2 objects are needed, since the offsets of 1 and 2 are always stored.
  const int pages = objects / 10;
  auto begin = [&](int number) {
    // The offset is taken before the number is written, so the table entry points at the first
    // digit of "N 0 obj". Each number has to pass through here once, or its entry stays 0.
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
    // Each filler object refers to the number before it; the first one refers to the last content
    // stream.
    out += "<< /Kind /Filler /Index " + std::to_string(number) + " /Items [1 2.5 (text) /N " +
           std::to_string(number - 1) + " 0 R] >>\nendobj\n";
  }
  // The contents are written after the filler although their numbers are lower, so offsets do not
  // rise with object numbers.
  for (int i = 0; i < pages; ++i) {
    begin(3 + pages + i);
    std::string data = "BT /F1 12 Tf (page " + std::to_string(i + 1) + ") Tj ET";
    out += "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  long xref = static_cast<long>(out.size());
  out += "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (int number = 1; number <= objects; ++number) {
    // Each entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter, a space
    // and a line feed.
    std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets[static_cast<std::size_t>(number)]);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

void LoadEveryObject(const std::string& file, int objects) {
  pdf::reader::TPDFDocument document;
  document.LoadDocument(file, u"");
  // The results are handed to the benchmark library so that the lookups cannot be optimised away.
  for (int number = 1; number <= objects; ++number) benchmark::DoNotOptimize(document.LookupObject(number, 0));
}

void BM_LoadDocument(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  // The file is made outside the timed loop, so only the reader's work is measured.
  const std::string file = MakeFile(objects);
  for (auto _ : state) {
    pdf::reader::TPDFDocument document;
    benchmark::DoNotOptimize(document.LoadDocument(file, u""));
  }
  state.SetComplexityN(objects);
}
// The sizes run are 6250, the powers of 4 between the limits (16384 and 65536), and 100000. The
// complexity fit needs several sizes.
BENCHMARK(BM_LoadDocument)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadEveryObject(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const std::string file = MakeFile(objects);
  for (auto _ : state) LoadEveryObject(file, objects);
  state.SetComplexityN(objects);
}
BENCHMARK(BM_LoadEveryObject)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RebuildEveryObject(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  std::string file = MakeFile(objects);
  // The search text cannot match "startxref", which is followed by an offset and a line feed. Four
  // letters replace four, so nothing moves; startxref still points here but finds no table, and
  // the objects must be searched for.
  file.replace(file.rfind("xref\n0 "), 4, "xxxx");
  for (auto _ : state) LoadEveryObject(file, objects);
  state.SetComplexityN(objects);
}
BENCHMARK(BM_RebuildEveryObject)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// 100,000 objects read by the reader and checked by qpdf; "ratio" is the
// reader's time over qpdf's.
void BM_AgainstQpdfCheck(benchmark::State& state) {
  const int objects = 100000;
  const std::string file = MakeFile(objects);
  const auto path = std::filesystem::temp_directory_path() / "pdf_reader_bench_100k.pdf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before qpdf opens it.
  std::ofstream(path, std::ios::binary) << file;
  const std::string command = "qpdf --check '" + path.string() + "' > /dev/null 2>&1";
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    LoadEveryObject(file, objects);
    auto middle = std::chrono::steady_clock::now();
    // This span includes starting a shell and qpdf and reading the file from disk, whereas the
    // reader's span starts with the bytes already in memory.
    int status = std::system(command.c_str());
    auto end = std::chrono::steady_clock::now();
    // Any status other than 0 ends the run with an error, so a failed check never yields a ratio.
    if (status != 0) state.SkipWithError("qpdf --check did not run");
    ours += std::chrono::duration<double>(middle - start).count();
    theirs += std::chrono::duration<double>(end - middle).count();
  }
  std::filesystem::remove(path);
  state.counters["reader_s"] = ours / static_cast<double>(state.iterations());
  state.counters["qpdf_s"] = theirs / static_cast<double>(state.iterations());
  // The ratio is formed from the sums, so the number of iterations cancels out.
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_AgainstQpdfCheck)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
