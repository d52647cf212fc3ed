// Outside bytes that reach the painting layer: PNG streams and calculator
// programs. The first byte chooses which.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "pdf/paint/function.h"
#include "pdf/paint/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    pdf::paint::TPNGReader reader;
    reader.Read(rest);
    return 0;
  }
  try {
    pdf::paint::TPDFType4Function f;
    f.SetDomainAndRange({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1});
    f.Setup(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    pdf::paint::TPDFDoubleArray out;
    const double inputs[2] = {0.25, 0.75};
    f.Evaluate(inputs, out);
  } catch (const pdf::paint::EFunctionError&) {
  } catch (const base::ETooDeep&) {
  }
  return 0;
}
