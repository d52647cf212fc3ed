#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace token::asn1 {

using TBytes = std::vector<std::uint8_t>;

// Deepest nesting level whose node may still receive children.
constexpr std::int32_t MaxTreeDepth = 256;
// Largest buffer a load accepts (32 MiB).
constexpr std::int64_t MaxBufferLoad = 33554432;

class TASN1SimpleTag;
class TASN1ConstrainedTag;

// The content of a primitive node: bytes held in memory.
class TASN1DataSource {
 public:
  void InitFromString(std::span<const std::uint8_t> bytes) { FData.assign(bytes.begin(), bytes.end()); }
  void InitFromBuffer(const std::uint8_t* pointer, std::size_t length) { FData.assign(pointer, pointer + length); }
  const TBytes& GetData() const { return FData; }
  std::int64_t GetSize() const { return static_cast<std::int64_t>(FData.size()); }
  // Copies min(count, size - offset) bytes from offset; 0 past the end or for
  // a count that is not positive.
  std::int32_t Read(std::uint8_t* buffer, std::int32_t count, std::int64_t offset) const;
  void CloneTo(TASN1DataSource& destination) const { destination.FData = FData; }

 private:
  TBytes FData;
};

// A node of the tree. Nodes made by a load remember where they lay in the
// input of the outermost load, so that callers can take the exact bytes.
class TASN1CustomTag {
 public:
  virtual ~TASN1CustomTag() = default;

  // Identifier octet: class, constructed bit, tag number 0..30, or 31 for the
  // high-tag-number form, whose number is then in HighTagNumber.
  std::uint8_t TagByte = 0;
  std::uint32_t HighTagNumber = 0;
  bool EmitHeader = true;
  bool Indefinite = false;
  // Set on a node whose content ended before its declared length or whose
  // own load failed (too deep, malformed inside): it holds what was read.
  bool Incomplete = false;
  std::int64_t HeaderOffset = 0;
  std::int64_t EncodedSize = 0;
  std::int32_t HeaderLength = 0;
  std::int64_t ContentLength = 0;
  std::int32_t Level = 0;

  virtual bool GetIsConstrained() const { return false; }
  virtual std::int64_t GetEncodedLength() const { return 0; }
  virtual bool GetHasExternalData() const { return false; }
  virtual bool LoadFromBuffer(std::span<const std::uint8_t> /*buffer*/) { return false; }
  // Writes the complete encoding. A size smaller than needed (0 is the usual
  // size query) sets size to the length needed and answers false.
  virtual bool SaveToBuffer(std::uint8_t* buffer, std::int32_t& size) const;
  virtual bool LoadFromStream(std::istream& /*stream*/, std::int64_t /*count*/) { return false; }
  virtual void SaveToStream(std::ostream& /*stream*/) const {}
  // True when neither this node nor any node below it is Incomplete.
  virtual bool IsComplete() const { return !Incomplete; }

  virtual TASN1SimpleTag* AsSimple() { return nullptr; }
  virtual TASN1ConstrainedTag* AsConstrained() { return nullptr; }
  const TASN1SimpleTag* AsSimple() const { return const_cast<TASN1CustomTag*>(this)->AsSimple(); }
  const TASN1ConstrainedTag* AsConstrained() const { return const_cast<TASN1CustomTag*>(this)->AsConstrained(); }

  bool CheckType(std::uint8_t tagByte, bool constructed) const {
    return TagByte == tagByte && GetIsConstrained() == constructed;
  }
  std::uint8_t GetTagNumber() const { return TagByte & 0x1F; }

  // The encoding as a byte string (SaveToBuffer without the size dance).
  TBytes Encode() const;

 protected:
  std::int64_t HeaderSize(std::int64_t contentLength) const;
  void WriteHeader(std::uint8_t*& out, std::int64_t contentLength) const;
  void WriteHeaderToStream(std::ostream& stream, std::int64_t contentLength) const;
  // Writes the encoding (GetEncodedLength bytes) at out and advances it.
  virtual void WriteTo(std::uint8_t*& out) const = 0;

  friend class TASN1ConstrainedTag;
};

class TASN1SimpleTag : public TASN1CustomTag {
 public:
  // When positive, SaveToStream writes the content as pieces of this size.
  std::int32_t ChunkSize = 0;

  TASN1DataSource& Data() { return FData; }
  const TASN1DataSource& Data() const { return FData; }
  void SetContent(std::span<const std::uint8_t> bytes) { FData.InitFromString(bytes); }
  const TBytes& GetContent() const { return FData.GetData(); }

  std::int64_t GetEncodedLength() const override;
  void SaveToStream(std::ostream& stream) const override;
  TASN1SimpleTag* AsSimple() override { return this; }

 protected:
  void WriteTo(std::uint8_t*& out) const override;

 private:
  TASN1DataSource FData;
};

class TASN1ConstrainedTag : public TASN1CustomTag {
 public:
  bool GetIsConstrained() const override { return true; }
  std::int64_t GetEncodedLength() const override;
  bool GetHasExternalData() const override;
  bool LoadFromBuffer(std::span<const std::uint8_t> buffer) override;
  bool LoadFromBuffer(const std::uint8_t* buffer, std::int32_t size);
  // Reads from the stream's position, count bytes or (count 0) to its end.
  bool LoadFromStream(std::istream& stream, std::int64_t count) override;
  void SaveToStream(std::ostream& stream) const override;
  bool IsComplete() const override;
  TASN1ConstrainedTag* AsConstrained() override { return this; }

  std::int32_t AddField(bool constructed);
  TASN1CustomTag* GetField(std::int32_t index) const;
  TASN1SimpleTag* GetSimple(std::int32_t index) const;
  TASN1ConstrainedTag* GetConstrained(std::int32_t index) const;
  std::int32_t GetCount() const { return static_cast<std::int32_t>(FFields.size()); }
  bool RemoveField(std::int32_t index);
  void Clear();

  // Loads only the first top-level element as a new child and answers the
  // bytes it took, or -1 when the size is above MaxBufferLoad or reading fails.
  std::int32_t ReadFirstElement(std::span<const std::uint8_t> buffer);
  std::int32_t ReadFirstElement(const std::uint8_t* buffer, std::int32_t size);

  // The children's contents in order; false at once (size unchanged) when a
  // child is constructed; size 0 asks for the length.
  bool JoinChildContents(std::uint8_t* buffer, std::int32_t& size) const;
  std::optional<TBytes> JoinChildContents() const;

 protected:
  void WriteTo(std::uint8_t*& out) const override;

 private:
  friend class TTreeLoader;
  bool Load(std::span<const std::uint8_t> input, std::int64_t base, bool singleElement, std::int64_t* consumed);
  bool Holds(const TASN1CustomTag* node) const;

  std::vector<std::unique_ptr<TASN1CustomTag>> FFields;
  // Indefinite-length nodes below this one whose end-of-contents octets a
  // load has not met yet; owned by their parents.
  std::vector<TASN1ConstrainedTag*> FOpen;
};

// Free functions on nodes and on single DER values.
std::int32_t ReadASN1Integer(const TASN1SimpleTag& node);  // the last four content bytes, big-endian
void WriteASN1Integer(TASN1SimpleTag& node, std::int32_t value);
void WriteASN1UnsignedBytes(TASN1SimpleTag& node, std::span<const std::uint8_t> bytes);
bool ReadASN1Boolean(const TASN1SimpleTag& node);
void WriteASN1Boolean(TASN1SimpleTag& node, bool flag);

struct TDecodedElement {
  std::uint8_t Tag = 0;
  TBytes Content;
};
// The first element's tag and its encoding without its own header; input
// that does not parse comes back whole with tag 0.
TDecodedElement DecodeASN1Primitive(std::span<const std::uint8_t> der);
TBytes EncodeASN1Primitive(std::uint8_t tagByte, std::span<const std::uint8_t> content);
// Tag 0 and no content unless the bytes are exactly one primitive element.
TDecodedElement DecodeASN1SingleElement(std::span<const std::uint8_t> der);

}  // namespace token::asn1
