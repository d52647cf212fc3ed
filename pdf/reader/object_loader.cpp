// Loading indirect objects from the file bytes and from object streams.
#include <algorithm>
#include <limits>

#include "pdf/reader/document.h"
#include "pdf/reader/number_text.h"
#include "pdf/reader/syntax.h"

namespace pdf::reader {
namespace {

// Objects whose loading needs other objects (a /Length elsewhere, an object
// stream) nest; beyond this depth the inner object is not available.
constexpr int kMaxLoadDepth = 32;
// "endstream" that a /Length running past the object may be found in.
constexpr std::size_t kEndSearchTail = 21;
constexpr std::size_t kEndLookBack = 11;
constexpr std::string_view kEndStream = "endstream";
constexpr std::string_view kEndObj = "endobj";

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

bool IsSkippedBeforeEol(char c) { return c == 0 || c == 9 || c == 12 || c == ' '; }

// Reads a run of digits and dots at `at`.
std::string_view NumberRun(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && IsNumberChar(text[at])) ++at;
  return text.substr(start, at - start);
}

void SkipWhiteSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsPDFWhiteSpace(text[at])) ++at;
}

void SkipWhiteSpaceAndComments(std::string_view text, std::size_t& at) {
  SkipWhiteSpace(text, at);
  while (at < text.size() && text[at] == '%') {
    while (at < text.size() && text[at] != '\r' && text[at] != '\n') ++at;
    SkipWhiteSpace(text, at);
  }
}

// The text after "N G obj" when that header names the entry's object;
// "obj" directly followed by the object's first delimiter also counts.
std::optional<std::string_view> ObjectBody(std::string_view text, const TPDFIndObj& entry) {
  std::size_t at = 0;
  while (at < text.size() && !IsNumberChar(text[at])) ++at;
  std::string_view number = NumberRun(text, at);
  SkipWhiteSpace(text, at);
  std::string_view generation = NumberRun(text, at);
  if (number.empty() || generation.empty()) return std::nullopt;
  if (ParsePDFNumber(number) != entry.ObjectNumber || ParsePDFNumber(generation) != entry.Generation)
    return std::nullopt;
  SkipWhiteSpace(text, at);
  std::string_view rest = text.substr(at);
  if (!rest.starts_with("obj")) return std::nullopt;
  if (rest.size() > 3 && !IsPDFWhiteSpace(rest[3]) && !IsPDFDelimiter(rest[3])) return std::nullopt;
  at += 3;
  SkipWhiteSpace(text, at);
  return text.substr(at);
}

// No usable /Length: the data runs to "endstream", less the end of line
// that precedes it; without "endstream", to "endobj" or the object's end.
std::size_t StreamEndByKeyword(std::string_view body, std::size_t start) {
  std::size_t e = body.find(kEndStream, start);
  if (e == std::string_view::npos) e = std::min(body.find(kEndObj, start), body.size());
  if (e > start && body[e - 1] == '\n') --e;
  if (e > start && body[e - 1] == '\r') --e;
  return e;
}

// The end of data that /Length gives. A length that runs past the object
// ends at an "endstream" near the object's end; an end that "endstream"
// does not follow gives way to a later "endstream", and is kept only when
// an earlier one lies just before it.
std::optional<std::size_t> StreamEndByLength(std::string_view body, std::size_t start, std::int64_t length) {
  std::size_t e = length > static_cast<std::int64_t>(body.size() - start) ? std::string_view::npos
                                                                          : start + static_cast<std::size_t>(length);
  if (e == std::string_view::npos) {
    std::size_t tailStart = body.size() > kEndSearchTail ? body.size() - kEndSearchTail : 0;
    std::size_t last = body.rfind(kEndStream);
    if (last != std::string_view::npos && last >= tailStart && last >= start) e = last;
  }
  // A length past the object whose "endstream" is further from the end
  // (white space or comments follow the object), or missing: the data ends
  // as though it had no length.
  if (e == std::string_view::npos) return StreamEndByKeyword(body, start);
  std::size_t probe = e;
  if (probe < body.size() && IsSkippedBeforeEol(body[probe])) ++probe;
  if (probe < body.size() && body[probe] == 'n' && !(probe > 0 && body[probe - 1] == '\r') && probe > 0) --probe;
  if (probe < body.size() && body[probe] == '\r') ++probe;
  if (probe < body.size() && body[probe] == '\n') ++probe;
  if (body.substr(probe, kEndStream.size()) == kEndStream) return e;
  std::size_t later = body.find(kEndStream, probe);
  if (later != std::string_view::npos) return later;
  std::size_t from = probe > kEndLookBack ? probe - kEndLookBack : 0;
  std::size_t earlier = body.substr(0, probe + kEndStream.size() - 1).find(kEndStream, from);
  if (earlier != std::string_view::npos && earlier < probe) return e;
  return std::nullopt;
}

}  // namespace

TPDFObject* TPDFIndObj::GetObject() {
  if (!Loaded) {
    if (FLoading) return nullptr;  // the object refers to itself while loading
    if (FDocument.FLoadDepth >= kMaxLoadDepth) return nullptr;
    FLoading = true;
    ++FDocument.FLoadDepth;
    TPDFObject* object = nullptr;
    try {
      object = FDocument.LoadObject(*this);
    } catch (const std::exception&) {
      object = nullptr;
    }
    --FDocument.FLoadDepth;
    FLoading = false;
    if (!object) object = FDocument.Structure().NewNull();
    Object = object;
    Loaded = true;
  }
  Decrypt();
  return Object;
}

std::string TPDFDocument::CompressedObjectText(TPDFIndObj& entry) {
  TPDFIndObj* container = GetIndObj(entry.StreamNumber);
  if (!container || container == &entry) return {};
  auto* stream = As<TPDFStream>(container->GetObject());
  if (!stream || stream->Dictionary().GetTypeName() != "ObjStm") return {};
  TPDFObjectStream* holder = ObjectStreamHolder(*stream);
  const std::int64_t k = entry.StreamIndex;
  if (holder->First <= 0 || holder->Count <= 0 || k < 0 || k >= holder->Count || !holder->Index) return {};
  if (holder->Count > holder->Index->GetCount() / 2) return {};
  auto number = [&](std::int64_t i) -> std::optional<std::int64_t> {
    auto* value = As<TPDFNumeric>(holder->Index->GetItem(static_cast<int>(i)));
    if (!value) return std::nullopt;
    return value->GetRoundedValue();
  };
  if (number(2 * k) != entry.ObjectNumber) return {};
  auto offset = number(2 * k + 1);
  if (!offset) return {};
  // Offsets from the file are clamped into the data before any sum.
  const auto dataLength = static_cast<std::int64_t>(holder->Data.size());
  auto within = [&](std::int64_t value) { return std::clamp<std::int64_t>(value, 0, dataLength); };
  const std::int64_t first = within(holder->First);
  std::int64_t end = dataLength - first;
  if (k < holder->Count - 1) {
    if (auto next = number(2 * k + 3)) end = within(*next);
  }
  std::int64_t from = within(first + within(*offset));
  std::int64_t to = std::max(from, within(first + end));
  std::string text = std::to_string(entry.ObjectNumber) + " " + std::to_string(entry.Generation) + " obj\r";
  text.append(holder->Data, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  return text;
}

TPDFObjectStream* TPDFDocument::ObjectStreamHolder(TPDFStream& stream) {
  if (stream.LinkedObjectStream()) return stream.LinkedObjectStream();
  auto holder = std::make_unique<TPDFObjectStream>();
  TPDFObjectStream* raw = holder.get();
  FObjectStreams.push_back(std::move(holder));
  stream.SetLinkedObjectStream(raw);
  const TPDFDictionary& dictionary = stream.Dictionary();
  if (auto* first = As<TPDFNumeric>(dictionary.GetValue("First"))) raw->First = first->GetRoundedValue();
  if (auto* count = As<TPDFNumeric>(dictionary.GetValue("N"))) raw->Count = count->GetRoundedValue();
  raw->Data = stream.GetDecodedData();
  if (raw->First > 0) {
    std::string indexText =
        "[ " + raw->Data.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(raw->First, raw->Data.size()))) +
        " ]";
    raw->Index = As<TPDFArray>(FStructure->ParseObject(indexText));
  }
  return raw;
}

std::string TPDFDocument::ObjectText(TPDFIndObj& entry) {
  if (entry.Compressed) {
    std::string text = CompressedObjectText(entry);
    if (text.empty())
      text = std::to_string(entry.ObjectNumber) + " " + std::to_string(entry.Generation) + " obj\rnull\rendobj";
    return text;
  }
  if (entry.Offset <= 0 || entry.Offset >= static_cast<std::int64_t>(FFile.size())) return {};
  return FFile.substr(static_cast<std::size_t>(entry.Offset),
                      static_cast<std::size_t>(std::max<std::int64_t>(entry.Length, 0)));
}

std::optional<std::int64_t> TPDFDocument::StreamLength(TPDFDictionary& dictionary) {
  TPDFObject* length = dictionary.GetValue("Length");
  if (auto* reference = As<TPDFIndRef>(length)) {
    TPDFIndObj* entry = GetIndObj(reference->RefNumber());
    length = entry ? entry->GetObject() : nullptr;
  }
  auto* number = As<TPDFNumeric>(length);
  if (!number || number->GetValue() < 0) return std::nullopt;
  return number->GetRoundedValue();
}

TPDFObject* TPDFDocument::LoadObject(TPDFIndObj& entry) {
  const std::string text = ObjectText(entry);
  const std::optional<std::string_view> body = ObjectBody(text, entry);
  if (!body) return nullptr;
  std::size_t consumed = 0;
  TPDFObject* object = FStructure->ParseObjectAt(*body, consumed);
  auto* dictionary = As<TPDFDictionary>(object);
  if (dictionary && !entry.Compressed && body->size() - consumed >= 13)
    if (TPDFStream* stream = ReadStreamAfter(*body, consumed, *dictionary)) object = stream;
  object->SetIndirect(entry.ObjectNumber, entry.Generation);
  if (entry.Compressed) entry.Decrypted = true;
  return object;
}

// The stream whose dictionary ends at `consumed` in the object's body, or
// nullptr when its data can't be found. "stream" must follow the dictionary
// with only white space between: an object's text may run on into older
// objects that an update replaced, and their streams are not its own.
TPDFStream* TPDFDocument::ReadStreamAfter(std::string_view body, std::size_t consumed, TPDFDictionary& dictionary) {
  std::size_t keyword = consumed;
  SkipWhiteSpaceAndComments(body, keyword);
  if (body.substr(keyword, 6) != "stream") return nullptr;
  const std::optional<std::size_t> start = StreamDataStart(body, keyword + 6);
  if (!start) return nullptr;
  const std::optional<std::int64_t> length = StreamLength(dictionary);
  const std::optional<std::size_t> end =
      length ? StreamEndByLength(body, *start, *length) : StreamEndByKeyword(body, *start);
  if (!end || *end < *start) return nullptr;
  auto* stream = FStructure->NewStream();
  stream->Dictionary().CopyFrom(dictionary);
  stream->SetRawData(std::string(body.substr(*start, *end - *start)));
  return stream;
}

}  // namespace pdf::reader
