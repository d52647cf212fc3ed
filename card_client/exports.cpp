// Cardmoss.dll: the exported functions and the library's one card operator
// with its two update command lists. Each export converts, forwards and
// guards; nothing thrown inside reaches the host.
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "card_client/card_operator.h"
#include "card_client/common_services.h"
#include "card_client/transport_factory.h"
#include "card_client/windows_bindings.h"
#include "card_common/result_copy.h"
#include "card_common/text_log.h"
#include "platform/export_guard.h"
#include "platform/thread_state.h"

using card_client::TRyCardOperator;

namespace {

constexpr const char* kCompanionName = "SCR400.exe";
// isCardConnected's answer to a call that re-enters while messages are
// pumped: the running call keeps the card.
constexpr int kRefused = -4;
constexpr int kRefusedCopy = -1;

// The library's documented state: the operator and the two command lists,
// freed only by freeObjects, and the window that receives the messages.
struct TLibraryState {
  // What every operator's transport uses: made before the operator, and
  // destroyed after it.
  std::unique_ptr<card_client::TCompanionLauncher> Companion;
  std::unique_ptr<card_client::TCardOperatorFactory> Factory;
  std::unique_ptr<card_client::TUpdateLists> Lists;
  std::unique_ptr<TRyCardOperator> Operator;
  // The text behind the posted error and challenge messages.
  card_client::TMessageText MessageText{};
  std::uintptr_t Window = 0;
  // Set while an export runs: the progress window pumps the host's
  // messages, and a handler must not call back into the library then.
  bool Busy = false;
  // Set when the process ends: the reader libraries may be gone already.
  bool ProcessEnding = false;
};

// The state is made on first use and never destroyed by the runtime: no
// destructor reaches a reader library while the process ends. Unloading
// frees it only when no operator is left (DllMain).
TLibraryState*& StateSlot() {
  static TLibraryState* state = nullptr;
  return state;
}

TLibraryState& State() {
  TLibraryState*& state = StateSlot();
  if (!state) state = new TLibraryState;
  return *state;
}

const card_client::TCardOperatorFactory& Factory() {
  TLibraryState& state = State();
  if (!state.Factory) {
    state.Companion = card_client::MakeCompanionLauncher(card_common::GetModuleDir() / kCompanionName);
    state.Factory = std::make_unique<card_client::TCardOperatorFactory>(
        card_client::SystemPcsc(), card_client::VendorLibrary(), *state.Companion, [](int ms) { Sleep(ms); });
  }
  return *state.Factory;
}

// True once the process has begun to end: from then on the library calls
// no reader function, since the reader libraries may already be detached.
bool ProcessEnding() {
  if (State().ProcessEnding) return true;
  using TShutdownQuery = BOOLEAN(WINAPI*)();
  static const auto query = reinterpret_cast<TShutdownQuery>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  return query && query();
}

int EnsureCardOperator() {
  TLibraryState& state = State();
  if (!state.Lists) state.Lists = std::make_unique<card_client::TUpdateLists>();
  if (state.Operator) return 1;
  try {
    const std::filesystem::path host = card_common::GetModuleDir();
    card_client::TOperatorSetup setup;
    setup.Factory = &Factory();
    setup.Post = card_client::WindowPoster();
    setup.Log = card_client::MakeCardLog(host);
    setup.Packager = card_client::MakeCardPackager();
    setup.Progress = card_client::MakeProgressWindow([] { return State().Window; });
    setup.HostFolder = host;
    setup.CurrentFolder = [] { return std::filesystem::current_path(); };
    setup.Wait = [](int ms) { Sleep(ms); };
    state.Operator = std::make_unique<TRyCardOperator>(std::move(setup), *state.Lists, state.MessageText);
    state.Operator->SetWindow(state.Window);
    return 1;
  } catch (...) {
    state.Operator.reset();
    return -1;
  }
}

// Marks the library busy for one export; a call that arrives while another
// runs, or while the process ends, is refused.
class TEntry {
 public:
  TEntry() : FEntered(!State().Busy && !ProcessEnding()) {
    if (FEntered) State().Busy = true;
  }
  ~TEntry() {
    if (FEntered) State().Busy = false;
  }
  TEntry(const TEntry&) = delete;
  TEntry& operator=(const TEntry&) = delete;
  explicit operator bool() const { return FEntered; }

 private:
  bool FEntered;
};

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

template <typename F>
int CopyField(char* buffer, int* length, F field) {
  return platform::Guarded(kRefusedCopy, [&] {
    if (!length) return kRefusedCopy;
    TEntry entry;
    TRyCardOperator* op = entry ? State().Operator.get() : nullptr;
    return card_common::CopyResultToBuffer(op ? field(*op) : std::string(), buffer, length);
  });
}

}  // namespace

extern "C" {

void __stdcall startGetUserInfo(const char* readerType) {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    EnsureCardOperator();
    if (TRyCardOperator* op = State().Operator.get()) op->startGetUserInfo(Text(readerType));
  });
}

void __stdcall freeObjects() {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    TLibraryState& state = State();
    if (state.Operator) {
      card_client::KillProcessByName(kCompanionName);
      state.Operator.reset();
    }
    state.Lists.reset();
  });
}

int __stdcall isCardConnected(const char* readerType, const char* readerName) {
  return platform::Guarded(-4, [&] {
    TEntry entry;
    if (!entry) return kRefused;
    EnsureCardOperator();
    TRyCardOperator* op = State().Operator.get();
    return op ? op->isCardConnected(Text(readerType), Text(readerName)) : -4;
  });
}

int __stdcall getDigestData(char* buffer, int* length) {
  return CopyField(buffer, length, [](const TRyCardOperator& op) { return op.Digest(); });
}

int __stdcall getCOSVersion(char* buffer, int* length) {
  return CopyField(buffer, length, [](const TRyCardOperator& op) { return op.COSVersion(); });
}

int __stdcall getNsrsbh(char* buffer, int* length) {
  return CopyField(buffer, length, [](const TRyCardOperator& op) { return op.TaxpayerNumber(); });
}

int __stdcall getCardSerialNo(char* buffer, int* length) {
  return CopyField(buffer, length, [](const TRyCardOperator& op) { return op.CardNumber(); });
}

void __stdcall setVerifyData(const char* pinBlock) {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    if (TRyCardOperator* op = State().Operator.get()) op->setVerifyData(Text(pinBlock));
  });
}

void __stdcall startUpdateCard(const char* readerType, const char* package, const char* modulus) {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    EnsureCardOperator();
    if (TRyCardOperator* op = State().Operator.get())
      op->StartUpdateCard(Text(readerType), Text(package), Text(modulus));
  });
}

void __stdcall startGenData(const char* readerType, const char* outputFile, const char* modulus) {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    EnsureCardOperator();
    if (TRyCardOperator* op = State().Operator.get())
      op->startGenData(Text(readerType), Text(outputFile), Text(modulus));
  });
}

void __stdcall setAuthenData(const char* data) {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    if (TRyCardOperator* op = State().Operator.get()) op->setAuthenData(Text(data));
  });
}

void __stdcall setFormHandle(HWND window) {
  platform::Guarded([&] {
    TEntry entry;
    if (!entry) return;
    State().Window = reinterpret_cast<std::uintptr_t>(window);
    EnsureCardOperator();
    if (TRyCardOperator* op = State().Operator.get()) op->SetWindow(State().Window);
  });
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // Creates the operator's folders and log file only: no window, no
  // library, no waiting.
  if (reason == DLL_PROCESS_ATTACH) platform::Guarded([] { EnsureCardOperator(); });
  // An operator and its lists are left as they are: freeing them would close
  // the card connection from inside the loader, or while the process ends,
  // through reader libraries that may be gone. Unloaded after freeObjects,
  // the library gives back the rest, which holds no reader resource.
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr && StateSlot()) StateSlot()->ProcessEnding = true;
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    if (TLibraryState* state = StateSlot(); state && !state->Operator) {
      delete state;
      StateSlot() = nullptr;
    }
    platform::ReleaseCallingThreadState();
  }
  return TRUE;
}
