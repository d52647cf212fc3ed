#include "platform/thread_state.h"

#ifdef _WIN32
#include <windows.h>
#include <pthread.h>

// The threads library's own notification, as the loader calls it for each
// thread that ends.
extern "C" const PIMAGE_TLS_CALLBACK __xl_f;
// The threads library's record of a thread, found by the thread's id.
extern "C" void* __pth_gpointer_locked(pthread_t id);

// Frees the C++ runtime's reserve for exceptions thrown when memory runs
// out, which it allocates when the module starts and otherwise keeps.
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

namespace platform {

void ReleaseCallingThreadState() noexcept {
#ifdef _WIN32
  if (__xl_f) __xl_f(nullptr, DLL_THREAD_DETACH, nullptr);
#endif
}

namespace {

#ifdef _WIN32
// The thread-local slot that this module's threads library took when it
// started: the one that holds the calling thread's record. The library never
// gives it back, and a process has only 1088 slots, so without this a host
// that loads and unloads the module a thousand times can't start a thread.
DWORD ThreadsLibrarySlot() {
  void* record = __pth_gpointer_locked(pthread_self());
  if (record == nullptr) return TLS_OUT_OF_INDEXES;
  constexpr DWORD kSlots = 64 + 1024;
  for (DWORD slot = 0; slot < kSlots; ++slot)
    if (TlsGetValue(slot) == record) return slot;
  return TLS_OUT_OF_INDEXES;
}
#endif

// Constructed before and so destroyed after every other static object of
// the module: what their destructors made the threads library hold is given
// back too, then its slot and the runtime's reserve, which nothing needs any
// more.
struct TReleaseAfterStatics {
  ~TReleaseAfterStatics() {
#ifdef _WIN32
    const DWORD slot = ThreadsLibrarySlot();
#endif
    ReleaseCallingThreadState();
#ifdef _WIN32
    if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
    __gnu_cxx::__freeres();
#endif
  }
};
TReleaseAfterStatics gReleaseAfterStatics __attribute__((init_priority(101)));

}  // namespace

}  // namespace platform
