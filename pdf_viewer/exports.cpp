// Pagewick.dll: the one export and the library's state, the viewer form.
#include <windows.h>

#include <memory>

#include "include/Pagewick.h"
#include "pdf/paint/gdiplus_binding.h"
#include "pdf_viewer/frm_main.h"
#include "platform/export_guard.h"
#include "platform/thread_state.h"

namespace {

HINSTANCE Instance = nullptr;
// The viewer of the call in progress. Its windows live for one call only,
// so that none is left behind to be destroyed from another thread or after
// the library has gone; the window classes stay until the library unloads.
std::unique_ptr<pdf_viewer::TfrmMain> frmMain;

}  // namespace

extern "C" int __stdcall ViewPDF(const char* fileName, int dpi, const char* caption) {
  return platform::Guarded(1, [&] {
    if (frmMain) return 1;  // called again from inside the viewer's own message loop
    frmMain = std::make_unique<pdf_viewer::TfrmMain>(Instance);
    // GDI+ goes when the call ends, once every painter and picture of the
    // viewer has gone: freeing it while the loader lock is held, as the
    // library unloads, is not safe.
    struct TRelease {
      ~TRelease() {
        frmMain.reset();
        pdf::paint::gdiplus::FreeGdiPlusBinding();
      }
    } release;
    return frmMain->View(fileName, dpi, caption);
  });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    Instance = instance;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // FreeLibrary, not process exit: the window classes go with us.
    platform::Guarded([] { pdf_viewer::TfrmMain::UnregisterClasses(Instance); });
    platform::ReleaseCallingThreadState();
  }
  return TRUE;
}
