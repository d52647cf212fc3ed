#pragma once

// The libraries' texts are GBK, the code page of the hosts they serve. The
// demos print them as UTF-8, which a terminal shows as they are and to which
// a console is switched; the libraries' own bytes stay GBK.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace demo {

inline void ShowUtf8() { SetConsoleOutputCP(CP_UTF8); }

inline std::string Shown(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

}  // namespace demo
