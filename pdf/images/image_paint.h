#pragma once

#include <cstdint>
#include <vector>

#include "pdf/images/image_decoder.h"
#include "pdf/paint/color_manager.h"

namespace pdf::images {

// The PNG that draws a decoded image: its pixels (a stencil mask in the fill
// colour) with the coverage as alpha. Empty when nothing was decoded.
std::vector<std::uint8_t> EncodeForDrawing(const TPDFImageDecoder& decoder, paint::TColor fillColor);

}  // namespace pdf::images
