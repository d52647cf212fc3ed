// Visibility of optional content groups for a usage event such as "View".
#include "pdf/reader/document.h"

namespace pdf::reader {
namespace {

// Groups are matched by their PDF text, such as "12 0 R", and not by object identity. A missing
// list holds nothing.
bool ListHolds(TPDFDictionary& defaults, std::string_view key, const std::string& groupText) {
  auto* list = defaults.Get<TPDFArray>(key);
  return list && list->ContainsText(groupText);
}

}  // namespace

// Counts items of any kind, so an item that is not a reference still takes up an index, for which
// GetOCG gives nullptr.
int TPDFDocument::GetOCGCount() {
  auto* properties = GetRoot()->Get<TPDFDictionary>("OCProperties");
  if (!properties) return 0;
  auto* groups = properties->Get<TPDFArray>("OCGs");
  return groups ? groups->GetCount() : 0;
}

// `index` starts at 1: index 1 reads item 0, and index 0 or one past the count gives nullptr.
TPDFIndRef* TPDFDocument::GetOCG(int index) {
  auto* properties = GetRoot()->Get<TPDFDictionary>("OCProperties");
  auto* groups = properties ? properties->Get<TPDFArray>("OCGs") : nullptr;
  return groups ? As<TPDFIndRef>(groups->GetItem(index - 1)) : nullptr;
}

int TPDFDocument::IsOCGVisible(TPDFObject* group, std::string_view event) {
  if (!group) return 0;
  auto* properties = GetRoot()->Get<TPDFDictionary>("OCProperties");
  if (!properties) return 0;
  auto* defaults = properties->Get<TPDFDictionary>("D");
  if (!defaults) return 0;
  const std::string groupText = group->ToText();
  auto* base = As<TPDFName>(defaults->GetValue("BaseState", true));
  // Only the name OFF turns the base state off; a missing /BaseState or any other name counts as
  // on.
  bool baseOn = !base || base->GetValue() != "OFF";
  // Only the list of exceptions to the base state is read: with base OFF, a group named in both
  // /ON and /OFF gets 1.
  int result =
      (baseOn && !ListHolds(*defaults, "OFF", groupText)) || (!baseOn && ListHolds(*defaults, "ON", groupText)) ? 1 : 0;

  auto* groupDictionary = As<TPDFDictionary>(Resolved(group));
  const std::string name = groupDictionary ? groupDictionary->GetString("Name") : std::string();
  // A missing /AS is stored as an empty array, so this query can change the document.
  TPDFObject* usageList = defaults->GetValue("AS");
  if (!usageList) {
    usageList = FStructure->NewArray();
    defaults->SetValue("AS", usageList);
  }
  auto* entries = As<TPDFArray>(usageList);
  if (!entries) return result;
  for (auto* item : entries->Items()) {
    auto* usage = As<TPDFDictionary>(item);
    if (!usage || usage->GetString("Event") != event) continue;
    auto* listed = As<TPDFArray>(usage->GetValue("OCGs"));
    if (!listed) continue;
    bool named = false;
    for (auto* listedItem : listed->Items()) {
      auto* listedGroup = As<TPDFDictionary>(Resolved(listedItem));
      // Groups with the same /Name count as one group here, even when they are separate objects.
      if (listedGroup && (listedGroup == groupDictionary || listedGroup->GetString("Name") == name)) named = true;
    }
    // A group that the entry does not list keeps its state; a listed one
    // follows its own usage state for each of the entry's categories.
    if (!named || !groupDictionary) continue;
    auto* groupUsage = groupDictionary->Get<TPDFDictionary>("Usage");
    auto* categories = As<TPDFArray>(Resolved(usage->GetValue("Category")));
    if (!groupUsage || !categories) continue;
    for (auto* category : categories->Items()) {
      auto* categoryName = As<TPDFName>(Resolved(category));
      if (!categoryName) continue;
      auto* settings = groupUsage->Get<TPDFDictionary>(categoryName->GetValue());
      if (!settings) continue;
      auto* state = As<TPDFName>(settings->GetValue(categoryName->GetValue() + "State", true));
      // The last matching state wins: for categories View and Print, /ViewState ON followed by
      // /PrintState OFF gives 0. A category without a usable state leaves the result alone.
      if (state && state->GetValue() == "ON") result = 1;
      if (state && state->GetValue() == "OFF") result = 0;
    }
  }
  return result;
}

void TPDFDocument::GetOCGStates(TPDFOCGStateList& states) {
  const int count = GetOCGCount();
  states.assign(static_cast<std::size_t>(count), TPDFOCGState{});
  // Groups count from 1 and slots from 0; an item that is not a reference keeps its slot, with
  // nullptr and 0.
  for (int i = 1; i <= count; ++i) {
    TPDFIndRef* group = GetOCG(i);
    states[static_cast<std::size_t>(i - 1)] = {group, group ? IsOCGVisible(group, "View") : 0};
  }
}

}  // namespace pdf::reader
