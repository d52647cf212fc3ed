#pragma once
#include "pdf/fonts/installed_fonts.h"

namespace pdf::fonts {

// The installed fonts of a Windows machine, through GDI: families by
// EnumFontFamiliesExA, font files by GetFontData and outlines by
// GetGlyphOutlineW. The family lists are made once a character set and kept
// while the library is loaded.
class TGdiInstalledFonts : public TInstalledFonts {
 public:
  const std::vector<std::string>& Families(int charSet) override;
  std::vector<std::uint8_t> FontData(const TInstalledFontRequest& request, std::uint32_t& bias) override;
  std::vector<TOutlineContour> GlyphOutline(const TInstalledFontRequest& font, std::uint32_t character) override;
};

}  // namespace pdf::fonts
