#include "tests/standins/tax_disk/disk_api_hooks.h"

#include <setupapi.h>

#include <cstddef>
#include <cstring>

#include "tests/standins/tax_disk/import_patch.h"

namespace tax_disk {
namespace {

TSimulatedTaxDisk* GDisk = nullptr;
int GOpenLists = 0;
int GListToken = 0;
constexpr GUID kDiskInterfaceClass = {0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

bool IsOurList(HDEVINFO info) { return info == reinterpret_cast<HDEVINFO>(&GListToken); }

HDEVINFO WINAPI FakeGetClassDevs(const GUID* guid, PCSTR, HWND, DWORD flags) {
  if (!guid || std::memcmp(guid, &kDiskInterfaceClass, sizeof(GUID)) != 0 ||
      flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE))
    GDisk->LayoutErrors.push_back("device list of another class or flags");
  ++GOpenLists;
  return reinterpret_cast<HDEVINFO>(&GListToken);
}

BOOL WINAPI FakeEnumInterfaces(HDEVINFO info, PSP_DEVINFO_DATA, const GUID*, DWORD index,
                               PSP_DEVICE_INTERFACE_DATA data) {
  if (!IsOurList(info) || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    GDisk->LayoutErrors.push_back("enumeration arguments");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= GDisk->Paths.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  data->Reserved = index;
  return TRUE;
}

BOOL WINAPI FakeGetDetail(HDEVINFO info, PSP_DEVICE_INTERFACE_DATA data, PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail,
                          DWORD size, PDWORD required, PSP_DEVINFO_DATA) {
  if (!IsOurList(info) || !data || data->Reserved >= GDisk->Paths.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string& path = GDisk->Paths[data->Reserved];
  const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
  if (required) *required = needed;
  if (!detail || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) GDisk->LayoutErrors.push_back("detail cbSize");
  std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
  return TRUE;
}

BOOL WINAPI FakeDestroyList(HDEVINFO info) {
  if (!IsOurList(info)) return FALSE;
  --GOpenLists;
  return TRUE;
}

bool IsRootPackageFile(const char* name) {
  return _stricmp(name, "c:\\ClearCard.zip") == 0 || _stricmp(name, "c:\\CryptedCardData.dat") == 0;
}

HANDLE WINAPI FakeCreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flags, HANDLE templateFile) {
  if (name && GDisk->IsDiskPath(name)) {
    if (access != (GENERIC_READ | GENERIC_WRITE) || share != (FILE_SHARE_READ | FILE_SHARE_WRITE) ||
        disposition != OPEN_EXISTING)
      GDisk->LayoutErrors.push_back("device opened with other rights");
    return reinterpret_cast<HANDLE>(GDisk->Open(name));
  }
  if (name && IsRootPackageFile(name) && GDisk->FileWritesFail) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(name, access, share, security, disposition, flags, templateFile);
}

BOOL WINAPI FakeDeviceIoControl(HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                LPDWORD returned, LPOVERLAPPED overlapped) {
  const auto h = reinterpret_cast<std::intptr_t>(handle);
  if (!GDisk->IsDiskHandle(h)) return DeviceIoControl(handle, code, in, inSize, out, outSize, returned, overlapped);
  if (!returned || overlapped) GDisk->LayoutErrors.push_back("asynchronous request or no returned count");
  const bool done =
      GDisk->Control(h, code, static_cast<std::uint8_t*>(in), inSize, static_cast<std::uint8_t*>(out), outSize);
  if (returned) *returned = done ? outSize : 0;
  if (!done) SetLastError(ERROR_DEVICE_NOT_CONNECTED);
  return done ? TRUE : FALSE;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
  const auto h = reinterpret_cast<std::intptr_t>(handle);
  if (GDisk->IsDiskHandle(h)) return GDisk->Close(h) ? TRUE : FALSE;
  return CloseHandle(handle);
}

}  // namespace

std::vector<std::string> RouteDiskCallsToSimulation(HMODULE module, TSimulatedTaxDisk& disk) {
  GDisk = &disk;
  const struct {
    const char* Dll;
    const char* Function;
    void* Replacement;
  } hooks[] = {
      {"setupapi.dll", "SetupDiGetClassDevsA", reinterpret_cast<void*>(&FakeGetClassDevs)},
      {"setupapi.dll", "SetupDiEnumDeviceInterfaces", reinterpret_cast<void*>(&FakeEnumInterfaces)},
      {"setupapi.dll", "SetupDiGetDeviceInterfaceDetailA", reinterpret_cast<void*>(&FakeGetDetail)},
      {"setupapi.dll", "SetupDiDestroyDeviceInfoList", reinterpret_cast<void*>(&FakeDestroyList)},
      {"kernel32.dll", "CreateFileA", reinterpret_cast<void*>(&FakeCreateFile)},
      {"kernel32.dll", "DeviceIoControl", reinterpret_cast<void*>(&FakeDeviceIoControl)},
      {"kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&FakeCloseHandle)},
  };
  std::vector<std::string> missing;
  for (const auto& hook : hooks)
    if (!PatchImport(module, hook.Dll, hook.Function, hook.Replacement)) missing.push_back(hook.Function);
  return missing;
}

int OpenDeviceLists() { return GOpenLists; }

}  // namespace tax_disk
