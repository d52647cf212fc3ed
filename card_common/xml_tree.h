#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace card_common {

struct TXMLAttribute {
  std::string Name;
  std::string Value;
};

// An element with its attributes, text value and children. Texts are 8-bit
// (GBK) bytes as they stand: no entity or character reference is decoded.
class TXMLNode {
 public:
  TXMLNode(std::string name = {}, TXMLNode* parent = nullptr, std::string value = {});
  virtual ~TXMLNode();
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  const std::string& Value() const { return FValue; }
  void SetValue(std::string value) { FValue = std::move(value); }
  bool CData() const { return FCData; }
  void SetCData(bool value) { FCData = value; }
  TXMLNode* Parent() const { return FParent; }

  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  TXMLNode& Child(int index) const { return *FChildren.at(static_cast<std::size_t>(index)); }
  TXMLNode& AddChild(std::string name);
  const std::vector<TXMLAttribute>& Attributes() const { return FAttributes; }
  void AddAttribute(std::string name, std::string value);

  // Segments are child names, or "N_I_" and a child index from 0. An empty
  // path gives this node; a segment that finds nothing gives null.
  TXMLNode* FindByPath(std::string_view path);
  TXMLNode* FindChild(std::string_view name) const;
  const TXMLAttribute* FindAttribute(std::string_view name) const;

 protected:
  void ClearContent();

 private:
  std::string FName;
  std::string FValue;
  bool FCData = false;
  TXMLNode* FParent = nullptr;
  std::vector<std::unique_ptr<TXMLNode>> FChildren;
  std::vector<TXMLAttribute> FAttributes;
};

// A lenient reader of the XML that the tax server sends: the tree is the root
// node, named "root", whose children are the document's top-level elements.
// Closing tags are not matched against their opening names; comments and
// processing instructions are not recognised.
class TXMLTree : public TXMLNode {
 public:
  explicit TXMLTree(std::string name = {}, TXMLNode* parent = nullptr, std::string value = {})
      : TXMLNode(std::move(name), parent, std::move(value)) {}

  void ParseText(std::string_view text);

  int ElementCount() const { return FElementCount; }
  const std::string& Version() const { return FVersion; }
  const std::string& Encoding() const { return FEncoding; }

 private:
  int FElementCount = 0;
  std::string FVersion = "1.0";
  std::string FEncoding = "GBK";
};

}  // namespace card_common
