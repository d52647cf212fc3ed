#pragma once
#include <vector>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// Cuts a line whose character count is one of a few lengths (or open) by
// fitting rows of equally spaced slots onto its components. Boxes are
// appended to out, left to right; false when the final fit fails.
// w, h, g: the character width, height and gap.
bool SegmentByCountSearch(const MImage& binary, int w, int h, int g, const std::vector<int>& allowed,
                          std::vector<Box>& out, const Box& line);

}  // namespace invoice_recognition
