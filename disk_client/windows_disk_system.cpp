#include <windows.h>
#include <setupapi.h>

#include <cstring>

#include "disk_client/disk_system.h"

namespace disk_client {
namespace {

// GUID_DEVINTERFACE_DISK.
constexpr GUID kDiskInterfaceClass = {0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
// A detail record that needs more than this is skipped.
constexpr DWORD kDetailBufferSize = 1028;

// One device-information list, released when it goes.
class TDeviceList {
 public:
  TDeviceList()
      : FHandle(::SetupDiGetClassDevsA(&kDiskInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {
  }
  ~TDeviceList() {
    if (Valid()) ::SetupDiDestroyDeviceInfoList(FHandle);
  }
  TDeviceList(const TDeviceList&) = delete;
  TDeviceList& operator=(const TDeviceList&) = delete;
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  HDEVINFO Handle() const { return FHandle; }

 private:
  HDEVINFO FHandle;
};

class TWindowsDiskSystem : public IDiskSystem {
 public:
  std::vector<std::string> DiskInterfacePaths() override {
    std::vector<std::string> paths;
    const TDeviceList list;
    if (!list.Valid()) return paths;
    for (DWORD index = 0;; ++index) {
      SP_DEVICE_INTERFACE_DATA data{};
      data.cbSize = sizeof data;
      if (!::SetupDiEnumDeviceInterfaces(list.Handle(), nullptr, &kDiskInterfaceClass, index, &data)) break;
      DWORD required = 0;
      ::SetupDiGetDeviceInterfaceDetailA(list.Handle(), &data, nullptr, 0, &required, nullptr);
      if (required == 0) break;
      if (required > kDetailBufferSize) continue;
      alignas(SP_DEVICE_INTERFACE_DETAIL_DATA_A) char buffer[kDetailBufferSize] = {};
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer);
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
      if (!::SetupDiGetDeviceInterfaceDetailA(list.Handle(), &data, detail, kDetailBufferSize, nullptr, nullptr))
        continue;
      const char* path = detail->DevicePath;
      const std::size_t room = kDetailBufferSize - static_cast<std::size_t>(path - buffer);
      paths.emplace_back(path, strnlen(path, room));
    }
    return paths;
  }

  THandle Open(const std::string& path) override {
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<THandle>(handle);
  }

  void Close(THandle handle) override { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

  bool PassThrough(THandle handle, std::span<std::uint8_t> block) override {
    DWORD returned = 0;
    const auto size = static_cast<DWORD>(block.size());
    return ::DeviceIoControl(reinterpret_cast<HANDLE>(handle), 0x4D014, block.data(), size, block.data(), size,
                             &returned, nullptr) != FALSE;
  }

  bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) override {
    const HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
      DWORD chunk = 0;
      written =
          ::WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &chunk, nullptr) != FALSE &&
          chunk > 0;
      done += chunk;
    }
    return ::CloseHandle(file) != FALSE && written;
  }
};

}  // namespace

std::unique_ptr<IDiskSystem> CreateWindowsDiskSystem() { return std::make_unique<TWindowsDiskSystem>(); }

}  // namespace disk_client
