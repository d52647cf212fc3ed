#include "tests/invoice_recognition/recognition_harness.h"

#include <cstdlib>
#include <regex>

#include "invoice_recognition/recognizer.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace recognition_tests {

TBuffers::TBuffers() {
  for (std::size_t i = 0; i < kGuard; ++i) {
    result[i] = result[result.size() - 1 - i] = kGuardWord;
    extra[i] = extra[extra.size() - 1 - i] = kGuardWord;
  }
}

bool TBuffers::GuardsIntact() const {
  for (std::size_t i = 0; i < kGuard; ++i)
    if (result[i] != kGuardWord || result[result.size() - 1 - i] != kGuardWord || extra[i] != kGuardWord ||
        extra[extra.size() - 1 - i] != kGuardWord)
      return false;
  return true;
}

std::string TBuffers::Slot(std::size_t first, std::size_t width) const {
  std::string text;
  for (std::size_t i = 0; i < width && result[kGuard + first + i] != 0; ++i)
    text.push_back(static_cast<char>(result[kGuard + first + i]));
  return text;
}

std::map<std::string, std::string> ReadSlots(const TBuffers& b) {
  return {{"code", b.Slot(0, 16)},      {"number", b.Slot(16, 16)}, {"date", b.Slot(32, 16)},
          {"buyer", b.Slot(48, 32)},    {"seller", b.Slot(80, 32)}, {"total", b.Slot(112, 16)},
          {"amount", b.Slot(128, 16)},  {"tax", b.Slot(144, 16)},   {"machine", b.Slot(160, 16)},
          {"cipher", b.Slot(176, 1024)}};
}

std::map<std::string, std::string> ExpectedSlots(const std::filesystem::path& truthJson) {
  const std::string json = platform::ReadFileText(truthJson).value_or("");
  auto value = [&](const std::string& key) {
    std::smatch m;
    const std::regex pattern("\"" + key + "\": \"([^\"]*)\"");
    return std::regex_search(json, m, pattern) ? m[1].str() : std::string();
  };
  std::string cipher;
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"cipher\": \\[([^\\]]*)\\]"))) {
    const std::string list = m[1].str();
    const std::regex quoted("\"([^\"]*)\"");
    for (std::sregex_iterator it(list.begin(), list.end(), quoted), end; it != end; ++it) cipher += (*it)[1].str();
  }
  const std::string date = value("date");
  return {{"code", value("code")},     {"number", value("number")}, {"date", date.size() == 8 ? date.substr(2) : date},
          {"buyer", value("buyer")},   {"seller", value("seller")}, {"total", value("total")},
          {"amount", value("amount")}, {"tax", value("tax")},       {"machine", value("machine")},
          {"cipher", cipher}};
}

std::string ExpectedStatus(const std::filesystem::path& truthJson) {
  const std::string json = platform::ReadFileText(truthJson).value_or("");
  std::smatch m;
  return std::regex_search(json, m, std::regex("\"status\": ([0-9])")) ? m[1].str() : std::string();
}

int Recognize(const invoice_recognition::MImage& image, invoice_recognition::CGrayCoreEngine& engine,
              TBuffers& buffers) {
  invoice_recognition::QrInvoiceInfo qr;
  // Debug images only where a developer asks for them.
  const char* folder = std::getenv("RECOGNITION_DEBUG_FOLDER");
  invoice_recognition::TRecognitionState state{engine, qr,
                                               folder ? std::filesystem::path(folder) : std::filesystem::path()};
  return invoice_recognition::RecognizeInvoice(image.Rows(), image.Width(), image.Height(), image.BitsPerPixel(),
                                               buffers.Result(), buffers.Extra(), state);
}

std::filesystem::path Page(const std::string& name) { return test_support::BinaryFolder() / "invoice_pages" / name; }

}  // namespace recognition_tests
