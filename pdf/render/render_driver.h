#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pdf/paint/gdiplus_settings.h"
#include "pdf/paint/memory_stream.h"
#include "pdf/reader/ocg_states.h"
#include "pdf/reader/page_tree.h"
#include "pdf/render/content_handlers.h"

namespace pdf::render {

class TPDFRenderer;

enum class TOutputFormat { Bmp = 0 };

// Renders one page into `stream` as a BMP file image (format 0) and
// answers 1. A failure inside the content only shows in `errorText`; a
// failure outside it (a page that cannot be sized) raises ERenderError,
// EPageMemory where the page has no bitmap or BMP for want of memory.
// The stream must be empty: the resolution is patched at offsets 38 and 42.
// `work`, when given, receives the units of the page's work budget it used.
int RenderPageToStream(reader::TPDFPageTree& pages, int page, int format, const reader::TPDFOCGStateList& states,
                       int pageBox, std::string& errorText, paint::TMemoryStream& stream,
                       const paint::TGDIPlusSettings& settings, int jpegQuality, double dpi,
                       const TRenderExtensions& extensions = {}, std::uint64_t* work = nullptr);

}  // namespace pdf::render
