// Field accuracy and cost of a recognition over synthetic invoices: 100
// pages with random values, statuses, shifts, skews and noise, drawn by the
// test-page tool. The outside engines are the stand-ins; the time they
// spend is measured apart, and "own" is the recognition without them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "invoice_recognition/image/image_file.h"
#include "platform/module.h"
#include "tests/invoice_recognition/recognition_harness.h"

namespace {

constexpr int kPages = 100;

std::string Folder(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void RecognizeSyntheticInvoices(benchmark::State& state) {
  const std::string bin = VAT_BENCH_BINARIES;
  const std::string pages = bin + "/bench_pages";
  std::mt19937 random(2026);
  for (int i = 0; i < kPages; ++i) {
    const std::string command = std::string("/usr/bin/python3 ") + VAT_PAGE_TOOL + " " + pages + " page" +
                                std::to_string(i) + " --no-qr --seed " + std::to_string(1000 + i) + " --status " +
                                std::to_string(i % 3) +
                                " --shift=" + std::to_string(static_cast<int>(random() % 61) - 30) + "," +
                                std::to_string(static_cast<int>(random() % 41) - 20) +
                                " --skew=" + std::to_string((static_cast<int>(random() % 61) - 30) / 100.0) +
                                " --noise " + std::to_string(i % 4 == 0 ? 0.001 : 0.0) + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the test-page tool failed");
      return;
    }
  }
  // Held open so that the engines' busy counters survive their unloading.
  std::vector<platform::TModule> engines;
  for (const char* name : {"Quillmere.dll", "Dimquarry.dll", "Form.dll"})
    engines.push_back(platform::TModule::Load(name));
  engines.push_back(platform::TModule::Load(platform::ProgramPath().parent_path() / "checkqlv.dll"));
  auto busy = [&] {
    long long total = 0;
    for (const auto& engine : engines)
      if (auto f = engine.Symbol<long long()>("StandinBusyNanoseconds")) total += f();
    return total;
  };
  invoice_recognition::CGrayCoreEngine engine;
  std::string message;
  if (!engine.Init(bin, message) || !engines[1]) {
    state.SkipWithError("the stand-in engines are not on the library path");
    return;
  }
  const long baseKilobytes = PeakKilobytes();
  int correct = 0, fields = 0;
  double totalSeconds = 0, engineSeconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      const std::string name = pages + "/page" + std::to_string(i);
      auto image = invoice_recognition::LoadFromFile(name + ".bmp");
      if (!image) continue;
      recognition_tests::TBuffers buffers;
      const long long busyBefore = busy();
      const auto start = std::chrono::steady_clock::now();
      recognition_tests::Recognize(*image, engine, buffers);
      totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      engineSeconds += static_cast<double>(busy() - busyBefore) * 1e-9;
      const auto got = recognition_tests::ReadSlots(buffers);
      for (const auto& [field, value] : recognition_tests::ExpectedSlots(name + ".json")) {
        ++fields;
        if (got.at(field) == value)
          ++correct;
        else
          std::fprintf(stderr, "page%d %s: read \"%s\", printed \"%s\"\n", i, field.c_str(), got.at(field).c_str(),
                       value.c_str());
      }
    }
  }
  state.counters["pages"] = kPages;
  state.counters["field_accuracy_pct"] = 100.0 * correct / std::max(1, fields);
  state.counters["ms_per_page_total"] = 1000 * totalSeconds / kPages;
  state.counters["ms_per_page_own"] = 1000 * (totalSeconds - engineSeconds) / kPages;
  state.counters["peak_MB_added"] = static_cast<double>(PeakKilobytes() - baseKilobytes) / 1024.0;
  state.counters["peak_MB_process"] = static_cast<double>(PeakKilobytes()) / 1024.0;
}
BENCHMARK(RecognizeSyntheticInvoices)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // The engines are found by the library search, which reads its path when
  // the program starts: start again with the stand-ins' folder on it.
  const std::string engines = std::string(VAT_BENCH_BINARIES) + "/ocr_all";
  if (Folder("LD_LIBRARY_PATH") != engines) {
    setenv("LD_LIBRARY_PATH", engines.c_str(), 1);
    execv("/proc/self/exe", argv);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
