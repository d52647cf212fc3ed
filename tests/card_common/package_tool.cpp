// Writes the upload package of a text file, so that outside tools can open
// it: package_tool <modulus hex> <text file> <package file>
#include <chrono>
#include <cstdio>

#include "card_common/data_processor.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: package_tool <modulus hex> <text file> <package file>\n");
    return 2;
  }
  const auto text = platform::ReadFileText(argv[2]);
  if (!text) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  try {
    card_common::TDataProcessor processor;
    const auto start = std::chrono::steady_clock::now();
    const long long size = processor.GenDataFile(argv[1], *text, argv[3]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld bytes in %.3f s\n", size, seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
