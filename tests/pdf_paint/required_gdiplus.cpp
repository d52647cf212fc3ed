// A stand-in GDI+ library with every export that the binding requires and
// none of the extras, each answering with its type's zero value.
#include "pdf/paint/gdiplus_binding.h"

using namespace pdf::paint::gdiplus;

#define GDIPLUS_EXPORT(name, result, params) \
  extern "C" __declspec(dllexport) result WINAPI name params { return result(); }
#define GDIPLUS_EXTRA(name, result, params)
#include "pdf/paint/gdiplus_exports.inc"
