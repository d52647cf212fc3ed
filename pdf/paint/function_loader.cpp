/*
 * Turns a PDF function object into one of four evaluator classes, chosen by its FunctionType
 * entry. Create does the work and calls itself for the parts of a type 3 function, with one depth
 * counter running through the whole tree. The array and number readers put a substitute in place
 * of a bad entry, while ReadExactNumbers refuses the whole array.
 */
#include "pdf/paint/function_loader.h"

#include <cmath>

#include "base/depth_guard.h"
#include "base/rounding.h"

namespace pdf::paint {

using reader::As;
using reader::Resolved;
using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFNumeric;
using reader::TPDFObject;
using reader::TPDFStream;

namespace {

constexpr int kNestingLimit = 32;

int ReadInteger(const TPDFDictionary& dictionary, std::string_view key, int fallback) {
  auto* number = dictionary.Get<TPDFNumeric>(key);
  return number ? number->GetIntValue() : fallback;
}

std::unique_ptr<TPDFFunction> Create(TPDFObject* object, int& depth) {
  // The counter is shared by reference with the nested calls, so a Functions list that leads back
  // to itself ends in an exception instead of exhausting the stack.
  base::TDepthGuard guard(depth, kNestingLimit);
  object = Resolved(object);
  const TPDFDictionary* dictionary = As<TPDFDictionary>(object);
  const TPDFStream* stream = As<TPDFStream>(object);
  // For a stream the entries sit in its attached dictionary, and only a stream supplies data; a
  // plain dictionary leaves data empty.
  if (stream) dictionary = &stream->Dictionary();
  if (!dictionary) return nullptr;
  auto* type = dictionary->Get<TPDFNumeric>("FunctionType");
  if (!type) return nullptr;
  std::vector<double> domain = ReadNumberArray(*dictionary, "Domain");
  std::vector<double> range = ReadNumberArray(*dictionary, "Range");
  std::string data = stream ? stream->GetDecodedData() : std::string();
  // The value is compared without truncation, so 2.5 falls to -1 and gives nullptr instead of
  // being cut down to type 2.
  switch (type->GetValue() == 0   ? 0
          : type->GetValue() == 2 ? 2
          : type->GetValue() == 3 ? 3
          : type->GetValue() == 4 ? 4
                                  : -1) {
    case 0: {
      auto f = std::make_unique<TPDFType0Function>();
      f->SetDomainAndRange(std::move(domain), std::move(range));
      f->Setup(ReadNumberArray(*dictionary, "Size"), ReadInteger(*dictionary, "BitsPerSample", 0),
               ReadNumberArray(*dictionary, "Encode"), ReadNumberArray(*dictionary, "Decode"),
               std::vector<std::uint8_t>(data.begin(), data.end()));
      return f;
    }
    case 2: {
      auto f = std::make_unique<TPDFType2Function>();
      f->SetDomainAndRange(std::move(domain), std::move(range));
      f->Setup(ReadNumberArray(*dictionary, "C0"), ReadNumberArray(*dictionary, "C1"), ReadNumber(*dictionary, "N", 1));
      return f;
    }
    case 3: {
      auto f = std::make_unique<TPDFType3Function>();
      f->SetDomainAndRange(std::move(domain), std::move(range));
      std::vector<std::unique_ptr<TPDFFunction>> parts;
      // An item that is no function adds a null part and keeps its place, so the later parts still
      // line up with Bounds and Encode.
      if (auto* list = dictionary->Get<TPDFArray>("Functions"))
        for (int i = 0; i < list->GetCount(); ++i) parts.push_back(Create(list->GetItem(i), depth));
      f->Setup(ReadNumberArray(*dictionary, "Bounds"), ReadNumberArray(*dictionary, "Encode"), std::move(parts));
      return f;
    }
    case 4: {
      auto f = std::make_unique<TPDFType4Function>();
      f->SetDomainAndRange(std::move(domain), std::move(range));
      f->Setup(data);
      return f;
    }
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<double> ReadNumberArray(const TPDFDictionary& dictionary, std::string_view key) {
  std::vector<double> values;
  if (auto* array = dictionary.Get<TPDFArray>(key)) {
    values.reserve(static_cast<std::size_t>(array->GetCount()));
    for (int i = 0; i < array->GetCount(); ++i) {
      auto* number = As<TPDFNumeric>(array->GetResolvedItem(i));
      // A non-number counts as 0 to keep positions: [1 /X 3] becomes 1, 0, 3.
      values.push_back(number ? number->GetValue() : 0);
    }
  }
  return values;
}

double ReadNumber(const TPDFDictionary& dictionary, std::string_view key, double fallback) {
  auto* number = dictionary.Get<TPDFNumeric>(key);
  return number ? number->GetValue() : fallback;
}

bool ReadExactNumbers(TPDFObject* value, double* out, int count) {
  auto* array = As<TPDFArray>(Resolved(value));
  if (!array || array->GetCount() != count) return false;
  // All items are checked before the first is stored, so a failure leaves out untouched.
  for (int i = 0; i < count; ++i)
    if (!As<TPDFNumeric>(array->GetResolvedItem(i))) return false;
  for (int i = 0; i < count; ++i) out[i] = As<TPDFNumeric>(array->GetResolvedItem(i))->GetValue();
  return true;
}

std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object) {
  int depth = 0;
  return Create(object, depth);
}

}  // namespace pdf::paint
