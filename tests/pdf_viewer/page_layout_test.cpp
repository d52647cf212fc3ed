/*
 * Checks where a column of pages puts its slots, which bitmaps a paint asks for and gives up, and
 * how far a wheel turn scrolls. Surface, pages and modes are set first; Layout turns them into
 * slots, and PlanPaint works from those slots, calling Supplier for pages in view that have no
 * bitmap. A slot is at least 12 pixels larger than its drawn page in both directions.
 */
#include "pdf_viewer/page_layout.h"

#include <gtest/gtest.h>

namespace pdf_viewer {
namespace {

// Gives all three colour bytes the same value; the tests here look at a bitmap's size, not its
// picture.
TPageBitmap Filled(int width, int height, std::uint8_t value) {
  TPageBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) std::fill(bitmap.Row(y), bitmap.Row(y) + width * 3, value);
  return bitmap;
}

// Leaves out Layout on purpose, so a test can still choose its modes before the slots are worked
// out.
TPageColumn Column(int surfaceWidth, int surfaceHeight, std::initializer_list<std::pair<int, int>> pages) {
  TPageColumn column;
  column.SetSurface(surfaceWidth, surfaceHeight);
  for (auto [w, h] : pages) column.AddPage(w, h);
  return column;
}

TEST(PageLayout, FitWidthShrinksToTheAvailableWidth) {
  TPageColumn column = Column(1000, 700, {{1653, 2339}});
  column.Layout();
  const TMyImageRect& slot = column.Slot(0);
  EXPECT_EQ(slot.SlotWidth, 1000);
  // 1000 less the gap of 12. The height follows in whole numbers: 2339 * 988 / 1653 = 1398, which
  // makes the slot 1410 high.
  EXPECT_EQ(slot.DrawnWidth, 988);
  EXPECT_EQ(slot.DrawnHeight, 2339 * 988 / 1653);
  EXPECT_EQ(slot.SlotHeight, slot.DrawnHeight + 12);
  EXPECT_EQ(column.LogicHeight(), slot.SlotHeight);
  EXPECT_EQ(column.LogicWidth(), 1000);
}

// The surface has room for a larger page in both directions, so a scale that isn't capped at 1
// would show up here.
TEST(PageLayout, NoModeEnlargesAPage) {
  for (TFitMode mode : {TFitMode::Page, TFitMode::Width, TFitMode::Original}) {
    TPageColumn column = Column(1000, 2000, {{300, 400}});
    column.SetFitMode(mode);
    column.Layout();
    const TMyImageRect& slot = column.Slot(0);
    EXPECT_EQ(slot.DrawnWidth, 300) << static_cast<int>(mode);
    EXPECT_EQ(slot.DrawnHeight, 400) << static_cast<int>(mode);
    // Centred in a slot of the available width plus the gap.
    EXPECT_EQ(slot.SlotWidth, 1000) << static_cast<int>(mode);
    EXPECT_EQ(slot.ImageRect.Left, (1000 - 300) / 2) << static_cast<int>(mode);
  }
}

TEST(PageLayout, FitPageShowsTheWholePage) {
  TPageColumn column = Column(1000, 512, {{1653, 2339}, {1653, 2339}});
  column.SetFitMode(TFitMode::Page);
  column.Layout();
  // The height available is 512 less twice the gap of 12.
  const double s = 488.0 / 2339;
  // Computed the same way as the layout and not written as 488: the product may land just below
  // it, and the cast cuts off the fraction.
  EXPECT_EQ(column.Slot(0).DrawnHeight, static_cast<int>(s * 2339));
  EXPECT_EQ(column.Slot(0).DrawnWidth, static_cast<int>(1653 * s));
  // Slots touch; the gap between pages is part of the slots themselves.
  EXPECT_EQ(column.Slot(1).SlotRect.Top, column.Slot(0).SlotRect.Bottom);
}

TEST(PageLayout, TwoAcrossShareARowAsHighAsTheTaller) {
  TPageColumn column = Column(1012, 700, {{400, 300}, {400, 600}, {400, 300}});
  column.SetPageMode(TPageMode::Double);
  column.Layout();
  const TMyImageRect &a = column.Slot(0), &b = column.Slot(1), &c = column.Slot(2);
  EXPECT_EQ(a.SlotRect.Top, 0);
  EXPECT_EQ(b.SlotRect.Top, 0);
  EXPECT_EQ(b.SlotRect.Left, a.SlotRect.Right);
  // The taller page decides: 600 + 12. Its neighbour gets the same slot height and is centred with
  // 156 pixels above it.
  EXPECT_EQ(a.SlotHeight, 612);
  EXPECT_EQ(b.SlotHeight, 612);
  EXPECT_EQ(a.ImageRect.Top, (612 - 300) / 2);  // the lower page is centred in the row
  // The third page starts a new row at the left edge, right below the first at 612.
  EXPECT_EQ(c.SlotRect.Left, 0);
  EXPECT_EQ(c.SlotRect.Top, 612);
}

TEST(PageLayout, TwoAcrossTurnOriginalSizeIntoFitPage) {
  TPageColumn column;
  column.SetFitMode(TFitMode::Original);
  // The result says whether the mode changed, so asking for the same mode again gives false. The
  // fit mode changes along with it.
  EXPECT_TRUE(column.SetPageMode(TPageMode::Double));
  EXPECT_EQ(column.FitMode(), TFitMode::Page);
  EXPECT_FALSE(column.SetPageMode(TPageMode::Double));
}

TEST(PageLayout, SingleColumnCentresNarrowPagesInTheWidestSlot) {
  TPageColumn column = Column(500, 700, {{300, 400}, {2000, 400}});
  column.SetFitMode(TFitMode::Original);
  column.Layout();
  // The widest page sets the slot width for all: 2000 + 12, well past the surface of 500. The
  // narrow page then starts at 856.
  EXPECT_EQ(column.Slot(0).SlotWidth, 2012);
  EXPECT_EQ(column.Slot(0).ImageRect.Left, (2012 - 300) / 2);
  EXPECT_EQ(column.LogicWidth(), 2012);
}

// The gap alone is larger than this surface, so the room for a page would be negative and has to
// stop at 0. A page without an area yields nothing to paint.
TEST(PageLayout, ATinySurfaceDrawsNothingRatherThanNegativeSizes) {
  TPageColumn column = Column(5, 5, {{100, 100}});
  column.SetFitMode(TFitMode::Page);
  column.Layout();
  EXPECT_EQ(column.Slot(0).DrawnWidth, 0);
  EXPECT_EQ(column.Slot(0).DrawnHeight, 0);
  EXPECT_TRUE(column.PlanPaint(0, 0).empty());
}

TEST(PageLayout, EmptyColumnIsAsHighAsTheSurface) {
  TPageColumn column = Column(640, 480, {});
  column.Layout();
  EXPECT_EQ(column.LogicHeight(), 480);
  EXPECT_EQ(column.LogicWidth(), 640);
}

TEST(PagePaint, FetchesPagesInViewAndDropsThoseThatLeave) {
  // At a width of 412 the pages keep their 400 pixels, so the supplied bitmaps have just the drawn
  // size that SetPageBitmap accepts.
  TPageColumn column = Column(412, 300, {{400, 400}, {400, 400}, {400, 400}});
  std::vector<int> asked;
  // Delivers the bitmap while PlanPaint is still running, so the page can be painted in the same
  // call.
  column.Supplier = [&](int index) {
    asked.push_back(index);
    column.SetPageBitmap(index, Filled(400, 400, 200));
  };
  column.Layout();
  auto blits = column.PlanPaint(0, 0);
  EXPECT_EQ(asked, std::vector<int>{0});
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].TargetY, 6);
  // The page begins 6 pixels down, half the gap, which leaves 294 of the 300 rows.
  EXPECT_EQ(blits[0].Height, 294);
  EXPECT_EQ(column.FirstVisible(), 0);

  // The view covers 500 to 800 and the second slot 412 to 824. Page 0 is out of sight, so its
  // bitmap is dropped and must be asked for anew later.
  blits = column.PlanPaint(0, 500);  // page 1 only
  EXPECT_TRUE(column.Slot(0).Empty());
  EXPECT_EQ(column.FirstVisible(), 1);
  column.PlanPaint(0, 0);  // back again: asked for again
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 0}));
}

TEST(PagePaint, AWideShortPageScrolledSidewaysStaysVisible) {
  // No corner of the page lies in the view and no corner of the view in
  // the page, yet they overlap.
  TPageColumn column = Column(200, 300, {{3000, 100}});
  // Original size is needed here: fitting the width would shrink the page to the view and leave
  // nothing to scroll sideways.
  column.SetFitMode(TFitMode::Original);
  column.Supplier = [&](int index) { column.SetPageBitmap(index, Filled(3000, 100, 10)); };
  column.Layout();
  const auto blits = column.PlanPaint(1000, 0);
  ASSERT_EQ(blits.size(), 1u);
  // The page starts 6 pixels into its slot, so view column 1000 shows page column 994.
  EXPECT_EQ(blits[0].SourceX, 1000 - 6);
  EXPECT_EQ(blits[0].Width, 200);
  EXPECT_EQ(blits[0].Height, 100);
}

TEST(PagePaint, ABitmapOfAnotherSizeIsIgnored) {
  TPageColumn column = Column(412, 300, {{400, 400}});
  column.Layout();
  // One column too wide; the next two are an index past the last page and an empty bitmap. None
  // may be stored or fail.
  column.SetPageBitmap(0, Filled(401, 400, 1));
  column.SetPageBitmap(1, Filled(400, 400, 1));
  column.SetPageBitmap(0, TPageBitmap{});
  EXPECT_TRUE(column.Slot(0).Empty());
  column.SetPageBitmap(0, Filled(400, 400, 1));
  EXPECT_FALSE(column.Slot(0).Empty());
}

TEST(Wheel, StepsByNotchSize) {
  // Beyond 120 in either direction the step is 100, up to and including it 20. A positive delta
  // scrolls up, hence the negative step, and 0 counts as a turn down.
  const std::pair<int, int> cases[] = {{240, -100}, {121, -100}, {120, -20},  {1, -20},
                                       {0, 20},     {-120, 20},  {-121, 100}, {-240, 100}};
  for (auto [delta, step] : cases) EXPECT_EQ(WheelStep(delta), step) << delta;
}

}  // namespace
}  // namespace pdf_viewer
