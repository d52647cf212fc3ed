/*
 * Locates the folder of an already loaded library, falling back to the program's own, and joins
 * file names to a folder under a length limit.
 */
#include "invoice_recognition/module_folder.h"

#include "platform/module.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace invoice_recognition {
namespace {

constexpr std::size_t kLongestPath = 259;

}  // namespace

std::filesystem::path GetModuleFolder() {
#ifdef _WIN32
  // This call does not raise the library's reference count, so nothing is released.
  if (HMODULE library = ::GetModuleHandleW(L"Scanwort.dll")) {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(library, path, MAX_PATH + 1);
    // A length of MAX_PATH + 1 means the path was truncated.
    if (length > 0 && length <= MAX_PATH) return std::filesystem::path(path).parent_path();
  }
#endif
  return platform::ProgramPath().parent_path();
}

std::optional<std::filesystem::path> FolderFile(const std::filesystem::path& folder, std::string_view name) {
  if (folder.empty()) return std::nullopt;
  const std::filesystem::path file = folder / name;
  if (file.native().size() > kLongestPath) return std::nullopt;
  return file;
}

}  // namespace invoice_recognition
