#include "invoice_recognition/debug_images.h"

#include <system_error>

#include "invoice_recognition/image/image_file.h"
#include "invoice_recognition/module_folder.h"

namespace invoice_recognition {
namespace {

void Remove(const std::optional<std::filesystem::path>& path) {
  std::error_code ignored;
  if (path) std::filesystem::remove(*path, ignored);
}

void SaveCrop(const MImage& binary, const Box& r, const std::optional<std::filesystem::path>& path) {
  MImage crop;
  if (path && Crop(binary, crop, r.left, r.top, r.right, r.bottom) && !crop.Empty()) SaveToFile(crop, *path);
}

}  // namespace

void SaveDebugImages(const MImage& binary, const std::filesystem::path& folder) {
  if (folder.empty()) return;
  Remove(FolderFile(folder, "temp2.tif"));
  MImage gray;
  if (!ExpandBits(binary, gray)) return;
  const auto tiff = FolderFile(folder, "temp1.tif");
  Remove(tiff);
  if (tiff) SaveWithGdiplus(gray, *tiff);
  const auto bitmap = FolderFile(folder, "aaa.bmp");
  Remove(bitmap);
  if (bitmap) SaveToFile(gray, *bitmap);
}

void SaveFieldImages(const InvoiceTemplate& invoice, const MImage& binary, const std::filesystem::path& folder) {
  if (folder.empty()) return;
  for (std::size_t i = 0; i < invoice.cipherLines.size(); ++i)
    SaveCrop(binary, invoice.cipherLines[i], FolderFile(folder, "aaa0" + std::to_string(i) + ".bmp"));
  for (std::size_t i = 1; i < invoice.fields.size(); ++i) {
    const OcrField& field = invoice.fields[i];
    if (field.bitmapName.empty()) continue;
    // The names are plain ASCII ("aaa1.bmp" ...).
    const std::string name(field.bitmapName.begin(), field.bitmapName.end());
    SaveCrop(binary, field.innerRect, FolderFile(folder, name));
  }
}

}  // namespace invoice_recognition
