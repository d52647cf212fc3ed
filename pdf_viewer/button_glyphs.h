#pragma once

#include <windows.h>

namespace pdf_viewer {

enum class TGlyph { FitPage, FitWidth, OriginalSize, SinglePage, DoublePage, Print };

// Draws a button's picture, 32 x 32 pixels with its top left at (x, y), in
// the given colour.
void DrawGlyph(HDC dc, TGlyph glyph, int x, int y, COLORREF color);

}  // namespace pdf_viewer
