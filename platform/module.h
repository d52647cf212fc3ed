#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// An outside module (DLL) loaded at run time and released when this object
// goes. Symbols are looked up by their undecorated name.
class TModule {
 public:
  TModule() = default;
  // A module found by the system's library search, or at a full path.
  static TModule Load(const std::filesystem::path& nameOrPath);
  ~TModule();
  TModule(TModule&& other) noexcept;
  TModule& operator=(TModule&& other) noexcept;
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  bool Loaded() const { return FHandle != nullptr; }
  explicit operator bool() const { return Loaded(); }
  void* Address(const char* name) const;
  template <typename F>
  F* Symbol(const char* name) const {
    return reinterpret_cast<F*>(Address(name));
  }
  void Release();

 private:
  void* FHandle = nullptr;
};

// The full path of the module (DLL or program) that contains this address;
// on Windows that is the DLL this code was linked into.
std::filesystem::path ModulePathOf(const void* address);
// The running program's own file.
std::filesystem::path ProgramPath();

}  // namespace platform
