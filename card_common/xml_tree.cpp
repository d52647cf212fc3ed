#include "card_common/xml_tree.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/text.h"

namespace card_common {
namespace {

enum class TTokenKind { OpenTag, CloseTag, EmptyTag, Text, CData };

struct TToken {
  TTokenKind Kind;
  std::string Payload;
};

std::string Trim(std::string_view text) { return std::string(base::TrimBlanks(text)); }

std::string ReplaceLineBreaksAndTabs(std::string_view text, std::string_view lineBreak, std::string_view tab) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += lineBreak;
      ++i;
    } else if (text[i] == '\t') {
      out += tab;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Line breaks and tabs become one blank each, then the ends are trimmed.
std::string Clean(std::string_view text) { return Trim(ReplaceLineBreaksAndTabs(text, " ", " ")); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<TToken> Tokenise(std::string_view text) {
  static constexpr std::string_view kCDataOpen = "<![CDATA[";
  static constexpr std::string_view kCDataClose = "]]>";
  std::vector<TToken> tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t a = text.find('<', start);
    if (a == std::string_view::npos) {
      const std::string rest = Trim(text.substr(start));
      if (!rest.empty()) tokens.push_back({TTokenKind::Text, Clean(rest)});
      break;
    }
    const std::string between = Trim(text.substr(start, a - start));
    if (!between.empty()) tokens.push_back({TTokenKind::Text, Clean(between)});

    if (Upper(text.substr(a, kCDataOpen.size())) == kCDataOpen) {
      const std::size_t contentStart = a + kCDataOpen.size();
      const std::size_t b = text.find(kCDataClose, contentStart);
      const std::string_view content =
          text.substr(contentStart, b == std::string_view::npos ? std::string_view::npos : b - contentStart);
      tokens.push_back({TTokenKind::CData, ReplaceLineBreaksAndTabs(content, "\\n ", "\\t ")});
      if (b == std::string_view::npos) break;
      start = b + kCDataClose.size();
      continue;
    }

    const std::size_t b = text.find('>', a);
    if (b == std::string_view::npos) {
      start = a + 1;
      continue;
    }
    const std::string_view tag = text.substr(a + 1, b - a - 1);
    if (tag.starts_with('/'))
      tokens.push_back({TTokenKind::CloseTag, Clean(tag.substr(1))});
    else if (tag.ends_with('/'))
      tokens.push_back({TTokenKind::EmptyTag, Clean(tag.substr(0, tag.size() - 1))});
    else
      tokens.push_back({TTokenKind::OpenTag, Clean(tag)});
    start = b + 1;
  }
  return tokens;
}

// The value between the first and second double quote after the word, or
// nothing when the word is absent.
std::string DeclarationValue(const std::string& declaration, std::string_view word, const std::string& fallback) {
  const std::size_t at = declaration.find(word);
  if (at == std::string::npos) return fallback;
  const std::size_t open = declaration.find('"', at + word.size());
  if (open == std::string::npos) return fallback;
  const std::size_t close = declaration.find('"', open + 1);
  if (close == std::string::npos) return fallback;
  return Trim(std::string_view(declaration).substr(open + 1, close - open - 1));
}

void AddNodeFromTag(TXMLNode& parent, std::string_view tag, TXMLNode** added) {
  const std::size_t blank = tag.find(' ');
  if (blank == std::string_view::npos) {
    *added = &parent.AddChild(std::string(tag));
    return;
  }
  TXMLNode& node = parent.AddChild(std::string(tag.substr(0, blank)));
  *added = &node;
  std::size_t at = blank;
  while (at < tag.size()) {
    const std::size_t equals = tag.find('=', at);
    if (equals == std::string_view::npos) break;
    const std::size_t open = tag.find('"', equals + 1);
    if (open == std::string_view::npos) break;
    const std::size_t close = tag.find('"', open + 1);
    if (close == std::string_view::npos) break;
    node.AddAttribute(Trim(tag.substr(at, equals - at)), std::string(tag.substr(open + 1, close - open - 1)));
    at = close + 1;
  }
}

}  // namespace

TXMLNode::TXMLNode(std::string name, TXMLNode* parent, std::string value)
    : FName(std::move(name)), FValue(std::move(value)), FParent(parent) {}

TXMLNode::~TXMLNode() { ClearContent(); }

void TXMLNode::ClearContent() {
  // Taken apart from a work list, so that deep nesting does not recurse.
  std::vector<std::unique_ptr<TXMLNode>> pending = std::move(FChildren);
  FChildren.clear();
  while (!pending.empty()) {
    std::unique_ptr<TXMLNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->FChildren) pending.push_back(std::move(child));
    node->FChildren.clear();
  }
  FAttributes.clear();
}

TXMLNode& TXMLNode::AddChild(std::string name) {
  FChildren.push_back(std::make_unique<TXMLNode>(std::move(name), this));
  return *FChildren.back();
}

void TXMLNode::AddAttribute(std::string name, std::string value) {
  FAttributes.push_back({std::move(name), std::move(value)});
}

TXMLNode* TXMLNode::FindChild(std::string_view name) const {
  for (const auto& child : FChildren)
    if (child->FName == name) return child.get();
  return nullptr;
}

const TXMLAttribute* TXMLNode::FindAttribute(std::string_view name) const {
  for (const auto& attribute : FAttributes)
    if (attribute.Name == name) return &attribute;
  return nullptr;
}

TXMLNode* TXMLNode::FindByPath(std::string_view path) {
  static constexpr std::string_view kIndexPrefix = "N_I_";
  if (path.empty()) return this;
  TXMLNode* node = this;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = path.find('.', start);
    const std::string_view segment =
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (segment.starts_with(kIndexPrefix)) {
      const std::string_view digits = segment.substr(kIndexPrefix.size());
      long long index = -1;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || index < 0 ||
          index >= node->ChildCount())
        return nullptr;
      node = node->FChildren[static_cast<std::size_t>(index)].get();
    } else {
      node = node->FindChild(segment);
      if (!node) return nullptr;
    }
    if (dot == std::string_view::npos) return node;
    start = dot + 1;
  }
}

void TXMLTree::ParseText(std::string_view text) {
  static constexpr std::string_view kDeclarationEnd = "?>";
  ClearContent();
  FVersion = "1.0";
  FEncoding = "GBK";
  std::string working = std::string(text) + "\r\n";
  const std::size_t declarationEnd = working.find(kDeclarationEnd);
  if (declarationEnd != std::string::npos) {
    const std::string declaration = Upper(std::string_view(working).substr(0, declarationEnd + kDeclarationEnd.size()));
    FVersion = DeclarationValue(declaration, "VERSION", FVersion);
    FEncoding = DeclarationValue(declaration, "ENCODING", FEncoding);
    working.erase(0, declarationEnd + kDeclarationEnd.size());
  }

  SetName("root");
  FElementCount = 0;
  TXMLNode* current = this;
  for (TToken& token : Tokenise(working)) {
    TXMLNode* added = nullptr;
    switch (token.Kind) {
      case TTokenKind::OpenTag:
        AddNodeFromTag(*current, token.Payload, &added);
        current = added;
        ++FElementCount;
        break;
      case TTokenKind::CloseTag:
        if (current != this) current = current->Parent();
        break;
      case TTokenKind::EmptyTag:
        AddNodeFromTag(*current, token.Payload, &added);
        break;
      case TTokenKind::Text:
      case TTokenKind::CData:
        current->SetValue(std::move(token.Payload));
        current->SetCData(token.Kind == TTokenKind::CData);
        break;
    }
  }
}

}  // namespace card_common
