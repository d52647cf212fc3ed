#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pdf::fonts {

// The view of PDF objects that the font loader reads: the document's object
// model is handed in through this small tree, so that fonts load and test
// without the reader. Streams carry their dictionary and a function that
// decodes their data on demand.
struct TFontObject;
using TFontObjectPtr = std::shared_ptr<const TFontObject>;

struct TFontObject {
  enum class TKind { Null, Boolean, Number, Name, String, Array, Dictionary, Stream, Reference };
  TKind Kind = TKind::Null;
  double Number = 0;                              // Number; Boolean as 0 or 1
  std::string Text;                               // Name (without "/") or String bytes
  std::vector<TFontObjectPtr> Items;              // Array
  std::map<std::string, TFontObjectPtr> Entries;  // Dictionary, and a Stream's dictionary
  std::function<std::string()> Data;              // Stream: the decoded data
  int ObjectNumber = 0;                           // Reference

  bool Is(TKind kind) const { return Kind == kind; }
  // The entry of a dictionary or stream; nullptr when absent.
  const TFontObjectPtr& Get(const std::string& key) const;

  static TFontObjectPtr MakeNumber(double value);
  static TFontObjectPtr MakeName(std::string name);
  static TFontObjectPtr MakeString(std::string bytes);
  static TFontObjectPtr MakeArray(std::vector<TFontObjectPtr> items);
  static TFontObjectPtr MakeDictionary(std::map<std::string, TFontObjectPtr> entries);
  static TFontObjectPtr MakeStream(std::map<std::string, TFontObjectPtr> entries, std::string data);
  static TFontObjectPtr MakeReference(int objectNumber);
};

// Turns a reference into its object; the document implements it.
class TFontObjectResolver {
 public:
  virtual ~TFontObjectResolver() = default;
  virtual TFontObjectPtr Resolve(int objectNumber) = 0;
};

}  // namespace pdf::fonts
