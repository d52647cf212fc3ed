#pragma once
#include <map>
#include <string>
#include <vector>

namespace pdf::reader::testing {

// Writes small PDF files for tests: numbered object bodies, a classic
// cross-reference table with the real offsets, and a trailer. Each step can
// be bent to make the damage a test needs.
struct TPdfBuilder {
  std::string Header = "%PDF-1.4\n";
  std::map<int, std::string> Objects;
  std::string Trailer = "/Root 1 0 R";
  // Added to every offset written in the table.
  long OffsetError = 0;
  // Entry lines end in CR LF (20 bytes) or in LF alone (19 bytes).
  bool ShortEntries = false;
  bool WriteTable = true;
  std::string BeforeEof;
  std::string AfterEof = "\n";
  std::string EndMarker = "%%EOF";

  // A catalog (1), a pages node (2) and one page (3+i) with content
  // stream (10+i) per text.
  static TPdfBuilder WithPages(const std::vector<std::string>& texts);

  std::string Build() const;
  // Offsets of the objects in the last Build().
  mutable std::map<int, long> Offsets;
};

}  // namespace pdf::reader::testing
