#include <gtest/gtest.h>

#include "pdf_viewer/print_slices.h"
#include "pdf_viewer/scroll_model.h"

namespace pdf_viewer {
namespace {

TEST(PrintSlices, AnA4PageAt200DpiTakesTwoPrinterPages) {
  const auto slices = SlicePage(1653, 2339, 4960, 7016);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].SourceTop, 0);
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
  EXPECT_EQ(slices[0].DestHeight, static_cast<int>(1653 * (4960.0 / 2339)));
}

TEST(PrintSlices, SlicesAreAtLeastOneRowAndEmptyInputPrintsNothing) {
  EXPECT_EQ(SlicePage(1, 5, 10000, 1).size(), 5u);
  EXPECT_TRUE(SlicePage(0, 10, 100, 100).empty());
  EXPECT_TRUE(SlicePage(10, 10, 0, 100).empty());
}

TEST(ScrollModel, BarsShowOnlyWhenTheContentIsLarger) {
  TScrollModel model;
  model.Vertical.Range = 400;
  model.Horizontal.Range = 600;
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
  model.Fit(600, 500, 17, 17);
  EXPECT_TRUE(model.Horizontal.Shown());
  EXPECT_TRUE(model.Vertical.Shown());
  EXPECT_EQ(model.Vertical.Visible, 483);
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
  EXPECT_FALSE(model.Vertical.SetPosition(0));
  model.Vertical.Position = 99000;
  model.Vertical.Range = 1000;  // the document shrank
  model.Fit(800, 600, 17, 17);
  EXPECT_EQ(model.Vertical.Position, 400);
}

}  // namespace
}  // namespace pdf_viewer
