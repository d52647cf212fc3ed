#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace guest {

// The uses of the five libraries, each as the invoicing host makes it: the
// exports called on the stand-in devices and on files in `folder`, the
// library already loaded from there. Each answers an empty text, or what
// went wrong.
std::string UseCardmoss(HMODULE library, const std::filesystem::path& folder);
std::string UseDrivemoss(HMODULE library, const std::filesystem::path& folder);
std::string UseSealmoor(HMODULE library, const std::filesystem::path& folder);
std::string UseScanwort(HMODULE library, const std::filesystem::path& folder);
std::string UsePagewick(HMODULE library, const std::filesystem::path& folder);

// What must hold after the libraries are unloaded again: the disk stand-in's
// handles are closed.
std::string CheckAfterUnload();

// A path in the system code page, as the 8-bit exports take it; empty when
// a character of it has no equivalent there.
std::string AnsiPath(const std::filesystem::path& path);

}  // namespace guest
