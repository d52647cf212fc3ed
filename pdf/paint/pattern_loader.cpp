/*
 * Turns a pattern or shading dictionary into the fields a brush is built from. LoadPattern resets
 * the kind to None and passes the dictionary to the tiling or the shading reader; either one sets
 * the kind once its required entries have been checked, so a refused dictionary paints nothing
 * even if other fields were already written. For an axial shading the function is sampled into a
 * ramp, and each sample becomes RGB by way of the shading's colour space or the caller's colour
 * manager.
 */
#include "pdf/paint/pattern_loader.h"

#include <utility>

#include "pdf/paint/color_space.h"
#include "pdf/paint/function_loader.h"

namespace pdf::paint {

using reader::As;
using reader::TPDFArray;
using reader::TPDFBoolean;
using reader::TPDFDictionary;
using reader::TPDFName;
using reader::TPDFNumeric;
using reader::TPDFStream;

namespace {

void LoadTiling(TPDFPattern& pattern, const TPDFDictionary& d) {
  auto* type = d.Get<TPDFNumeric>("TilingType");
  if (!type || type->GetValue() < 1 || type->GetValue() > 3) return;
  double box[4];
  if (!ReadExactNumbers(d.GetValue("BBox"), box, 4)) return;
  pattern.Kind = TPatternKind::Tiling;
  // The two corners may come in either order. A box of 10 0 0 5 becomes 0 0 10 5, so the default
  // offered for XStep below is 10 and not -10.
  if (box[0] > box[2]) std::swap(box[0], box[2]);
  if (box[1] > box[3]) std::swap(box[1], box[3]);
  for (int i = 0; i < 4; ++i) pattern.BBox[i] = box[i];
  pattern.XStep = ReadNumber(d, "XStep", box[2] - box[0]);
  pattern.YStep = ReadNumber(d, "YStep", box[3] - box[1]);
  pattern.Uncoloured = d.GetInteger("PaintType", 1) == 2;
}

// How the function's outputs become a ramp colour.
struct TRampSpace {
  int Components = 0;
  std::unique_ptr<TPDFSeparationColorSpace> Separation;
  std::unique_ptr<TPDFDeviceNColorSpace> DeviceN;
};

// Components stays 0 for a colour space that isn't handled here, and LoadShading then returns
// before it sets a kind.
TRampSpace ReadRampSpace(reader::TPDFObject* value, TPDFSimpleColorManager& manager) {
  TRampSpace space;
  value = reader::Resolved(value);
  if (auto* name = As<TPDFName>(value)) {
    if (name->GetValue() == "DeviceRGB") space.Components = 3;
    if (name->GetValue() == "DeviceCMYK") space.Components = 4;
    return space;
  }
  auto* array = As<TPDFArray>(value);
  if (!array || array->GetCount() < 2) return space;
  auto* family = As<TPDFName>(array->GetResolvedItem(0));
  if (!family) return space;
  const std::string& f = family->GetValue();
  if (f == "DeviceN") {
    space.DeviceN = std::make_unique<TPDFDeviceNColorSpace>(manager);
    space.DeviceN->LoadFromArray(*array);
    space.Components = space.DeviceN->ColorantCount();
  } else if (f == "Separation") {
    space.Separation = std::make_unique<TPDFSeparationColorSpace>(manager);
    space.Separation->LoadFromArray(*array);
    space.Components = 1;
  } else if (f == "ICCBased") {
    if (auto* profile = As<TPDFStream>(array->GetResolvedItem(1))) {
      // A name under Alternate decides on its own; N is looked at when there is no such name. The
      // profile's own data isn't read.
      if (auto* alternate = profile->Dictionary().Get<TPDFName>("Alternate")) {
        if (alternate->GetValue() == "DeviceRGB") space.Components = 3;
        if (alternate->GetValue() == "DeviceCMYK") space.Components = 4;
      } else if (profile->Dictionary().GetInteger("N", 0) == 3) {
        space.Components = 3;
      }
    }
  }
  return space;
}

TRampColor FromColor(TColor c) { return {RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0}; }

void LoadShading(TPDFPattern& pattern, const TPDFDictionary& d, TPDFSimpleColorManager& manager) {
  if (d.GetInteger("ShadingType", 0) != 2 || !d.Get<TPDFNumeric>("ShadingType")) return;
  TRampSpace space = ReadRampSpace(d.GetValue("ColorSpace"), manager);
  const int c = space.Components;
  if (c <= 0) return;
  if (!ReadExactNumbers(d.GetValue("Coords"), pattern.Coords, 4)) return;
  pattern.Domain[0] = 0, pattern.Domain[1] = 1;
  ReadExactNumbers(d.GetValue("Domain"), pattern.Domain, 2);
  pattern.HasShadingBox = ReadExactNumbers(d.GetValue("BBox"), pattern.BBox, 4);
  pattern.Extend[0] = pattern.Extend[1] = false;
  if (auto* extend = d.Get<TPDFArray>("Extend"); extend && extend->GetCount() == 2) {
    if (auto* b = As<TPDFBoolean>(extend->GetResolvedItem(0))) pattern.Extend[0] = b->GetValue();
    if (auto* b = As<TPDFBoolean>(extend->GetResolvedItem(1))) pattern.Extend[1] = b->GetValue();
  }
  auto* functionObject = d.GetValue("Function", true);
  if (!As<TPDFDictionary>(functionObject) && !As<TPDFStream>(functionObject)) return;
  std::unique_ptr<TPDFFunction> function = CreatePDFFunction(functionObject);
  if (!function || function->Inputs() != 1) return;
  TPDFDoubleArray outputs;
  // A function may report 0 outputs. A trial evaluation at 0 then shows how many values it
  // delivers, and that number has to match the colour space too.
  if (function->Outputs() != c) {
    if (function->Outputs() != 0) return;
    double zero = 0;
    function->Evaluate(std::span<const double>(&zero, 1), outputs);
    if (static_cast<int>(outputs.size()) != c) return;
  }
  const int n = function->Steps();
  // Checked before the reserve below, where a negative count would turn into a huge size.
  if (n < 0 || n > kMaxRampEntries) throw EPatternError("shading ramp too long");
  pattern.Kind = TPatternKind::Axial;
  pattern.Ramp.clear();
  pattern.Ramp.reserve(static_cast<std::size_t>(n));
  const double t0 = pattern.Domain[0], t1 = pattern.Domain[1];
  for (int i = 0; i < n; ++i) {
    // The samples include both ends of the domain: for 0 to 2 in five steps, t is 0, 0.5, 1, 1.5
    // and 2. A single step takes the start, which avoids a division by zero.
    double t = n > 1 ? t0 + (t1 - t0) * i / (n - 1) : t0;
    function->Evaluate(std::span<const double>(&t, 1), outputs);
    // Padding with zeros keeps the indexed reads below in range when an evaluation gives fewer
    // values.
    outputs.resize(static_cast<std::size_t>(c), 0.0);
    if (space.DeviceN) {
      pattern.Ramp.push_back(FromColor(space.DeviceN->SetTints(outputs)));
    } else if (space.Separation) {
      pattern.Ramp.push_back(FromColor(space.Separation->SetTint(outputs[0])));
    } else if (c == 3) {
      pattern.Ramp.push_back({outputs[0], outputs[1], outputs[2]});
    } else {
      TPDFRGBValue rgb = manager.CMYKToRGB({outputs[0], outputs[1], outputs[2], outputs[3]});
      pattern.Ramp.push_back({rgb.r, rgb.g, rgb.b});
    }
  }
}

}  // namespace

void LoadPattern(TPDFPattern& pattern, const TPDFDictionary* d, TPDFSimpleColorManager& manager) {
  pattern.Dictionary = d;
  pattern.Kind = TPatternKind::None;
  if (!d) return;
  pattern.Matrix = kIdentityMatrix;
  double m[6];
  if (ReadExactNumbers(d->GetValue("Matrix"), m, 6)) pattern.Matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  // A dictionary with a numeric PatternType ends here, whatever the number is; the test for
  // ShadingType below is for a shading passed in directly.
  if (auto* type = d->Get<TPDFNumeric>("PatternType")) {
    if (type->GetValue() == 1) LoadTiling(pattern, *d);
    if (type->GetValue() == 2)
      if (auto* shading = d->Get<TPDFDictionary>("Shading")) LoadShading(pattern, *shading, manager);
    return;
  }
  if (d->Get<TPDFNumeric>("ShadingType")) LoadShading(pattern, *d, manager);
}

}  // namespace pdf::paint
