#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pdf::reader {

// Finds the cross-reference data of a PDF file in memory and reports it
// entry by entry; the owner decides which entries count. Never raises.
class TPDFXRefReader {
 public:
  // (object number, generation or index, type, offset or object-stream
  // number). Types: 'n' in use, 'c' compressed, 'f' free, ' ' unknown.
  using TEntryEvent =
      std::function<void(std::int64_t objectNumber, std::int64_t second, char type, std::int64_t offset)>;
  // A trailer dictionary (or a cross-reference stream's) as PDF text.
  using TTrailerEvent = std::function<void(const std::string& trailer)>;
  // A section's offset when it is entered, its negation when it fails.
  using TSectionEvent = std::function<void(std::int64_t offset)>;

  explicit TPDFXRefReader(std::string_view source) : FSource(source) {}

  // The offset written after the last "startxref", 0 when there is none.
  std::int64_t FindStartXRef() const;
  // True when the section at `offset` and every section reached from it
  // through /Prev were read.
  bool ReadSectionAt(std::int64_t offset);
  // At most `count` bytes from `position`, clipped to the source.
  std::string_view ReadBlock(std::int64_t count, std::int64_t position) const;

  TEntryEvent OnEntry;
  TTrailerEvent OnTrailer;
  TSectionEvent OnSection;

 private:
  enum class TOutcome { Failed, Done, Continue };
  TOutcome ReadOneSection(std::int64_t offset, std::int64_t& previous);
  TOutcome ReadClassicTable(std::int64_t position, std::int64_t& previous);
  TOutcome ReadXRefStream(std::int64_t position, std::int64_t& previous);
  void ReadStreamEntries(std::string_view decoded, const std::array<int, 3>& widths,
                         const std::vector<std::pair<std::int64_t, std::int64_t>>& subsections) const;
  void Entry(std::int64_t number, std::int64_t second, char type, std::int64_t offset) const;

  std::string_view FSource;
  std::unordered_set<std::int64_t> FRead;
  int FDepth = 0;
};

}  // namespace pdf::reader
