#pragma once
// Calling conventions of the outside libraries: the gray-level engine uses
// the C convention, the others the standard one.
#if defined(_WIN32) && !defined(_WIN64)
#define VAT_OUTSIDE_STDCALL __stdcall
#define VAT_OUTSIDE_CDECL __cdecl
#else
#define VAT_OUTSIDE_STDCALL
#define VAT_OUTSIDE_CDECL
#endif
