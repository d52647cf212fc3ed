/*
 * Pagewick.dll: the PDF viewer.
 *
 * A 32-bit Windows library that shows a PDF file in a modal viewer window:
 * every page is rendered to a bitmap, the pages are shown one or two across,
 * fitted to the page, to the width or at their rendered size, and printed.
 *
 * Calling convention
 *   __stdcall, exported by name (ordinal 1). Call from the thread that runs
 *   the host's windows; the call returns when the user closes the viewer.
 *   While it is open the thread's other windows are disabled; a WM_QUIT
 *   that arrives meanwhile is posted again when the viewer closes.
 *
 * Memory
 *   Every page stays in memory as a 24-bit bitmap while the window is open:
 *   an A4 page at 200 dpi takes 11.6 MB. When a 32-bit host runs out, the
 *   viewer says so and shows and prints the pages it has.
 */
#ifndef PAGEWICK_H
#define PAGEWICK_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Shows the file and returns when the window is closed.
 *
 *   fileName  path of the PDF file, 8-bit text in the system code page
 *   dpi       resolution the pages are rendered at; 0 stands for 200
 *   caption   window title, system code page; NULL or "" gives "PDF查看器"
 *
 * Always returns 1. A missing file, or one that can't be opened (damaged,
 * or protected by a password: none is asked for), is reported in the
 * window, as "文件<name> 不存在" or "载入文件<name> 出错".
 */
int __stdcall ViewPDF(const char* fileName, int dpi, const char* caption);

#ifdef __cplusplus
}
#endif

#endif
