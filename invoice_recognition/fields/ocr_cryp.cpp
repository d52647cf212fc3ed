/*
 * Reads the four-line cipher block of an invoice and checks the text. The lines are first found on
 * the one-fifth scale integral image, then scaled up and stored in the template's cipherLines,
 * which segmentation and reading both work from. Each line must split into the exact number of
 * characters its layout asks for before any character is read. When splitting or the check fails,
 * the page is binarised again, form lines are erased, and the same lines are read a second time
 * with adjusted rows.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/engines/cipher_line_check.h"
#include "invoice_recognition/engines/form_line.h"
#include "invoice_recognition/fields/cipher_text_check.h"
#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/image/binarize.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"
#include "invoice_recognition/segment/segment_by_tmatch.h"

namespace invoice_recognition {
namespace {

constexpr int kLines = 4;
// Height and pitch are in rows of the one-fifth scale picture: a band is 35 page rows high and
// starts 50 page rows below the one before.
constexpr int kBandHeight = 7;
constexpr int kBandPitch = 10;
constexpr int kDefaultCharWidth = 21;
constexpr int kCipherGap = 4;
// Returned when all characters were read but the check refused the text; a line that does not
// split properly gives 1 instead.
constexpr int kPassFailed = 3;

struct TLayout {
  int perLine;
  int window;
};

// Four lines of perLine characters make up the total: 4 x 21 = 84, 4 x 27 = 108, 4 x 28 = 112. The
// window is in one-fifth scale columns, so 123 stands for 615 page columns.
TLayout LayoutFor(int status) {
  switch (status) {
    case Cipher84:
      return {21, 123};
    case Cipher108:
      return {27, 160};
    default:
      return {28, 172};
  }
}

}  // namespace

// Works from coarse to fine: the columns with the most ink, then one shift for all four bands
// together, then a small row shift for each band alone.
void LocateCipherLines(TNodeContext& context, const OcrField& field, int window) {
  const IntegralImage& integral = context.integral;
  const int w5 = integral.width, h5 = integral.height;
  const Box s{static_cast<int>(field.innerRect.left * 0.2), static_cast<int>(field.innerRect.top * 0.2),
              static_cast<int>(field.innerRect.right * 0.2), static_cast<int>(field.innerRect.bottom * 0.2)};
  const int w = window;
  // When the rectangle is no wider than the window the loop does not run, and its left edge is the
  // starting column.
  int left = s.left, best = -1;
  for (int x = s.left; x < s.right - w; ++x) {
    if (x + w > w5) continue;
    const int n = integral.Count(x - 1, s.top, x + w - 1, s.bottom);
    if (n > best) {
      best = n;
      left = x;
    }
  }
  // A band: columns [x, x + w) and rows [top, top + 7), clipped to the picture.
  auto bandCount = [&](int x, int top) {
    const int l = std::max(0, x), r = std::min(w5, x + w);
    const int t = std::clamp(top, 0, h5 - 1), b = std::clamp(top + kBandHeight, 0, h5);
    return std::max(0, integral.Count(l - 1, t - 1, r - 1, b - 1));
  };
  // The four bands keep their fixed pitch here and are scored by their summed ink, so one dark
  // line alone does not decide the position.
  int originX = left, originY = s.top, bestScore = -1;
  for (int y = std::max(0, s.top - 7); y < std::min(h5 - 1, s.top + 7); ++y)
    for (int x = std::max(0, left - 5); x < std::min(w5 - 1, left + 5); ++x) {
      int score = 0;
      for (int band = 0; band < kLines; ++band) score += bandCount(x, y + band * kBandPitch);
      if (score > bestScore) {
        bestScore = score;
        originX = x;
        originY = y;
      }
    }
  std::array<Box, 4> lines{};
  // Each band moves to the best of the rows around its place in the model; a
  // band that finds no ink keeps the row the band before it won.
  int bestTop = originY;
  for (int band = 0; band < kLines; ++band) {
    // With originY 40, band 2 is expected at row 60 and tries tops 56 to 63. The reach of 4 is
    // less than half the pitch, so the ranges of two bands never share a top row.
    const int nominal = originY + band * kBandPitch;
    int bestN = 0;
    for (int t = std::max(0, nominal - 4); t < std::min(h5 - 1, nominal + 4); ++t) {
      const int n = bandCount(originX, t);
      if (n > bestN) {
        bestN = n;
        bestTop = t;
      }
    }
    lines[static_cast<std::size_t>(band)] =
        Box{std::max(0, originX), std::clamp(bestTop, 0, h5 - 1), std::min(w5 - 1, originX + w),
            std::clamp(bestTop + kBandHeight, 0, h5 - 1)};
  }
  const int pw = context.binary.Width(), ph = context.binary.Height();
  for (int band = 0; band < kLines; ++band) {
    Box& l = lines[static_cast<std::size_t>(band)];
    // Back to page scale with a margin, clipped to the page: a band of 20, 40, 143, 47 becomes 95,
    // 195, 725, 240.
    l = Box{std::max(0, 5 * l.left - 5), std::max(0, 5 * l.top - 5), std::min(pw - 1, 5 * l.right + 10),
            std::min(ph - 1, 5 * l.bottom + 5)};
    DilateInBox(context.binary, l);
  }
  context.invoice.cipherLines = lines;
}

void AdjustLineBands(const MImage& binary, std::array<Box, 4>& lines) {
  for (Box& line : lines) {
    CCCNAnalyzer analyzer;
    analyzer.Analyze(binary, line.left, line.top, line.right, line.bottom);
    std::vector<Component> tall;
    for (const Component& c : analyzer.Components())
      if (c.bottom - c.top > 14) tall.push_back(c);
    // With fewer than six tall components the line stays as located. The second one is taken in
    // the analyzer's order, and the line's left and right do not change.
    if (tall.size() >= 6) {
      line.top = tall[1].top;
      line.bottom = tall[1].bottom;
    }
  }
}

void AlignBoxesToLine(std::vector<Box>& boxes) {
  if (boxes.empty()) return;
  // Columns are measured from the middle box, so the fitted intercept is a row near the middle of
  // the line, not one extrapolated to the page's left edge.
  const int reference = boxes[boxes.size() / 2].left;
  std::array<int, 80> histogram{};
  for (const Box& b : boxes) {
    const int h = b.bottom - b.top + 1;
    if (h >= 0 && h <= 79) ++histogram[static_cast<std::size_t>(h)];
  }
  int top = -1;
  // The tallest height shared by two boxes is the upper limit, which keeps a single oversized box
  // from setting it. Below it the most frequent height wins, and the taller one on a tie.
  for (int bin = 79; bin >= 11; --bin)
    if (histogram[static_cast<std::size_t>(bin)] >= 2) {
      top = bin;
      break;
    }
  int typical = 0;
  if (top >= 0) {
    int bestCount = 0;
    for (int bin = top; bin >= 11; --bin)
      if (histogram[static_cast<std::size_t>(bin)] > bestCount) {
        bestCount = histogram[static_cast<std::size_t>(bin)];
        typical = bin;
      }
  }
  std::vector<float> xs, ys;
  for (const Box& b : boxes)
    if (std::abs(typical - (b.bottom - b.top)) <= 4) {
      // Whole pixels: the centre column and row of the box.
      const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      xs.push_back(static_cast<float>(cx - reference));
      ys.push_back(static_cast<float>(cy));
    }
  if (xs.size() <= 1) return;
  const auto line = LineFit(xs, ys);
  // A slope above 0.1, ten rows in a hundred columns, is not taken as a text line, and the boxes
  // stay as they are.
  if (!line || std::fabs(line->slope) > 0.1f || line->intercept < 0) return;
  const int half = typical / 2;
  for (Box& b : boxes) {
    int cy = (b.top + b.bottom) / 2;
    if (line->intercept != 0) {
      const int cx = (b.left + b.right) / 2;
      cy = static_cast<int>(line->intercept + line->slope * static_cast<float>(cx - reference));
    }
    // With typical height 30 and centre row 100, a box from 70 to 116 gets top 85, while its
    // bottom stays because it is within 4 rows of 115.
    const int top = std::max(0, cy - half);
    if (b.top < top - 4) b.top = top;
    if (b.bottom > cy + half + 4) b.bottom = cy + half;
  }
}

namespace {

// Gives the most frequent component width over all four lines, the smaller one on a tie, or the
// default when nothing was counted. The leftmost component of each line is not counted.
int MeasureCipherChars(const TNodeContext& context) {
  CCCNAnalyzer analyzer;
  std::map<int, int> histogram;
  for (const Box& line : context.invoice.cipherLines) {
    analyzer.Analyze(context.binary, line.left, line.top, line.right, line.bottom);
    std::vector<Box> boxes;
    for (const Component& c : analyzer.Components())
      if (c.bottom - c.top < 50 && c.right - c.left <= 50) boxes.push_back(Box{c.left, c.top, c.right, c.bottom});
    SortBoxesByLeft(boxes);
    for (std::size_t i = 1; i < boxes.size(); ++i) {
      const int width = boxes[i].right - boxes[i].left;
      if (width >= 1 && width <= 49) ++histogram[width];
    }
  }
  int width = kDefaultCharWidth, best = 0;
  for (const auto& [value, count] : histogram)
    if (count > best) {
      best = count;
      width = value;
    }
  return width;
}

bool SegmentCipherLines(TNodeContext& context, const TLayout& layout, std::array<std::vector<Box>, 4>& lineBoxes) {
  const int width = MeasureCipherChars(context);
  for (int line = 0; line < kLines; ++line) {
    SEG::CSegmentByTMatch segmenter;
    segmenter.Segment(layout.perLine, context.binary, context.invoice.cipherLines[static_cast<std::size_t>(line)],
                      SEG::SingleWidthPattern(), width, kCipherGap);
    // One line with a wrong count fails the whole block, because the check needs the full text.
    if (static_cast<int>(segmenter.boxes.size()) != layout.perLine) return false;
    lineBoxes[static_cast<std::size_t>(line)] = segmenter.boxes;
  }
  return true;
}

int ReadCipherLines(TNodeContext& context, OcrField& field, const TLayout& layout, int pass) {
  if (pass == 1) AdjustLineBands(context.binary, context.invoice.cipherLines);
  std::array<std::vector<Box>, 4> lineBoxes;
  // This return comes before field.chars is cleared, so a second pass that fails here leaves the
  // first pass's characters in place.
  if (!SegmentCipherLines(context, layout, lineBoxes)) return 1;
  context.engine.SetRange(TGrayRange::Cipher);
  field.chars.clear();
  CEnginePrtMCode recogniser;
  recogniser.Open(CipherModel());
  std::string text;
  for (int line = 0; line < kLines; ++line) {
    std::vector<Box>& boxes = lineBoxes[static_cast<std::size_t>(line)];
    AlignBoxesToLine(boxes);
    const Box& rect = context.invoice.cipherLines[static_cast<std::size_t>(line)];
    int top = rect.top, bottom = rect.bottom;
    if (boxes.size() >= 5) {
      top = boxes[3].top;
      bottom = boxes[3].bottom;
    }
    // The fourth box, already aligned, gives the line's rows. For rows 100 to 136 the limit is
    // 112, so a 1 whose box starts at row 115 becomes a minus sign.
    const int third = top + (bottom - top) / 3;
    for (const Box& b : boxes) {
      CharResult record;
      recogniser.Read(context.gray, b, record, CEnginePrtMCode::TReadMode::WithoutBox);
      // A short stroke low in the line is a minus sign, not a 1 or a 7.
      if ((record.code[0] == '7' || record.code[0] == '1') && b.top > third) record.code[0] = '-';
      field.chars.push_back(record);
      text.push_back(static_cast<char>(record.code[0] & 0xFF));
    }
  }
  recogniser.Close();
  const bool passed =
      context.invoice.status == Cipher112 ? CheckCipherLines(text, CipherCheckerFolder()) : CheckCipherText(text);
  return passed ? 0 : kPassFailed;
}

}  // namespace

int COcrCryp::Recognize(TNodeContext& context, OcrField& field) {
  if (context.invoice.status == CipherDense) return 0;
  const TLayout layout = LayoutFor(context.invoice.status);
  LocateCipherLines(context, field, layout.window);
  if (ReadCipherLines(context, field, layout, 0) == 0) return 0;
  MImage fresh;
  // The fresh page no longer has the thickened strokes of the first pass. The lines are not
  // located again, and if binarising fails the second pass uses the old page.
  if (Binarize(fresh, context.gray, 6)) {
    context.binary = std::move(fresh);
    EraseFormLines(context.binary);
  }
  return ReadCipherLines(context, field, layout, 1);
}

}  // namespace invoice_recognition
