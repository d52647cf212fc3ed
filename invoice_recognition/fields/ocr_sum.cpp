/*
 * Reads the amount, tax and total fields. Components are merged and split into boxes of about one
 * character, the boxes are read from the currency sign on, and the characters are then tidied into
 * a number with two decimals. Points come both from the model and from wide gaps between boxes, so
 * collecting may give too many of them, and tidying has to run afterwards.
 */
#include <algorithm>
#include <functional>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"

namespace invoice_recognition {
namespace {

// Labels of the amount model: the currency sign and two marks to skip.
constexpr std::uint16_t kCurrency = '$', kMarkA = '#', kMarkB = ')';
constexpr int kNarrowest = 8;
constexpr int kWidestSingle = 36;

std::vector<Box> SegmentAmount(TNodeContext& context, OcrField& field) {
  const Box& r = field.innerRect;
  const int w = field.charWidth, g = field.charGap;
  CCCNAnalyzer analyzer;
  analyzer.Analyze(context.binary, r.left, r.top, r.right, r.bottom);
  std::vector<Box> boxes = analyzer.Boxes();
  if (boxes.size() >= 16) {
    MergeOverlappingBoxes(boxes);
    MergeContainedBoxes(boxes);
  }
  SortBoxesByLeft(boxes);
  MergeOverlappingNeighbours(boxes, w);
  MergeNarrowNeighbours(boxes, w);
  std::vector<Box> split;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    const int width = b.right - b.left;
    if (width < kNarrowest) continue;
    if (width <= kWidestSingle) {
      split.push_back(b);
      continue;
    }
    // With w 24, a box 50 wide counts as two characters, while one 40 wide counts as one and is
    // dropped, as is a wide box in first place. A zero width gives 0 and avoids the division.
    const int n = w > 0 ? width / w : 0;
    if (n <= 1 || i == 0) continue;
    if (n == 2) {
      const int mid = (b.left + b.right) / 2;
      split.push_back(Box{b.left, b.top, mid, b.bottom});
      split.push_back(Box{mid, b.top, b.right, b.bottom});
    } else {
      for (int j = 0; j < n; ++j) {
        // Characters are laid out from the left at a step of w plus half the gap: with w 24 and g
        // 6 they start at 0, 27 and 54.
        const int left = b.left + j * (w + g / 2);
        split.push_back(Box{left, b.top, left + w, b.bottom});
      }
    }
  }
  SortBoxesByLeft(split);
  return split;
}

CharResult ReadBox(CEnginePrtMCode& recogniser, MImage& gray, const Box& b) {
  CharResult record;
  recogniser.Read(gray, b, record, CEnginePrtMCode::TReadMode::WithBox);
  return record;
}

// The rightmost column (from right down to left + 2) with more than two
// black pixels in the rows, or right itself.
int InkRight(const MImage& binary, int left, int right, int top, int bottom) {
  for (int x = right; x >= left + 2; --x)
    if (CountBlack(binary, x, top, x + 1, bottom) > 2) return x;
  return right;
}

void ReadAmount(TNodeContext& context, OcrField& field, std::vector<Box> boxes) {
  CEnginePrtMCode recogniser;
  if (!recogniser.Open(AmountModel())) return;
  const auto read = [&](const Box& box) { return ReadBox(recogniser, context.gray, box); };
  CollectAmount(std::move(boxes), field.charWidth, read, field.chars);
  TidyAmount(field, context.gray.Width(), read, [&](int left, int right, int top, int bottom) {
    return InkRight(context.binary, left, right, top, bottom);
  });
}

}  // namespace

void TidyAmount(OcrField& field, int pageWidth, const std::function<CharResult(const Box&)>& read,
                const std::function<int(int left, int right, int top, int bottom)>& inkRight) {
  auto& chars = field.chars;
  const int w = field.charWidth;
  auto isPoint = [](const CharResult& c) { return c.code[0] == '.'; };
  if (chars.size() != 1)
    for (std::size_t i = 0; i + 1 < chars.size();) {
      // The earlier of two neighbouring points goes, so a run of them shrinks to its last one.
      if (isPoint(chars[i]) && isPoint(chars[i + 1]))
        chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
  if (!chars.empty() && isPoint(chars.front())) {
    CharResult& lead = chars.front();
    // A wide, flat mark at the front, such as 20 columns by 6 rows, is a minus sign and not a
    // point.
    if (lead.right - lead.left >= 16 && lead.bottom - lead.top >= 4 && lead.bottom - lead.top <= 9)
      lead.code[0] = '-';
    else
      chars.erase(chars.begin());
  }
  if (!chars.empty() && isPoint(chars.back())) chars.pop_back();
  const long points = std::count_if(chars.begin(), chars.end(), isPoint);
  if (points == 1) {
    const std::size_t p = static_cast<std::size_t>(std::find_if(chars.begin(), chars.end(), isPoint) - chars.begin());
    const std::size_t n = chars.size();
    // In 12.345 the point is at 2 and the length is 6, so the characters are cut to five, giving
    // 12.34.
    if (p + 3 < n) {
      chars.resize(p + 3);
    } else if (n == p + 2) {
      const CharResult& last = chars.back();
      // Only one decimal was read. The search starts 7 columns right of it and covers a little
      // more than one character, and the result is kept only if it is a digit.
      const int left = std::min(pageWidth - 1, last.right + 7);
      int right = std::min(pageWidth - 1, left + w + 4);
      right = inkRight(left, right, last.top, last.bottom);
      const CharResult extra = read(Box{left, last.top, right, last.bottom});
      if (IsDigit(extra.code[0])) chars.push_back(extra);
    }
  } else if (points > 1) {
    const std::size_t p = static_cast<std::size_t>(std::find_if(chars.begin(), chars.end(), isPoint) - chars.begin());
    // With several points, the first one followed by two digits ends the number: 1.23.45 becomes
    // 1.23.
    if (p + 2 < chars.size() && IsDigit(chars[p + 1].code[0]) && IsDigit(chars[p + 2].code[0])) chars.resize(p + 3);
    if (std::count_if(chars.begin(), chars.end(), isPoint) >= 2) {
      std::size_t lastPoint = chars.size(), secondLast = chars.size();
      for (std::size_t i = 0; i < chars.size(); ++i)
        if (isPoint(chars[i])) {
          secondLast = lastPoint;
          lastPoint = i;
        }
      // Otherwise everything up to the second last point is dropped, so 1.2.34 becomes 2.34. At
      // least two points exist here, so secondLast is a valid index.
      chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(secondLast + 1));
    }
  }
  if (field.fieldType == FieldTax && chars.size() > 2) {
    const CharResult& last = chars.back();
    // A last tax character narrower than 0.6 of the width may be part of a digit. It is read again
    // at full width from the same left edge and replaced only by a digit.
    if (last.right - last.left < 0.6 * w) {
      const CharResult again = read(Box{last.left, last.top, std::min(pageWidth - 1, last.left + w), last.bottom});
      if (IsDigit(again.code[0])) chars.back() = again;
    }
  }
  if (!chars.empty()) field.innerRect.right = chars.back().right;
}

void CollectAmount(std::vector<Box> boxes, int charWidth, const std::function<CharResult(const Box&)>& read,
                   std::vector<CharResult>& chars) {
  // This first pass only looks for the currency sign and drops the boxes up to and including it.
  // If there is none, all boxes stay.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const CharResult r = read(boxes[i]);
    if (r.code[0] == kCurrency) {
      boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(i + 1));
      break;
    }
  }
  SortBoxesByLeft(boxes);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const CharResult r = read(boxes[i]);
    const std::uint16_t code = r.code[0];
    if (code == kMarkA || code == kMarkB) continue;
    if (code == kCurrency) {
      // With eight boxes, a sign among the first four discards what was collected so far; a later
      // one is just skipped.
      if (i < boxes.size() / 2) chars.clear();
      continue;
    }
    // With a character width of 25, a gap over 20 columns gives a point whose box spans the gap.
    // The gap is measured from the previous box even if that was a skipped mark or sign, so a
    // point can come first; TidyAmount deals with it.
    if (i > 0 && boxes[i].left - boxes[i - 1].right > 0.8 * charWidth) {
      CharResult point;
      point.code[0] = '.';
      point.left = boxes[i - 1].right;
      point.top = boxes[i].top;
      point.right = boxes[i].left;
      point.bottom = boxes[i].bottom;
      chars.push_back(point);
    }
    chars.push_back(r);
  }
}

int COcrSum::Recognize(TNodeContext& context, OcrField& field) {
  ReadAmount(context, field, SegmentAmount(context, field));
  return 0;
}

}  // namespace invoice_recognition
