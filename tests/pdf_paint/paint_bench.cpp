// Speed of the painting layer's portable hot paths: tint transforms and
// shading ramps through the calculator, PNG encoding of a page, and
// content-stream tokens.
#include <benchmark/benchmark.h>

#include <string>

#include "pdf/paint/function.h"
#include "pdf/paint/png_writer.h"
#include "pdf/render/content_tokenizer.h"

namespace {

void CalculatorTint(benchmark::State& state) {
  pdf::paint::TPDFType4Function f;
  f.SetDomainAndRange({0, 1}, {0, 1, 0, 1, 0, 1, 0, 1});
  // Inputs above 0.5 take the first branch: 0.75 gives 0, 0.25, 0, 0. Others are split by 0.3 and
  // 0.7. Both leave four results, as the Range demands.
  f.Setup("{ dup 0.5 gt { 1 exch sub 0 exch 0 0 } { dup 0.3 mul exch 0.7 mul 0 0 } ifelse }");
  pdf::paint::TPDFDoubleArray out;
  double x = 0;
  for (auto _ : state) {
    // Walks through the domain so that both branches are timed. x may pass 1 by one step before it
    // returns to 0.
    x = x > 1 ? 0 : x + 0.001;
    f.Evaluate(std::span<const double>(&x, 1), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CalculatorTint);

void PngOfA4Page(benchmark::State& state) {
  // A4 at 200 dots an inch. The bars give the encoder both even and changing rows; bytes 300 to
  // 3000 are pixels 100 to 999.
  pdf::paint::TPixelImage page(1653, 2339, 0xFF);
  for (int y = 100; y < 2200; y += 40) std::fill(page.Row(y) + 300, page.Row(y) + 3000, 0);
  for (auto _ : state) {
    pdf::paint::TPNGWriter writer(page.View());
    writer.SetResolution(200);
    benchmark::DoNotOptimize(writer.Save());
  }
}
BENCHMARK(PngOfA4Page)->Unit(benchmark::kMillisecond);

void ContentTokens(benchmark::State& state) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "q 1 0 0 1 72.5 700 cm BT /F1 12 Tf [(Invoice) -250 (line)] TJ ET Q\n";
  for (auto _ : state) {
    pdf::render::TContentTokenizer tokens(content);
    std::size_t count = 0;
    // An empty token marks the end of the content.
    for (std::string_view t = tokens.Next(); !t.empty(); t = tokens.Next()) ++count;
    benchmark::DoNotOptimize(count);
  }
  // Reports throughput in bytes, which stays comparable if the content's length changes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}
BENCHMARK(ContentTokens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
