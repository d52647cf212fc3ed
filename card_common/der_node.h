#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace card_common {

class EASN1Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One element of a small BER/DER tree: children for a constructed element,
// content bytes for a primitive one. Reads definite and indefinite lengths;
// does not check that what it reads is canonical DER.
class TDerNode {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr int kIndefinite = -1;

  TDerNode() = default;
  ~TDerNode();
  TDerNode(const TDerNode&) = delete;
  TDerNode& operator=(const TDerNode&) = delete;

  TDerNode* Parent() const { return FParent; }
  // Appends a child; a node of class 0 and tag 0 becomes a SEQUENCE first.
  TDerNode& AddChild();
  TDerNode& Child(int index) const { return *FChildren.at(static_cast<std::size_t>(index)); }
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Frees the content and the children; class, tag and length stay.
  void Clear();

  int TagClass = 0;
  std::uint32_t Tag = 0;
  // As declared or set; kIndefinite, or 0 for "computed when writing".
  long long Length = 0;
  const std::vector<std::uint8_t>& Data() const { return FData; }

  void SetData(std::span<const std::uint8_t> bytes);
  void SetOctetsHex(const std::string& hex);
  // The bytes as given: no sign byte is added.
  void SetIntegerHex(const std::string& hex);
  void SetOidText(const std::string& dotted);
  std::string DataHex() const;
  std::string DataOidText() const;
  bool IsIndefinite() const { return Length == kIndefinite; }

  long long EncodedLength() const;
  void WriteTo(std::vector<std::uint8_t>& out) const;
  std::string ToHex() const;
  void SaveToFile(const std::filesystem::path& fileName) const;

  // Raises EASN1Error for malformed data or, when total > 0, a count of
  // consumed bytes other than total. Never reads past the given bytes.
  std::size_t ParseBytes(std::span<const std::uint8_t> bytes, std::size_t total);
  std::size_t FromHex(const std::string& hex);
  std::size_t LoadFromFile(const std::filesystem::path& fileName);

 private:
  std::size_t Parse(std::span<const std::uint8_t> bytes, int depth);
  void SetTagWhenUnset(std::uint32_t tag);

  TDerNode* FParent = nullptr;
  std::vector<std::unique_ptr<TDerNode>> FChildren;
  std::vector<std::uint8_t> FData;
};

std::string DerFileToHex(const std::filesystem::path& fileName);
void HexToDerFile(const std::filesystem::path& fileName, const std::string& hex);

}  // namespace card_common
