#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A file under the test's data folder (tests/data unless the test names
// another), found through VAT_TEST_DATA, which CTest sets.
std::filesystem::path TestData(std::string_view relative);
std::vector<std::uint8_t> ReadTestData(std::string_view relative);
// The folder that holds the built programs, DLLs and stand-ins.
std::filesystem::path BinaryFolder();
// A folder that CTest names in an environment variable; a Unix path reads as
// drive Z: under Wine. Raises when the variable is not set.
std::filesystem::path FolderFromEnvironment(const char* variable);

// A fresh empty folder for one test, removed when the object goes.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(std::string_view name) const { return FPath / std::filesystem::u8path(name); }

 private:
  std::filesystem::path FPath;
};

}  // namespace test_support
