#include "pdf/fonts/gdi_installed_fonts.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace pdf::fonts {
namespace {

constexpr DWORD kWholeCollection = 0x66637474;  // 'ttcf' as GetFontData takes it
constexpr DWORD kLargestFontData = 104857600;   // larger font files are replaced by Arial's
constexpr int kEmUnits = 1000;                  // outlines are asked at one em = 1000 device units

// A device context with one font selected, released with it.
class TFontContext {
 public:
  explicit TFontContext(const TInstalledFontRequest& font, int height = 0) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = font.Italic ? TRUE : FALSE;
    logFont.lfCharSet = static_cast<BYTE>(font.CharSet);
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const std::size_t length = std::min(font.Family.size(), sizeof logFont.lfFaceName - 1);
    std::memcpy(logFont.lfFaceName, font.Family.data(), length);
    FFont = CreateFontIndirectA(&logFont);
    HDC screen = GetDC(nullptr);
    FContext = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (FContext && FFont) FPrevious = SelectObject(FContext, FFont);
  }
  ~TFontContext() {
    if (FContext && FPrevious) SelectObject(FContext, FPrevious);
    if (FFont) DeleteObject(FFont);
    if (FContext) DeleteDC(FContext);
  }
  TFontContext(const TFontContext&) = delete;
  TFontContext& operator=(const TFontContext&) = delete;
  HDC Context() const { return FFont ? FContext : nullptr; }

 private:
  HFONT FFont = nullptr;
  HDC FContext = nullptr;
  HGDIOBJ FPrevious = nullptr;
};

int CALLBACK CollectFamily(const LOGFONTA* logFont, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto& names = *reinterpret_cast<std::vector<std::string>*>(data);
  const std::string name(logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE));
  if (name.empty() || name[0] == '@') return 1;  // vertical fonts
  if (!names.empty() && lstrcmpiA(names.back().c_str(), name.c_str()) == 0) return 1;
  names.push_back(name);
  return 1;
}

double FixedValue(const FIXED& f) { return f.value + f.fract / 65536.0; }

}  // namespace

const std::vector<std::string>& TGdiInstalledFonts::Families(int charSet) {
  static std::map<int, std::vector<std::string>> lists;
  if (auto it = lists.find(charSet); it != lists.end()) return it->second;
  std::vector<std::string>& names = lists[charSet];
  LOGFONTA logFont{};
  logFont.lfCharSet = static_cast<BYTE>(charSet);
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &logFont, CollectFamily, reinterpret_cast<LPARAM>(&names), 0);
  ReleaseDC(nullptr, screen);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> TGdiInstalledFonts::FontData(const TInstalledFontRequest& request, std::uint32_t& bias) {
  bias = 0;
  TInstalledFontRequest font = request;
  for (int attempt = 0; attempt < 2; ++attempt) {
    TFontContext context(font);
    if (!context.Context()) return {};
    DWORD whole = GetFontData(context.Context(), kWholeCollection, 0, nullptr, 0);
    const DWORD size = GetFontData(context.Context(), 0, 0, nullptr, 0);
    // A font whose data the system cannot give (GDI_ERROR, such as a bitmap
    // font) is replaced by Arial, as an oversized one is.
    if ((size == GDI_ERROR || size > kLargestFontData) && attempt == 0) {
      font.Family = "Arial";
      continue;
    }
    if (attempt == 1) whole = 0;
    if (size == 0 || size == GDI_ERROR || size >= kLargestFontData) return {};
    std::vector<std::uint8_t> bytes(size);
    if (GetFontData(context.Context(), 0, 0, bytes.data(), size) != size) return {};
    if (whole != 0 && whole != GDI_ERROR && whole >= size) bias = whole - size;
    return bytes;
  }
  return {};
}

std::vector<TOutlineContour> TGdiInstalledFonts::GlyphOutline(const TInstalledFontRequest& font,
                                                              std::uint32_t character) {
  std::vector<TOutlineContour> contours;
  TFontContext context(font, -kEmUnits);
  if (!context.Context() || character > 0xFFFF) return contours;
  MAT2 matrix{};
  matrix.eM11.value = 1;
  matrix.eM22.value = 1;
  GLYPHMETRICS metrics{};
  const DWORD size =
      GetGlyphOutlineW(context.Context(), character, GGO_NATIVE | GGO_UNHINTED, &metrics, 0, nullptr, &matrix);
  if (size == 0 || size == GDI_ERROR) return contours;
  std::vector<std::uint8_t> buffer(size);
  if (GetGlyphOutlineW(context.Context(), character, GGO_NATIVE | GGO_UNHINTED, &metrics, size, buffer.data(),
                       &matrix) == GDI_ERROR)
    return contours;
  // TTPOLYGONHEADER records, each followed by its TTPOLYCURVE records.
  std::size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
    TTPOLYGONHEADER header;
    std::memcpy(&header, buffer.data() + at, sizeof header);
    if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof header || at + header.cb > buffer.size()) break;
    TOutlineContour contour;
    contour.StartX = FixedValue(header.pfxStart.x);
    contour.StartY = FixedValue(header.pfxStart.y);
    double cx = contour.StartX, cy = contour.StartY;
    std::size_t curve = at + sizeof header;
    const std::size_t end = at + header.cb;
    while (curve + 4 <= end) {
      WORD type, count;
      std::memcpy(&type, buffer.data() + curve, 2);
      std::memcpy(&count, buffer.data() + curve + 2, 2);
      const std::size_t pointsAt = curve + 4;
      if (pointsAt + std::size_t(count) * sizeof(POINTFX) > end) break;
      std::vector<std::pair<double, double>> points(count);
      for (WORD i = 0; i < count; ++i) {
        POINTFX p;
        std::memcpy(&p, buffer.data() + pointsAt + i * sizeof(POINTFX), sizeof p);
        points[i] = {FixedValue(p.x), FixedValue(p.y)};
      }
      if (type == TT_PRIM_LINE) {
        for (const auto& [x, y] : points) {
          contour.Segments.push_back({false, 0, 0, 0, 0, x, y});
          cx = x, cy = y;
        }
      } else if (type == TT_PRIM_QSPLINE) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
          const auto [qx, qy] = points[i];
          double ex = points[i + 1].first, ey = points[i + 1].second;
          if (i + 2 < points.size()) ex = (qx + ex) / 2, ey = (qy + ey) / 2;
          contour.Segments.push_back(
              {true, (2 * qx + cx) / 3, (2 * qy + cy) / 3, (2 * qx + ex) / 3, (2 * qy + ey) / 3, ex, ey});
          cx = ex, cy = ey;
        }
      } else if (type == TT_PRIM_CSPLINE) {
        // Fonts with PostScript outlines come as cubic segments.
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
          contour.Segments.push_back({true, points[i].first, points[i].second, points[i + 1].first,
                                      points[i + 1].second, points[i + 2].first, points[i + 2].second});
          cx = points[i + 2].first, cy = points[i + 2].second;
        }
      }
      curve = pointsAt + std::size_t(count) * sizeof(POINTFX);
    }
    contours.push_back(std::move(contour));
    at = end;
  }
  return contours;
}

}  // namespace pdf::fonts
