#include "platform/thread_state.h"

#ifdef _WIN32
#include <windows.h>

// The threads library's own notification, as the loader calls it for each
// thread that ends.
extern "C" const PIMAGE_TLS_CALLBACK __xl_f;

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

// Constructed before and so destroyed after every other static object of
// the module: what their destructors made the threads library hold is given
// back too, and so is the runtime's reserve, which nothing needs any more.
struct TReleaseAfterStatics {
  ~TReleaseAfterStatics() {
    ReleaseCallingThreadState();
#ifdef _WIN32
    __gnu_cxx::__freeres();
#endif
  }
};
TReleaseAfterStatics gReleaseAfterStatics __attribute__((init_priority(101)));

}  // namespace

}  // namespace platform
