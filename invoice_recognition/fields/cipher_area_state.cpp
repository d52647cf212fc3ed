/*
 * Sorts the cipher area into one of four states by a chain of tests in which the first match
 * decides: ink density, then the marks on the machine number's line, then the structure to the
 * right of the densest block. The last two slide a window over the fifth-scale prefix sums to find
 * the place, then multiply by 5 and count components in the full-size binary picture. Fields 0 and
 * 4 must already be at their located positions, because their inner rectangles say where to look.
 */
#include <algorithm>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/engines/engine_prt_mcode.h"
#include "invoice_recognition/fields/field_location.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"

namespace invoice_recognition {
namespace {

// Share of black pixels from which the area counts as dense: 40,000 black in 800 x 200 pixels give
// 0.25 and pass.
constexpr double kDense = 0.22;
// Window widths in reduced pixels: 116 covers 580 pixels of the page, 125 covers 625.
constexpr int kMarkWindow = 116;
constexpr int kStructureWindow = 125;
constexpr std::size_t kMarkBoxes = 8;

std::vector<Box> MergedComponents(const MImage& binary, const Box& r) {
  CCCNAnalyzer analyzer;
  analyzer.Analyze(binary, r.left, r.top, r.right, r.bottom);
  std::vector<Box> boxes = analyzer.Boxes();
  MergeOverlappingBoxes(boxes);
  MergeContainedBoxes(boxes);
  return boxes;
}

// Zero counts can mean either that nothing matched or that the model did not open; opened tells
// the two apart. Only the first character read from each box counts.
TMarkCount CountMarks(MImage& gray, const std::vector<Box>& boxes, bool& opened) {
  TMarkCount count;
  CEnginePrtMCode recogniser;
  opened = recogniser.Open(StatusModel());
  if (!opened) return count;
  // The boxes come sorted from the left, so these are the leftmost eight; an unreadable box still
  // uses up one of them.
  for (std::size_t i = 0; i < std::min(boxes.size(), kMarkBoxes); ++i) {
    std::uint16_t text[11] = {}, aux[11] = {};
    if (!recogniser.Recognize(gray, boxes[i], text, aux)) continue;
    if (text[0] >= 'A' && text[0] <= 'D')
      ++count.nA;
    else if (text[0] >= 'E' && text[0] <= 'G')
      ++count.nE;
  }
  return count;
}

bool MarkTest(const IntegralImage& integral, const InvoiceTemplate& invoice, const MImage& binary, MImage& gray) {
  const Box& field = invoice.fields[4].innerRect;
  const Box m{field.left / 5, field.top / 5, field.right / 5, field.bottom / 5};
  const int w5 = integral.width;
  int best = -1, bx = m.left;
  // A field from 19 to 166 gives the positions 19 to 49; one too narrow for the window still gets
  // ten.
  for (int x = m.left; x < std::max(m.left + 10, m.right - kMarkWindow); ++x) {
    if (x + kMarkWindow > w5) continue;
    const int n = integral.Count(x, m.top, x + kMarkWindow, m.bottom);
    if (n > best) {
      best = n;
      bx = x;
    }
  }
  const double area = static_cast<double>(m.bottom - m.top) * kMarkWindow;
  // best is still -1 when no window fitted inside the picture. A window 14 rows high has 1,624
  // pixels and needs at least 488 black ones.
  if (best < 0 || area <= 0 || best / area < 0.3) return false;
  const Box p{std::max(0, 5 * bx), std::max(0, 5 * m.top), std::min(binary.Width() - 1, 5 * (bx + kMarkWindow)),
              std::min(binary.Height() - 1, 5 * m.bottom)};
  std::vector<Box> boxes = MergedComponents(binary, p);
  const long tall = std::count_if(boxes.begin(), boxes.end(),
                                  [](const Box& b) { return b.bottom - b.top > 20 && b.right - b.left > 5; });
  SortBoxesByLeft(boxes);
  bool opened = false;
  const TMarkCount first = CountMarks(gray, boxes, opened);
  if (!opened) return false;
  // The 80 page pixels above the window are analysed and read only if JudgeMarks calls back. A
  // model that fails to reopen there yields zero counts, which are judged as no.
  return JudgeMarks(first, static_cast<int>(tall), [&] {
    const Box above{std::max(0, p.left), std::max(0, p.top - 80), std::min(binary.Width() - 1, p.right),
                    std::min(binary.Height() - 1, p.top)};
    std::vector<Box> second = MergedComponents(binary, above);
    SortBoxesByLeft(second);
    bool reopened = false;
    return CountMarks(gray, second, reopened);
  });
}

int CountSized(const MImage& image, const Box& r, int minWidth, int minHeight) {
  CCCNAnalyzer analyzer;
  analyzer.Analyze(image, r.left, r.top, r.right, r.bottom);
  return static_cast<int>(
      std::count_if(analyzer.Components().begin(), analyzer.Components().end(),
                    [&](const Component& c) { return c.right - c.left > minWidth && c.bottom - c.top > minHeight; }));
}

// True stands for the 84-symbol layout, false for the 108-symbol one.
bool StructureTest(const IntegralImage& integral, const Box& c, const MImage& binary) {
  Box r{static_cast<int>(c.left * 0.2), static_cast<int>(c.top * 0.2), static_cast<int>(c.right * 0.2),
        static_cast<int>(c.bottom * 0.2)};
  int best = -1;
  // The bound reads r.right alone, so r.left can follow the best window while x runs on. In an
  // area too narrow for the window the loop does not run and r.left stays.
  for (int x = r.left; x < r.right - kStructureWindow; ++x) {
    if (x + kStructureWindow > integral.width) continue;
    const int n = integral.Count(x, r.top, x + kStructureWindow, r.bottom);
    if (n > best) {
      best = n;
      r.left = x;
    }
  }
  r.right = r.left + kStructureWindow;
  // Taken from c again because r.right now holds the window's edge. At least 30 reduced pixels,
  // 150 on the page, must remain beside the window.
  const int f = static_cast<int>(c.right * 0.2);
  if (f - r.right <= 29) return false;
  const int b = 5 * r.right;
  const int nearCount = CountSized(binary, Box{b + 3, 5 * r.top, b + 31, 5 * r.bottom}, 9, 3);
  const int farCount = CountSized(binary, Box{b + 31, 5 * r.top, 5 * f, 5 * r.bottom}, 9, 3);
  // A nearly empty strip next to the block with more than 15 pieces beyond it shows a separate
  // group; otherwise exactly three wide runs in the smeared picture are asked for.
  if (nearCount < 2 && farCount > 15) return true;
  return CountSized(integral.smeared, Box{r.right + 17, r.top, f, r.bottom}, 20, 3) == 3;
}

}  // namespace

bool JudgeMarks(const TMarkCount& first, int tall, const std::function<TMarkCount()>& countAbove) {
  // Marks outrank the box count: 3 against 1 gives true, 2 against 2 gives false, whatever tall
  // is.
  if (first.nA > 1) return first.nE < first.nA;
  if (first.nE > 1) return false;
  if (tall > 19) return false;
  if (tall < 5 && first.nA == 0 && first.nE == 0) return false;
  if (tall == 12) return true;
  // Twelve tall boxes settle the matter; one more or one fewer is doubtful and worth the second
  // reading, any other number is not.
  if (tall != 11 && tall != 13) return false;
  const TMarkCount again = countAbove();
  return (again.nA > 1 || again.nE > 1) && again.nE < again.nA;
}

void DetectCipherAreaState(const IntegralImage& integral, InvoiceTemplate& invoice, const MImage& binary,
                           MImage& gray) {
  const Box& c = invoice.fields[0].innerRect;
  const long long area = static_cast<long long>(c.right - c.left) * (c.bottom - c.top);
  // An empty rectangle also ends as CipherDense, and testing it first keeps the division from a
  // zero area.
  if (area <= 0 ||
      static_cast<double>(CountBlack(binary, c.left, c.top, c.right, c.bottom)) / static_cast<double>(area) >= kDense) {
    invoice.status = CipherDense;
  } else if (MarkTest(integral, invoice, binary, gray)) {
    invoice.status = Cipher112;
  } else {
    invoice.status = StructureTest(integral, c, binary) ? Cipher84 : Cipher108;
  }
}

}  // namespace invoice_recognition
