#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace test_support {

// A Wine program whose server goes away ends with status 0, as if it had
// succeeded. So tools/wine-run names a file in TEST_PREMATURE_EXIT_FILE that
// stays only if the program stops before its end: GoogleTest programs make
// and remove it themselves, a host of our own does it through this.
class TRanToEnd {
 public:
  TRanToEnd() {
    if (const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE")) FPath = path;
    if (FPath.empty()) return;
    std::ofstream(FPath).close();
  }
  TRanToEnd(const TRanToEnd&) = delete;
  TRanToEnd& operator=(const TRanToEnd&) = delete;

  // The program got to its end, whatever its result.
  void Reached() {
    if (!FPath.empty()) std::remove(FPath.c_str());
    FPath.clear();
  }

 private:
  std::string FPath;
};

}  // namespace test_support
