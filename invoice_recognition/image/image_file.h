#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// Decodes an image file as stored: 1-, 8- and 24-bit pixels unconverted (the
// palette is not consulted), 32-bit pixels without their fourth byte.
// Nothing for a file that can't be read or has another depth. Windows reads
// every format GDI+ knows; elsewhere only BMP.
std::optional<MImage> LoadFromFile(const std::filesystem::path& path);

// A device-independent bitmap of the image's depth: 1 bit with a white,
// black palette, 8 bits with a gray ramp.
bool SaveToFile(const MImage& image, const std::filesystem::path& path);

// Through GDI+, at the image's resolution, in the format the path's last
// three characters name ("jpg", "tif", "bmp"); 8-bit images uncompressed
// with a gray palette (Windows only; false elsewhere).
bool SaveWithGdiplus(const MImage& image, const std::filesystem::path& path);

// The BMP codec itself, portable.
std::vector<std::uint8_t> EncodeBmp(const MImage& image);
std::optional<MImage> DecodeBmp(std::span<const std::uint8_t> bytes);

}  // namespace invoice_recognition
