#pragma once
// The pages that tests/invoice_recognition/image_reference.py draws and works
// at build time, and what it found on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "invoice_recognition/image/image_file.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace reference_pages {

inline std::filesystem::path Folder() { return test_support::BinaryFolder() / "reference_pages"; }

// A text file of the reference; empty when it is missing.
inline std::string Text(const std::string& name) {
  const auto bytes = platform::ReadFileBytes(Folder() / name);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// How many cases of a kind were drawn; 0 when the reference is missing.
inline int CaseCount(const std::string& kind) {
  const std::string text = Text(kind + "_cases.txt");
  return text.empty() ? 0 : std::stoi(text);
}

inline std::optional<invoice_recognition::MImage> Image(const std::string& name) {
  const auto bytes = platform::ReadFileBytes(Folder() / name);
  if (!bytes) return std::nullopt;
  return invoice_recognition::DecodeBmp(*bytes);
}

// The 1-bit page of an 8-bit one, 0 being black.
inline invoice_recognition::MImage Bits(const invoice_recognition::MImage& gray) {
  invoice_recognition::MImage bits;
  bits.Create(1, gray.Width(), gray.Height());
  for (int y = 0; y < gray.Height(); ++y)
    for (int x = 0; x < gray.Width(); ++x) bits.SetBlack(x, y, gray.Row(y)[x] == 0);
  return bits;
}

// Calls check with the stem of each case of a kind ("kind_N"); fails when
// the build drew none.
template <typename Check>
void ForEachCase(const std::string& kind, Check check) {
  const int cases = CaseCount(kind);
  ASSERT_GT(cases, 0) << "the build makes the reference pages";
  for (int i = 0; i < cases; ++i) check(kind + "_" + std::to_string(i));
}

}  // namespace reference_pages
