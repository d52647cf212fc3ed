#include "card_common/der_node.h"

#include "base/byte_reader.h"
#include "card_common/crypto_component.h"
#include "card_common/hex_helpers.h"
#include "platform/file.h"

namespace card_common {
namespace {

constexpr std::uint32_t kHighTagNumber = 31;
constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint8_t kIndefiniteLength = 0x80;

int Base128Count(std::uint32_t value) {
  int count = 1;
  while (value >>= 7) ++count;
  return count;
}

int IdentifierSize(std::uint32_t tag) { return tag < kHighTagNumber ? 1 : 1 + Base128Count(tag); }

int LengthFieldSize(long long length) {
  if (length < 128) return 1;
  if (length < 256) return 2;
  if (length < 65536) return 3;
  if (length < 16777216) return 4;
  return 5;
}

void WriteBase128(std::uint32_t value, std::vector<std::uint8_t>& out) {
  for (int i = Base128Count(value) - 1; i >= 0; --i)
    out.push_back(static_cast<std::uint8_t>((value >> (7 * i) & 0x7F) | (i > 0 ? 0x80 : 0)));
}

}  // namespace

TDerNode::~TDerNode() {
  // Children are taken apart from a work list, so that a deep tree does not
  // recurse once a level.
  std::vector<std::unique_ptr<TDerNode>> pending = std::move(FChildren);
  while (!pending.empty()) {
    std::unique_ptr<TDerNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->FChildren) pending.push_back(std::move(child));
    node->FChildren.clear();
  }
}

TDerNode& TDerNode::AddChild() {
  if (TagClass == 0 && Tag == 0) Tag = 16;
  FChildren.push_back(std::make_unique<TDerNode>());
  FChildren.back()->FParent = this;
  return *FChildren.back();
}

void TDerNode::Clear() {
  FData.clear();
  std::vector<std::unique_ptr<TDerNode>> children = std::move(FChildren);
  FChildren.clear();
}

void TDerNode::SetData(std::span<const std::uint8_t> bytes) {
  FData.assign(bytes.begin(), bytes.end());
  if (Length == 0) Length = static_cast<long long>(FData.size());
}

void TDerNode::SetTagWhenUnset(std::uint32_t tag) {
  if (TagClass == 0 && Tag == 0) Tag = tag;
}

void TDerNode::SetOctetsHex(const std::string& hex) {
  SetTagWhenUnset(4);
  const std::vector<std::uint8_t> bytes = HexToBytes(hex);
  FData = bytes;
  if (Length == 0) Length = static_cast<long long>(FData.size());
}

void TDerNode::SetIntegerHex(const std::string& hex) {
  SetTagWhenUnset(2);
  SetOctetsHex(hex);
}

void TDerNode::SetOidText(const std::string& dotted) {
  SetTagWhenUnset(6);
  SetOctetsHex(OidTextToHex(dotted));
}

std::string TDerNode::DataHex() const { return BytesToHex(FData); }
std::string TDerNode::DataOidText() const { return OidBytesToText(FData); }

long long TDerNode::EncodedLength() const {
  if (Length != 0) return Length;
  if (FChildren.empty()) return static_cast<long long>(FData.size());
  long long sum = 0;
  for (const auto& child : FChildren) {
    const long long length = child->EncodedLength();
    if (length == kIndefinite) return kIndefinite;
    sum += IdentifierSize(child->Tag) + LengthFieldSize(length) + length;
  }
  return sum;
}

void TDerNode::WriteTo(std::vector<std::uint8_t>& out) const {
  std::uint8_t identifier = static_cast<std::uint8_t>((TagClass & 3) << 6);
  if (!FChildren.empty()) identifier |= kConstructedBit;
  if (Tag < kHighTagNumber) {
    out.push_back(static_cast<std::uint8_t>(identifier | Tag));
  } else {
    out.push_back(static_cast<std::uint8_t>(identifier | kHighTagNumber));
    WriteBase128(Tag, out);
  }
  const long long length = IsIndefinite() ? kIndefinite : EncodedLength();
  if (length == kIndefinite) {
    out.push_back(kIndefiniteLength);
  } else if (length < 128) {
    out.push_back(static_cast<std::uint8_t>(length));
  } else {
    int n = 1;
    while (n < 4 && (length >> (8 * n)) != 0) ++n;
    out.push_back(static_cast<std::uint8_t>(0x80 + n));
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  }
  if (FChildren.empty()) {
    out.insert(out.end(), FData.begin(), FData.end());
  } else {
    for (const auto& child : FChildren) child->WriteTo(out);
  }
  if (IsIndefinite()) {
    out.push_back(0);
    out.push_back(0);
  }
}

std::string TDerNode::ToHex() const {
  std::vector<std::uint8_t> bytes;
  WriteTo(bytes);
  return BytesToHex(bytes);
}

void TDerNode::SaveToFile(const std::filesystem::path& fileName) const {
  std::vector<std::uint8_t> bytes;
  WriteTo(bytes);
  if (!platform::WriteFileBytes(fileName, bytes)) throw EASN1Error("Cannot write DER file");
}

std::size_t TDerNode::ParseBytes(std::span<const std::uint8_t> bytes, std::size_t total) {
  const std::size_t consumed = Parse(bytes, 0);
  if (total > 0 && consumed != total)
    throw EASN1Error(FormatMessage("Error: parsed %d of %d bytes", {std::to_string(consumed), std::to_string(total)}));
  return consumed;
}

std::size_t TDerNode::Parse(std::span<const std::uint8_t> bytes, int depth) {
  if (depth > kMaxDepth) throw EASN1Error("Elements nested too deeply");
  Clear();
  base::TByteReader in(bytes);
  try {
    const std::uint8_t identifier = in.U8();
    TagClass = identifier >> 6;
    const bool constructed = (identifier & kConstructedBit) != 0;
    Tag = identifier & kHighTagNumber;
    if (Tag == kHighTagNumber) {
      Tag = 0;
      std::uint8_t byte;
      do {
        byte = in.U8();
        if (Tag >> 25 != 0) throw EASN1Error("Tag number too large");
        Tag = Tag << 7 | (byte & 0x7F);
      } while (byte & 0x80);
    }
    const std::uint8_t first = in.U8();
    if (first == kIndefiniteLength) {
      Length = kIndefinite;
    } else if (first < 0x80) {
      Length = first;
    } else {
      const int n = first & 0x7F;
      if (n > 4) throw EASN1Error("Value too long");
      Length = 0;
      for (int i = 0; i < n; ++i) Length = Length << 8 | in.U8();
    }

    const auto endMarkerAt = [&](std::size_t at) {
      return at + 1 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0;
    };
    if (constructed && IsIndefinite()) {
      while (!endMarkerAt(in.Position())) {
        if (in.AtEnd()) throw EASN1Error("Indefinite element without its end");
        TDerNode& child = AddChild();
        in.Skip(child.Parse(in.Rest(), depth + 1));
      }
      in.Skip(2);
    } else if (constructed) {
      if (static_cast<unsigned long long>(Length) > in.Remaining()) throw EASN1Error("Element longer than its data");
      const std::size_t end = in.Position() + static_cast<std::size_t>(Length);
      while (in.Position() < end) {
        TDerNode& child = AddChild();
        in.Skip(child.Parse(bytes.subspan(in.Position(), end - in.Position()), depth + 1));
      }
    } else if (IsIndefinite()) {
      std::size_t at = in.Position();
      while (!endMarkerAt(at)) {
        if (at >= bytes.size()) throw EASN1Error("Indefinite element without its end");
        ++at;
      }
      FData = in.CopyBytes(at - in.Position());
      in.Skip(2);
    } else {
      if (static_cast<unsigned long long>(Length) > in.Remaining()) throw EASN1Error("Element longer than its data");
      FData = in.CopyBytes(static_cast<std::size_t>(Length));
    }
  } catch (const base::EOutOfData&) {
    throw EASN1Error("Element runs past the end of its data");
  }
  return in.Position();
}

std::size_t TDerNode::FromHex(const std::string& hex) {
  const std::vector<std::uint8_t> bytes = HexToBytes(hex);
  return ParseBytes(bytes, bytes.size());
}

std::size_t TDerNode::LoadFromFile(const std::filesystem::path& fileName) {
  const auto bytes = platform::ReadFileBytes(fileName);
  if (!bytes) throw EASN1Error("Cannot read DER file");
  return ParseBytes(*bytes, bytes->size());
}

std::string DerFileToHex(const std::filesystem::path& fileName) {
  TDerNode node;
  node.LoadFromFile(fileName);
  return node.ToHex();
}

void HexToDerFile(const std::filesystem::path& fileName, const std::string& hex) {
  TDerNode node;
  node.FromHex(hex);
  node.SaveToFile(fileName);
}

}  // namespace card_common
