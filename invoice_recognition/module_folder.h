#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace invoice_recognition {

// The folder of the loaded "Scanwort.dll", or the host program's folder when
// no module of that name is loaded. The dictionary and the debug images live
// there.
std::filesystem::path GetModuleFolder();

// A file in that folder. Paths are limited to 259 characters: a folder that
// leaves no room for the name gives nothing, and the file counts as missing.
std::optional<std::filesystem::path> FolderFile(const std::filesystem::path& folder, std::string_view name);

}  // namespace invoice_recognition
