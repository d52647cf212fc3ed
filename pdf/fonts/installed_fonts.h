#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pdf::fonts {

struct TInstalledFontRequest {
  std::string Family;  // in the system's code page, as the system lists it
  bool Bold = false;
  bool Italic = false;
  int CharSet = 1;  // a Windows character set: 1 default, 128, 129, 134, 136
};

// One outline segment of an installed font's glyph, in units of its em / 1000,
// y upwards. Lines use X3/Y3; cubic curves all six.
struct TOutlineSegment {
  bool Curve = false;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
};
struct TOutlineContour {
  double StartX = 0, StartY = 0;
  std::vector<TOutlineSegment> Segments;
};

// What the font code needs of the fonts installed on the machine. The
// product implements it on GDI; tests implement it on font files.
class TInstalledFonts {
 public:
  virtual ~TInstalledFonts() = default;
  // Sorted family names for a character set, vertical (@) fonts left out.
  virtual const std::vector<std::string>& Families(int charSet) = 0;
  // The font file of the installed font (the whole file for a font
  // collection, with the font's own offset in collectionBias); empty when the
  // system returns none.
  virtual std::vector<std::uint8_t> FontData(const TInstalledFontRequest& font, std::uint32_t& collectionBias) = 0;
  // The outline of one character through the system's glyph outlines.
  virtual std::vector<TOutlineContour> GlyphOutline(const TInstalledFontRequest& font, std::uint32_t character) = 0;
};

}  // namespace pdf::fonts
