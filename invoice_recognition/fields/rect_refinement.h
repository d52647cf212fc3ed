#pragma once
#include <vector>

#include "invoice_recognition/fields/ocr_node.h"

namespace invoice_recognition {

// Re-centres a field's rectangle on its printed line and measures the
// character size. The invoice code re-binarises the search area and filters
// by confidence; the taxpayer numbers dilate crowded areas and take medians.
enum class TRefineVariant { Code, TaxNumber };
void RefineFieldRect(TNodeContext& context, OcrField& field, TRefineVariant variant);

// Size hints from at least five boxes: third largest width and height and
// second smallest gap (code), or the medians (taxpayer numbers).
void MeasureCharSizes(const std::vector<Box>& boxes, OcrField& field);
void MeasureCharMedians(const std::vector<Box>& boxes, OcrField& field);

}  // namespace invoice_recognition
