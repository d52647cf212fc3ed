#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pdf::paint {

using TPDFDoubleArray = std::vector<double>;

// Raised while evaluating a function: a division by zero, an invalid
// operation, an index outside the operand stack. The renderer reports it as
// an ordinary rendering error of the content being drawn.
class EFunctionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A PDF function (sampled, exponential, stitching or PostScript calculator).
// It is built once from its dictionary and evaluated as often as needed.
class TPDFFunction {
 public:
  virtual ~TPDFFunction() = default;
  virtual void Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const = 0;
  virtual int FunctionType() const = 0;
  // About how many steps one evaluation takes, for callers that evaluate
  // once a pixel and charge the work.
  virtual std::uint64_t EvaluationCost() const { return 1 + static_cast<std::uint64_t>(FOutputs); }

  int Inputs() const { return FInputs; }
  int Outputs() const { return FOutputs; }
  // How many samples a shading's colour ramp takes from this function.
  int Steps() const { return FSteps; }
  const std::vector<double>& Domain() const { return FDomain; }
  const std::vector<double>& Range() const { return FRange; }

  // Domain and Range as read from the dictionary; they fix the number of
  // inputs and outputs (pairs).
  void SetDomainAndRange(std::vector<double> domain, std::vector<double> range);

 protected:
  int FInputs = 0;
  int FOutputs = 0;
  int FSteps = 2;
  std::vector<double> FDomain;
  std::vector<double> FRange;
};

// Type 0: samples on a grid, the nearest sample wins (no interpolation).
class TPDFType0Function : public TPDFFunction {
 public:
  // Size, Encode and Decode as in the dictionary; empty Encode and Decode take
  // their defaults. Call after SetDomainAndRange.
  void Setup(std::vector<double> size, int bitsPerSample, std::vector<double> encode, std::vector<double> decode,
             std::vector<std::uint8_t> samples);
  void Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const override;
  int FunctionType() const override { return 0; }
  // Each output reads its sample a bit at a time.
  std::uint64_t EvaluationCost() const override {
    return 1 + static_cast<std::uint64_t>(FInputs) +
           static_cast<std::uint64_t>(FOutputs) * static_cast<std::uint64_t>(std::max(FBitsPerSample, 1));
  }

 private:
  std::vector<double> FSize;
  int FBitsPerSample = 0;
  std::vector<double> FEncode;
  std::vector<double> FDecode;
  std::vector<std::uint8_t> FSamples;
};

// Type 2: C0 + x^N·(C1 − C0), neither input nor output limited.
class TPDFType2Function : public TPDFFunction {
 public:
  void Setup(std::vector<double> c0, std::vector<double> c1, double n);
  void Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const override;
  int FunctionType() const override { return 2; }

 private:
  std::vector<double> FC0{0.0};
  std::vector<double> FC1{1.0};
  double FN = 1;
};

// Type 3: one subfunction per subdomain. An empty slot stands for an item of
// /Functions that was no function.
class TPDFType3Function : public TPDFFunction {
 public:
  void Setup(std::vector<double> bounds, std::vector<double> encode,
             std::vector<std::unique_ptr<TPDFFunction>> functions);
  void Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const override;
  int FunctionType() const override { return 3; }
  std::uint64_t EvaluationCost() const override { return FCost; }

 private:
  std::uint64_t FCost = 1;
  std::vector<double> FBounds;
  std::vector<double> FEncode;
  std::vector<std::unique_ptr<TPDFFunction>> FFunctions;
};

class TCalculatorProgram;

// Type 4: a PostScript calculator program, compiled once.
class TPDFType4Function : public TPDFFunction {
 public:
  TPDFType4Function();
  ~TPDFType4Function() override;
  // The stream's text; a leading "{" and the last "}" are removed.
  void Setup(std::string_view programText);
  void Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const override;
  int FunctionType() const override { return 4; }
  std::uint64_t EvaluationCost() const override;

 private:
  std::unique_ptr<TCalculatorProgram> FProgram;
};

}  // namespace pdf::paint
