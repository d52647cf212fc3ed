#pragma once
#include <vector>

namespace pdf::reader {

class TPDFIndRef;

// Visibility of each optional content group of the catalog's /OCGs, in order.
struct TPDFOCGState {
  // The reference that /OCGs holds (not owned); nullptr for other items.
  TPDFIndRef* Group = nullptr;
  int Visible = 0;
};
using TPDFOCGStateList = std::vector<TPDFOCGState>;

}  // namespace pdf::reader
