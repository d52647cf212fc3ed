/*
 * Evaluates sampled, exponential and stitching functions, which map a few input numbers to output
 * numbers such as colour components. SetDomainAndRange comes first, because each Setup derives
 * defaults or counts from the domain or range it stores. Evaluate is const and writes only to the
 * caller's array, so one built function can serve many calls. A stitching function owns its parts
 * and passes each evaluation to one of them. Unusable parameters found while evaluating raise
 * EFunctionError.
 */
#include "pdf/paint/function.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"

namespace pdf::paint {

namespace {

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

double At(const std::vector<double>& values, std::size_t index, double fallback) {
  return index < values.size() ? values[index] : fallback;
}

// Maps x from [x0, x1] onto [y0, y1]; an empty source interval gives y0.
double Interpolate(double x, double x0, double x1, double y0, double y1) {
  if (x1 == x0) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// A grid index that is a sane integer: NaN and huge values stop here.
std::uint64_t GridIndex(double e) {
  // The upper bound also keeps the conversion to an integer defined, since casting NaN or an
  // oversized double is not.
  if (!std::isfinite(e) || e < 0 || e > 4294967295.0) throw EFunctionError("sample index out of range");
  return static_cast<std::uint64_t>(base::RoundHalfEven(e));
}

}  // namespace

void TPDFFunction::SetDomainAndRange(std::vector<double> domain, std::vector<double> range) {
  FDomain = std::move(domain);
  FRange = std::move(range);
  // Halving drops an unpaired last number: five range values make two outputs. With no range the
  // count is 0, which types 2 and 3 replace in their Setup.
  FInputs = static_cast<int>(FDomain.size() / 2);
  FOutputs = static_cast<int>(FRange.size() / 2);
}

// ---- type 0

void TPDFType0Function::Setup(std::vector<double> size, int bitsPerSample, std::vector<double> encode,
                              std::vector<double> decode, std::vector<std::uint8_t> samples) {
  FSize = std::move(size);
  FBitsPerSample = bitsPerSample;
  FEncode = std::move(encode);
  if (FEncode.empty())
    for (double s : FSize) FEncode.insert(FEncode.end(), {0.0, s - 1});
  FDecode = decode.empty() ? FRange : std::move(decode);
  FSamples = std::move(samples);
  if (!FSize.empty()) {
    double first = FSize[0];
    // The magnitude test keeps the rounded value within an int.
    FSteps = std::isfinite(first) && std::abs(first) < 1e9 ? base::RoundHalfEvenInt(first) : 0;
  }
}

void TPDFType0Function::Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const {
  outputs.assign(static_cast<std::size_t>(FOutputs), 0.0);
  if (FBitsPerSample < 1 || FBitsPerSample > 32) throw EFunctionError("invalid BitsPerSample");
  if (FSize.size() < static_cast<std::size_t>(FInputs)) throw EFunctionError("sampled function without Size");
  const std::uint64_t bps = static_cast<std::uint64_t>(FBitsPerSample);
  // Positions are in bits. Every factor is capped just past the data, so the
  // arithmetic cannot wrap; a position past the data only reads zero bits.
  const std::uint64_t dataBits = static_cast<std::uint64_t>(FSamples.size()) * 8;
  const std::uint64_t cap = dataBits + 1;
  // Dividing before multiplying detects a product beyond the cap without computing it, so the
  // multiplication cannot wrap.
  auto capped = [cap](std::uint64_t a, std::uint64_t b) { return b != 0 && a > cap / b ? cap : std::min(a * b, cap); };
  std::uint64_t position = 0;
  // The stride counts samples, and the first input varies fastest. With sizes 4 and 3, one 8-bit
  // output and indexes 2 and 1, the position is 2*8 = 16 bits, then the stride becomes 4 and adds
  // 1*4*8, giving bit 48, the seventh byte.
  std::uint64_t stride = std::min<std::uint64_t>(static_cast<std::uint64_t>(FOutputs), cap);
  for (int i = 0; i < FInputs; ++i) {
    double input = static_cast<std::size_t>(i) < inputs.size() ? inputs[i] : 0;
    double x = Clamp(input, FDomain[2 * i], FDomain[2 * i + 1]);
    double e = Interpolate(x, FDomain[2 * i], FDomain[2 * i + 1], At(FEncode, 2 * i, 0), At(FEncode, 2 * i + 1, 0));
    e = Clamp(e, 0, FSize[i] - 1);
    // NaN passes through Clamp but fails this test, so it selects index 0, as does a size of 0 or
    // less.
    std::uint64_t index = e > 0 ? GridIndex(e) : 0;
    position = std::min(position + capped(capped(index, stride), bps), cap);
    // A factor of at least 1 keeps an empty dimension from zeroing the stride of those after it.
    stride = capped(stride, std::max<std::uint64_t>(FSize[i] > 0 ? GridIndex(FSize[i]) : 0, 1));
  }
  const bool outside = position >= cap;
  // The largest sample value, 255 for 8 bits; working in doubles avoids a shift by the full width
  // at 32 bits.
  const double maxSample = std::ldexp(1.0, FBitsPerSample) - 1;
  for (int j = 0; j < FOutputs; ++j) {
    std::uint64_t sample = 0;
    for (std::uint64_t bit = 0; bit < bps; ++bit) {
      std::uint64_t at = position + static_cast<std::uint64_t>(j) * bps + bit;
      // Bits are read from the highest down and samples may straddle bytes: bit 9 is byte 1
      // shifted right by 6.
      int value = !outside && at < dataBits ? (FSamples[at / 8] >> (7 - at % 8)) & 1 : 0;
      sample = sample << 1 | static_cast<std::uint64_t>(value);
    }
    double lo = At(FDecode, 2 * j, 0), hi = At(FDecode, 2 * j + 1, 1);
    // An 8-bit sample of 128 decoded to 0..1 gives 128/255, about 0.502.
    double value = lo + static_cast<double>(sample) * (hi - lo) / maxSample;
    outputs[j] = Clamp(value, FRange[2 * j], FRange[2 * j + 1]);
  }
}

// ---- type 2

void TPDFType2Function::Setup(std::vector<double> c0, std::vector<double> c1, double n) {
  if (!c0.empty()) FC0 = std::move(c0);
  if (!c1.empty()) FC1 = std::move(c1);
  FN = n;
  // Without a range, C0 alone decides the number of outputs; a shorter C1 is filled up with 1
  // during evaluation.
  if (FRange.empty()) FOutputs = static_cast<int>(FC0.size());
}

void TPDFType2Function::Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const {
  double x = inputs.empty() ? 0 : inputs[0];
  double power = std::pow(x, FN);
  outputs.assign(static_cast<std::size_t>(FOutputs), 0.0);
  for (int j = 0; j < FOutputs; ++j) {
    double c0 = At(FC0, j, 0), c1 = At(FC1, j, 1);
    // With C0 = 0.2, C1 = 0.8, N = 2 and x = 0.5 the power is 0.25 and the output 0.35.
    outputs[j] = c0 + power * (c1 - c0);
  }
}

// ---- type 3

void TPDFType3Function::Setup(std::vector<double> bounds, std::vector<double> encode,
                              std::vector<std::unique_ptr<TPDFFunction>> functions) {
  FBounds = std::move(bounds);
  // The domain's upper end closes the last subdomain, so n bounds describe n + 1 parts and
  // Evaluate needs no special case for the last.
  FBounds.push_back(At(FDomain, 1, 0));
  FEncode = encode.empty() ? std::vector<double>{0, 1} : std::move(encode);
  FFunctions = std::move(functions);
  long long steps = 2;
  for (const auto& f : FFunctions)
    if (f) steps += f->Steps();
  // Summed in a wider type and then capped, because several sampled parts can together exceed an
  // int.
  FSteps = static_cast<int>(std::min<long long>(steps, 1 << 24));
  // One evaluation runs one part.
  for (const auto& f : FFunctions)
    if (f) FCost = std::max(FCost, 1 + f->EvaluationCost());
  // Without /Range the outputs are the subfunctions' own: a tint transform
  // built this way still yields its colours.
  if (FRange.empty())
    for (const auto& f : FFunctions)
      if (f) {
        FOutputs = f->Outputs();
        break;
      }
}

void TPDFType3Function::Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const {
  if (FDomain.size() < 2) throw EFunctionError("stitching function without Domain");
  double x = Clamp(inputs.empty() ? 0 : inputs[0], FDomain[0], FDomain[1]);
  double lo = FDomain[0];
  for (std::size_t i = 0; i < FBounds.size(); ++i) {
    double hi = FBounds[i];
    // Both ends are inclusive, so an x on a bound belongs to the earlier part. With domain 0..1,
    // one bound at 0.5 and encode pairs of 0 1, x = 0.5 goes to the first part as 1, and x = 0.75
    // to the second as 0.5.
    if (lo <= x && x <= hi) {
      double mapped = Interpolate(x, lo, hi, At(FEncode, 2 * i, 0), At(FEncode, 2 * i + 1, 1));
      const TPDFFunction* sub = i < FFunctions.size() ? FFunctions[i].get() : nullptr;
      // An empty slot, or a bound with no function to match, gives zeros instead of failing.
      if (!sub) {
        outputs.assign(static_cast<std::size_t>(FOutputs), 0.0);
        return;
      }
      sub->Evaluate(std::span<const double>(&mapped, 1), outputs);
      return;
    }
    lo = hi;
  }
  // Bounds out of order: no subdomain holds x and the outputs stay as they were.
}

}  // namespace pdf::paint
