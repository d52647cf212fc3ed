/*
 * Reads the date field as six digits, two each for year, month and day. The rectangle is split
 * into components, each box is read, and the signs for year, month and day tell which characters
 * are the digits. Segmentation may correct the field's character width, which reading then uses,
 * so it has to run first. A result that cannot be a date is dropped and the whole path runs once
 * more on a newly binarised rectangle.
 */
#include <functional>
#include <algorithm>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"

namespace invoice_recognition {
namespace {

// Labels of the date model for 年, 月, 日 and the joined class.
constexpr std::uint16_t kYear = 'Y', kMonth = 'M', kDay = 'D', kJoined = 'Z';
constexpr int kWideJoined = 70;
// The binarisation of the date's second reading.
constexpr int kRetryMethod = 8;

std::vector<Box> SegmentDate(TNodeContext& context, OcrField& field) {
  const Box& r = field.innerRect;
  CCCNAnalyzer analyzer;
  analyzer.Analyze(context.binary, r.left, r.top, r.right, r.bottom);
  std::vector<Box> boxes = analyzer.Boxes();
  SortBoxesByLeft(boxes);
  // This many components point to broken strokes; thickening lets the pieces join before the
  // second analysis. It changes the shared page.
  if (boxes.size() >= 16) {
    DilateInBox(context.binary, r);
    analyzer.Clear();
    analyzer.Analyze(context.binary, r.left, r.top, r.right, r.bottom);
    boxes = analyzer.Boxes();
  }
  MergeOverlappingNeighbours(boxes, field.charWidth);
  MergeNarrowNeighbours(boxes, field.charWidth);
  std::erase_if(boxes, [](const Box& b) { return b.right - b.left < 8 || b.bottom - b.top < 20; });
  SortBoxesByLeft(boxes);
  // The size comes from the sixth largest box, so at least six are needed: widths 40, 38, 36, 24,
  // 23, 22, 21 give 22. With exactly 11 boxes the field keeps its size.
  if (boxes.size() != 11 && boxes.size() >= 6) {
    std::vector<int> widths, heights;
    for (const Box& b : boxes) {
      widths.push_back(b.right - b.left + 1);
      heights.push_back(b.bottom - b.top + 1);
    }
    std::sort(widths.begin(), widths.end(), std::greater<int>());
    std::sort(heights.begin(), heights.end(), std::greater<int>());
    field.charWidth = widths[5];
    field.charHeight = heights[5];
  }
  return boxes;
}

CharResult ReadBox(CEnginePrtMCode& recogniser, MImage& gray, const Box& b) {
  CharResult record;
  recogniser.Read(gray, b, record, CEnginePrtMCode::TReadMode::WithBox);
  return record;
}

void ReadDate(TNodeContext& context, OcrField& field, const std::vector<Box>& boxes) {
  CEnginePrtMCode recogniser;
  // Without the model no characters are added, so the date check fails.
  if (!recogniser.Open(DateModel())) return;
  const auto read = [&](const Box& box) { return ReadBox(recogniser, context.gray, box); };
  AssembleDate(ReadDateBoxes(boxes, field.charWidth, read), field.charWidth, read, field.chars);
}

}  // namespace

std::vector<CharResult> ReadDateBoxes(const std::vector<Box>& boxes, int w,
                                      const std::function<CharResult(const Box&)>& read) {
  std::vector<CharResult> list;
  for (const Box& b : boxes) {
    CharResult record = read(b);
    const std::uint16_t code = record.code[0];
    // A failed reading (kFailedCode) is neither joined nor a digit: it is kept.
    if (code == kJoined && b.right - b.left > kWideJoined) {
      // The box holds a digit followed by the joined sign. With w 24, a box from 100 to 180 is
      // read again from 100 to 124, and the sign's record then starts at 124.
      list.push_back(read(Box{b.left, b.top, b.left + w, b.bottom}));
      record.left = b.left + w;
      list.push_back(record);
    } else if (b.right - b.left > 1.8 * w && IsDigit(code)) {
      // With w 20, a box 40 wide read as a digit is over the limit of 36 and is cut in the middle.
      // One record per character matters, since AssembleDate counts places between signs.
      const int mid = (b.left + b.right) / 2;
      list.push_back(read(Box{b.left, b.top, mid, b.bottom}));
      list.push_back(read(Box{mid, b.top, b.right, b.bottom}));
    } else {
      list.push_back(record);
    }
  }
  return list;
}

// For the list 1 8 Z 5 M 1 2 D the joined sign is at 2, the month sign at 4 and the day sign at 7,
// which gives 180512.
void AssembleDate(const std::vector<CharResult>& list, int w, const std::function<CharResult(const Box&)>& read,
                  std::vector<CharResult>& chars) {
  auto find = [&](std::uint16_t code) -> int {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].code[0] == code) return static_cast<int>(i);
    return -1;
  };
  const int y = find(kYear), m = find(kMonth), d = find(kDay), z = find(kJoined);
  auto at = [&](int i) -> const CharResult* {
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
  };
  auto append = [&](int i) {
    if (const CharResult* r = at(i)) chars.push_back(*r);
  };
  if (y >= 2) {
    append(y - 2);
    append(y - 1);
  } else if (z >= 2) {
    append(z - 2);
    append(z - 1);
  }
  // Without the month sign neither month nor day can be placed, and the short result fails
  // CheckDate.
  if (m < 0) return;
  if (y >= 0 && m - y == 3) {
    append(m - 2);
    append(m - 1);
  } else if (z >= 0) {
    // The joined sign stands for the year sign and the month's leading zero. The zero gets a box
    // one character wide at the sign's right end.
    CharResult zero = list[static_cast<std::size_t>(z)];
    zero.code[0] = '0';
    zero.left = zero.right - w;
    chars.push_back(zero);
    append(m - 1);
  }
  if (d >= 0 && d - m == 3) {
    append(d - 2);
    append(d - 1);
  } else if (d >= 0 && d - m == 2) {
    // A single box lies between the month and day signs, so it is taken as two digits that touch,
    // and each half is read.
    if (const CharResult* r = at(m + 1)) {
      const int mid = (r->left + r->right) / 2;
      const Box whole{r->left, r->top, r->right, r->bottom};
      chars.push_back(read(Box{whole.left, whole.top, mid, whole.bottom}));
      chars.push_back(read(Box{mid, whole.top, whole.right, whole.bottom}));
    }
  } else if (d < 0 && static_cast<int>(list.size()) - m - 1 >= 2) {
    // The day sign was not found; the two characters after the month sign are taken as the day.
    append(m + 1);
    append(m + 2);
  }
}

bool CheckDate(const std::vector<CharResult>& chars) {
  // The size is tested first because the later tests index the digits directly.
  if (chars.size() != 6) return false;
  for (const CharResult& c : chars)
    if (!IsDigit(c.code[0])) return false;
  auto digit = [&](std::size_t i) { return chars[i].code[0] - '0'; };
  if (digit(0) > 2) return false;
  if (!(digit(2) == 0 || (digit(2) == 1 && digit(3) <= 2))) return false;
  return digit(4) <= 3;
}

void ReadCheckedDate(OcrField& field, const std::function<void()>& read,
                     const std::function<void(int method)>& rebinarise) {
  read();
  if (CheckDate(field.chars)) return;
  // Reading appends to the characters, so those of the first attempt must go before the second.
  field.chars.clear();
  rebinarise(kRetryMethod);
  read();
}

int COcrDate::Recognize(TNodeContext& context, OcrField& field) {
  ReadCheckedDate(
      field, [&] { ReadDate(context, field, SegmentDate(context, field)); },
      [&](int method) {
        const Box& r = field.innerRect;
        CropBinarise(context.gray, context.binary, method, r.left, r.top, r.right, r.bottom);
      });
  return 0;
}

}  // namespace invoice_recognition
