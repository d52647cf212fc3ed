#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/reader/content_writer.h"
#include "pdf/reader/structure.h"

namespace pdf::reader {

// The current page's /Annots array (not owned) and a cursor over it.
class TPDFAnnots {
 public:
  void SetAnnotsArray(TPDFArray* annots);
  void Reset();
  TPDFArray* Annots() const { return FAnnots; }
  int GetCount() const { return FAnnots ? FAnnots->GetCount() : 0; }
  // Annotation i resolved to its dictionary, nullptr when it is none.
  TPDFDictionary* GetAnnotation(int index) const;
  int CurrentIndex = -1;

 private:
  TPDFArray* FAnnots = nullptr;
};

// Answers the page count, finds page dictionaries by walking /Kids and
// /Count, and selects a current page for appended content: its /Contents
// becomes an array whose last stream is this system's own (marked /LC
// /iKVO), whose text the content writer holds.
class TPDFPageTree {
 public:
  static constexpr std::size_t kOwnStreamLimit = 500000;

  // An empty tree without a root; with one, page 1 is selected.
  explicit TPDFPageTree(TPDFDictionary* root);
  ~TPDFPageTree();
  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  // /Count of the root (never more than the pages the tree holds); 0 for an
  // empty tree, a negative or a missing count.
  int GetTotalPages();
  // Page `index` (1-based) or nullptr; references to missing page objects
  // are replaced by default letter-size pages.
  TPDFDictionary* FindPage(int index);
  // Selects a page; an index out of range keeps the current one.
  void SetCurrentPage(int index);
  // The current page's resources, inherited ones included; created empty
  // when there are none.
  TPDFDictionary* GetPageResources();

  TPDFDictionary* Root() const { return FRoot; }
  int CurrentPageNumber() const { return FCurrentPage; }
  TPDFDictionary* CurrentPage() const { return FCurrentPageDictionary; }
  const std::vector<TPDFStream*>& ContentStreams() const { return FContentStreams; }
  TPDFPainter& Writer() { return FWriter; }
  TPDFAnnots& Annots() { return FAnnots; }
  bool PageReady() const { return FPageReady; }
  // Set to turn off the /LC marker test or the size test of the own stream.
  bool NoMarkerTest = false;
  bool NoSizeTest = false;

  // The last search: the node holding the found page and its /Kids slot.
  TPDFDictionary* FoundParent() const { return FFoundParent; }
  TPDFArray* FoundKids() const { return FFoundKids; }

 private:
  TPDFDictionary* Walk(TPDFDictionary* parent, TPDFArray* kids, int index, int& running, int depth);
  TPDFDictionary* ReplaceMissingPage(TPDFDictionary* parent, TPDFArray* kids, int slot);
  struct TLeafCount;
  std::int64_t CountLeaves(TPDFDictionary* node, int depth, TLeafCount& state);
  TPDFStream* NewMarkedStream();
  TPDFObject* ReferenceTo(TPDFObject& object);
  void PrepareContents(TPDFDictionary& page);
  void FlushToStream();

  TPDFDictionary* FRoot;
  TPDFStructure* FStructure;
  int FCurrentPage = 0;
  TPDFDictionary* FCurrentPageDictionary = nullptr;
  std::unordered_map<int, TPDFDictionary*> FPageCache;
  int FLeafCount = -1;
  TPDFDictionary* FFoundParent = nullptr;
  TPDFArray* FFoundKids = nullptr;
  TPDFObject* FFoundItem = nullptr;
  std::vector<TPDFStream*> FContentStreams;
  TPDFPainter FWriter;
  TPDFAnnots FAnnots;
  bool FPageReady = false;
};

}  // namespace pdf::reader
