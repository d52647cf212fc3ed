#include "pdf/reader/xref_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "pdf/reader/number_text.h"
#include "pdf/reader/string_list.h"
#include "pdf/reader/structure.h"
#include "pdf/reader/syntax.h"
#include "pdf/reader/text_helpers.h"

namespace pdf::reader {
namespace {

constexpr std::int64_t kProbeBefore = 10;
constexpr std::int64_t kProbeLength = 40;
constexpr std::int64_t kEntryLength = 20;
constexpr std::int64_t kTrailerWindow = 2048;
constexpr int kMaxNestedSections = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a direct number entry, or nullopt.
std::optional<std::int64_t> DirectNumber(const TPDFDictionary& dictionary, std::string_view key) {
  if (auto* number = As<TPDFNumeric>(dictionary.GetValue(key))) return number->GetRoundedValue();
  return std::nullopt;
}

using TSubsections = std::vector<std::pair<std::int64_t, std::int64_t>>;
using TFieldWidths = std::array<int, 3>;

// /Index as (first object, count) pairs; without it one run from 0 to /Size.
TSubsections ReadSubsections(const TPDFDictionary& dictionary, std::int64_t size) {
  TSubsections subsections;
  if (auto* index = As<TPDFArray>(dictionary.GetValue("Index"))) {
    auto value = [&](int i) {
      auto* number = As<TPDFNumeric>(index->GetItem(i));
      return number ? number->GetRoundedValue() : 0;
    };
    for (int i = 0; i + 1 < index->GetCount(); i += 2) subsections.emplace_back(value(i), value(i + 1));
  } else {
    subsections.emplace_back(0, size);
  }
  return subsections;
}

// /W: the byte widths of an entry's three fields, each 0 to 32.
std::optional<TFieldWidths> ReadFieldWidths(const TPDFDictionary& dictionary) {
  auto* w = As<TPDFArray>(dictionary.GetValue("W"));
  if (!w || w->GetCount() < 3) return std::nullopt;
  TFieldWidths widths{};
  for (int i = 0; i < 3; ++i) {
    auto* number = As<TPDFNumeric>(w->GetItem(i));
    std::int64_t width = number ? number->GetRoundedValue() : 0;
    widths[i] = static_cast<int>(std::clamp<std::int64_t>(width, 0, 32));
  }
  return widths;
}

// The raw data after the dictionary: /Length bytes from the line end after
// "stream", as far as the file goes; nothing without that line end.
std::string RawStreamData(std::string_view rest, const TPDFDictionary& dictionary) {
  while (true) {
    std::size_t close = rest.find(">>");
    std::size_t keyword = rest.find("stream");
    if (close == std::string_view::npos || keyword == std::string_view::npos || close > keyword) break;
    rest.remove_prefix(close + 2);
  }
  std::size_t keyword = rest.find("stream");
  if (keyword == std::string_view::npos) return {};
  const std::optional<std::size_t> start = StreamDataStart(rest, keyword + 6);
  if (!start) return {};
  const std::size_t at = *start;
  std::int64_t length = std::max<std::int64_t>(DirectNumber(dictionary, "Length").value_or(0), 0);
  std::size_t available = rest.size() - std::min(at, rest.size());
  return std::string(rest.substr(std::min(at, rest.size()), static_cast<std::size_t>(std::min<std::int64_t>(
                                                                length, static_cast<std::int64_t>(available)))));
}

}  // namespace

std::string_view TPDFXRefReader::ReadBlock(std::int64_t count, std::int64_t position) const {
  if (position < 0) position = 0;
  const auto size = static_cast<std::int64_t>(FSource.size());
  if (count <= 0 || position >= size) return {};
  count = std::min(count, size - position);
  return FSource.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(count));
}

std::int64_t TPDFXRefReader::FindStartXRef() const {
  std::string_view tail = FSource.substr(FSource.size() - std::min<std::size_t>(FSource.size(), 10));
  std::size_t end;
  std::size_t partial = tail.find("%%E");
  if (partial != std::string_view::npos && tail.substr(partial, 5) != "%%EOF") {
    // A cut-off end marker: the last "%%E" of the file counts.
    end = FSource.rfind("%%E");
  } else {
    end = FSource.rfind("%%EOF");
  }
  if (end == std::string_view::npos) return 0;
  std::size_t start = FSource.rfind("startxref", end);
  if (start == std::string_view::npos) return 0;
  std::size_t from = start + 9;
  if (from > end) return 0;
  TPDFStringList lines;
  lines.SetText(FSource.substr(from, end - from));
  // The last line that holds anything; a blank line before the end marker
  // does not stand for offset 0.
  std::int64_t value = 0;
  for (int i = 0; i < lines.GetCount(); ++i) {
    std::string_view line = TrimText(lines.GetString(i));
    line = TrimText(line.substr(0, line.find('%')));
    if (line.empty()) continue;
    value = TextToInt64Def(line, 0);
  }
  return value;
}

void TPDFXRefReader::Entry(std::int64_t number, std::int64_t second, char type, std::int64_t offset) const {
  if (OnEntry) OnEntry(number, second, type, offset);
}

bool TPDFXRefReader::ReadSectionAt(std::int64_t offset) {
  // Sections are followed through /Prev in a loop, so that long chains of
  // updates do not nest calls.
  while (true) {
    if (FRead.contains(offset)) return false;
    FRead.insert(offset);
    if (OnSection) OnSection(offset);
    std::int64_t previous = 0;
    TOutcome outcome = ReadOneSection(offset, previous);
    if (outcome == TOutcome::Failed) {
      if (OnSection) OnSection(-offset);
      return false;
    }
    if (outcome == TOutcome::Done) return true;
    offset = previous;
  }
}

TPDFXRefReader::TOutcome TPDFXRefReader::ReadOneSection(std::int64_t offset, std::int64_t& previous) {
  if (FDepth >= kMaxNestedSections) return TOutcome::Failed;
  ++FDepth;
  struct TLeave {
    int& Depth;
    ~TLeave() { --Depth; }
  } leave{FDepth};
  // An offset that points at blanks before its section (a writer's padding)
  // is moved past them first, so that the probe still reaches the section.
  const auto size = static_cast<std::int64_t>(FSource.size());
  while (offset >= 0 && offset < size && IsPDFWhiteSpace(FSource[static_cast<std::size_t>(offset)])) ++offset;
  const std::int64_t start = offset < kProbeBefore ? 0 : offset - kProbeBefore;
  std::string_view probe = ReadBlock(kProbeLength, start);
  std::size_t xref = probe.find("xref");
  while (xref != std::string_view::npos && xref > 0 && probe[xref - 1] == 't') xref = probe.find("xref", xref + 1);
  std::size_t object = probe.find(" obj");
  try {
    if (xref != std::string_view::npos && (object == std::string_view::npos || xref < object))
      return ReadClassicTable(start + static_cast<std::int64_t>(xref) + 4, previous);
    if (object != std::string_view::npos)
      return ReadXRefStream(start + static_cast<std::int64_t>(object) + 4, previous);
  } catch (const std::exception&) {
  }
  return TOutcome::Failed;
}

TPDFXRefReader::TOutcome TPDFXRefReader::ReadClassicTable(std::int64_t p, std::int64_t& previous) {
  const auto size = static_cast<std::int64_t>(FSource.size());
  auto skipNonDigits = [&](std::int64_t at) {
    while (at < size && !IsDigit(FSource[static_cast<std::size_t>(at)])) ++at;
    return at;
  };
  auto readDigits = [&](std::int64_t& at, std::int64_t fallback) {
    std::int64_t begin = at;
    while (at < size && IsDigit(FSource[static_cast<std::size_t>(at)])) ++at;
    if (at == begin) return fallback;
    return TextToInt64Def(FSource.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(at - begin)),
                          fallback);
  };
  while (true) {
    std::string_view header = ReadBlock(kEntryLength, p);
    if (header.substr(0, 3).find('%') != std::string_view::npos || header.find("trailer") != std::string_view::npos)
      break;
    std::int64_t at = skipNonDigits(p);
    std::int64_t first = readDigits(at, -1);
    at = skipNonDigits(at);
    std::int64_t count = readDigits(at, 0);
    p = skipNonDigits(at);
    if (first < 0) break;
    // Object numbers beyond 32 bits name no object: such entries are read
    // past without being reported.
    const bool report = first <= std::numeric_limits<int>::max();
    // An empty subsection is passed over; those after it still count.
    if (count <= 0) {
      if (at >= size) break;
      continue;
    }
    // A count larger than the file holds is clipped by the read.
    std::int64_t bytes = count > size / kEntryLength + 1 ? size : count * kEntryLength;
    std::string_view entries = ReadBlock(bytes, p);
    std::size_t q = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      if (q + 18 > entries.size()) return TOutcome::Failed;
      std::int64_t offset = TextToInt64Def(entries.substr(q, 10), 0);
      std::int64_t generation = TextToInt64Def(entries.substr(q + 11, 5), 0);
      char type = entries[q + 17];
      if (report) Entry(first + i, generation, type, offset);
      q += 18;
      while (q < entries.size() && (entries[q] == '\r' || entries[q] == '\n' || entries[q] == ' ')) ++q;
    }
    p += static_cast<std::int64_t>(q);
  }
  std::size_t trailer = FSource.find("trailer", static_cast<std::size_t>(std::min(p, size)));
  if (trailer == std::string_view::npos) return TOutcome::Failed;
  std::string_view window = ReadBlock(kTrailerWindow, static_cast<std::int64_t>(trailer)).substr(7);
  if (window.find("<<") == std::string_view::npos || window.find(">>") == std::string_view::npos)
    return TOutcome::Failed;
  TPDFStructure scratch;
  auto* dictionary = As<TPDFDictionary>(scratch.ParseObject(window));
  if (!dictionary) return TOutcome::Failed;
  if (OnTrailer) OnTrailer(dictionary->ToText());
  // The hybrid file's stream section adds entries; its outcome does not count.
  if (auto stream = DirectNumber(*dictionary, "XRefStm")) ReadSectionAt(*stream);
  if (auto prev = DirectNumber(*dictionary, "Prev")) {
    previous = *prev;
    return TOutcome::Continue;
  }
  return TOutcome::Done;
}

TPDFXRefReader::TOutcome TPDFXRefReader::ReadXRefStream(std::int64_t p, std::int64_t& previous) {
  // The dictionary and its data are read from the rest of the file; only
  // the first object there is parsed.
  std::string_view window = ReadBlock(std::numeric_limits<std::int64_t>::max(), p);
  TPDFStructure scratch;
  std::size_t consumed = 0;
  auto* dictionary = As<TPDFDictionary>(scratch.ParseObjectAt(window, consumed));
  if (!dictionary) return TOutcome::Failed;
  auto* type = As<TPDFName>(dictionary->GetValue("Type"));
  auto size = DirectNumber(*dictionary, "Size");
  if (!type || type->GetValue() != "XRef" || !size) return TOutcome::Failed;

  const TSubsections subsections = ReadSubsections(*dictionary, *size);
  std::int64_t prev = DirectNumber(*dictionary, "Prev").value_or(0);
  const std::optional<TFieldWidths> widths = ReadFieldWidths(*dictionary);
  std::string data = RawStreamData(window.substr(consumed), *dictionary);
  if (widths) {
    auto* stream = scratch.NewStream();
    stream->SetDictionary(dictionary);
    stream->SetRawData(std::move(data));
    ReadStreamEntries(stream->GetDecodedData(), *widths, subsections);
  }
  if (OnTrailer) OnTrailer(dictionary->ToText());
  if (prev < 1) return TOutcome::Done;
  previous = prev;
  return TOutcome::Continue;
}

// Entries of a decoded cross-reference stream: type (1 when its width is
// 0), then two fields whose meaning the type gives.
void TPDFXRefReader::ReadStreamEntries(std::string_view decoded, const std::array<int, 3>& widths,
                                       const std::vector<std::pair<std::int64_t, std::int64_t>>& subsections) const {
  const int rowWidth = widths[0] + widths[1] + widths[2];
  std::size_t at = 0;
  auto field = [&](int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i, ++at)
      value = (value << 8) | (at < decoded.size() ? static_cast<std::uint8_t>(decoded[at]) : 0u);
    return value;
  };
  for (auto [first, count] : subsections) {
    if (first < 0 || first > std::numeric_limits<int>::max()) continue;
    // Entries are read only as far as the decoded data goes.
    for (std::int64_t i = 0; i < count && rowWidth > 0 && at < decoded.size(); ++i) {
      std::int64_t number = first + i;
      std::uint32_t kind = widths[0] == 0 ? 1 : field(widths[0]);
      std::uint32_t second = field(widths[1]);
      std::uint32_t third = field(widths[2]);
      if (number < 0 || number > std::numeric_limits<int>::max()) continue;
      switch (kind) {
        case 0:
          Entry(number, third, 'f', second);
          break;
        case 1:
          Entry(number, widths[2] == 0 ? 0 : third, 'n', second);
          break;
        case 2:
          Entry(number, third, 'c', second);
          break;
        default:
          Entry(number, 0, ' ', 0);
          break;
      }
    }
  }
}

}  // namespace pdf::reader
