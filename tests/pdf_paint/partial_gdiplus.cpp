// A stand-in GDI+ library that offers start-up and nothing else, so that the
// binding finds it incomplete.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI GdiplusStartup(ULONG_PTR*, const void*, void*) { return 0; }
