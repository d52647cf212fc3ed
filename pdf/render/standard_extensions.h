#pragma once

#include "pdf/render/content_handlers.h"

namespace pdf::render {

// The handlers that every full renderer uses: text showing, and XObjects,
// images and annotations. The library object starts without them, so that
// its lower layers build and test on their own.
TRenderExtensions StandardExtensions();

}  // namespace pdf::render
