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

#ifdef _WIN32
#include <windows.h>

#include "platform/thread_state.h"

// Each stand-in is one source file that includes this header. Unloaded, it
// gives back the threads library's state of the thread, as the products do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}
#endif
