#include "token/asn1/tag_tree.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>

#include "token/asn1/asn1_parser.h"
#include "token/asn1/base_error.h"

namespace token::asn1 {
namespace {

constexpr std::uint8_t UniversalInteger = 0x02;
constexpr std::uint8_t UniversalBitString = 0x03;
constexpr std::uint8_t ConstructedBit = 0x20;
constexpr std::size_t StreamPieceSize = 32768;

int LengthOctets(std::uint64_t length) {
  int n = 0;
  for (; length; length >>= 8) ++n;
  return n;
}

int HighTagOctets(std::uint32_t number) {
  int n = 1;
  for (number >>= 7; number; number >>= 7) ++n;
  return n;
}

void PutIdentifier(std::uint8_t*& out, std::uint8_t tagByte, std::uint32_t highNumber) {
  *out++ = tagByte;
  if ((tagByte & 0x1F) != 0x1F) return;
  for (int i = HighTagOctets(highNumber) - 1; i >= 0; --i)
    *out++ = static_cast<std::uint8_t>(((highNumber >> (7 * i)) & 0x7F) | (i ? 0x80 : 0));
}

void PutLength(std::uint8_t*& out, std::uint64_t length) {
  if (length < 0x80) {
    *out++ = static_cast<std::uint8_t>(length);
    return;
  }
  const int n = LengthOctets(length);
  *out++ = static_cast<std::uint8_t>(0x80 + n);
  for (int i = n - 1; i >= 0; --i) *out++ = static_cast<std::uint8_t>(length >> (8 * i));
}

void WriteBytes(std::ostream& stream, const std::uint8_t* data, std::size_t size) {
  stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteElementHeader(std::ostream& stream, std::uint8_t tagByte, std::uint32_t highNumber, std::uint64_t length) {
  std::uint8_t header[32];
  std::uint8_t* out = header;
  PutIdentifier(out, tagByte, highNumber);
  PutLength(out, length);
  WriteBytes(stream, header, static_cast<std::size_t>(out - header));
}

}  // namespace

// Drives one load of a constructed node over a view of the input.
class TTreeLoader {
 public:
  TTreeLoader(TASN1ConstrainedTag& node, std::span<const std::uint8_t> input, std::int64_t base, bool single)
      : FNode(node), FInput(input), FBase(base), FSingle(single) {}

  void Run() {
    TASN1Parser parser;
    parser.ReportEndMarkers = true;
    parser.InputLimit = static_cast<std::int64_t>(FInput.size());
    parser.OnReadData = [this](std::uint8_t* buffer, std::int32_t count) {
      const auto take = std::min<std::size_t>(static_cast<std::size_t>(count), FInput.size() - FPosition);
      if (take) std::memcpy(buffer, FInput.data() + FPosition, take);
      FPosition += take;
      return static_cast<std::int32_t>(take);
    };
    parser.OnSkipData = [this](std::int64_t count) {
      const auto take = std::min<std::size_t>(static_cast<std::size_t>(count), FInput.size() - FPosition);
      FPosition += take;
      return static_cast<std::int64_t>(take);
    };
    parser.OnElementHeader = [this](std::uint8_t, std::int64_t, std::int32_t headerLength, bool) {
      FHeaderLength = headerLength;
    };
    parser.OnElement = [this](const TASN1Element& element) { OnElement(element); };
    for (;;) {
      FElementStart = FPosition;
      if (parser.ReadElement() < 0 || (FSingle && FFirstDone)) break;
    }
  }

  std::size_t Position() const { return FPosition; }

 private:
  TASN1ConstrainedTag& Parent() { return FNode.FOpen.empty() ? FNode : *FNode.FOpen.back(); }

  void OnElement(const TASN1Element& element) {
    if (element.Class == EndOfContentsClass) {
      if (FNode.FOpen.empty()) return;
      FNode.FOpen.pop_back();
      if (FNode.FOpen.empty()) FFirstDone = true;
      return;
    }
    TASN1ConstrainedTag& parent = Parent();
    const bool atTop = FNode.FOpen.empty();
    if (parent.Level >= MaxTreeDepth) throw EASN1Error("Max ASN.1 tree depth exceeded");
    TASN1CustomTag& child = *parent.GetField(parent.AddField(element.Constructed));
    child.Level = parent.Level + 1;
    child.TagByte = element.IdentifierOctet;
    child.HighTagNumber = element.HighTagNumber ? element.TagNumber : 0;
    child.HeaderOffset = FBase + static_cast<std::int64_t>(FElementStart);
    const bool bitString = child.TagByte == UniversalBitString;
    child.EncodedSize = FHeaderLength + element.Length + (bitString ? 1 : 0);

    if (element.Constructed) {
      auto& constructed = *child.AsConstrained();
      constructed.HeaderLength = FHeaderLength;
      constructed.ContentLength = element.Length;
      if (element.Length == 0 && FInput[FPosition - 1] == 0x80) {
        constructed.Indefinite = true;
        FNode.FOpen.push_back(&constructed);
        return;
      }
      const std::size_t available = FInput.size() - FPosition;
      const bool cutShort = static_cast<std::uint64_t>(element.Length) > available;
      const auto content = FInput.subspan(FPosition, cutShort ? available : static_cast<std::size_t>(element.Length));
      if (!constructed.Load(content, child.HeaderOffset + FHeaderLength, false, nullptr) || cutShort)
        constructed.Incomplete = true;
      if (cutShort) throw EASN1ReadError("Invalid ASN1 sequence");
      if (atTop) FFirstDone = true;
      return;
    }

    auto& simple = *child.AsSimple();
    if (bitString) {
      TBytes content;
      content.reserve(element.Content.size() + 1);
      content.push_back(element.UnusedBits);
      content.insert(content.end(), element.Content.begin(), element.Content.end());
      simple.SetContent(content);
    } else if (child.TagByte == UniversalInteger && element.Content.empty()) {
      const std::uint8_t zero = 0;
      simple.SetContent(std::span(&zero, 1));
    } else {
      simple.SetContent(element.Content);
    }
    if (atTop) FFirstDone = true;
  }

  TASN1ConstrainedTag& FNode;
  std::span<const std::uint8_t> FInput;
  std::int64_t FBase;
  bool FSingle;
  bool FFirstDone = false;
  std::size_t FPosition = 0;
  std::size_t FElementStart = 0;
  std::int32_t FHeaderLength = 0;
};

std::int32_t TASN1DataSource::Read(std::uint8_t* buffer, std::int32_t count, std::int64_t offset) const {
  if (count <= 0 || offset < 0 || offset >= GetSize()) return 0;
  const auto take = std::min<std::int64_t>(count, GetSize() - offset);
  std::memcpy(buffer, FData.data() + offset, static_cast<std::size_t>(take));
  return static_cast<std::int32_t>(take);
}

bool TASN1CustomTag::SaveToBuffer(std::uint8_t* buffer, std::int32_t& size) const {
  const std::int64_t needed = GetEncodedLength();
  if (needed > INT32_MAX) return false;
  if (!buffer || size < needed) {
    size = static_cast<std::int32_t>(needed);
    return false;
  }
  std::uint8_t* out = buffer;
  WriteTo(out);
  size = static_cast<std::int32_t>(out - buffer);
  return true;
}

TBytes TASN1CustomTag::Encode() const {
  TBytes bytes(static_cast<std::size_t>(GetEncodedLength()));
  std::uint8_t* out = bytes.data();
  WriteTo(out);
  return bytes;
}

std::int64_t TASN1CustomTag::HeaderSize(std::int64_t contentLength) const {
  if (!EmitHeader) return 0;
  const std::int64_t identifier = (TagByte & 0x1F) == 0x1F ? 1 + HighTagOctets(HighTagNumber) : 1;
  if (Indefinite) return identifier + 1 + 2;  // the end-of-contents octets count here
  return identifier + 1 + (contentLength < 0x80 ? 0 : LengthOctets(static_cast<std::uint64_t>(contentLength)));
}

void TASN1CustomTag::WriteHeader(std::uint8_t*& out, std::int64_t contentLength) const {
  if (!EmitHeader) return;
  PutIdentifier(out, TagByte, HighTagNumber);
  if (Indefinite)
    *out++ = 0x80;
  else
    PutLength(out, static_cast<std::uint64_t>(contentLength));
}

void TASN1CustomTag::WriteHeaderToStream(std::ostream& stream, std::int64_t contentLength) const {
  if (!EmitHeader) return;
  std::uint8_t header[32];
  std::uint8_t* out = header;
  WriteHeader(out, contentLength);
  WriteBytes(stream, header, static_cast<std::size_t>(out - header));
}

std::int64_t TASN1SimpleTag::GetEncodedLength() const { return FData.GetSize() + HeaderSize(FData.GetSize()); }

void TASN1SimpleTag::WriteTo(std::uint8_t*& out) const {
  WriteHeader(out, FData.GetSize());
  out = std::copy(FData.GetData().begin(), FData.GetData().end(), out);
  if (EmitHeader && Indefinite) *out++ = 0, *out++ = 0;
}

void TASN1SimpleTag::SaveToStream(std::ostream& stream) const {
  const TBytes& data = FData.GetData();
  if (ChunkSize <= 0) {
    WriteHeaderToStream(stream, FData.GetSize());
    for (std::size_t at = 0; at < data.size(); at += StreamPieceSize)
      WriteBytes(stream, data.data() + at, std::min(StreamPieceSize, data.size() - at));
    if (EmitHeader && Indefinite) WriteBytes(stream, reinterpret_cast<const std::uint8_t*>("\0\0"), 2);
    return;
  }
  // Fragmented form: the constructed bit asks for an indefinite-length wrapper.
  const bool wrapped = (TagByte & ConstructedBit) != 0;
  const std::uint8_t pieceTag = wrapped ? static_cast<std::uint8_t>(TagByte & ~ConstructedBit) : TagByte;
  if (wrapped) {
    const std::uint8_t opening[2] = {TagByte, 0x80};
    WriteBytes(stream, opening, 2);
  }
  const auto chunk = static_cast<std::size_t>(ChunkSize);
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t piece = std::min(chunk, data.size() - at);
    WriteElementHeader(stream, pieceTag, HighTagNumber, piece);
    WriteBytes(stream, data.data() + at, piece);
  }
  if (wrapped) WriteBytes(stream, reinterpret_cast<const std::uint8_t*>("\0\0"), 2);
}

std::int64_t TASN1ConstrainedTag::GetEncodedLength() const {
  std::int64_t content = 0;
  for (const auto& field : FFields) content += field->GetEncodedLength();
  return content + HeaderSize(content);
}

bool TASN1ConstrainedTag::GetHasExternalData() const {
  return std::any_of(FFields.begin(), FFields.end(), [](const auto& f) { return f->GetHasExternalData(); });
}

bool TASN1ConstrainedTag::IsComplete() const {
  return !Incomplete && std::all_of(FFields.begin(), FFields.end(), [](const auto& f) { return f->IsComplete(); });
}

void TASN1ConstrainedTag::WriteTo(std::uint8_t*& out) const {
  std::int64_t content = 0;
  for (const auto& field : FFields) content += field->GetEncodedLength();
  WriteHeader(out, content);
  for (const auto& field : FFields) field->WriteTo(out);
  if (EmitHeader && Indefinite) *out++ = 0, *out++ = 0;
}

void TASN1ConstrainedTag::SaveToStream(std::ostream& stream) const {
  std::int64_t content = 0;
  for (const auto& field : FFields) content += field->GetEncodedLength();
  WriteHeaderToStream(stream, content);
  for (const auto& field : FFields) field->SaveToStream(stream);
  if (EmitHeader && Indefinite) WriteBytes(stream, reinterpret_cast<const std::uint8_t*>("\0\0"), 2);
}

bool TASN1ConstrainedTag::Load(std::span<const std::uint8_t> input, std::int64_t base, bool singleElement,
                               std::int64_t* consumed) {
  TTreeLoader loader(*this, input, base, singleElement);
  try {
    loader.Run();
  } catch (const EBaseError&) {
    Incomplete = true;
    return false;
  }
  if (consumed) *consumed = static_cast<std::int64_t>(loader.Position());
  return true;
}

bool TASN1ConstrainedTag::LoadFromBuffer(std::span<const std::uint8_t> buffer) {
  if (static_cast<std::int64_t>(buffer.size()) > MaxBufferLoad) return false;
  return Load(buffer, HeaderOffset + HeaderLength, false, nullptr);
}

bool TASN1ConstrainedTag::LoadFromBuffer(const std::uint8_t* buffer, std::int32_t size) {
  if (size < 0 || (size > 0 && !buffer)) return false;
  return LoadFromBuffer(std::span(buffer, static_cast<std::size_t>(size)));
}

bool TASN1ConstrainedTag::LoadFromStream(std::istream& stream, std::int64_t count) {
  const std::int64_t start = stream.tellg();
  if (start < 0 || count < 0) return false;
  TBytes input;
  if (count == 0) {
    input.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  } else {
    input.resize(static_cast<std::size_t>(count));
    stream.read(reinterpret_cast<char*>(input.data()), count);
    input.resize(static_cast<std::size_t>(stream.gcount()));
  }
  stream.clear();
  std::int64_t consumed = 0;
  const bool loaded = Load(input, start, false, &consumed);
  stream.seekg(start + (loaded ? consumed : static_cast<std::int64_t>(input.size())));
  return loaded;
}

std::int32_t TASN1ConstrainedTag::ReadFirstElement(std::span<const std::uint8_t> buffer) {
  if (static_cast<std::int64_t>(buffer.size()) > MaxBufferLoad) return -1;
  std::int64_t consumed = 0;
  if (!Load(buffer, HeaderOffset + HeaderLength, true, &consumed)) return -1;
  return static_cast<std::int32_t>(consumed);
}

std::int32_t TASN1ConstrainedTag::ReadFirstElement(const std::uint8_t* buffer, std::int32_t size) {
  if (size < 0 || (size > 0 && !buffer)) return -1;
  return ReadFirstElement(std::span(buffer, static_cast<std::size_t>(size)));
}

std::int32_t TASN1ConstrainedTag::AddField(bool constructed) {
  if (constructed)
    FFields.push_back(std::make_unique<TASN1ConstrainedTag>());
  else
    FFields.push_back(std::make_unique<TASN1SimpleTag>());
  return GetCount() - 1;
}

TASN1CustomTag* TASN1ConstrainedTag::GetField(std::int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return FFields[static_cast<std::size_t>(index)].get();
}

TASN1SimpleTag* TASN1ConstrainedTag::GetSimple(std::int32_t index) const {
  TASN1CustomTag* field = GetField(index);
  return field ? field->AsSimple() : nullptr;
}

TASN1ConstrainedTag* TASN1ConstrainedTag::GetConstrained(std::int32_t index) const {
  TASN1CustomTag* field = GetField(index);
  return field ? field->AsConstrained() : nullptr;
}

bool TASN1ConstrainedTag::Holds(const TASN1CustomTag* node) const {
  if (node == this) return true;
  return std::any_of(FFields.begin(), FFields.end(), [node](const auto& field) {
    const TASN1ConstrainedTag* inner = field->AsConstrained();
    return field.get() == node || (inner && inner->Holds(node));
  });
}

bool TASN1ConstrainedTag::RemoveField(std::int32_t index) {
  TASN1CustomTag* field = GetField(index);
  if (!field) return false;
  if (const TASN1ConstrainedTag* removed = field->AsConstrained())
    std::erase_if(FOpen, [removed](const TASN1ConstrainedTag* open) { return removed->Holds(open); });
  FFields.erase(FFields.begin() + index);
  return true;
}

void TASN1ConstrainedTag::Clear() {
  FOpen.clear();
  FFields.clear();
  // An emptied node is whole again, ready for the next load.
  Incomplete = false;
}

bool TASN1ConstrainedTag::JoinChildContents(std::uint8_t* buffer, std::int32_t& size) const {
  std::int64_t total = 0;
  for (const auto& field : FFields) {
    if (field->GetIsConstrained()) return false;
    total += field->AsSimple()->Data().GetSize();
  }
  if (total > INT32_MAX) return false;
  const bool fits = buffer && size >= total;
  size = static_cast<std::int32_t>(total);
  if (!fits) return false;
  for (const auto& field : FFields) {
    const TBytes& content = field->AsSimple()->GetContent();
    buffer = std::copy(content.begin(), content.end(), buffer);
  }
  return true;
}

std::optional<TBytes> TASN1ConstrainedTag::JoinChildContents() const {
  TBytes joined;
  for (const auto& field : FFields) {
    const TASN1SimpleTag* simple = field->AsSimple();
    if (!simple) return std::nullopt;
    joined.insert(joined.end(), simple->GetContent().begin(), simple->GetContent().end());
  }
  return joined;
}

std::int32_t ReadASN1Integer(const TASN1SimpleTag& node) {
  const TBytes& content = node.GetContent();
  std::uint32_t value = 0;
  for (std::size_t i = content.size() > 4 ? content.size() - 4 : 0; i < content.size(); ++i)
    value = (value << 8) | content[i];
  return static_cast<std::int32_t>(value);
}

void WriteASN1Integer(TASN1SimpleTag& node, std::int32_t value) {
  node.TagByte = UniversalInteger;
  const auto unsignedValue = static_cast<std::uint32_t>(value);
  TBytes bytes;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (!bytes.empty() || (unsignedValue >> shift) & 0xFF)
      bytes.push_back(static_cast<std::uint8_t>(unsignedValue >> shift));
  if (bytes.empty() || bytes.front() >= 0x80) bytes.insert(bytes.begin(), 0);
  node.SetContent(bytes);
}

void WriteASN1UnsignedBytes(TASN1SimpleTag& node, std::span<const std::uint8_t> bytes) {
  node.TagByte = UniversalInteger;
  TBytes content;
  if (!bytes.empty() && bytes.front() >= 0x80) content.push_back(0);
  content.insert(content.end(), bytes.begin(), bytes.end());
  node.SetContent(content);
}

bool ReadASN1Boolean(const TASN1SimpleTag& node) {
  return node.GetContent().size() == 1 && node.GetContent()[0] == 0xFF;
}

void WriteASN1Boolean(TASN1SimpleTag& node, bool flag) {
  node.TagByte = 1;
  const std::uint8_t value = flag ? 0xFF : 0x00;
  node.SetContent(std::span(&value, 1));
}

TDecodedElement DecodeASN1Primitive(std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag scratch;
  if (!scratch.LoadFromBuffer(der) || scratch.GetCount() == 0) return {0, TBytes(der.begin(), der.end())};
  TASN1CustomTag& first = *scratch.GetField(0);
  if (const TASN1SimpleTag* simple = first.AsSimple()) return {first.TagByte, simple->GetContent()};
  first.EmitHeader = false;
  return {first.TagByte, first.Encode()};
}

TBytes EncodeASN1Primitive(std::uint8_t tagByte, std::span<const std::uint8_t> content) {
  TASN1SimpleTag node;
  node.TagByte = tagByte;
  node.SetContent(content);
  return node.Encode();
}

TDecodedElement DecodeASN1SingleElement(std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag scratch;
  if (!scratch.LoadFromBuffer(der) || scratch.GetCount() != 1 || !scratch.GetSimple(0)) return {};
  return {scratch.GetField(0)->TagByte, scratch.GetSimple(0)->GetContent()};
}

}  // namespace token::asn1
