// How many invoice QR codes Scanwort reads from scanned pages, beside
// zbarimg on the same files. The pages come from the QR page tool with a
// fixed seed: 150, 200 and 300 dpi, modules of 3 to 9 pixels, clean, rotated,
// blurred, noisy and JPEG pages. Where we fail, the step is counted: region
// found (it overlaps the code), crop made (it holds the whole code), decoded.
// "zbar_crop" hands our own 0/255 crop to zbarimg: the same crop, another
// decoder. The shipped library has no form-line eraser, so the pages are
// not deskewed; neither are they here.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "invoice_recognition/image/image_file.h"
#include "invoice_recognition/preprocess.h"
#include "invoice_recognition/recognizer.h"

namespace {

namespace ir = invoice_recognition;

constexpr int kSeed = 2323;

struct TPage {
  std::string file, condition, text;
  int dpi = 0, module = 0;
  ir::Box symbol;
};

std::vector<TPage> ReadPages(const std::string& folder) {
  std::vector<TPage> pages;
  std::ifstream list(folder + "/pages.tsv");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    TPage page;
    std::string dpi, module, l, t, r, b;
    std::getline(fields, page.file, '\t');
    std::getline(fields, dpi, '\t');
    std::getline(fields, module, '\t');
    std::getline(fields, page.condition, '\t');
    std::getline(fields, l, '\t');
    std::getline(fields, t, '\t');
    std::getline(fields, r, '\t');
    std::getline(fields, b, '\t');
    std::getline(fields, page.text, '\t');
    page.dpi = std::stoi(dpi);
    page.module = std::stoi(module);
    page.symbol = {std::stoi(l), std::stoi(t), std::stoi(r), std::stoi(b)};
    page.file = folder + "/" + page.file;
    pages.push_back(page);
  }
  return pages;
}

std::string Zbar(const std::string& file) {
  const std::string command = "zbarimg -q --raw -Sdisable -Sqrcode.enable '" + file + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  // The first symbol's text; zbarimg ends each with a newline.
  return out.substr(0, out.find('\n'));
}

bool SavePgm(const std::string& file, const std::vector<std::uint8_t>& pixels, const ir::Box& box) {
  std::ofstream out(file, std::ios::binary);
  out << "P5\n" << box.right - box.left << " " << box.bottom - box.top << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

struct TCounts {
  int pages = 0, found = 0, cropped = 0, decoded = 0, read = 0, zbar = 0, zbarCrop = 0;
};

double Pct(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

void ReadQrCodes(benchmark::State& state) {
  const std::string folder = std::string(VAT_BENCH_BINARIES) + "/qr_bench_pages";
  const std::string make = std::string("/usr/bin/python3 ") + VAT_QR_PAGE_TOOL + " " + folder + " --seed " +
                           std::to_string(kSeed) + " --count 4 > /dev/null";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("the QR page tool failed");
    return;
  }
  if (std::system("zbarimg --version > /dev/null 2>&1") != 0) {
    state.SkipWithError("zbarimg (zbar-tools) is missing");
    return;
  }
  const auto pages = ReadPages(folder);
  std::map<std::string, TCounts> byCondition;
  std::map<std::string, TCounts> bySize;  // clean pages by resolution and module size
  for (auto _ : state) {
    for (const TPage& page : pages) {
      auto image = ir::LoadFromFile(page.file);
      TCounts one;
      one.pages = 1;
      if (image) {
        ir::MImage gray, binary;
        ir::QrInvoiceInfo qr;
        ir::QrTrace trace;
        if (ir::LoadFromMemory(image->Rows(), image->Width(), image->Height(), image->BitsPerPixel(), gray)) {
          // The symbol's box on the working page, which is enlarged below 2500 pixels.
          const double f = static_cast<double>(gray.Width()) / image->Width();
          const ir::Box s{static_cast<int>(page.symbol.left * f), static_cast<int>(page.symbol.top * f),
                          static_cast<int>(page.symbol.right * f + 0.999),
                          static_cast<int>(page.symbol.bottom * f + 0.999)};
          ir::PreprocessImage(gray, binary, qr, {}, &trace);
          const ir::Box& r = trace.region;
          const ir::Box& c = trace.crop;
          one.found = trace.found && r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom;
          one.cropped = one.found && !trace.pixels.empty() && c.left <= s.left && c.top <= s.top &&
                        c.right >= s.right && c.bottom >= s.bottom;
          one.decoded = one.found && trace.text == page.text;
          // The four values as the library stores them.
          std::vector<std::string> fields;
          std::stringstream text(page.text);
          for (std::string field; std::getline(text, field, ',');) fields.push_back(field);
          one.read = fields.size() >= 6 && qr.code == fields[2] && qr.number == fields[3] && qr.amount == fields[4] &&
                     qr.date == fields[5];
          if (!trace.pixels.empty()) {
            const std::string cropFile = folder + "/crop.pgm";
            if (SavePgm(cropFile, trace.pixels, c)) one.zbarCrop = Zbar(cropFile) == page.text;
          }
        }
      }
      one.zbar = Zbar(page.file) == page.text;
      for (TCounts* total : {&byCondition[page.condition], &byCondition["all"]}) {
        total->pages += one.pages;
        total->found += one.found;
        total->cropped += one.cropped;
        total->decoded += one.decoded;
        total->read += one.read;
        total->zbar += one.zbar;
        total->zbarCrop += one.zbarCrop;
      }
      if (page.condition == "clean") {
        TCounts& size = bySize[std::to_string(page.dpi) + " dpi, module " + std::to_string(page.module)];
        size.pages += 1;
        size.read += one.read;
        size.zbar += one.zbar;
      }
      if (!one.read)
        std::fprintf(stderr, "%s: %s\n", page.file.c_str(),
                     !one.found     ? "no region"
                     : !one.cropped ? "crop misses part of the code"
                     : !one.decoded ? "not decoded"
                                    : "values not stored");
    }
  }
  std::printf("%-9s %5s %7s %7s %7s %7s %7s %9s\n", "condition", "pages", "region", "crop", "decoded", "read",
              "zbarimg", "zbar_crop");
  for (const auto& [condition, c] : byCondition) {
    std::printf("%-9s %5d %6.1f%% %6.1f%% %6.1f%% %6.1f%% %6.1f%% %8.1f%%\n", condition.c_str(), c.pages,
                Pct(c.found, c.pages), Pct(c.cropped, c.pages), Pct(c.decoded, c.pages), Pct(c.read, c.pages),
                Pct(c.zbar, c.pages), Pct(c.zbarCrop, c.pages));
    state.counters[condition + "_read_pct"] = Pct(c.read, c.pages);
    state.counters[condition + "_zbarimg_pct"] = Pct(c.zbar, c.pages);
  }
  std::printf("clean pages read, by resolution and module size (ours / zbarimg):\n");
  for (const auto& [size, c] : bySize)
    std::printf("  %-22s %d/%d  %d/%d\n", size.c_str(), c.read, c.pages, c.zbar, c.pages);
}
BENCHMARK(ReadQrCodes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
