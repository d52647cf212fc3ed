#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Whole-file reads and writes. Paths are std::filesystem::path, which holds
// UTF-16 on Windows, so Chinese folder names work whatever the code page.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);
std::optional<std::string> ReadFileText(const std::filesystem::path& path);
// Writes to a temporary file beside the target and renames it into place, so
// that a failed write never leaves a half-written file under the real name.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
bool WriteFileText(const std::filesystem::path& path, std::string_view text);
// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::filesystem::path& folder);
bool FileExists(const std::filesystem::path& path);

// A path from an 8-bit text in the system code page (GBK on a Chinese system),
// as the exports receive it.
std::filesystem::path PathFromAnsi(std::string_view ansiText);
// A path from UTF-16, as Scanwort's exports receive it.
std::filesystem::path PathFromWide(std::u16string_view wideText);

}  // namespace platform
