#pragma once
#include <functional>
#include <vector>

#include "invoice_recognition/fields/ocr_node.h"

namespace invoice_recognition {

// Re-centres a field's rectangle on its printed line and measures the
// character size. The invoice code re-binarises the search area and filters
// by confidence; the taxpayer numbers dilate crowded areas and take medians.
enum class TRefineVariant { Code, TaxNumber };
void RefineFieldRect(TNodeContext& context, OcrField& field, TRefineVariant variant);

// The invoice code's search area: binarised block by block, and again by
// Niblack's method when that leaves fewer than 9 components; gives the
// components of the binarisation kept.
std::vector<Box> BinariseCodeArea(const std::function<void(int method)>& binarise,
                                  const std::function<std::vector<Box>()>& analyse);
// From 11 candidates on, only those read with a confidence of at least 0.5.
std::vector<Box> KeepSureCodeCandidates(std::vector<Box> candidates, const std::function<CharResult(const Box&)>& read);

// Size hints from at least five boxes: third largest width and height and
// second smallest gap (code), or the medians (taxpayer numbers).
void MeasureCharSizes(const std::vector<Box>& boxes, OcrField& field);
void MeasureCharMedians(const std::vector<Box>& boxes, OcrField& field);

}  // namespace invoice_recognition
