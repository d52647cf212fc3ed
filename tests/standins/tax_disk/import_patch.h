#pragma once

#include <windows.h>

#include <string>

namespace tax_disk {

// Points the loaded module's import of dll!function at replacement, so that
// the module's own calls reach it. Answers false when the module does not
// import that function.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement);

}  // namespace tax_disk
