// The exported functions of Drivemoss.dll. Each converts, forwards to the
// one disk operator and guards: nothing is thrown into the host.
#include <windows.h>

#include <memory>

#include "card_common/result_copy.h"
#include "card_common/text_log.h"
#include "disk_client/disk_operator.h"
#include "platform/export_guard.h"
#include "platform/file.h"
#include "platform/thread_state.h"

namespace {

std::unique_ptr<disk_client::TRyDiskOperator> GDiskOperator;

void CreateDiskOperator() {
  platform::Guarded([] {
    GDiskOperator = std::make_unique<disk_client::TRyDiskOperator>(disk_client::CreateWindowsDiskSystem(),
                                                                   card_common::GetModuleDir());
  });
}

void FreeDiskOperator() { GDiskOperator.reset(); }

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// A getter's value; no operator, or a failure on the way, reads as empty,
// which the caller's buffer then reports.
template <typename F>
std::string ValueOf(F read) {
  try {
    return GDiskOperator ? read(*GDiskOperator) : std::string();
  } catch (...) {
    return {};
  }
}

int CopyOut(const std::string& value, char* buffer, int* length) {
  return card_common::CopyResultToBuffer(value, buffer, length);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) CreateDiskOperator();
  if (reason == DLL_PROCESS_DETACH) FreeDiskOperator();
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}

extern "C" int __stdcall startGenDiskData(const char* /*readerType*/, const char* outputPath, const char* modulus) {
  return platform::Guarded(static_cast<int>(disk_client::kPackagingFailed), [&] {
    if (!GDiskOperator) return static_cast<int>(disk_client::kPackagingFailed);
    return GDiskOperator->GenDiskData(platform::PathFromAnsi(Text(outputPath)), Text(modulus));
  });
}

extern "C" int __stdcall startDiskUpdateCard(const char* /*readerType*/, const char* package, const char* modulus) {
  return platform::Guarded(static_cast<int>(disk_client::kUpdateFailed), [&] {
    if (!GDiskOperator) return static_cast<int>(disk_client::kUpdateFailed);
    return GDiskOperator->UpdateCard(Text(package), Text(modulus));
  });
}

extern "C" int __stdcall getDiskSerialNo(char* buffer, int* length) {
  return platform::Guarded(-1, [&] {
    return CopyOut(ValueOf([](disk_client::TRyDiskOperator& op) { return op.GetSerialNo(); }), buffer, length);
  });
}

extern "C" int __stdcall getDiskNsrsbh(char* buffer, int* length) {
  return platform::Guarded(-1, [&] {
    return CopyOut(ValueOf([](disk_client::TRyDiskOperator& op) { return op.GetNsrsbh(); }), buffer, length);
  });
}

extern "C" int __stdcall getDiskDigestData(char* buffer, int* length) {
  return platform::Guarded(-1, [&] {
    return CopyOut(ValueOf([](disk_client::TRyDiskOperator& op) { return op.GetDigestData(); }), buffer, length);
  });
}
