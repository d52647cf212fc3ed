#pragma once

#include <memory>
#include <string>

#include "token/pkcs11/sealmoor/debug_log.h"
#include "token/pkcs11/sealmoor/result_holder.h"
#include "token/pkcs11/token_access.h"

namespace token::sealmoor {

// The library's process-wide state: created when the library is loaded and
// freed when it is unloaded.
struct TLibraryState {
  TMySealmoorResult Result;
  TDebugLog Log;
};

// The load and unload notification: 1 (process attach) creates the state, 0
// (process detach) frees it, other reasons do nothing.
void LibraryProc(int reason);
void CreateResultObject();
void FreeResultObject();
// The state, created on first use if the load notification did not run.
TLibraryState& State();

// The three exports' work, with the host's arguments as they came.
int GetUserCertHexStr(const char* pin, char** certHex, char** subjectCN, char** serialHex, const std::string& appPath);
int DecryptHexStr(const char* pin, const char* inputHex, char** outputHex, const std::string& appPath,
                  const pkcs11::TMessageDecrypt& decrypt);
int SetDebug(int flag, const char* logFile);

}  // namespace token::sealmoor
