/*
 * Fills the text and XObject slots of an extensions record with factories, so that every call of a
 * factory builds a fresh handler.
 */
#include "pdf/render/standard_extensions.h"

#include <memory>

#include "pdf/render/text_showing.h"
#include "pdf/render/xobjects.h"

namespace pdf::render {

TRenderExtensions StandardExtensions() {
  TRenderExtensions extensions;
  extensions.MakeText = MakeTextShowing;
  extensions.MakeXObjects = [](TPDFRenderer&) -> std::unique_ptr<TXObjectHandler> {
    return std::make_unique<TPDFXObjects>();
  };
  return extensions;
}

}  // namespace pdf::render
