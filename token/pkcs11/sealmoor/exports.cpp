// The exported functions of Sealmoor.dll: each converts, forwards and guards.

#include <windows.h>

#include "include/Sealmoor.h"
#include "platform/export_guard.h"
#include "platform/thread_state.h"
#include "token/pkcs11/sealmoor/library.h"
#include "token/pkcs11/sealmoor/message_decryption.h"

using platform::Guarded;
namespace sealmoor = token::sealmoor;

extern "C" int SEALMOOR_CALL GetUserCertHexStr(const char* PIN, char** CertHex, char** SubjectCN, char** SerialHex) {
  return Guarded(
      -5, [&] { return sealmoor::GetUserCertHexStr(PIN, CertHex, SubjectCN, SerialHex, token::pkcs11::GetAppPath()); });
}

extern "C" int SEALMOOR_CALL DecryptHexStr(const char* PIN, const char* InputHex, char** OutputHex) {
  return Guarded(-5, [&] {
    return sealmoor::DecryptHexStr(PIN, InputHex, OutputHex, token::pkcs11::GetAppPath(),
                                   sealmoor::DecryptWithTokenKeys);
  });
}

extern "C" int SEALMOOR_CALL SetDebug(int Flag, const char* LogFile) {
  return Guarded(1, [&] { return sealmoor::SetDebug(Flag, LogFile); });
}

// Creates and frees only the library's own state: no module is loaded and no
// window made here.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  Guarded([&] { sealmoor::LibraryProc(static_cast<int>(reason)); });
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}
