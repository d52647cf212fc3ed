#include "pdf/reader/raw_analyser.h"

#include "pdf/reader/number_text.h"
#include "pdf/reader/syntax.h"

namespace pdf::reader {
namespace {

// A header is recognised within the 47 bytes before its "obj".
constexpr std::size_t kLookBack = 47;
constexpr std::size_t kTrailerWindow = 2048;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void TPDFRawAnalyser::Analyse(std::string_view file) {
  FHeaders.clear();
  FTrailer.clear();
  for (std::size_t p = file.find('o'); p != std::string_view::npos; p = file.find('o', p + 1)) {
    if (p + 2 >= file.size() || file[p + 1] != 'b' || file[p + 2] != 'j') continue;
    const std::size_t windowStart = p < kLookBack ? 0 : p - kLookBack;
    // Walks back from `at` (exclusive) while `test` holds; nullopt when the
    // window's start is reached first.
    std::size_t at = p;
    auto back = [&](auto test) {
      while (at > windowStart && test(file[at - 1])) --at;
    };
    if (at == windowStart || !IsPDFWhiteSpace(file[at - 1])) continue;
    back(IsPDFWhiteSpace);
    std::size_t generationEnd = at;
    back(IsDigit);
    std::size_t generationStart = at;
    if (generationStart == generationEnd || at == windowStart || !IsPDFWhiteSpace(file[at - 1])) continue;
    back(IsPDFWhiteSpace);
    std::size_t numberEnd = at;
    back(IsDigit);
    std::size_t numberStart = at;
    if (numberStart == numberEnd || at == windowStart || !IsPDFWhiteSpace(file[at - 1])) continue;
    FHeaders.push_back({TextToIntDef(file.substr(numberStart, numberEnd - numberStart), -1),
                        TextToIntDef(file.substr(generationStart, generationEnd - generationStart), -1),
                        static_cast<std::int64_t>(numberStart)});
  }
  std::size_t trailer = file.rfind("trailer");
  if (trailer == std::string_view::npos) return;
  std::size_t open = file.find("<<", trailer);
  if (open == std::string_view::npos) return;
  std::string_view window = file.substr(open, kTrailerWindow);
  std::size_t close = window.find(">>");
  if (close != std::string_view::npos) FTrailer = std::string(window.substr(0, close + 2));
}

int TPDFRawAnalyser::GetObjectNumber(int i) const {
  return i >= 0 && i < GetCount() ? FHeaders[static_cast<std::size_t>(i)].ObjectNumber : -1;
}

int TPDFRawAnalyser::GetGeneration(int i) const {
  return i >= 0 && i < GetCount() ? FHeaders[static_cast<std::size_t>(i)].Generation : -1;
}

std::int64_t TPDFRawAnalyser::GetLocation(int i) const {
  return i >= 0 && i < GetCount() ? FHeaders[static_cast<std::size_t>(i)].Location : 0;
}

}  // namespace pdf::reader
