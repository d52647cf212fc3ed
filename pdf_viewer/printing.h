#pragma once

#include <windows.h>

#include <vector>

#include "pdf_viewer/page_bitmap.h"

namespace pdf_viewer {

// Asks for a printer and prints the pages as they are, each scaled to the
// printable width and cut into printable-page-high slices. Pages is read
// as it stands when the user confirms; nothing is printed when it is
// empty. Throws std::runtime_error when the printer fails.
void PrintPages(HWND owner, const TImageList& pages, const wchar_t* documentName);

}  // namespace pdf_viewer
