#pragma once

#include <functional>
#include <vector>

#include "pdf_viewer/page_bitmap.h"

namespace pdf_viewer {

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Overlaps(const TRect& other) const {
    return Left < other.Right && other.Left < Right && Top < other.Bottom && other.Top < Bottom;
  }
};

enum class TFitMode { Page = 0, Width = 1, Original = 2 };
enum class TPageMode { Single = 0, Double = 1 };

constexpr int kPageGap = 12;

// One page's place in the column: its size, where it sits in logical
// (scrolled) coordinates and, while it is in view, its bitmaps.
struct TMyImageRect {
  int Index = 0;
  int SourceWidth = 0, SourceHeight = 0;
  int SlotWidth = 0, SlotHeight = 0;
  int DrawnWidth = 0, DrawnHeight = 0;
  TRect SlotRect, ImageRect;
  TPageBitmap Full, Scaled;

  bool Empty() const { return Full.Empty() || Scaled.Empty(); }
  void Place(int x, int y);
  void RebuildScaled();
  void DropCache();
};

// A part of a page's scaled bitmap to copy onto the surface.
struct TPageBlit {
  int Slot;
  int SourceX, SourceY;  // in the slot's scaled bitmap
  int TargetX, TargetY;  // on the surface
  int Width, Height;
};

// The pages of a document as a column, one or two a row, 12 pixels apart.
// It holds only what is in view; pages out of view are asked for again
// through the supplier when they come back.
class TPageColumn {
 public:
  using TSupplier = std::function<void(int pageIndex)>;

  void SetSurface(int width, int height);
  int SurfaceWidth() const { return FSurfaceWidth; }
  int SurfaceHeight() const { return FSurfaceHeight; }

  TMyImageRect& AddPage(int width, int height);
  void ClearPages() { FSlots.clear(); }
  int Count() const { return static_cast<int>(FSlots.size()); }
  TMyImageRect& Slot(int index) { return FSlots.at(static_cast<std::size_t>(index)); }
  // Ignored unless the bitmap is exactly the size of the index's page.
  void SetPageBitmap(int index, const TPageBitmap& bitmap);

  TFitMode FitMode() const { return FFitMode; }
  TPageMode PageMode() const { return FPageMode; }
  // True when the mode changed (and the layout must be redone).
  bool SetFitMode(TFitMode mode);
  bool SetPageMode(TPageMode mode);

  void Layout();
  int LogicWidth() const { return FLogicWidth; }
  int LogicHeight() const { return FLogicHeight; }

  // The copies that paint the view whose top left is at (x, y); fetches the
  // pages that came into view, drops those that left it. FirstVisible is
  // the first page found in view, or -1.
  std::vector<TPageBlit> PlanPaint(int x, int y);
  int FirstVisible() const { return FFirstVisible; }

  TSupplier Supplier;

 private:
  int PagesPerRow() const { return FPageMode == TPageMode::Double ? 2 : 1; }
  void LayoutSlot(std::size_t i, int& x, int& y);

  std::vector<TMyImageRect> FSlots;
  TFitMode FFitMode = TFitMode::Width;
  TPageMode FPageMode = TPageMode::Single;
  int FSurfaceWidth = 0, FSurfaceHeight = 0;
  int FLogicWidth = 0, FLogicHeight = 0;
  int FFirstVisible = -1;
};

// Scroll step of one mouse-wheel notch: up is negative.
int WheelStep(int delta);

}  // namespace pdf_viewer
