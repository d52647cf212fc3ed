#pragma once

#include <memory>

#include "pdf/paint/function.h"
#include "pdf/reader/object.h"

namespace pdf::paint {

// A function from its dictionary or stream (references resolve through the
// object's structure); nullptr for anything that is no function of type 0,
// 2, 3 or 4. Stitching functions that nest too deeply (a /Functions list
// that names itself) raise base::ETooDeep.
std::unique_ptr<TPDFFunction> CreatePDFFunction(reader::TPDFObject* object);

// Entry readers shared by the colour and pattern loaders; every value is
// resolved first.
std::vector<double> ReadNumberArray(const reader::TPDFDictionary& dictionary, std::string_view key);
double ReadNumber(const reader::TPDFDictionary& dictionary, std::string_view key, double fallback);
// An array of exactly `count` numbers, else nothing is stored.
bool ReadExactNumbers(reader::TPDFObject* value, double* out, int count);

}  // namespace pdf::paint
