/*
 * Turns tints and L*a*b* values into painter colours. Separation and DeviceN load alike: the
 * colorant names, the alternate space reduced to a name, then the tint transform. Setting a tint
 * evaluates that transform and hands the outputs to AlternateToColor, which picks a conversion by
 * name and output count. The colour manager is borrowed, so it must outlive the spaces, and it
 * carries its L*a*b* settings from one call to the next.
 */
#include "pdf/paint/color_space.h"

#include "pdf/paint/function_loader.h"

namespace pdf::paint {

using reader::As;
using reader::Resolved;
using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFName;
using reader::TPDFNumeric;
using reader::TPDFStream;

namespace {

// Accepts a bare name or an array that starts with one. Any other object yields no name, and
// colours then come out black.
TAlternateSpace LoadAlternate(reader::TPDFObject* item) {
  TAlternateSpace alternate;
  item = Resolved(item);
  if (auto* name = As<TPDFName>(item)) {
    alternate.Name = name->GetValue();
    return alternate;
  }
  auto* array = As<TPDFArray>(item);
  if (!array) return alternate;
  if (auto* first = As<TPDFName>(array->GetResolvedItem(0))) alternate.Name = first->GetValue();
  // The profile itself is not interpreted: its Alternate name replaces it, or failing that its
  // component count, so N = 4 becomes DeviceCMYK. With a count other than 1, 3 or 4 the name stays
  // ICCBased, which is drawn as RGB if three values arrive.
  if (alternate.Name == "ICCBased") {
    if (auto* profile = As<TPDFStream>(array->GetResolvedItem(1))) {
      if (auto* name = profile->Dictionary().Get<TPDFName>("Alternate")) {
        alternate.Name = name->GetValue();
      } else {
        std::int64_t n = profile->Dictionary().GetInteger("N", 0);
        if (n == 1) alternate.Name = "DeviceGray";
        if (n == 3) alternate.Name = "DeviceRGB";
        if (n == 4) alternate.Name = "DeviceCMYK";
      }
    }
  } else if (alternate.Name == "Lab" && array->GetCount() >= 2) {
    alternate.Lab = std::make_unique<TPDFLabColorSpace>();
    alternate.Lab->LoadFromArray(*array);
  }
  return alternate;
}

}  // namespace

void TPDFLabColorSpace::LoadFromArray(const TPDFArray& array) {
  if (array.GetCount() < 2) return;
  auto* dictionary = As<TPDFDictionary>(array.GetResolvedItem(1));
  if (!dictionary) return;
  ReadExactNumbers(dictionary->GetValue("WhitePoint"), WhitePoint, 3);
  // Reset first, so that the range of an array loaded earlier does not carry over.
  Range[0] = -100, Range[1] = 100, Range[2] = -100, Range[3] = 100;
  ReadExactNumbers(dictionary->GetValue("Range"), Range, 4);
}

TColor TPDFLabColorSpace::ToColor(const TPDFLabValue& lab, TPDFSimpleColorManager& manager) const {
  manager.SetWhitePoint(TPDFSimpleColorManager::kWhiteX, TPDFSimpleColorManager::kWhiteY,
                        TPDFSimpleColorManager::kWhiteZ);
  // These ranges stay in the manager after the call and also bound later L*a*b* conversions made
  // through it.
  manager.SetLabRange(Range[0], Range[1], Range[2], Range[3]);
  return manager.RGBToColor(manager.LabToRGB(lab));
}

TColor AlternateToColor(const TAlternateSpace& alternate, const TPDFDoubleArray& o, TPDFSimpleColorManager& manager,
                        bool grayAllowed) {
  const std::string& a = alternate.Name;
  if (o.size() == 4 && a == "DeviceCMYK") return manager.RGBToColor(manager.CMYKToRGB({o[0], o[1], o[2], o[3]}));
  if (o.size() == 3 && (a == "DeviceRGB" || a == "CalRGB" || a == "ICCBased"))
    return manager.RGBToColor({o[0], o[1], o[2]});
  if (o.size() == 3 && a == "Lab") return manager.RGBToColor(manager.LabToRGB({o[0], o[1], o[2]}));
  // Separation allows gray and DeviceN does not, so a DeviceN space over DeviceGray comes out
  // black.
  if (grayAllowed && o.size() == 1 && a == "DeviceGray") return GrayToColor(o[0]);
  return 0;
}

void TPDFSeparationColorSpace::LoadFromArray(const TPDFArray& array) {
  FColorant.clear();
  FTransform.reset();
  if (auto* name = As<TPDFName>(array.GetResolvedItem(1))) FColorant = name->GetValue();
  FAlternate = LoadAlternate(array.GetItem(2));
  if (array.GetCount() > 3) FTransform = CreatePDFFunction(array.GetItem(3));
}

TColor TPDFSeparationColorSpace::SetTint(double tint) {
  // Black is stored before evaluating, so a transform that throws does not leave the previous
  // tint's colour in Color().
  FColor = 0;
  if (!FTransform || FTransform->Inputs() != 1) return FColor;
  TPDFDoubleArray outputs;
  FTransform->Evaluate(std::span<const double>(&tint, 1), outputs);
  // A stitching function that finds no subdomain leaves the outputs untouched, here empty; the
  // zeros supply the count that AlternateToColor checks.
  outputs.resize(static_cast<std::size_t>(FTransform->Outputs()), 0.0);
  return FColor = AlternateToColor(FAlternate, outputs, *FManager, true);
}

void TPDFDeviceNColorSpace::LoadFromArray(const TPDFArray& array) {
  FColorants.clear();
  FCount = 0;
  FTransform.reset();
  auto* names = As<TPDFArray>(array.GetResolvedItem(1));
  // With no names array the transform stays unset, so SetTints gives black.
  if (!names) return;
  FCount = names->GetCount();
  FColorants = "[";
  for (int i = 0; i < names->GetCount(); ++i) {
    if (i) FColorants += ",";
    // An item that is no name still counts as a colorant and leaves an empty place, as in
    // [Cyan,,Black].
    if (auto* name = As<TPDFName>(names->GetResolvedItem(i))) FColorants += name->GetValue();
  }
  FColorants += "]";
  FAlternate = LoadAlternate(array.GetItem(2));
  if (array.GetCount() > 3) FTransform = CreatePDFFunction(array.GetItem(3));
}

TColor TPDFDeviceNColorSpace::SetTints(const std::vector<double>& tints) {
  FColor = 0;
  // The tints are counted against the transform's inputs, not against ColorantCount.
  if (!FTransform || FTransform->Inputs() != static_cast<int>(tints.size())) return FColor;
  TPDFDoubleArray outputs;
  FTransform->Evaluate(tints, outputs);
  outputs.resize(static_cast<std::size_t>(FTransform->Outputs()), 0.0);
  return FColor = AlternateToColor(FAlternate, outputs, *FManager, false);
}

}  // namespace pdf::paint
