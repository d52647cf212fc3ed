#pragma once

#include "pdf/images/image_decoder.h"
#include "pdf/paint/gdiplus_settings.h"

namespace pdf::images {

// The image decoder's GDI+ steps, each through a short-lived painter on a
// bitmap of its own.
class TGdiPlusImageServices : public TImageServices {
 public:
  explicit TGdiPlusImageServices(paint::TGDIPlusSettings settings = {}) : FGDIPlusSettings(std::move(settings)) {}
  std::vector<std::uint8_t> TranscodeToPng(std::span<const std::uint8_t> encoded) override;
  bool ApplyICCProfile(paint::TPixelImage& pixels, std::span<const std::uint8_t> profile) override;

 private:
  paint::TGDIPlusSettings FGDIPlusSettings;
};

// The process's services with the default settings, or null when GDI+ can't
// transcode a blank one-bit BMP to PNG. The probe runs once a process.
TImageServices* GdiPlusImageServices();

}  // namespace pdf::images
