#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "token/pkcs11/module.h"

namespace token::pkcs11 {

// The process-wide list of loaded modules. Each path (compared ignoring
// letter case) is loaded and initialised once; the last release finalises and
// unloads it.
class TPKCS11ModuleList {
 public:
  TPKCS11ModuleList() = default;
  ~TPKCS11ModuleList();
  TPKCS11ModuleList(const TPKCS11ModuleList&) = delete;
  TPKCS11ModuleList& operator=(const TPKCS11ModuleList&) = delete;

  // The module with one more reference. Raises EPKCS11ModuleError when the
  // file cannot be loaded, bound or initialised, and EPKCS11Error when its
  // slot list cannot be read; a failure leaves nothing loaded.
  TPKCS11Module& AcquireModule(const std::string& path, const TModuleOptions& options);
  void ReleaseModule(TPKCS11Module& module);
  void ReleaseAll();
  int Count() const;

 private:
  TPKCS11Module* Find(const std::string& path) const;

  mutable std::recursive_mutex FLock;
  std::vector<std::unique_ptr<TPKCS11Module>> FModules;
};

// The one list of this process, created on first use and freed at unload.
TPKCS11ModuleList& ModuleList();

}  // namespace token::pkcs11
