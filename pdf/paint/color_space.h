#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/function.h"
#include "pdf/reader/object.h"

namespace pdf::paint {

// CIE L*a*b*: the white point and the a*/b* ranges of a [/Lab dict] array.
class TPDFLabColorSpace {
 public:
  double WhitePoint[3] = {0, 0, 0};
  double Range[4] = {-100, 100, -100, 100};

  void LoadFromArray(const reader::TPDFArray& array);
  double DecodeA(int sample, double maxSample) const { return Range[0] + (Range[1] - Range[0]) * sample / maxSample; }
  double DecodeB(int sample, double maxSample) const { return Range[2] + (Range[3] - Range[2]) * sample / maxSample; }
  // Converts with the manager's default white point and this space's ranges.
  TColor ToColor(const TPDFLabValue& lab, TPDFSimpleColorManager& manager) const;
};

// The space that a Separation or DeviceN tint transform feeds.
struct TAlternateSpace {
  std::string Name;  // DeviceGray, DeviceRGB, DeviceCMYK, CalRGB, ICCBased, Lab, ...
  std::unique_ptr<TPDFLabColorSpace> Lab;
};

// Separation: one tint through the tint transform into the alternate space.
class TPDFSeparationColorSpace {
 public:
  explicit TPDFSeparationColorSpace(TPDFSimpleColorManager& manager) : FManager(&manager) {}
  void LoadFromArray(const reader::TPDFArray& array);
  // Black unless the transform takes one input and its outputs fit the alternate space.
  TColor SetTint(double tint);
  TColor Color() const { return FColor; }
  const std::string& ColorantName() const { return FColorant; }
  const std::string& AlternateName() const { return FAlternate.Name; }

 private:
  TPDFSimpleColorManager* FManager;
  TAlternateSpace FAlternate;
  std::string FColorant;
  std::unique_ptr<TPDFFunction> FTransform;
  TColor FColor = 0;
};

// DeviceN: one tint per colorant through the tint transform.
class TPDFDeviceNColorSpace {
 public:
  explicit TPDFDeviceNColorSpace(TPDFSimpleColorManager& manager) : FManager(&manager) {}
  void LoadFromArray(const reader::TPDFArray& array);
  TColor SetTints(const std::vector<double>& tints);
  TColor Color() const { return FColor; }
  int ColorantCount() const { return FCount; }
  // The steps of one SetTints, its transform's evaluation.
  std::uint64_t TintCost() const { return FTransform ? FTransform->EvaluationCost() : 1; }
  // The colorant names joined by "," inside "[" and "]".
  const std::string& Colorants() const { return FColorants; }
  const std::string& AlternateName() const { return FAlternate.Name; }

 private:
  TPDFSimpleColorManager* FManager;
  TAlternateSpace FAlternate;
  std::string FColorants;
  int FCount = 0;
  std::unique_ptr<TPDFFunction> FTransform;
  TColor FColor = 0;
};

// The transform's outputs as a colour of the alternate space; black for a
// combination that does not fit. Results are clamped to the unit range.
TColor AlternateToColor(const TAlternateSpace& alternate, const TPDFDoubleArray& outputs,
                        TPDFSimpleColorManager& manager, bool grayAllowed);

}  // namespace pdf::paint
