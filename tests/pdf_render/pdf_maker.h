/*
 * Builds PDF files in memory as strings, so that a caller can describe a page by its content
 * stream and a few dictionaries. Objects are collected in order and their position fixes their
 * number; building writes them out, notes where each one starts and ends with the table and
 * trailer that rest on these offsets. The one-page builder puts its four fixed objects first and
 * the caller's behind them, so a number handed out early stays valid.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pdf::render::testing_support {

// Writes a small PDF file with a correct cross-reference table. Objects are
// numbered from 1; a stream object is its dictionary text (without /Length)
// and its data.
class TPdfMaker {
 public:
  int Add(std::string object) {
    FObjects.push_back({std::move(object), {}, false});
    return static_cast<int>(FObjects.size());
  }
  int AddStream(std::string dictionary, std::string data) {
    FObjects.push_back({std::move(dictionary), std::move(data), true});
    return static_cast<int>(FObjects.size());
  }
  bool Empty() const { return FObjects.empty(); }
  // Copies the objects behind those of other in the same order, so object n here becomes n plus
  // the count already there. References inside the object texts are not renumbered.
  void AppendTo(TPdfMaker& other) const {
    other.FObjects.insert(other.FObjects.end(), FObjects.begin(), FObjects.end());
  }
  // The catalog must be object `root`.
  std::string Build(int root) const {
    std::string out = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < FObjects.size(); ++i) {
      offsets.push_back(out.size());
      const TObject& o = FObjects[i];
      out += std::to_string(i + 1) + " 0 obj\n";
      if (o.Stream) {
        std::string dictionary = o.Text;
        // /Length goes in front of the last >>, the one that closes the outer dictionary, so
        // nested dictionaries stay whole. The text must hold a >>, or rfind gives npos and insert
        // throws.
        dictionary.insert(dictionary.rfind(">>"), " /Length " + std::to_string(o.Data.size()) + " ");
        out += dictionary + "\nstream\n" + o.Data + "\nendstream";
      } else {
        out += o.Text;
      }
      out += "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(FObjects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
      std::string number = std::to_string(offset);
      // An entry takes exactly 20 bytes, because readers may find entry n by multiplying. The
      // first object follows the 9 bytes of the header line, so its entry starts 0000000009.
      out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(FObjects.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

 private:
  struct TObject {
    std::string Text, Data;
    bool Stream;
  };
  std::vector<TObject> FObjects;
};

// A one-page document: catalog 1, page tree 2, page 3, content 4; further
// objects get 5 and up.
class TOnePage {
 public:
  std::string Content;
  std::string Resources = "<< >>";
  std::string PageEntries = "/MediaBox [0 0 100 100]";
  std::string CatalogEntries;
  TPdfMaker Extra;

  int Add(std::string object) { return 4 + Extra.Add(std::move(object)); }
  int AddStream(std::string dictionary, std::string data) {
    return 4 + Extra.AddStream(std::move(dictionary), std::move(data));
  }

  std::string Build() const {
    TPdfMaker maker;
    maker.Add("<< /Type /Catalog /Pages 2 0 R " + CatalogEntries + " >>");
    maker.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    maker.Add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources " + Resources + " " + PageEntries + " >>");
    maker.AddStream("<< >>", Content);
    std::string base = maker.Build(1);
    return Extra.Empty() ? base : Merge(maker);
  }

 private:
  std::string Merge(TPdfMaker maker) const {
    Extra.AppendTo(maker);
    return maker.Build(1);
  }
};

}  // namespace pdf::render::testing_support
