#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "invoice_recognition/engines/gray_core_engine.h"
#include "invoice_recognition/image/mimage.h"
#include "invoice_recognition/recognizer.h"
#include "invoice_recognition/result_layout.h"

namespace recognition_tests {

// The caller's two buffers with guard words around each.
struct TBuffers {
  static constexpr std::size_t kGuard = 16;
  static constexpr char16_t kGuardWord = 0xBEEF;
  std::vector<char16_t> result = std::vector<char16_t>(invoice_recognition::kResultLength + 2 * kGuard, 0);
  std::vector<char16_t> extra = std::vector<char16_t>(invoice_recognition::kExtraLength + 2 * kGuard, 0);
  TBuffers();
  char16_t* Result() { return result.data() + kGuard; }
  char16_t* Extra() { return extra.data() + kGuard; }
  bool GuardsIntact() const;
  // The text of a slot up to its first zero, narrowed to 8 bits.
  std::string Slot(std::size_t first, std::size_t width) const;
  int Status() const { return result[kGuard + invoice_recognition::kStatusIndex]; }
};

// The ten printed fields in the slots' terms: code, number, date (yyMMdd),
// buyer, seller, total, amount, tax, machine, cipher.
std::map<std::string, std::string> ReadSlots(const TBuffers& buffers);
std::map<std::string, std::string> ExpectedSlots(const std::filesystem::path& truthJson);
std::string ExpectedStatus(const std::filesystem::path& truthJson);

// Runs the pipeline on an image in memory.
int Recognize(const invoice_recognition::MImage& image, invoice_recognition::CGrayCoreEngine& engine,
              TBuffers& buffers);

// A page drawn by the test-page tool, made at build time.
std::filesystem::path Page(const std::string& name);

}  // namespace recognition_tests
