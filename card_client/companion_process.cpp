#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "card_client/windows_bindings.h"

namespace card_client {

namespace {

class TCompanionProcess : public TCompanionLauncher {
 public:
  explicit TCompanionProcess(std::filesystem::path program) : FProgram(std::move(program)) {}

  // Whether the program started is not checked: a missing one shows when
  // the reader is used.
  void Start() override {
    std::wstring commandLine = L"\"" + FProgram.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(FProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                        nullptr, &startup, &process))
      return;
    WaitForInputIdle(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

 private:
  std::filesystem::path FProgram;
};

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

std::unique_ptr<TCompanionLauncher> MakeCompanionLauncher(std::filesystem::path program) {
  return std::make_unique<TCompanionProcess>(std::move(program));
}

int KillProcessByName(std::string_view name) {
  const std::wstring wanted(name.begin(), name.end());
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  int ended = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    const std::wstring full = entry.szExeFile;
    const std::size_t slash = full.find_last_of(L"\\/");
    const std::wstring file = slash == std::wstring::npos ? full : full.substr(slash + 1);
    if (!SameNameNoCase(file, wanted) && !SameNameNoCase(full, wanted)) continue;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
      if (TerminateProcess(process, 0)) ++ended;
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return ended;
}

}  // namespace card_client
