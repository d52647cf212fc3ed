#include "tests/support/test_data.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace test_support {
// CTest hands over Unix paths; under Wine the root of the Unix tree is Z:.
std::filesystem::path FolderFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) throw std::runtime_error(std::string(variable) + " is not set; run the tests through ctest");
  std::string text = value;
#ifdef _WIN32
  if (!text.empty() && text[0] == '/') text = "Z:" + text;
#endif
  return std::filesystem::u8path(text);
}

std::filesystem::path TestData(std::string_view relative) {
  return FolderFromEnvironment("VAT_TEST_DATA") / std::filesystem::u8path(relative);
}

std::vector<std::uint8_t> ReadTestData(std::string_view relative) {
  std::ifstream in(TestData(relative), std::ios::binary);
  if (!in) throw std::runtime_error("missing test data " + std::string(relative));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path BinaryFolder() { return FolderFromEnvironment("VAT_TEST_BIN"); }

TTempFolder::TTempFolder() {
  std::random_device seed;
  std::mt19937_64 generator(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("vat-test-" + std::to_string(generator()));
    if (std::filesystem::create_directory(candidate)) {
      FPath = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

}  // namespace test_support
