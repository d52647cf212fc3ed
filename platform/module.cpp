#include "platform/module.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace platform {

TModule TModule::Load(const std::filesystem::path& nameOrPath) {
  TModule module;
#ifdef _WIN32
  module.FHandle = ::LoadLibraryW(nameOrPath.wstring().c_str());
#else
  module.FHandle = ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  return module;
}

TModule::~TModule() { Release(); }

TModule::TModule(TModule&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}

TModule& TModule::operator=(TModule&& other) noexcept {
  if (this != &other) {
    Release();
    FHandle = std::exchange(other.FHandle, nullptr);
  }
  return *this;
}

void* TModule::Address(const char* name) const {
  if (!FHandle) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(FHandle), name));
#else
  return ::dlsym(FHandle, name);
#endif
}

void TModule::Release() {
  if (!FHandle) return;
#ifdef _WIN32
  ::FreeLibrary(static_cast<HMODULE>(FHandle));
#else
  ::dlclose(FHandle);
#endif
  FHandle = nullptr;
}

std::filesystem::path ModulePathOf(const void* address) {
#ifdef _WIN32
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
    return {};
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return buffer.substr(0, length);
    buffer.resize(buffer.size() * 2);
  }
#else
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::absolute(info.dli_fname);
#endif
}

std::filesystem::path ProgramPath() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return buffer.substr(0, length);
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

}  // namespace platform
