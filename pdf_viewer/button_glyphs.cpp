/*
 * Draws the button pictures with plain GDI strokes, in fixed pixel offsets from the top left
 * corner. DrawGlyph holds one pen and a hollow brush selected for the whole picture and builds it
 * from lines, sheets, arrows and rectangles. These helpers rely on the pen, brush and current
 * position of the device context, so they must run while that TPen exists.
 */
#include "pdf_viewer/button_glyphs.h"

namespace pdf_viewer {

namespace {

class TPen {
 public:
  TPen(HDC dc, COLORREF color, int width) : FDc(dc), FPen(CreatePen(PS_SOLID, width, color)) {
    FPrevious = SelectObject(dc, FPen);
    // The hollow brush makes Rectangle draw an outline without painting over what lies inside. As
    // a stock object it needs no deletion.
    FPreviousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  }
  ~TPen() {
    // The old objects go back in before the pen is deleted, since a pen must not be deleted while
    // it is selected.
    SelectObject(FDc, FPrevious);
    SelectObject(FDc, FPreviousBrush);
    DeleteObject(FPen);
  }
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

 private:
  HDC FDc;
  HPEN FPen;
  HGDIOBJ FPrevious, FPreviousBrush;
};

// LineTo leaves out the end pixel itself and makes the end the current position, from which Sheet
// continues with a bare LineTo.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A sheet of paper with its corner folded, and a few lines of text.
void Sheet(HDC dc, int left, int top, int width, int height) {
  const int fold = width / 4;
  POINT outline[] = {{left, top},
                     {left + width - fold, top},
                     {left + width, top + fold},
                     {left + width, top + height},
                     {left, top + height},
                     {left, top}};
  Polyline(dc, outline, 6);
  Line(dc, left + width - fold, top, left + width - fold, top + fold);
  LineTo(dc, left + width, top + fold);
  // Text lines stand 4 pixels apart. A sheet of 12 x 16 has a fold of 3 and gets two, at 7 and 11
  // below its top.
  for (int y = top + fold + 4; y < top + height - 3; y += 4) Line(dc, left + 3, y, left + width - 3, y);
}

// A line with a filled head at (x1, y1), along an axis or a diagonal.
void Arrow(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  constexpr int kHead = 4;
  Line(dc, x0, y0, x1, y1);
  // dx and dy point from the tip back towards the start and are 0 along an axis that doesn't
  // change.
  const int dx = x1 > x0 ? -1 : x1 < x0 ? 1 : 0, dy = y1 > y0 ? -1 : y1 < y0 ? 1 : 0;
  POINT head[3] = {{x1, y1}};
  // A diagonal head has its legs along the axes: from (8, 7) to (1, 0) its corners are (1, 0), (5,
  // 0) and (1, 4).
  if (dx != 0 && dy != 0) {
    head[1] = {x1 + dx * kHead, y1};
    head[2] = {x1, y1 + dy * kHead};
  } else if (dx != 0) {
    head[1] = {x1 + dx * kHead, y1 - kHead + 1};
    head[2] = {x1 + dx * kHead, y1 + kHead - 1};
  } else {
    head[1] = {x1 - kHead + 1, y1 + dy * kHead};
    head[2] = {x1 + kHead - 1, y1 + dy * kHead};
  }
  HBRUSH fill = CreateSolidBrush(color);
  // Polygon fills with the selected brush, so a solid one replaces the hollow one for this call.
  HGDIOBJ previous = SelectObject(dc, fill);
  Polygon(dc, head, 3);
  SelectObject(dc, previous);
  DeleteObject(fill);
}

}  // namespace

void DrawGlyph(HDC dc, TGlyph glyph, int x, int y, COLORREF color) {
  TPen pen(dc, color, 1);
  switch (glyph) {
    case TGlyph::FitPage:
      Sheet(dc, x + 10, y + 8, 12, 16);
      Arrow(dc, x + 8, y + 7, x + 1, y + 0, color);
      Arrow(dc, x + 24, y + 7, x + 31, y + 0, color);
      Arrow(dc, x + 8, y + 24, x + 1, y + 31, color);
      Arrow(dc, x + 24, y + 24, x + 31, y + 31, color);
      break;
    case TGlyph::FitWidth:
      Sheet(dc, x + 9, y + 3, 14, 20);
      Arrow(dc, x + 14, y + 28, x + 1, y + 28, color);
      Arrow(dc, x + 18, y + 28, x + 31, y + 28, color);
      break;
    case TGlyph::OriginalSize: {
      Rectangle(dc, x + 2, y + 4, x + 30, y + 28);
      // "1:1" drawn as strokes, so it needs no font.
      Line(dc, x + 8, y + 11, x + 10, y + 9);
      Line(dc, x + 10, y + 9, x + 10, y + 23);
      Rectangle(dc, x + 15, y + 12, x + 17, y + 14);
      Rectangle(dc, x + 15, y + 18, x + 17, y + 20);
      Line(dc, x + 20, y + 11, x + 22, y + 9);
      Line(dc, x + 22, y + 9, x + 22, y + 23);
      break;
    }
    case TGlyph::SinglePage:
      Sheet(dc, x + 8, y + 3, 16, 26);
      break;
    case TGlyph::DoublePage:
      Sheet(dc, x + 1, y + 5, 14, 22);
      Sheet(dc, x + 17, y + 5, 14, 22);
      break;
    case TGlyph::Print:
      Rectangle(dc, x + 9, y + 3, x + 23, y + 12);
      Rectangle(dc, x + 2, y + 12, x + 30, y + 24);
      Rectangle(dc, x + 8, y + 19, x + 24, y + 30);
      Line(dc, x + 11, y + 23, x + 21, y + 23);
      Line(dc, x + 11, y + 26, x + 21, y + 26);
      Rectangle(dc, x + 25, y + 15, x + 27, y + 17);
      break;
  }
}

}  // namespace pdf_viewer
