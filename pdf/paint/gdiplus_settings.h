#pragma once

#include <string>

namespace pdf::paint {

// The GDI+ library and drawing switches, held by the library object and
// copied into every renderer and painter.
struct TGDIPlusSettings {
  // The GDI+ library file; empty means "gdiplus.dll". "LazyInit" means that
  // somebody else starts and stops GDI+, so a painter does neither.
  std::wstring LibraryName = L"gdiplus.dll";
  bool AntiAlias = true;
  bool UseGDIPlus = true;  // the renderer attaches in GDI+ mode only when set
  bool Reserved = true;
  bool SmoothImages = false;
  bool ClipPaths = true;  // W n clips; without it only a painted path clips
  int ReservedNumber = 0;
};

inline const wchar_t kLazyInit[] = L"LazyInit";

}  // namespace pdf::paint
