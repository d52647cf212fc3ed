/*
 * Loads the GDI+ library at run time and fills the shared Api table with its exports; the image
 * helpers then call through that table. The library handle, the table and the state change
 * together, so GdiPlusBinding must have returned Complete before a caller relies on the required
 * entries.
 */
#include "pdf/paint/gdiplus_binding.h"

#include <cstring>
#include <vector>

namespace pdf::paint::gdiplus {

TFunctions Api;

namespace {

HMODULE GLibrary = nullptr;
TBindingState GState = TBindingState::NotTried;

// The page dimension of multi-page images, {7462DC86-6180-4C7E-8E3F-EE7333A7A483}.
constexpr GUID kFrameDimensionPage = {0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};

template <typename F>
bool Bind(F*& pointer, const char* name) {
  pointer = reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(GLibrary, name)));
  return pointer != nullptr;
}

}  // namespace

TBindingState BindingState() { return GState; }

void FreeGdiPlusBinding() {
  if (GLibrary) FreeLibrary(GLibrary);
  GLibrary = nullptr;
  // Pointers into the freed library must not remain, so the table goes back to nulls.
  Api = TFunctions{};
  GState = TBindingState::NotTried;
}

TBindingState GdiPlusBinding(const std::wstring& libraryName) {
  FreeGdiPlusBinding();
  std::wstring name = libraryName.empty() ? L"gdiplus.dll" : libraryName;
  // No critical-error or open-file boxes while probing for the library.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  GLibrary = LoadLibraryW(name.c_str());
  SetErrorMode(previous);
  if (!GLibrary) return GState = TBindingState::LibraryMissing;
  // Starts at Complete and drops to ExportMissing when a required name is not found; the lookup
  // still goes on and the library stays loaded.
  GState = TBindingState::Complete;
#define GDIPLUS_EXPORT(name, result, params) \
  if (!Bind(Api.name, #name)) GState = TBindingState::ExportMissing;
#define GDIPLUS_EXTRA(name, result, params) Bind(Api.name, #name);
#include "pdf/paint/gdiplus_exports.inc"
#undef GDIPLUS_EXTRA
#undef GDIPLUS_EXPORT
  return GState;
}

bool FindImageEncoder(const std::wstring& mimeType, CLSID& encoder) {
  if (GState != TBindingState::Complete) return false;
  UINT count = 0, size = 0;
  if (Api.GdipGetImageEncodersSize(&count, &size) != Ok || count == 0 || size < count * sizeof(ImageCodecInfo))
    return false;
  // The descriptions are followed by the strings they point into.
  std::vector<ImageCodecInfo> buffer((size + sizeof(ImageCodecInfo) - 1) / sizeof(ImageCodecInfo));
  // The size in bytes was rounded up to whole records: with records of 104 bytes, 1000 bytes give
  // 10 records, or 1040 bytes.
  if (Api.GdipGetImageEncoders(count, size, buffer.data()) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (buffer[i].MimeType && mimeType == buffer[i].MimeType) {
      encoder = buffer[i].Clsid;
      return true;
    }
  return false;
}

GpStatus SelectImageFrame(GpImage* image, UINT page) {
  UINT frames = 0;
  if (Api.GdipImageGetFrameCount(image, &kFrameDimensionPage, &frames) != Ok) return GenericError;
  // Pages count from 1 but frames from 0, so page 3 of 5 selects frame 2.
  if (page < 1 || page > frames) return GenericError;
  return Api.GdipImageSelectActiveFrame(image, &kFrameDimensionPage, page - 1);
}

}  // namespace pdf::paint::gdiplus
