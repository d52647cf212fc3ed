/*
 * Arranges pages in one or two columns and works out which parts of them a scrolled view shows.
 * The surface, pages and modes are set first; Layout then computes the slots and the logical size,
 * and PlanPaint reads those slots. The setters don't lay out again, so Layout has to follow them
 * before the next paint. Pictures are held only as a cache: PlanPaint drops those out of view and
 * asks Supplier for missing ones.
 */
#include "pdf_viewer/page_layout.h"

#include <algorithm>

namespace pdf_viewer {

namespace {

int Trunc(double value) { return static_cast<int>(value); }

}  // namespace

// Centres the picture in its slot: a slot 110 wide at x = 0 with a picture 100 wide puts it at
// 5..105. SlotWidth, SlotHeight and the drawn size must be set before the call.
void TMyImageRect::Place(int x, int y) {
  SlotRect = {x, y, x + SlotWidth, y + SlotHeight};
  ImageRect.Left = x + (SlotWidth - DrawnWidth) / 2;
  ImageRect.Top = y + (SlotHeight - DrawnHeight) / 2;
  ImageRect.Right = ImageRect.Left + DrawnWidth;
  ImageRect.Bottom = ImageRect.Top + DrawnHeight;
  // A mere move keeps the scaled picture, which makes placing a slot a second time cheap.
  if (!Empty() && Scaled.Width() == DrawnWidth && Scaled.Height() == DrawnHeight) return;
  RebuildScaled();
}

void TMyImageRect::RebuildScaled() { Scaled = StretchBitmapSmooth(Full, DrawnWidth, DrawnHeight); }

void TMyImageRect::DropCache() {
  Full.Clear();
  Scaled.Clear();
}

void TPageColumn::SetSurface(int width, int height) {
  FSurfaceWidth = std::max(width, 0);
  FSurfaceHeight = std::max(height, 0);
}

TMyImageRect& TPageColumn::AddPage(int width, int height) {
  TMyImageRect& slot = FSlots.emplace_back();
  slot.Index = Count() - 1;
  slot.SourceWidth = width;
  slot.SourceHeight = height;
  return slot;
}

void TPageColumn::SetPageBitmap(int index, const TPageBitmap& bitmap) {
  if (index < 0 || index >= Count() || bitmap.Empty()) return;
  TMyImageRect& slot = Slot(index);
  // A picture of another size is ignored, because the layout was computed from the size given to
  // AddPage.
  if (bitmap.Width() != slot.SourceWidth || bitmap.Height() != slot.SourceHeight) return;
  slot.Full = bitmap;
  slot.RebuildScaled();
}

// Returns whether the mode changed, so a caller can skip a needless Layout.
bool TPageColumn::SetFitMode(TFitMode mode) {
  if (mode == FFitMode) return false;
  FFitMode = mode;
  return true;
}

// Going back to one column doesn't restore the Original fit that was replaced here.
bool TPageColumn::SetPageMode(TPageMode mode) {
  if (mode == FPageMode) return false;
  FPageMode = mode;
  // Two pages across are always fitted.
  if (mode == TPageMode::Double && FFitMode == TFitMode::Original) FFitMode = TFitMode::Page;
  return true;
}

// Sizes and places slot i at (x, y), then moves x and y to the next slot. Slots must come in
// order, since a right-hand page builds on the left one's finished slot.
void TPageColumn::LayoutSlot(std::size_t i, int& x, int& y) {
  TMyImageRect& slot = FSlots[i];
  TMyImageRect* left = PagesPerRow() == 2 && i % 2 == 1 ? &FSlots[i - 1] : nullptr;
  const int available = (FSurfaceWidth - PagesPerRow() * kPageGap) / PagesPerRow();
  const int availableHeight = FSurfaceHeight - kPageGap;
  const double sw = slot.SourceWidth, sh = slot.SourceHeight;
  if (FFitMode == TFitMode::Original) {
    slot.SlotWidth = std::max(slot.SourceWidth, available) + kPageGap;
    slot.DrawnWidth = slot.SourceWidth;
    slot.DrawnHeight = slot.SourceHeight;
    slot.SlotHeight = slot.SourceHeight + kPageGap;
  } else {
    // The right page takes what the left one leaves, so an odd pixel isn't lost: 901 pixels to
    // share become 450 and 451.
    const int g = std::max(left ? FSurfaceWidth - left->SlotWidth - kPageGap : available, 0);
    double s = g / sw;
    if (FFitMode == TFitMode::Page) s = std::min(s, (availableHeight - kPageGap) / sh);
    // Pages shrink but are never enlarged, and a surface too small gives 0 instead of a negative
    // scale. An 800 x 1200 page with 400 x 300 available gets min(0.5, 0.25) and is drawn 200 x
    // 300.
    s = std::clamp(s, 0.0, 1.0);
    slot.DrawnWidth = Trunc(sw * s);
    slot.DrawnHeight = Trunc(s * sh);
    slot.SlotWidth = g + kPageGap;
    slot.SlotHeight = slot.DrawnHeight + kPageGap;
    if (left) {
      if (slot.SlotHeight < left->SlotHeight) {
        slot.SlotHeight = left->SlotHeight;
      } else if (left->SlotHeight < slot.SlotHeight) {
        left->SlotHeight = slot.SlotHeight;
        // The left page is already placed, so when its slot grows to the row's height it has to be
        // centred again.
        left->Place(left->SlotRect.Left, left->SlotRect.Top);
      }
    }
  }
  slot.Place(x, y);
  if (PagesPerRow() == 1) {
    y += slot.SlotHeight;
  } else if (i % 2 == 1) {
    y += slot.SlotHeight;
    x = 0;
  } else {
    x += slot.SlotWidth;
  }
}

void TPageColumn::Layout() {
  int x = 0, y = 0, maxWidth = 0;
  for (std::size_t i = 0; i < FSlots.size(); ++i) {
    LayoutSlot(i, x, y);
    maxWidth = std::max(maxWidth, FSlots[i].SlotWidth);
  }
  if (PagesPerRow() == 1) {
    // One column width, every page centred in it.
    for (TMyImageRect& slot : FSlots) {
      // Only known after the first pass, as a later page may be the widest. The drawn size stays,
      // so only the position changes.
      if (slot.SlotWidth >= maxWidth) continue;
      slot.SlotWidth = maxWidth;
      slot.Place(slot.SlotRect.Left, slot.SlotRect.Top);
    }
  }
  FLogicWidth = std::max(maxWidth, FSurfaceWidth);
  // Taken from the last slot, not from y, which hasn't moved past a left page without a partner.
  FLogicHeight = FSlots.empty() ? FSurfaceHeight : FSlots.back().SlotRect.Bottom;
}

std::vector<TPageBlit> TPageColumn::PlanPaint(int x, int y) {
  const TRect view{x, y, x + FSurfaceWidth, y + FSurfaceHeight};
  std::vector<TPageBlit> blits;
  FFirstVisible = -1;
  // The supplier may add pages while we walk, so go by index.
  for (int i = 0; i < Count(); ++i) {
    if (!Slot(i).SlotRect.Overlaps(view)) {
      Slot(i).DropCache();
      continue;
    }
    // Set even if only the gap around the page is in view.
    if (FFirstVisible < 0) FFirstVisible = i;
    const TRect image = Slot(i).ImageRect;
    const TRect clip{std::max(view.Left, image.Left), std::max(view.Top, image.Top), std::min(view.Right, image.Right),
                     std::min(view.Bottom, image.Bottom)};
    if (clip.Width() <= 0 || clip.Height() <= 0) continue;
    if (Slot(i).Empty() && Supplier) Supplier(i);
    // Looked up after the supplier ran, since it may have added pages. A page still empty is left
    // out and requested again at the next paint.
    const TMyImageRect& slot = Slot(i);
    if (slot.Empty()) continue;
    // Offsets within the scaled picture come first, then those in the view, then the size. With
    // the view's top at 300 and a picture at 250..850, the blit starts 50 rows into the picture,
    // at row 0 of the view.
    blits.push_back({i, clip.Left - image.Left, clip.Top - image.Top, clip.Left - view.Left, clip.Top - view.Top,
                     clip.Width(), clip.Height()});
  }
  return blits;
}

// A positive delta scrolls up, hence the negative step. One notch of 120 moves by 20, a faster
// turn such as 240 by 100.
int WheelStep(int delta) {
  if (delta > 120) return -100;
  if (delta > 0) return -20;
  if (delta >= -120) return 20;
  return 100;
}

}  // namespace pdf_viewer
