/*
 * Compares the embedded probe's whole content, final newline included, with a literal.
 */
#include <gtest/gtest.h>

#include <string>

#include "embedded/embedded_probe.h"

namespace {

TEST(Embed, HoldsTheFileByteForByte) {
  auto bytes = embedded::embedded_probe();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "embedded bytes\n");
}

}  // namespace
