// Pagewick.dll: the one export and the library's state, the viewer form.
#include <windows.h>

#include <memory>

#include "include/Pagewick.h"
#include "pdf_viewer/viewer_form.h"
#include "platform/export_guard.h"

namespace {

HINSTANCE Instance = nullptr;
// Made at the first ViewPDF (no window is made under the loader lock),
// destroyed when the library is unloaded.
std::unique_ptr<pdf_viewer::TViewerForm> FrmMain;

}  // namespace

extern "C" int __stdcall ViewPDF(const char* fileName, int dpi, const char* caption) {
  return platform::Guarded(1, [&] {
    if (!FrmMain) FrmMain = std::make_unique<pdf_viewer::TViewerForm>(Instance);
    return FrmMain->View(fileName, dpi, caption);
  });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    Instance = instance;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // FreeLibrary, not process exit: the windows and classes go with us.
    platform::Guarded([] {
      FrmMain.reset();
      pdf_viewer::TViewerForm::UnregisterClasses(Instance);
    });
  }
  return TRUE;
}
