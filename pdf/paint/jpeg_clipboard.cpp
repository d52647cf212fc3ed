// The JPEG image's clipboard formats: the decoded picture as a device-
// independent bitmap in global memory, and such a bitmap taken in to encode.
#include <windows.h>

#include <cstring>

#include "base/checked.h"
#include "pdf/paint/jpeg_image.h"

namespace pdf::paint {

bool TPDFJPEGImage::SaveToClipboardFormat(std::uint32_t& format, void*& data) const {
  const TPixelImage& picture = Bitmap();
  if (picture.Width() <= 0 || picture.Height() <= 0) return false;
  // A BMP file image without its 14-byte file header is a CF_DIB block.
  const std::vector<std::uint8_t> file = EncodeBmp24(picture.View());
  const std::size_t size = file.size() - 14;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  void* target = GlobalLock(block);
  if (!target) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(target, file.data() + 14, size);
  GlobalUnlock(block);
  format = CF_DIB;
  data = block;
  return true;
}

bool TPDFJPEGImage::LoadFromClipboardFormat(std::uint32_t format, const void* data) {
  if (format != CF_DIB || !data) return false;
  HGLOBAL block = const_cast<HGLOBAL>(data);
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  if (!bytes) return false;
  bool loaded = false;
  try {
    BITMAPINFOHEADER header;
    if (size >= sizeof header) {
      std::memcpy(&header, bytes, sizeof header);
      const int bits = header.biBitCount;
      if (header.biSize >= sizeof header && header.biPlanes == 1 && (bits == 24 || bits == 32) &&
          header.biCompression == BI_RGB && header.biWidth > 0 && header.biHeight != 0 &&
          header.biHeight != INT32_MIN) {
        const int width = header.biWidth;
        const bool topDown = header.biHeight < 0;
        const int height = topDown ? -header.biHeight : header.biHeight;
        const std::size_t bytesPerPixel = static_cast<std::size_t>(bits / 8);
        const std::size_t stride = base::CheckedMul<std::size_t>(
            base::CheckedAdd<std::size_t>(base::CheckedMul<std::size_t>(width, bits), 31) / 32, 4);
        // A colour table, when one is listed, lies before the pixels.
        const std::size_t offset =
            base::CheckedAdd<std::size_t>(header.biSize, base::CheckedMul<std::size_t>(header.biClrUsed, 4));
        const std::size_t needed = base::CheckedAdd(offset, base::CheckedMul<std::size_t>(stride, height));
        if (needed <= size) {
          TPixelImage picture(width, height);
          for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = bytes + offset + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
            std::uint8_t* out = picture.Row(y);
            for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + bytesPerPixel * x, 3);
          }
          AssignBitmap(picture.View());
          loaded = true;
        }
      }
    }
  } catch (const std::exception&) {
    loaded = false;  // a size that does not fit in memory arithmetic
  }
  GlobalUnlock(block);
  return loaded;
}

}  // namespace pdf::paint
