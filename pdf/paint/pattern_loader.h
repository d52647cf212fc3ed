#pragma once

#include <stdexcept>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/pattern.h"
#include "pdf/reader/object.h"

namespace pdf::paint {

// Raised for a shading whose ramp would be absurdly long.
class EPatternError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most entries a shading's colour ramp takes from its function.
inline constexpr int kMaxRampEntries = 1 << 16;

// Reads a pattern dictionary (tiling, or a shading pattern), or a shading
// dictionary itself (the sh operator), into `pattern`. Only axial shadings
// and tiling patterns get a kind; everything else paints nothing.
void LoadPattern(TPDFPattern& pattern, const reader::TPDFDictionary* dictionary, TPDFSimpleColorManager& manager);

}  // namespace pdf::paint
