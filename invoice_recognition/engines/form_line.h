#pragma once
#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// The outside form-line eraser: removes the printed lines of a 1-bit page
// in place and returns the page's skew as a slope (0 when the eraser is
// missing). Loaded for this call only.
float EraseFormLines(MImage& binary);

}  // namespace invoice_recognition
