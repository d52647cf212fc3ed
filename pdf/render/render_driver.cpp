/*
 * Renders one page with a renderer of its own, writes the bitmap to the stream as BMP and then
 * patches the resolution in its header. Settings must go in before RenderPage runs. Error text and
 * work are read after it, so an exception from it leaves them and the stream untouched.
 */
#include "pdf/render/render_driver.h"

#include <cmath>

#include "pdf/render/render_error.h"
#include "pdf/render/renderer.h"

namespace pdf::render {

namespace {
constexpr std::size_t kPixelsPerMetreOffset = 38;
constexpr std::size_t kBmpHeadersSize = 48;

// Writes the low byte first, whatever the machine's own byte order.
void PutU32(paint::TMemoryStream& stream, std::uint32_t v) {
  std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  stream.Write(bytes);
}
}  // namespace

int RenderPageToStream(reader::TPDFPageTree& pages, int page, int, const reader::TPDFOCGStateList& states, int pageBox,
                       std::string& errorText, paint::TMemoryStream& stream, const paint::TGDIPlusSettings& settings,
                       int, double dpi, const TRenderExtensions& extensions, std::uint64_t* work) {
  TPDFRenderer renderer;
  renderer.Settings = settings;
  renderer.Resolution = dpi;
  renderer.PageBoxIndex = pageBox;
  renderer.OCGStates = states;
  renderer.UseExtensions(extensions);
  renderer.Page = pages.FindPage(page);
  renderer.RenderPage();
  errorText = renderer.ErrorText();
  if (work) *work = renderer.Budget().Used();
  try {
    stream.Write(renderer.Bitmap().SaveToBmp());
  } catch (const std::exception& error) {
    // Whatever was written of the image is dropped before the failure is passed on.
    stream.Clear();
    throw EPageMemory(std::string("the page's BMP could not be made: ") + error.what());
  }
  if (stream.Size() >= kBmpHeadersSize) {
    // 72 dpi gives 2834.6 and is stored as 2834. A value that is not finite or does not fit 32
    // bits is stored as 0, since converting it would be undefined.
    double perMetre = std::trunc(dpi * 1000 / 25.4);
    std::uint32_t value =
        std::isfinite(perMetre) && perMetre >= 0 && perMetre < 4294967295.0 ? static_cast<std::uint32_t>(perMetre) : 0;
    stream.Seek(kPixelsPerMetreOffset);
    PutU32(stream, value);
    PutU32(stream, value);
  }
  return 1;
}

}  // namespace pdf::render
