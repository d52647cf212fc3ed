#pragma once
#ifdef _WIN32
#define STANDIN_EXPORT __declspec(dllexport)
#else
#define STANDIN_EXPORT __attribute__((visibility("default")))
#endif
#if defined(_WIN32) && !defined(_WIN64)
#define STANDIN_STDCALL __stdcall
#define STANDIN_CDECL __cdecl
#else
#define STANDIN_STDCALL
#define STANDIN_CDECL
#endif
