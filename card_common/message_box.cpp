#include "card_common/message_box.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace card_common {

void ShowErrorBox(const std::string& caption, const std::string& text) {
#ifdef _WIN32
  ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
#else
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
#endif
}

}  // namespace card_common
