#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "tests/pdf_reader/structure_cases.h"
#include "tests/support/test_data.h"

namespace pdf::reader {
namespace {

// The hand-made files are what qpdf takes them for: sound, damaged and
// repaired with warnings, or beyond its repair.
TEST(Structure, QpdfChecksTheHandMadeFilesAsExpected) {
  test_support::TTempFolder folder;
  for (const testing::TStructureCase& c : testing::StructureCases()) {
    SCOPED_TRACE(c.Name);
    const auto path = folder / "case.pdf";
    std::ofstream(path, std::ios::binary) << c.File;
    const std::string command = "qpdf --check '" + path.string() + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.QpdfStatus);
  }
}

}  // namespace
}  // namespace pdf::reader
