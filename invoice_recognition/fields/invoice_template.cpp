/*
 * Builds a fresh template from one fixed table, so later steps can move rectangles and store
 * characters without changing the table. The order of the rows matters: a row's index becomes its
 * field type, which selects the recogniser, and the cipher steps take fields 0 and 4 by position.
 * Only right edges are fitted to the page width.
 */
#include "invoice_recognition/fields/invoice_template.h"

#include <algorithm>

namespace invoice_recognition {
namespace {

// One row of the table. Rectangles are left, top, right, bottom in page pixels, and the character
// sizes use the same unit, which is why the location divides both by 5.
struct TFieldLayout {
  const char16_t* label;
  Box outer;
  Box inner;
  bool outerToEdge;  // right edges limited to the page width - 1
  bool innerToEdge;
  std::int32_t minChars, maxChars;
  std::vector<std::int32_t> lengths;
  std::int32_t width, height, gap;
  const char16_t* bitmap;
};

// Positions on a 300 dpi scan. Uneven as they look (the second taxpayer
// number carries the first one's label, the inner rectangles of the
// taxpayer numbers reach past their outer ones, the total's starts above
// it), these are the form's measured values.
const std::vector<TFieldLayout>& Layouts() {
  // Built once, on the first call. A row put in the middle would shift the types of all rows after
  // it away from TFieldType.
  static const std::vector<TFieldLayout> layouts = {
      {u"密文", {1500, 228, 2662, 670}, {1648, 384, 2475, 590}, true, true, 21, 28, {21, 27, 28}, 22, 35, 5, u""},
      {u"发票代码", {355, 45, 1097, 311}, {424, 120, 935, 209}, false, false, 10, 10, {10}, 32, 52, 13, u"aaa1.bmp"},
      {u"发票号码", {1780, 50, 2584, 273}, {1922, 113, 2408, 215}, true, false, 8, 8, {8}, 32, 60, 13, u"aaa3.bmp"},
      {u"开票日期", {2056, 208, 2645, 373}, {2212, 273, 2528, 343}, true, true, 11, 11, {8}, 19, 44, 2, u"aaa2.bmp"},
      {u"机器编号", {42, 235, 954, 373}, {97, 267, 832, 338}, false, false, 12, 12, {12}, 22, 31, 4, u"aaa9.bmp"},
      {u"购方识别号",
       {604, 406, 1360, 513},
       {680, 436, 1364, 489},
       false,
       false,
       15,
       15,
       {15, 17, 18, 20},
       22,
       35,
       11,
       u"aaa4.bmp"},
      {u"购方识别号",
       {604, 1301, 1360, 1396},
       {680, 1314, 1364, 1370},
       false,
       false,
       15,
       15,
       {15, 17, 18, 20},
       22,
       35,
       11,
       u"aaa7.bmp"},
      {u"金额",
       {1744, 1070, 2172, 1182},
       {1772, 1077, 2121, 1145},
       false,
       false,
       3,
       15,
       {3, 5, 7, 10, 12},
       22,
       32,
       5,
       u"aaa5.bmp"},
      {u"税额",
       {2213, 1070, 2617, 1179},
       {2240, 1077, 2601, 1145},
       true,
       true,
       3,
       15,
       {3, 5, 7, 10},
       22,
       32,
       5,
       u"aaa6.bmp"},
      {u"合计",
       {2075, 1172, 2541, 1268},
       {2087, 1160, 2476, 1225},
       false,
       false,
       3,
       15,
       {3, 5, 7, 10, 13},
       22,
       32,
       5,
       u"aaa8.bmp"},
  };
  return layouts;
}

}  // namespace

// The status stays CipherUnset and the character lists stay empty until the fields are run. The
// character sizes are starting values that a recogniser may replace with measured ones.
InvoiceTemplate BuildInvoiceTemplate(int pageWidth) {
  InvoiceTemplate result;
  std::int32_t type = 0;
  for (const TFieldLayout& layout : Layouts()) {
    OcrField field;
    field.outerRect = layout.outer;
    field.innerRect = layout.inner;
    // On a page 2480 wide the cipher area's outer edge drops from 2662 to 2479, while its inner
    // edge at 2475 stays.
    if (layout.outerToEdge) field.outerRect.right = std::min(field.outerRect.right, pageWidth - 1);
    if (layout.innerToEdge) field.innerRect.right = std::min(field.innerRect.right, pageWidth - 1);
    field.minChars = layout.minChars;
    field.maxChars = layout.maxChars;
    field.charWidth = layout.width;
    field.charHeight = layout.height;
    field.charGap = layout.gap;
    field.label = layout.label;
    // Counts along with the rows, so it must advance once for each of them.
    field.fieldType = type++;
    field.allowedLengths = layout.lengths;
    field.bitmapName = layout.bitmap;
    result.fields.push_back(std::move(field));
  }
  return result;
}

}  // namespace invoice_recognition
