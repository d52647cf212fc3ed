// Packaging time against the size of the text, and against the outside
// tools that do the same work: openssl enc -des-ede3 and zip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "card_common/data_processor.h"
#include "disk_client/disk_operator.h"
#include "platform/file.h"
#include "tests/standins/tax_disk/simulated_disk_system.h"

namespace {

// Text shaped like a disk image: elements of hexadecimal digits.
std::string ImageLikeText(std::size_t bytes) {
  std::string text = "<TaxDisk>\r\n    <FPDetails>\r\n";
  std::uint32_t state = 12345;
  while (text.size() < bytes) {
    text += "         <Detail>";
    for (int i = 0; i < 200; ++i) {
      state = state * 1103515245 + 12345;
      text += "0123456789ABCDEF"[(state >> 16) & 15];
    }
    text += "</Detail>\r\n";
  }
  text.resize(bytes);
  return text;
}

std::string Modulus() {
  // Any 1024-bit odd modulus serves for timing.
  return "E" + std::string(254, '3') + "7";
}

void PackCardData(benchmark::State& state) {
  const std::string text = ImageLikeText(static_cast<std::size_t>(state.range(0)));
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "package_bench.pkg";
  card_common::TDataProcessor processor;
  for (auto _ : state) benchmark::DoNotOptimize(processor.GenDataFile(Modulus(), text, out));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
  std::filesystem::remove(out);
}
BENCHMARK(PackCardData)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same work by the outside tools, and our time as a multiple of theirs.
void PackagingAgainstOpenSslAndZip(benchmark::State& state) {
  const std::size_t size = 10 << 20;
  const std::string text = ImageLikeText(size);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "package_bench_peer";
  std::filesystem::create_directories(folder);
  platform::WriteFileText(folder / "text.xml", text);
  const std::string command =
      "cd '" + folder.string() +
      "' && openssl enc -des-ede3 -nopad -K 0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F60718"
      " -in text.xml -out carddata.zip 2>/dev/null; rm -f out.zip && zip -q out.zip carddata.zip";
  card_common::TDataProcessor processor;
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    processor.GenDataFile(Modulus(), text, folder / "ours.pkg");
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("openssl or zip failed");
    theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
  state.counters["openssl_zip_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
  std::filesystem::remove_all(folder);
}
BENCHMARK(PackagingAgainstOpenSslAndZip)->Iterations(3)->Unit(benchmark::kMillisecond);

// A read-out with many invoice details, through the whole operator.
void DiskReadOut(benchmark::State& state) {
  tax_disk::TSimulatedTaxDisk disk;
  disk.DetailCount = static_cast<std::uint32_t>(state.range(0));
  const std::filesystem::path host = std::filesystem::temp_directory_path() / "disk_bench_host";
  std::filesystem::create_directories(host);
  disk_client::TRyDiskOperator diskOperator(std::make_unique<tax_disk::TSimulatedDiskSystem>(disk), host);
  for (auto _ : state) {
    disk.Trace.clear();
    if (diskOperator.GenDiskData(host / "disk.pkg", Modulus()) != 1) state.SkipWithError("read-out failed");
  }
  state.SetComplexityN(state.range(0));
  std::filesystem::remove_all(host);
}
BENCHMARK(DiskReadOut)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
