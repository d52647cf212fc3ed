#pragma once

// The GDI+ flat interface, bound at run time export by export. Only the
// types the painter passes are declared; handles stay opaque.
#include <windows.h>
#include <objidl.h>

#include <string>

namespace pdf::paint::gdiplus {

using GpStatus = int;
constexpr GpStatus Ok = 0;
constexpr GpStatus GenericError = 1;
using ARGB = DWORD;
using REAL = float;

struct GpGraphics;
struct GpPath;
struct GpBrush;
struct GpPen;
struct GpImage;
struct GpRegion;
struct GpImageAttributes;
struct GpMatrix;

struct GpPointF {
  REAL X, Y;
};
struct GpRectF {
  REAL X, Y, Width, Height;
};

struct StartupInput {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = TRUE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct StartupOutput {
  GpStatus(WINAPI* NotificationHook)(ULONG_PTR* token) = nullptr;
  void(WINAPI* NotificationUnhook)(ULONG_PTR token) = nullptr;
};

// The published image-codec record; only the class identifier and the MIME
// type are read.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum CombineMode { CombineModeReplace = 0, CombineModeIntersect = 1 };
enum Unit { UnitPixel = 2 };
enum WrapMode { WrapModeTile = 0 };
enum MatrixOrder { MatrixOrderPrepend = 0 };
enum ColorAdjustType { ColorAdjustTypeBitmap = 1 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };
// Row vectors (r, g, b, a, 1) times this matrix give the drawn colour.
struct ColorMatrix {
  REAL m[5][5];
};
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2 };
enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2 };
enum DashCap { DashCapFlat = 0, DashCapRound = 2 };
constexpr int SmoothingModeNone = 3, SmoothingModeAntiAlias = 4;
constexpr int InterpolationModeBicubic = 4, InterpolationModeNearestNeighbor = 5;
constexpr int PixelOffsetModeHalf = 4;

// One pointer per export. Every required export must be present for the
// binding to count as complete, also those the painter does not call; an
// extra one that is missing stays empty.
// A return type and a parameter list can't be put in parentheses.
struct TFunctions {
#define GDIPLUS_EXPORT(name, result, params) \
  result(WINAPI* name) params = nullptr;  // NOLINT(bugprone-macro-parentheses)
#define GDIPLUS_EXTRA(name, result, params) \
  result(WINAPI* name) params = nullptr;  // NOLINT(bugprone-macro-parentheses)
#include "pdf/paint/gdiplus_exports.inc"
#undef GDIPLUS_EXTRA
#undef GDIPLUS_EXPORT
};

enum class TBindingState { NotTried = 0, LibraryMissing = 1, ExportMissing = 2, Complete = 3 };

// Process-wide and unguarded: painters are attached from one thread.
extern TFunctions Api;
TBindingState BindingState();
// Frees any previous binding, loads the library (empty: "gdiplus.dll") and
// looks up every export.
TBindingState GdiPlusBinding(const std::wstring& libraryName);
void FreeGdiPlusBinding();

// The encoder whose MIME type equals `mimeType` exactly.
bool FindImageEncoder(const std::wstring& mimeType, CLSID& encoder);
// Selects page n (from 1) of a multi-page image; GenericError when out of range.
GpStatus SelectImageFrame(GpImage* image, UINT page);

}  // namespace pdf::paint::gdiplus
