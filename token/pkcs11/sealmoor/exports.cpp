// The exported functions of Sealmoor.dll: each converts, forwards and guards.

#include <windows.h>

#include "include/Sealmoor.h"
#include "platform/export_guard.h"
#include "platform/thread_state.h"
#include "token/pkcs11/sealmoor/library.h"
#include "token/pkcs11/sealmoor/message_decryption.h"

using platform::Guarded;
namespace sealmoor = token::sealmoor;

extern "C" int SEALMOOR_CALL GetUserCertHexStr(const char* pin, char** certHex, char** subjectCN, char** serialHex) {
  return Guarded(-5, [&] {
    return sealmoor::GetUserCertHexStr(pin, certHex, subjectCN, serialHex, token::pkcs11::LibraryFolder());
  });
}

extern "C" int SEALMOOR_CALL DecryptHexStr(const char* pin, const char* inputHex, char** outputHex) {
  return Guarded(-5, [&] {
    return sealmoor::DecryptHexStr(pin, inputHex, outputHex, token::pkcs11::LibraryFolder(),
                                   sealmoor::DecryptWithTokenKeys);
  });
}

extern "C" int SEALMOOR_CALL SetDebug(int flag, const char* logFile) {
  return Guarded(1, [&] { return sealmoor::SetDebug(flag, logFile); });
}

// Creates and frees only the library's own state: no module is loaded and no
// window made here.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  Guarded([&] {
    if (reason == DLL_PROCESS_ATTACH) sealmoor::CreateResultObject();
    if (reason == DLL_PROCESS_DETACH) sealmoor::FreeResultObject();
  });
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}
