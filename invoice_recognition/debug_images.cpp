#include "invoice_recognition/debug_images.h"

#include <system_error>

#include "invoice_recognition/image/image_file.h"
#include "platform/module.h"

namespace invoice_recognition {
namespace {

void Remove(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void SaveCrop(const MImage& binary, const Box& r, const std::filesystem::path& path) {
  MImage crop;
  if (Crop(binary, crop, r.left, r.top, r.right, r.bottom) && !crop.Empty()) SaveToFile(crop, path);
}

}  // namespace

std::filesystem::path GetModuleFolder() {
  static const int anchor = 0;
  return platform::ModulePathOf(&anchor).parent_path();
}

void SaveDebugImages(const MImage& binary, const std::filesystem::path& folder) {
  if (folder.empty()) return;
  Remove(folder / "temp2.tif");
  MImage gray;
  if (!ExpandBits(binary, gray)) return;
  Remove(folder / "temp1.tif");
  SaveWithGdiplus(gray, folder / "temp1.tif");
  Remove(folder / "aaa.bmp");
  SaveToFile(gray, folder / "aaa.bmp");
}

void SaveFieldImages(const InvoiceTemplate& invoice, const MImage& binary, const std::filesystem::path& folder) {
  if (folder.empty()) return;
  for (std::size_t i = 0; i < invoice.cipherLines.size(); ++i)
    SaveCrop(binary, invoice.cipherLines[i], folder / ("aaa0" + std::to_string(i) + ".bmp"));
  for (std::size_t i = 1; i < invoice.fields.size(); ++i) {
    const OcrField& field = invoice.fields[i];
    if (!field.bitmapName.empty()) SaveCrop(binary, field.innerRect, folder / std::filesystem::path(field.bitmapName));
  }
}

}  // namespace invoice_recognition
