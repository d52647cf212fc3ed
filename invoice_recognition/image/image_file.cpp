/*
 * Loads and saves images on disk. On Windows, GDI+ reads the file and its pixels are copied into
 * an MImage, and SaveWithGdiplus picks an encoder by the file name. Elsewhere loading goes through
 * the BMP decoder and SaveWithGdiplus simply reports failure. SaveToFile is common to both and
 * writes BMP bytes whatever the file's extension.
 */
#include "invoice_recognition/image/image_file.h"

#include <cstring>
#include <cwctype>
#include <string>

#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#endif

namespace invoice_recognition {

bool SaveToFile(const MImage& image, const std::filesystem::path& path) {
  if (image.Empty()) return false;
  const std::vector<std::uint8_t> bytes = EncodeBmp(image);
  return platform::WriteFileBytes(path, bytes);
}

#ifdef _WIN32
namespace {

// GDI+ for the length of one load or save.
class TGdiplusScope {
 public:
  TGdiplusScope() {
    Gdiplus::GdiplusStartupInput input;
    FOk = Gdiplus::GdiplusStartup(&FToken, &input, nullptr) == Gdiplus::Ok;
  }
  // Shuts down only what was started; the token is valid only after a successful startup.
  ~TGdiplusScope() {
    if (FOk) Gdiplus::GdiplusShutdown(FToken);
  }
  bool Ok() const { return FOk; }

 private:
  ULONG_PTR FToken = 0;
  bool FOk = false;
};

bool EncoderFor(const wchar_t* mime, CLSID& clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The size is in bytes and larger than count structures, because the strings that their pointers
  // refer to follow in the same buffer. The buffer must therefore live through the comparison
  // below.
  std::vector<std::uint8_t> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (std::wcscmp(codecs[i].MimeType, mime) == 0) {
      clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}

std::optional<MImage> LoadThroughGdiplus(const std::filesystem::path& path) {
  // Declared before the bitmap so that it is destroyed after it: GDI+ objects must be gone before
  // the shutdown. SaveWithGdiplus keeps the same order.
  TGdiplusScope scope;
  if (!scope.Ok()) return std::nullopt;
  Gdiplus::Bitmap bitmap(path.wstring().c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return std::nullopt;
  const Gdiplus::PixelFormat format = bitmap.GetPixelFormat();
  const UINT bits = Gdiplus::GetPixelFormatSize(format);
  Gdiplus::PixelFormat lockFormat;
  // Locking in a format of the same depth keeps indexed pixels as indices. Other depths, such as 4
  // or 16 bits, are refused.
  switch (bits) {
    case 1:
      lockFormat = PixelFormat1bppIndexed;
      break;
    case 8:
      lockFormat = PixelFormat8bppIndexed;
      break;
    case 24:
      lockFormat = PixelFormat24bppRGB;
      break;
    case 32:
      lockFormat = PixelFormat32bppARGB;
      break;
    default:
      return std::nullopt;
  }
  const int width = static_cast<int>(bitmap.GetWidth());
  const int height = static_cast<int>(bitmap.GetHeight());
  MImage image;
  // Created before the lock, so a failure here leaves nothing to unlock.
  if (!image.Create(bits == 32 ? 24 : static_cast<int>(bits), width, height)) return std::nullopt;
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data{};
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, lockFormat, &data) != Gdiplus::Ok) return std::nullopt;
  // The stride is negative when rows are stored from bottom to top. Scan0 plus y times the signed
  // stride finds row y in both cases, and only the copy length needs the absolute value.
  const int pitch = data.Stride < 0 ? -data.Stride : data.Stride;
  for (int y = 0; y < height; ++y) {
    const auto* from = static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
    if (bits == 32) {
      // Keeps the first three bytes of each pixel and drops alpha.
      for (int x = 0; x < width; ++x) std::memcpy(image.Row(y) + 3 * x, from + 4 * x, 3);
    } else {
      std::memcpy(image.Row(y), from, static_cast<std::size_t>(std::min(pitch, image.Stride())));
    }
  }
  bitmap.UnlockBits(&data);
  return image;
}

}  // namespace

std::optional<MImage> LoadFromFile(const std::filesystem::path& path) { return LoadThroughGdiplus(path); }

// The encoder by the path's last three characters, without regard to case.
const wchar_t* MimeTypeFor(const std::filesystem::path& path) {
  std::wstring name = path.wstring();
  if (name.size() < 3) return nullptr;
  std::wstring last = name.substr(name.size() - 3);
  for (wchar_t& c : last) c = static_cast<wchar_t>(std::towlower(c));
  // Just the last three characters count, without the dot. A name ending in .jpeg or .tiff yields
  // "peg" or "iff" and so no encoder.
  if (last == L"jpg") return L"image/jpeg";
  if (last == L"tif") return L"image/tiff";
  if (last == L"bmp") return L"image/bmp";
  return nullptr;
}

bool SaveWithGdiplus(const MImage& image, const std::filesystem::path& path) {
  if (image.Empty()) return false;
  const wchar_t* mime = MimeTypeFor(path);
  if (!mime) return false;
  TGdiplusScope scope;
  if (!scope.Ok()) return false;
  // GDI+'s default 1-bit palette has black at index 0, so those bytes go inverted.
  std::vector<std::uint8_t> pixels(
      image.Data(), image.Data() + static_cast<std::size_t>(image.Stride()) * static_cast<std::size_t>(image.Height()));
  // Works on the copy, so the caller's image keeps its own polarity.
  if (image.BitsPerPixel() == 1)
    for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(~byte);
  const Gdiplus::PixelFormat format = image.BitsPerPixel() == 1   ? PixelFormat1bppIndexed
                                      : image.BitsPerPixel() == 8 ? PixelFormat8bppIndexed
                                                                  : PixelFormat24bppRGB;
  // The bitmap refers to this buffer without copying it, so pixels must outlive the bitmap; being
  // declared earlier, it is destroyed later.
  Gdiplus::Bitmap bitmap(image.Width(), image.Height(), image.Stride(), format, pixels.data());
  if (image.BitsPerPixel() == 8) {
    // ColorPalette already contains one entry, so 255 more make 256.
    std::vector<std::uint8_t> paletteBytes(sizeof(Gdiplus::ColorPalette) + 255 * sizeof(Gdiplus::ARGB));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
    palette->Flags = Gdiplus::PaletteFlagsGrayScale;
    palette->Count = 256;
    // Opaque gray with equal red, green and blue, so that index i shows as brightness i.
    for (UINT i = 0; i < 256; ++i) palette->Entries[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    bitmap.SetPalette(palette);
  }
  bitmap.SetResolution(static_cast<Gdiplus::REAL>(image.XDpi()), static_cast<Gdiplus::REAL>(image.YDpi()));
  CLSID clsid;
  if (!EncoderFor(mime, clsid)) return false;
  Gdiplus::EncoderParameters parameters;
  // Save reads the value through a pointer, so this variable must still exist then.
  ULONG compression = Gdiplus::EncoderValueCompressionNone;
  parameters.Count = 1;
  parameters.Parameter[0].Guid = Gdiplus::EncoderCompression;
  parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Value = &compression;
  // The request for no compression goes along only for 8-bit images; other depths use the
  // encoder's defaults.
  return bitmap.Save(path.wstring().c_str(), &clsid, image.BitsPerPixel() == 8 ? &parameters : nullptr) == Gdiplus::Ok;
}

#else

// Only BMP data can be read here; an unreadable file and an undecodable one both give an empty
// result.
std::optional<MImage> LoadFromFile(const std::filesystem::path& path) {
  const auto bytes = platform::ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return DecodeBmp(*bytes);
}

bool SaveWithGdiplus(const MImage&, const std::filesystem::path&) { return false; }

#endif

}  // namespace invoice_recognition
