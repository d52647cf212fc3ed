/*
 * Reads a field with the gray-level engine: its rectangle is narrowed to the line of text, the
 * line is split into boxes by the template, and each box is read. The narrowing also serves other
 * fields through a variant that picks the binarisation, the filter and the way sizes are measured.
 * It must run first, since it rewrites the rectangle, the character sizes and possibly the binary
 * picture that the splitting works from.
 */
#include <algorithm>

#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/fields/rect_refinement.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"

namespace invoice_recognition {
namespace {

constexpr int kBlockMethod = 6, kNiblackMethod = 3;
constexpr std::size_t kFewComponents = 9;
constexpr std::size_t kConfidenceFilterFrom = 11;
constexpr double kSureConfidence = 0.5;

}  // namespace

// Needs boxes sorted from the left, as gaps are taken between neighbours. With fewer than five
// boxes the field keeps its sizes.
void MeasureCharSizes(const std::vector<Box>& boxes, OcrField& field) {
  if (boxes.size() < 5) return;
  std::vector<int> widths, heights, gaps;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    widths.push_back(boxes[i].right - boxes[i].left + 1);
    heights.push_back(boxes[i].bottom - boxes[i].top + 1);
    if (i > 0) gaps.push_back(boxes[i].left - boxes[i - 1].right + 1);
  }
  auto descending = [](std::vector<int>& v) { std::sort(v.begin(), v.end(), std::greater<int>()); };
  descending(widths);
  descending(heights);
  descending(gaps);
  // The third largest passes over two oversized boxes: 60, 41, 33, 32, 30 gives 33. The gap is the
  // second smallest: 20, 14, 13, 2 gives 13.
  field.charWidth = widths[2];
  field.charHeight = heights[2];
  field.charGap = gaps[gaps.size() - 2];
}

void MeasureCharMedians(const std::vector<Box>& boxes, OcrField& field) {
  if (boxes.size() < 5) return;
  std::vector<int> widths, heights, gaps;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    widths.push_back(boxes[i].right - boxes[i].left + 1);
    heights.push_back(boxes[i].bottom - boxes[i].top + 1);
    if (i > 0) gaps.push_back(boxes[i].left - boxes[i - 1].right + 1);
  }
  auto descending = [](std::vector<int>& v) { std::sort(v.begin(), v.end(), std::greater<int>()); };
  descending(widths);
  descending(heights);
  descending(gaps);
  // Sorted downwards, an even count yields the lower of the two middle values: 40, 34, 30, 28, 25,
  // 20 gives 28.
  field.charWidth = widths[widths.size() / 2];
  field.charHeight = heights[heights.size() / 2];
  field.charGap = gaps[gaps.size() / 2];
}

std::vector<Box> BinariseCodeArea(const std::function<void(int method)>& binarise,
                                  const std::function<std::vector<Box>()>& analyse) {
  binarise(kBlockMethod);
  std::vector<Box> boxes = analyse();
  // The second method replaces the first outright, even if it finds fewer boxes, so the boxes
  // match the binary picture left behind.
  if (boxes.size() < kFewComponents) {
    binarise(kNiblackMethod);
    boxes = analyse();
  }
  return boxes;
}

std::vector<Box> KeepSureCodeCandidates(std::vector<Box> candidates,
                                        const std::function<CharResult(const Box&)>& read) {
  // Up to ten candidates pass without being read; from eleven on each is read, and all of them may
  // be dropped.
  if (candidates.size() < kConfidenceFilterFrom) return candidates;
  std::vector<Box> kept;
  for (const Box& b : candidates)
    if (Confidence(read(b)) >= kSureConfidence) kept.push_back(b);
  return kept;
}

void RefineFieldRect(TNodeContext& context, OcrField& field, TRefineVariant variant) {
  MImage& binary = context.binary;
  const int w = binary.Width(), h = binary.Height();
  const Box entry = field.innerRect;
  const int height = entry.bottom - entry.top;
  const int q = height / 4;
  // The search area is wider than the field by its height on each side and taller by a quarter
  // above and below: a height of 40 adds 40 and 10 pixels, within the picture.
  const Box s{std::max(0, entry.left - height), std::max(0, entry.top - q), std::min(w - 1, entry.right + height),
              std::min(h - 1, entry.bottom + q)};
  const auto analyse = [&] {
    CCCNAnalyzer analyzer;
    analyzer.Analyze(binary, s.left, s.top, s.right, s.bottom);
    return analyzer.Boxes();
  };
  std::vector<Box> all;
  if (variant == TRefineVariant::Code) {
    all = BinariseCodeArea(
        [&](int method) { CropBinarise(context.gray, binary, method, s.left, s.top, s.right, s.bottom); }, analyse);
  } else {
    all = analyse();
    // So many pieces suggest broken strokes; dilation joins them, and the change stays in
    // context.binary for the later steps.
    if (all.size() >= 21) {
      DilateInBox(binary, s);
      all = analyse();
    }
  }
  const int mid = (entry.top + entry.bottom) / 2;
  std::vector<Box> candidates;
  for (const Box& b : all)
    if (b.top < mid && mid < b.bottom && b.bottom - b.top > field.charHeight / 5) candidates.push_back(b);
  SortBoxesByLeft(candidates);
  if (variant == TRefineVariant::Code) {
    // The range is state kept in the engine, so it is set before the candidates are read.
    context.engine.SetRange(TGrayRange::InvoiceCode);
    candidates = KeepSureCodeCandidates(
        std::move(candidates), [&](const Box& b) { return ReadWithGrayEngine(context.engine, context.gray, b); });
  }
  if (candidates.size() >= 5) {
    if (variant == TRefineVariant::Code)
      MeasureCharSizes(candidates, field);
    else
      MeasureCharMedians(candidates, field);
  }
  const auto extent = LineExtent(candidates, h);
  // Without an extent from the candidates the line takes the search area's top and bottom.
  const int lineTop = extent ? extent->top : s.top;
  const int lineBottom = extent ? extent->bottom : s.bottom;
  std::vector<Box> selected;
  // A second pass over all boxes also admits those lying within the line without crossing its
  // middle. The height limit may differ from the first pass, as charHeight may just have been
  // measured.
  for (const Box& b : all)
    if (((b.top < mid && mid < b.bottom) || (b.top > lineTop && b.bottom < lineBottom)) &&
        b.bottom - b.top > field.charHeight / 5)
      selected.push_back(b);
  SortBoxesByLeft(selected);
  int left = entry.left, right = entry.right;
  // Fewer than two boxes are too little to set the sides, so the entry's left and right stay while
  // top and bottom still change.
  if (selected.size() >= 2) {
    left = selected.front().left;
    right = selected.back().right;
  }
  field.innerRect = Box{left, lineTop, right, lineBottom};
}

int COcrCode::Recognize(TNodeContext& context, OcrField& field) {
  RefineFieldRect(context, field, TRefineVariant::Code);
  const std::vector<Box> boxes = SegmentByTemplate(field, context.binary);
  context.engine.SetRange(TGrayRange::InvoiceCode);
  // Cleared so that a repeated run doesn't append to earlier characters.
  field.chars.clear();
  for (const Box& b : boxes) {
    CharResult record = ReadWithGrayEngine(context.engine, context.gray, b);
    // The stored characters carry no position; only their order from the segmentation remains.
    record.left = record.top = record.right = record.bottom = 0;
    field.chars.push_back(record);
  }
  return 0;
}

}  // namespace invoice_recognition
