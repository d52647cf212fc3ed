/*
 * Checks the arithmetic behind printing and scrolling without a window. SlicePage cuts a page that
 * is scaled to the printer's width into strips no higher than a printer page. The scroll model
 * takes ranges and flags first; Fit then works out from the client size and the bar sizes which
 * bars show, how large the view is and where positions must be pulled back. The remaining helpers
 * split smooth moves, bring a span into view and mirror positions.
 */
#include <gtest/gtest.h>

#include "pdf_viewer/print_slices.h"
#include "pdf_viewer/scroll_model.h"

namespace pdf_viewer {
namespace {

TEST(PrintSlices, AnA4PageAt200DpiTakesTwoPrinterPages) {
  const auto slices = SlicePage(1653, 2339, 4960, 7016);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].SourceTop, 0);
  // The scale is 4960 / 1653, just over 3, and 7016 / 3.0006 allows 2338 whole rows. The one row
  // left over needs a second page, 3 pixels high.
  EXPECT_EQ(slices[0].SourceBottom, 2338);
  EXPECT_EQ(slices[0].DestHeight, static_cast<int>(2338 * (4960.0 / 1653)));
  EXPECT_EQ(slices[1].SourceTop, 2338);
  EXPECT_EQ(slices[1].SourceBottom, 2339);
  EXPECT_EQ(slices[1].DestHeight, static_cast<int>(4960.0 / 1653));
}

TEST(PrintSlices, ALandscapePageFitsOnePortraitPage) {
  const auto slices = SlicePage(2339, 1653, 4960, 7016);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].SourceBottom, 1653);
  // Scaled by about 2.12 the page is 3505 high, well within 7016.
  EXPECT_EQ(slices[0].DestHeight, static_cast<int>(1653 * (4960.0 / 2339)));
}

TEST(PrintSlices, SlicesAreAtLeastOneRowAndEmptyInputPrintsNothing) {
  // Each source row becomes 10000 high on a page 1 high, so no whole row fits. The slice is raised
  // to one row, since slices of none would never reach the end.
  EXPECT_EQ(SlicePage(1, 5, 10000, 1).size(), 5u);
  EXPECT_TRUE(SlicePage(0, 10, 100, 100).empty());
  EXPECT_TRUE(SlicePage(10, 10, 0, 100).empty());
}

TEST(ScrollModel, BarsShowOnlyWhenTheContentIsLarger) {
  TScrollModel model;
  model.Vertical.Range = 400;
  model.Horizontal.Range = 600;
  // The horizontal range equals the client width exactly, which must not bring up a bar.
  model.Fit(600, 500, 17, 17);
  EXPECT_FALSE(model.Vertical.Shown());
  EXPECT_FALSE(model.Horizontal.Shown());
  model.Vertical.SetPosition(50);
  EXPECT_EQ(model.Vertical.Position, 0);
}

TEST(ScrollModel, OneBarCanMakeTheOtherNeeded) {
  TScrollModel model;
  model.Vertical.Range = 490;
  model.Horizontal.Range = 700;
  // 700 is wider than 600, so the horizontal bar shows and takes 17 from the height. The 490 that
  // fitted into 500 don't fit into 483, and the vertical bar in turn leaves a width of 583.
  model.Fit(600, 500, 17, 17);
  EXPECT_TRUE(model.Horizontal.Shown());
  EXPECT_TRUE(model.Vertical.Shown());
  EXPECT_EQ(model.Vertical.ViewSize, 483);
  EXPECT_EQ(model.Horizontal.CalculatedRange(), 700 - 583);
}

TEST(ScrollModel, PositionsClampIntoTheRangeAlsoPast32767) {
  TScrollModel model;
  model.Vertical.Range = 100000;
  model.Fit(800, 600, 17, 17);
  EXPECT_TRUE(model.Vertical.SetPosition(200000));
  EXPECT_EQ(model.Vertical.Position, 100000 - 600);
  EXPECT_TRUE(model.Vertical.SetPosition(-5));
  EXPECT_EQ(model.Vertical.Position, 0);
  // The result tells whether the position moved, not whether the value was valid.
  EXPECT_FALSE(model.Vertical.SetPosition(0));
  // Written past SetPosition to leave a stale value behind; Fit has to pull it back to 1000 - 600.
  model.Vertical.Position = 99000;
  model.Vertical.Range = 1000;  // the document shrank
  model.Fit(800, 600, 17, 17);
  EXPECT_EQ(model.Vertical.Position, 400);
}

}  // namespace
}  // namespace pdf_viewer

namespace pdf_viewer {
namespace {

TEST(ScrollModel, SmoothMovesAreEqualStepsAndTheRemainder) {
  // Divides without a remainder, so no extra step follows.
  EXPECT_EQ(SmoothSteps(8, kLineDivisions), (std::vector<int>{2, 2, 2, 2}));
  // -100 / 12 is cut towards zero to -8; twelve of these make -96, and a last step of -4 completes
  // the move.
  EXPECT_EQ(SmoothSteps(-100, kPageDivisions), (std::vector<int>{-8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -4}));
  // A move shorter than its divisions has steps of 0 and arrives entirely with the remainder.
  EXPECT_EQ(SmoothSteps(3, kLineDivisions), (std::vector<int>{0, 0, 0, 0, 3}));
}

TEST(ScrollModel, SmoothLineStepIsATenthOfThePageStep) {
  TScrollModel model;
  model.Vertical.Smooth = true;
  model.Vertical.Range = 5000;
  model.Fit(800, 600, 17, 17);
  // Nine tenths of the view of 600 is 540, a tenth of that 54. The horizontal axis isn't smooth
  // and keeps 8.
  EXPECT_EQ(model.Vertical.Increment, 600 * 9 / 10 / 10);
  EXPECT_EQ(model.Horizontal.Increment, 8);
}

}  // namespace
}  // namespace pdf_viewer

namespace pdf_viewer {
namespace {

TEST(ScrollModel, RangesFollowTheLogicSizeUntilOneIsSetDirectly) {
  TScrollModel model;
  // A negative size counts as 0.
  model.SetLogicSize(900, -5);
  EXPECT_EQ(model.Horizontal.Range, 900);
  EXPECT_EQ(model.Vertical.Range, 0);
  model.ScaleRanges(3, 2);  // ranges that follow the logical size are set anew by the owner
  EXPECT_EQ(model.Horizontal.Range, 900);
  // Ends the following for both axes, so the horizontal range keeps its 900 below and is scaled to
  // 1350 as well.
  model.SetRange(TScrollBarKind::Vertical, 400);
  EXPECT_FALSE(model.AutoRange);
  model.SetLogicSize(100, 100);
  EXPECT_EQ(model.Horizontal.Range, 900);
  EXPECT_EQ(model.Vertical.Range, 400);
  model.ScaleRanges(3, 2);
  EXPECT_EQ(model.Horizontal.Range, 1350);
  EXPECT_EQ(model.Vertical.Range, 600);
  model.ScaleRanges(1, 3);
  EXPECT_EQ(model.Vertical.Range, 200);
}

TEST(ScrollModel, AHiddenBarNeitherScrollsNorTakesRoom) {
  TScrollModel model;
  model.SetLogicSize(2000, 2000);
  model.Vertical.Visible = false;
  model.Fit(600, 500, 17, 17);
  EXPECT_FALSE(model.Vertical.Shown());
  EXPECT_EQ(model.Horizontal.ViewSize, 600);
  // The height is 500 less the horizontal bar's 17, while the width stays whole because the hidden
  // bar takes none.
  EXPECT_EQ(model.Vertical.ViewSize, 483);
  EXPECT_FALSE(model.Vertical.SetPosition(100));
}

// The colour and the ParentColor flag move together: setting either one has to bring the other
// into line.
TEST(ScrollModel, ASetColourReplacesTheSystemsUntilParentColourIsBack) {
  TScrollAxis axis;
  EXPECT_TRUE(axis.ParentColor);
  EXPECT_EQ(axis.Look.Color, 0xFF000014u);
  axis.SetColor(0x0000FF);
  EXPECT_FALSE(axis.ParentColor);
  axis.SetParentColor(true);
  EXPECT_EQ(axis.Look.Color, kButtonHighlight);
}

TEST(ScrollIntoView, BringsTheSpanAndItsMarginIntoTheView) {
  // Low and High are measured from the top of the view, which stands at 500 and is 400 high.
  // Below: 500 + 560 + 10 - 400 = 670. Too tall: 500 + 380 - 10 = 870, as aligning the bottom at
  // 910 would hide the top.
  struct TCase {
    int Low, High, Margin, Expected;
  } cases[] = {
      {100, 200, 10, 500},  // inside: stays
      {-50, 30, 10, 440},   // above: its top and margin at the top
      {450, 560, 10, 670},  // below: its bottom and margin at the bottom
      {380, 800, 10, 870},  // taller than the view: its top shows
      {0, 400, 0, 500},     // exactly the view
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PositionToShow(500, c.Low, c.High, c.Margin, 400), c.Expected) << c.Low << ".." << c.High;
}

TEST(RightToLeft, MirrorsWithinTheWiderOfClientAndRange) {
  // 1000 - 10 - 50; in the next line the client width of 300 is the wider one, giving 240.
  // Mirroring twice leads back to the start.
  EXPECT_EQ(MirroredLeft(10, 50, 300, 1000), 940);
  EXPECT_EQ(MirroredLeft(10, 50, 300, 100), 240);
  EXPECT_EQ(MirroredLeft(MirroredLeft(10, 50, 300, 1000), 50, 300, 1000), 10);
  TScrollAxis axis;
  axis.Range = 1000;
  axis.ViewSize = 400;
  // The furthest position is 1000 - 400, and mirroring counts back from it.
  EXPECT_EQ(MirroredPosition(axis, 0), 600);  // the start is at the right end
  EXPECT_EQ(MirroredPosition(axis, 600), 0);
}

}  // namespace
}  // namespace pdf_viewer
