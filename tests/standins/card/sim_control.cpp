#include "tests/standins/card/sim_control.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/thread_state.h"

namespace standins {

namespace {

std::unique_ptr<TSimCard>& Slot() {
  static std::unique_ptr<TSimCard> card;
  return card;
}

int CopyOut(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // namespace

void RefuseWhileEnding() {
  using TShutdownQuery = BOOLEAN(WINAPI*)();
  static const auto ending = reinterpret_cast<TShutdownQuery>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  if (ending && ending()) TerminateProcess(GetCurrentProcess(), kCalledWhileEnding);
}

TSimCard& TheCard() {
  if (!Slot()) Slot() = std::make_unique<TSimCard>(TSimCard::FromScript(TSimCard::DefaultScript()));
  return *Slot();
}

}  // namespace standins

extern "C" int __stdcall SimCardLoad(const char* script) {
  try {
    standins::Slot() = std::make_unique<standins::TSimCard>(standins::TSimCard::FromScript(script ? script : ""));
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

extern "C" int __stdcall SimCardTrace(char* buffer, int size) {
  std::string text;
  for (const std::string& line : standins::TheCard().Trace()) text += line + "\n";
  return standins::CopyOut(text, buffer, size);
}

extern "C" int __stdcall SimCardAuthenticate(const char* challenge, int directory, int kid, char* answer) {
  try {
    const std::string key =
        standins::TheCard().Key(static_cast<std::uint16_t>(directory), static_cast<std::uint8_t>(kid));
    return standins::CopyOut(standins::TSimCard::AuthenticationData(challenge ? challenge : "", key), answer, 17);
  } catch (const std::exception&) {
    return -1;
  }
}

extern "C" int __stdcall SimCardRecords(int directory, int sfi, char* buffer, int size) {
  std::string text;
  for (const std::string& record :
       standins::TheCard().Records(static_cast<std::uint16_t>(directory), static_cast<std::uint16_t>(sfi)))
    text += (text.empty() ? "" : ",") + record;
  return standins::CopyOut(text, buffer, size);
}

// Unloaded, each stand-in gives back the threads library's state of the
// thread, as the products do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}
