#pragma once
// The pages that tests/invoice_recognition/image_reference.py draws and works
// at build time, and what it found on them.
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

}  // namespace reference_pages
