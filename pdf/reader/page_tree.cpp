/*
 * Finds pages by number in a PDF page tree and makes one of them current, with its annotations,
 * content streams and resources at hand. SetCurrentPage takes a page from the cache or through
 * FindPage, has PrepareContents put a writable stream last in /Contents, and loads that stream's
 * text into the writer. The writer's flush callback carries the text back into the same stream, so
 * the stream list and the writer must change pages together. Lookups also repair what they meet,
 * so reading a damaged document can modify it.
 */
#include "pdf/reader/page_tree.h"

#include <algorithm>
#include <limits>

namespace pdf::reader {
namespace {

// Page trees deeper than this are cut, as are /Kids that lead back to a
// node on the current path.
constexpr int kMaxTreeDepth = 64;
// Serves as both /MediaBox and /CropBox of a page made to replace a missing one.
constexpr int kDefaultBox[] = {0, 0, 612, 792};

// /Kids decides only when /Type gives no name. A node of some other type is neither a tree node
// nor a page, and both the count and the walk pass over it.
bool IsPagesNode(const TPDFDictionary& node) {
  std::string type = node.GetTypeName();
  return type == "Pages" || (type.empty() && node.IndexOfKey("Kids") >= 0);
}

// A kid without /Type and without /Kids is a page that its writer left
// unnamed, as other readers take it.
bool IsPage(const TPDFDictionary& node) {
  std::string type = node.GetTypeName();
  return type == "Page" || (type.empty() && node.IndexOfKey("Kids") < 0);
}

}  // namespace

void TPDFAnnots::SetAnnotsArray(TPDFArray* annots) {
  // Resetting first returns CurrentIndex to -1, so a position in the previous page's annotations
  // is not carried over to the new array.
  Reset();
  FAnnots = annots;
}

void TPDFAnnots::Reset() {
  FAnnots = nullptr;
  CurrentIndex = -1;
}

TPDFDictionary* TPDFAnnots::GetAnnotation(int index) const {
  return FAnnots ? As<TPDFDictionary>(FAnnots->GetResolvedItem(index)) : nullptr;
}

TPDFPageTree::TPDFPageTree(TPDFDictionary* root)
    : FRoot(root), FStructure(root ? &root->Owner() : nullptr), FWriter(this) {
  // The callback must be in place before the first page loads, because SetCurrentPage takes it off
  // the writer and puts it back. It captures `this`, which ties it to this object's address.
  FWriter.OnFlush = [this] { FlushToStream(); };
  if (FRoot) SetCurrentPage(1);
}

// Cleared so that the writer, while being destroyed, cannot call back into a page tree that is
// itself being torn down.
TPDFPageTree::~TPDFPageTree() { FWriter.OnFlush = nullptr; }

// State of one count of the tree's pages. A /Pages node listed under
// several parents is counted once and its sum reused, so that a file of a
// few shared nodes cannot make the count take exponential time.
struct TPDFPageTree::TLeafCount {
  // The nodes from the root down to the one being counted; meeting one of them again means a
  // cycle. `Known` holds finished sums only.
  std::vector<TPDFDictionary*> Path;
  std::unordered_map<TPDFDictionary*, std::int64_t> Known;
  // Every /Kids slot of every node: no file holds more pages than that.
  std::int64_t Slots = 0;
};

std::int64_t TPDFPageTree::CountLeaves(TPDFDictionary* node, int depth, TLeafCount& state) {
  if (depth >= kMaxTreeDepth || std::find(state.Path.begin(), state.Path.end(), node) != state.Path.end()) return 0;
  if (auto known = state.Known.find(node); known != state.Known.end()) return known->second;
  auto* kids = node->Get<TPDFArray>("Kids");
  if (!kids) return 0;
  state.Slots += kids->GetCount();
  state.Path.push_back(node);
  constexpr std::int64_t kSaturated = std::numeric_limits<int>::max();
  std::int64_t count = 0;
  for (int i = 0; i < kids->GetCount(); ++i) {
    // Direct kids are skipped, just as Walk skips them, so that the count and the page numbers
    // agree.
    if (!As<TPDFIndRef>(kids->GetItem(i))) continue;
    auto* kid = As<TPDFDictionary>(kids->GetResolvedItem(i));
    // A missing page counts: it is replaced when it is looked up.
    if (kid && IsPagesNode(*kid))
      count += CountLeaves(kid, depth + 1, state);
    else if (!kid || IsPage(*kid))
      ++count;
    // Capping after each kid keeps the 64-bit sum from overflowing and lets the result fit an int.
    count = std::min(count, kSaturated);
  }
  state.Path.pop_back();
  state.Known[node] = count;
  return count;
}

int TPDFPageTree::GetTotalPages() {
  if (!FRoot) return 0;
  auto* count = FRoot->Get<TPDFNumeric>("Count");
  if (!count) return 0;
  std::int64_t value = count->GetRoundedValue();
  if (value <= 0) return 0;
  // /Count is only believed as far as the tree holds pages.
  if (FLeafCount < 0) {
    TLeafCount state;
    std::int64_t leaves = CountLeaves(FRoot, 0, state);
    // A node listed twice adds its pages twice but its slots once: a root listing one node of 3
    // pages twice gives 6 leaves and 2 + 3 = 5 slots, so 5 is kept. FLeafCount is negative until
    // this has run.
    FLeafCount = static_cast<int>(std::min(leaves, state.Slots));
  }
  return static_cast<int>(std::min<std::int64_t>(value, FLeafCount));
}

// New pages and streams go into their arrays as references, since a direct page in /Kids would be
// skipped. The object itself is used only when no reference can be made.
TPDFObject* TPDFPageTree::ReferenceTo(TPDFObject& object) {
  if (TPDFIndRef* reference = FStructure->NewIndirectRef(object)) return reference;
  return &object;
}

TPDFDictionary* TPDFPageTree::ReplaceMissingPage(TPDFDictionary* parent, TPDFArray* kids, int slot) {
  TPDFStructure& s = *FStructure;
  auto* page = s.NewDictionary();
  page->SetValue("Type", s.GetCommonName("Page"));
  page->SetValue("Parent", s.NewIndRef(parent->ObjectNumber(), parent->Generation()));
  page->SetValue("Resources", s.NewDictionary());
  page->SetValue("MediaBox", s.NewArrayOfIntegers(kDefaultBox));
  page->SetValue("CropBox", s.NewArrayOfIntegers(kDefaultBox));
  page->SetValue("Rotate", s.NewNumeric(0));
  kids->ReplaceItem(slot, ReferenceTo(*page));
  // ReplaceItem hands the old reference to release, so FFoundItem must move to the new item or it
  // could point to a freed object.
  FFoundItem = kids->GetItem(slot);
  return page;
}

// `running` is the number of pages already passed and `index` starts at 1. The FFound fields
// follow the kid being examined, so on success they describe where the page was found.
TPDFDictionary* TPDFPageTree::Walk(TPDFDictionary* parent, TPDFArray* kids, int index, int& running, int depth) {
  if (depth >= kMaxTreeDepth) return nullptr;
  for (int i = 0; i < kids->GetCount(); ++i) {
    auto* reference = As<TPDFIndRef>(kids->GetItem(i));
    if (!reference) continue;
    FFoundParent = parent;
    FFoundKids = kids;
    FFoundItem = reference;
    auto* kid = As<TPDFDictionary>(reference->Resolve());
    if (!kid) kid = ReplaceMissingPage(parent, kids, i);
    if (IsPagesNode(*kid)) {
      // A node that is its own ancestor is not entered again.
      if (kid == parent || kid == FRoot) continue;
      std::int64_t count = 0;
      if (auto* number = kid->Get<TPDFNumeric>("Count"))
        count = std::clamp<std::int64_t>(number->GetRoundedValue(), 0, std::numeric_limits<int>::max());
      // A subtree that ends before the wanted page is skipped by its /Count alone. For page 5, a
      // first node of 3 pages moves `running` to 3, and a second of 4 is entered because 3 + 4
      // reaches 5.
      if (running + count < index) {
        running = static_cast<int>(std::min<std::int64_t>(running + count, index));
        continue;
      }
      auto* grandKids = kid->Get<TPDFArray>("Kids");
      if (!grandKids) continue;
      return Walk(kid, grandKids, index, running, depth + 1);
    }
    if (IsPage(*kid)) {
      if (running + 1 == index) return kid;
      ++running;
    }
  }
  return nullptr;
}

TPDFDictionary* TPDFPageTree::FindPage(int index) {
  // This also covers a missing root, for which the total is 0, so FRoot can be used below.
  if (index < 1 || index > GetTotalPages()) return nullptr;
  auto* kids = FRoot->Get<TPDFArray>("Kids");
  if (!kids) return nullptr;
  FFoundParent = FRoot;
  FFoundKids = kids;
  TPDFDictionary* page = nullptr;
  // As many kids as pages suggests a flat tree, where page 7 is simply item 6. If that item turns
  // out not to be a page, the full walk decides.
  if (kids->GetCount() == GetTotalPages()) {
    if (auto* reference = As<TPDFIndRef>(kids->GetItem(index - 1))) {
      FFoundItem = reference;
      auto* candidate = As<TPDFDictionary>(reference->Resolve());
      if (candidate && IsPage(*candidate)) page = candidate;
    }
  }
  if (!page) {
    int running = 0;
    page = Walk(FRoot, kids, index, running, 0);
  }
  if (page) FPageCache[index] = page;
  return page;
}

// The /LC mark is how PrepareContents later recognises a stream it may go on writing to.
TPDFStream* TPDFPageTree::NewMarkedStream() {
  auto* stream = FStructure->NewStream();
  stream->Dictionary().SetValue("LC", FStructure->GetCommonName("iKVO"));
  return stream;
}

void TPDFPageTree::PrepareContents(TPDFDictionary& page) {
  TPDFStructure& s = *FStructure;
  TPDFObject* contents = page.GetValue("Contents");
  TPDFArray* list = As<TPDFArray>(contents);
  if (auto* reference = As<TPDFIndRef>(contents)) {
    list = As<TPDFArray>(reference->Resolve());
    if (!list) {
      list = s.NewArray();
      // The list takes hold of the reference before the page lets go of it, so it is never without
      // a holder.
      list->Add(reference);
      page.SetValue("Contents", list);
    }
  } else if (!list) {
    list = s.NewArray();
    list->Add(ReferenceTo(*NewMarkedStream()));
    page.SetValue("Contents", list);
  }
  // An empty list gives nullptr here and so gets a new stream. The size test below looks at the
  // stored bytes, not the decoded ones.
  auto* last = As<TPDFStream>(list->GetResolvedItem(list->GetCount() - 1));
  bool appendOwn = !last;
  if (last && !NoMarkerTest) {
    auto* marker = As<TPDFName>(last->Dictionary().GetValue("LC"));
    if (!marker || marker->GetValue() != "iKVO") appendOwn = true;
  }
  if (last && !NoSizeTest && last->RawData().size() > kOwnStreamLimit) appendOwn = true;
  if (appendOwn) list->Add(ReferenceTo(*NewMarkedStream()));
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* stream = As<TPDFStream>(list->GetResolvedItem(i));
    if (!stream) {
      stream = s.NewStream();
      // Replacing items that are not streams keeps FContentStreams in step with the array, index
      // for index. The caller must have emptied FContentStreams beforehand.
      list->ReplaceItem(i, ReferenceTo(*stream));
    }
    FContentStreams.push_back(stream);
  }
}

void TPDFPageTree::SetCurrentPage(int index) {
  if (!FRoot) return;
  int total = GetTotalPages();
  // A number out of range reloads the current page. If no page is found, the old one stays current
  // but FPageReady remains false.
  if (index < 1 || index > total) index = FCurrentPage;
  FPageReady = false;
  TPDFDictionary* page = nullptr;
  if (auto cached = FPageCache.find(index); cached != FPageCache.end()) page = cached->second;
  if (!page) page = FindPage(index);
  if (!page) return;
  FCurrentPage = index;
  FCurrentPageDictionary = page;
  FContentStreams.clear();
  if (auto* annots = page->Get<TPDFArray>("Annots"))
    FAnnots.SetAnnotsArray(annots);
  else
    FAnnots.Reset();
  PrepareContents(*page);
  FWriter.SetDecimals(FStructure->Decimals());
  // FContentStreams already belongs to the new page, so a flush during Reset would write the old
  // page's text into it. The callback is therefore detached until the writer is empty.
  auto flush = std::move(FWriter.OnFlush);
  FWriter.OnFlush = nullptr;
  FWriter.Reset();
  FWriter.OnFlush = std::move(flush);
  FWriter.LoadText(FContentStreams.empty() ? std::string() : FContentStreams.back()->GetDecodedData());
  FPageReady = true;
}

void TPDFPageTree::FlushToStream() {
  if (FContentStreams.empty()) return;
  // Replaces the stream's whole data, uncompressed; what LoadText read from it earlier is part of
  // the writer's text.
  FContentStreams.back()->SetData(FWriter.GetText(), false);
}

TPDFDictionary* TPDFPageTree::GetPageResources() {
  TPDFDictionary* page = FCurrentPageDictionary;
  if (!page) return nullptr;
  TPDFObject* resources = page->GetValue("Resources");
  if (!resources) {
    // Inherited: the nearest ancestor that has them.
    std::vector<TPDFDictionary*> seen{page};
    TPDFDictionary* node = page->Get<TPDFDictionary>("Parent");
    if (!node) {
      // Without a usable /Parent, the lookup is run for its side effect: it leaves in FFoundParent
      // the node whose /Kids lists the page.
      FindPage(FCurrentPage);
      node = FFoundParent;
    }
    for (int depth = 0; node && depth < kMaxTreeDepth; ++depth) {
      if (std::find(seen.begin(), seen.end(), node) != seen.end()) break;
      seen.push_back(node);
      // This dictionary is shared with other pages below the same ancestor, so a change made
      // through it reaches them too.
      if (auto* inherited = node->Get<TPDFDictionary>("Resources")) return inherited;
      node = node->Get<TPDFDictionary>("Parent");
    }
  }
  if (!resources) {
    auto* created = FStructure->NewDictionary();
    page->SetValue("Resources", created);
    return created;
  }
  if (auto* dictionary = As<TPDFDictionary>(Resolved(resources))) return dictionary;
  // A value that is no dictionary is only unlinked, not released, and a new dictionary takes its
  // place without asking the ancestors.
  page->RemoveEntry("Resources");
  auto* created = FStructure->NewDictionary();
  page->SetValue("Resources", created);
  return created;
}

}  // namespace pdf::reader
