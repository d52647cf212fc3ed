#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "invoice_recognition/fields/integral_image.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"
#include "invoice_recognition/segment/count_search.h"
#include "invoice_recognition/segment/segment_by_tmatch.h"
#include "tests/invoice_recognition/reference_pages.h"

namespace {

using namespace invoice_recognition;

MImage Blank(int width, int height) {
  MImage image;
  image.Create(1, width, height);
  return image;
}

void Fill(MImage& image, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) image.SetBlack(x, y, true);
}

std::vector<Component> Analyse(const MImage& image) {
  CCCNAnalyzer analyzer;
  analyzer.Analyze(image, 0, 0, image.Width(), image.Height());
  return analyzer.Components();
}

TEST(Components, DropsSpecksAndOnePixelLines) {
  MImage image = Blank(40, 20);
  image.SetBlack(2, 2, true);
  Fill(image, 5, 5, 30, 6);    // one pixel high
  Fill(image, 35, 1, 36, 19);  // one pixel wide
  EXPECT_TRUE(Analyse(image).empty());
}

TEST(Components, DiagonalTouchJoinsAndAUMergesIntoTheEarlierComponent) {
  MImage diagonal = Blank(20, 20);
  Fill(diagonal, 2, 2, 5, 5);
  Fill(diagonal, 5, 5, 8, 8);
  ASSERT_EQ(Analyse(diagonal).size(), 1u);

  MImage u = Blank(20, 20);
  Fill(u, 2, 2, 4, 12);    // left arm, found first
  Fill(u, 10, 4, 12, 12);  // right arm starts lower
  Fill(u, 2, 12, 12, 14);  // the bottom joins them
  const auto components = Analyse(u);
  ASSERT_EQ(components.size(), 1u);
  const Component& c = components[0];
  EXPECT_EQ((Box{c.left, c.top, c.right, c.bottom}), (Box{2, 2, 12, 14}));
  EXPECT_EQ(c.pixels, 20 + 16 + 20);
  EXPECT_EQ(c.seedX, 2);
  EXPECT_EQ(c.seedY, 2);
}

// Random pages labelled at build time by a flood fill: the same components,
// boxes, pixel counts, seeds and order, inside the region only.
TEST(Components, AgreeWithAFloodFillOnNoise) {
  reference_pages::ForEachCase("components", [&](const std::string& stem) {
    const auto gray = reference_pages::Image(stem + ".bmp");
    const std::string expected = reference_pages::Text(stem + ".txt");
    ASSERT_TRUE(gray && !expected.empty()) << stem;
    const MImage image = reference_pages::Bits(*gray);
    std::istringstream lines(expected);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    lines >> x0 >> y0 >> x1 >> y1;
    std::vector<std::array<int, 7>> want;
    for (std::array<int, 7> row{}; lines >> row[0] >> row[1] >> row[2] >> row[3] >> row[4] >> row[5] >> row[6];)
      want.push_back(row);
    CCCNAnalyzer analyzer;
    EXPECT_EQ(analyzer.Analyze(image, x0, y0, x1, y1), 1);
    std::vector<std::array<int, 7>> got;
    for (const Component& c : analyzer.Components())
      got.push_back({c.left, c.top, c.right, c.bottom, c.pixels, c.seedX, c.seedY});
    EXPECT_GT(want.size(), 10u) << stem;
    EXPECT_EQ(got, want) << stem;
  });
}

// The fifth-size, smeared picture of text blocks agrees with the reference
// pixel for pixel, and its prefix sums count it.
TEST(IntegralImage, SmearedPictureAgreesWithTheReference) {
  reference_pages::ForEachCase("smeared", [&](const std::string& stem) {
    const auto page = reference_pages::Image(stem + "_page.bmp");
    const auto expected = reference_pages::Image(stem + "_expected.bmp");
    ASSERT_TRUE(page && expected) << stem;
    const MImage binary = reference_pages::Bits(*page);
    const IntegralImage integral = BuildIntegralImage(binary);
    ASSERT_EQ(integral.width, expected->Width()) << stem;
    ASSERT_EQ(integral.height, expected->Height()) << stem;
    int wrong = 0, black = 0;
    for (int y = 0; y < expected->Height(); ++y)
      for (int x = 0; x < expected->Width(); ++x) {
        const bool want = expected->Row(y)[x] == 0;
        wrong += integral.smeared.Black(x, y) != want ? 1 : 0;
        black += want ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0) << stem;
    EXPECT_GT(black, 100) << stem;
    EXPECT_EQ(integral.Count(-1, -1, integral.width - 1, integral.height - 1), black) << stem;
  });
}

TEST(Components, AnalysesOnlyTheRegionAndAppends) {
  MImage image = Blank(40, 10);
  Fill(image, 2, 2, 6, 8);
  Fill(image, 20, 2, 26, 8);
  CCCNAnalyzer analyzer;
  analyzer.Analyze(image, 10, 0, 40, 10);
  analyzer.Analyze(image, -5, -5, 8, 99);
  ASSERT_EQ(analyzer.Components().size(), 2u);
  EXPECT_EQ(analyzer.Components()[0].left, 20);
  EXPECT_EQ(analyzer.Components()[1].left, 2);
}

TEST(BoxGeometry, FitsLinesAndRefusesShortLines) {
  const auto flat = LineFit({4, 4, 4}, {1, 2, 6});
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->slope, 0);
  EXPECT_EQ(flat->intercept, 3);
  const auto slanted = LineFit({0, 10, 20}, {5, 6, 7});
  EXPECT_FLOAT_EQ(slanted->slope, 0.1f);
  EXPECT_FLOAT_EQ(slanted->intercept, 5.0f);
  EXPECT_FALSE(LineFit({}, {}));
  std::vector<Box> two{{0, 0, 5, 5}, {6, 0, 9, 5}};
  EXPECT_FALSE(LineExtent(two, 100));
  std::vector<Box> three{{20, 10, 30, 40}, {0, 12, 10, 42}, {40, 11, 50, 41}};
  const auto extent = LineExtent(three, 100);
  ASSERT_TRUE(extent);
  EXPECT_EQ(three[0].left, 0);  // sorted
  EXPECT_LE(extent->top, 10);
  EXPECT_GE(extent->bottom, 42);
}

TEST(BoxGeometry, MergesOverlapsAsTheRuleSays) {
  std::vector<Box> merged{{0, 0, 10, 10}, {5, 0, 20, 10}};
  MergeOverlappingBoxes(merged);
  EXPECT_EQ(merged, (std::vector<Box>{{0, 0, 20, 10}}));
  std::vector<Box> apart{{0, 0, 10, 10}, {9, 0, 30, 10}};
  MergeOverlappingBoxes(apart);
  EXPECT_EQ(apart.size(), 2u);
  for (auto boxes : {std::vector<Box>{{2, 2, 5, 5}, {0, 0, 10, 10}}, std::vector<Box>{{0, 0, 10, 10}, {2, 2, 5, 5}}}) {
    MergeContainedBoxes(boxes);
    EXPECT_EQ(boxes, (std::vector<Box>{{0, 0, 10, 10}}));
  }
}

TEST(BoxGeometry, RefiningDropsAFragmentBehindAWideGap) {
  MImage image = Blank(100, 40);
  Fill(image, 10, 10, 13, 30);  // a fragment
  Fill(image, 40, 5, 60, 35);   // the character
  std::vector<Box> boxes{{8, 2, 62, 38}};
  RefineBoxesToInk(image, boxes);
  EXPECT_GE(boxes[0].left, 38);
  EXPECT_LE(boxes[0].right, 61);
  EXPECT_LE(boxes[0].top, 5);
  std::vector<Box> outside{{-20, -20, 500, 500}};
  RefineBoxesToInk(image, outside);  // clipped, no read outside
  EXPECT_GE(outside[0].left, 0);
}

TEST(BoxGeometry, EachBlankRunAfterAWideGapMovesTheCut) {
  // Fragments at columns 1-3 and 34-36, a glyph at 42-79: the wide gap
  // before the second fragment starts the count, and the narrow gap after
  // it moves the cut onto the glyph. Mirrored (column x at 79 - x), the
  // right edge likewise.
  struct TCase {
    std::vector<std::pair<int, int>> inked;  // [from, to)
    int left, right;
  };
  const TCase cases[] = {{{{1, 4}, {34, 37}, {42, 80}}, 42, 79}, {{{76, 79}, {43, 46}, {0, 38}}, 0, 37}};
  for (const TCase& c : cases) {
    MImage image = Blank(120, 40);
    for (const auto& [from, to] : c.inked) Fill(image, from, 10, to, 30);
    std::vector<Box> boxes{{0, 5, 80, 35}};
    RefineBoxesToInk(image, boxes);
    EXPECT_EQ(boxes[0], (Box{c.left, 10, c.right, 29})) << c.left;
  }
}

// Loose boxes around characters with fragments and specks, tightened by the
// reference: the same edges, and no box shrinks onto a fragment.
TEST(BoxGeometry, RefiningAgreesWithTheReference) {
  const auto page = reference_pages::Image("refine_page.bmp");
  std::istringstream lines(reference_pages::Text("refine_boxes.txt"));
  ASSERT_TRUE(page) << "the build makes the reference pages";
  const MImage image = reference_pages::Bits(*page);
  int count = 0;
  for (Box box, want;
       lines >> box.left >> box.top >> box.right >> box.bottom >> want.left >> want.top >> want.right >> want.bottom;) {
    std::vector<Box> boxes{box};
    RefineBoxesToInk(image, boxes);
    EXPECT_EQ(boxes[0], want) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    ++count;
  }
  EXPECT_GT(count, 10);
}

TEST(CountSearch, FitsAtMostFortySlotsAndNothingOnAnEmptyLine) {
  MImage line = Blank(900, 60);
  for (int i = 0; i < 45; ++i) Fill(line, 20 + 18 * i, 20, 32 + 18 * i, 40);
  std::vector<Box> boxes;
  ASSERT_TRUE(SegmentByCountSearch(line, 12, 20, 6, {45}, boxes, Box{10, 10, 850, 50}));
  ASSERT_EQ(boxes.size(), 40u);
  for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_LT(boxes[i - 1].left, boxes[i].left) << i;
  EXPECT_NEAR(boxes[0].left, 20, 2);
  std::vector<Box> none;
  EXPECT_FALSE(SegmentByCountSearch(Blank(300, 60), 12, 20, 6, {15, 17, 18, 20}, none, Box{10, 10, 290, 50}));
  EXPECT_TRUE(none.empty());
}

// Five characters 16 wide at a pitch of 24 in a line.
MImage Line(bool ruled) {
  MImage image = Blank(200, 60);
  for (int i = 0; i < 5; ++i) Fill(image, 30 + 24 * i, 15, 46 + 24 * i, 45);
  if (ruled) Fill(image, 5, 28, 190, 30);
  return image;
}

TEST(SegmentByTMatch, CutsALineAndIgnoresRulingLines) {
  std::vector<Box> plain, ruled;
  for (bool rule : {false, true}) {
    SEG::CSegmentByTMatch segmenter;
    EXPECT_EQ(segmenter.Segment(5, Line(rule), Box{10, 5, 190, 55}, SEG::SingleWidthPattern(), 16, 8), 0) << rule;
    (rule ? ruled : plain) = segmenter.boxes;
  }
  ASSERT_EQ(plain.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(plain[static_cast<std::size_t>(i)].left, 30 + 24 * i, 1) << i;
    EXPECT_NEAR(plain[static_cast<std::size_t>(i)].right, 45 + 24 * i, 1) << i;
  }
  EXPECT_EQ(ruled.size(), 5u);
}

TEST(SegmentByTMatch, FailsWithoutAnchorsAndDropsBoxesOnTheBorder) {
  MImage specks = Blank(200, 60);
  for (int i = 0; i < 5; ++i) Fill(specks, 30 + 24 * i, 20, 36 + 24 * i, 26);
  SEG::CSegmentByTMatch none;
  EXPECT_EQ(none.Segment(5, specks, Box{10, 5, 190, 55}, SEG::SingleWidthPattern(), 16, 8), 1);
  EXPECT_TRUE(none.boxes.empty());
  MImage edge = Blank(60, 40);
  Fill(edge, 0, 0, 20, 30);
  SEG::CSegmentByTMatch single;
  EXPECT_EQ(single.Segment(1, edge, Box{0, 0, 60, 40}, SEG::SingleWidthPattern(), 16, 8), 1);
  EXPECT_TRUE(single.boxes.empty());
  EXPECT_EQ(single.charWidth, 16);
  // Single-pixel specks fill the component list (a quarter of the area)
  // before labelling stops; none of them is a character.
  MImage dust = Blank(40, 40);
  for (int y = 5; y < 25; ++y)
    for (int x = 5 + (y & 1); x < 25; x += 2) dust.SetBlack(x, y, true);
  SEG::CSegmentByTMatch dusty;
  EXPECT_EQ(dusty.Segment(1, dust, Box{5, 5, 25, 25}, SEG::SingleWidthPattern(), 16, 8), 1);
  EXPECT_TRUE(dusty.boxes.empty());
}

}  // namespace
