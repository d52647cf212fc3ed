#include "token/pkcs11/module_list.h"

#include <algorithm>
#include <cctype>

#include "platform/file.h"
#include "token/pkcs11/slot.h"

namespace token::pkcs11 {
namespace {

bool SamePath(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

TPKCS11ModuleList::~TPKCS11ModuleList() { ReleaseAll(); }

TPKCS11Module* TPKCS11ModuleList::Find(const std::string& path) const {
  for (const auto& module : FModules)
    if (SamePath(module->Path(), path)) return module.get();
  return nullptr;
}

TPKCS11Module& TPKCS11ModuleList::AcquireModule(const std::string& path, const TModuleOptions& options) {
  // Held from the search to the append, so that two users of one path never
  // load it twice.
  std::lock_guard lock(FLock);
  if (TPKCS11Module* shared = Find(path)) {
    try {
      if (shared->OnDemand()) shared->Reinitialize();
      for (int i = 0; i < shared->SlotCount(); ++i) {
        TPKCS11SlotInfo& slot = shared->GetSlot(i);
        if (!options.KeepSlotFlags) slot.SetReadMechanisms(options.ReadMechanisms);
        if (!shared->NoImplicitSlotUpdates() && !shared->OnDemand()) slot.Refresh();
      }
    } catch (...) {
      if (shared->OnDemand()) shared->Finalize();
      throw;
    }
    if (shared->OnDemand()) shared->Finalize();
    ++shared->FReferenceCount;
    return *shared;
  }

  // The path is in the system code page, as the host passed it.
  platform::TModule library = platform::TModule::Load(platform::PathFromAnsi(path));
  if (!library) throw EPKCS11ModuleError("PKCS#11 provider DLL could not be found or loaded", LastSystemError());
  std::unique_ptr<TPKCS11Module> module(new TPKCS11Module(std::move(library), options));
  module->FPath = path;
  module->FReferenceCount = 1;
  if (options.OnDemand) module->Finalize();
  FModules.push_back(std::move(module));
  return *FModules.back();
}

void TPKCS11ModuleList::ReleaseModule(TPKCS11Module& module) {
  std::lock_guard lock(FLock);
  if (--module.FReferenceCount != 0) return;
  if (module.Initialised()) {
    module.FreeSlots();
    module.Finalize();
  }
  auto found = std::find_if(FModules.begin(), FModules.end(), [&](const auto& m) { return m.get() == &module; });
  if (found != FModules.end()) FModules.erase(found);  // unloads the library with the object
}

void TPKCS11ModuleList::ReleaseAll() {
  std::lock_guard lock(FLock);
  while (!FModules.empty()) ReleaseModule(*FModules.back());
}

int TPKCS11ModuleList::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FModules.size());
}

TPKCS11ModuleList& ModuleList() {
  static TPKCS11ModuleList list;
  return list;
}

}  // namespace token::pkcs11
