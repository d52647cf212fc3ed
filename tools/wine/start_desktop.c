/* Makes Wine start its desktop process (explorer.exe /desktop), which it
   otherwise starts for the first program that opens a window, handing it that
   program's output: a reader of the output would then wait for the desktop
   to leave. tools/lib/common.sh runs this first, detached from any output. */
#include <windows.h>

int main(void) { return GetDesktopWindow() ? 0 : 1; }
