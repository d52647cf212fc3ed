#pragma once
#include <optional>
#include <vector>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

struct TLine {
  float slope = 1.0f;
  float intercept = 0.0f;
};

// Stable: boxes with equal left keep their order.
void SortBoxesByLeft(std::vector<Box>& boxes);

// Least squares in single precision; nothing for no points.
std::optional<TLine> LineFit(const std::vector<float>& xs, const std::vector<float>& ys);

struct TBaseLines {
  TLine top;
  TLine bottom;
};
std::optional<TBaseLines> FitBaseLines(const std::vector<Box>& boxes);

struct TLineExtent {
  int top = 0;
  int bottom = 0;
};
// Sorts the boxes by left; nothing for fewer than 3 boxes.
std::optional<TLineExtent> LineExtent(std::vector<Box>& boxes, int imageHeight);

// Binarises one rectangle of the gray page into the binary page; pixels
// outside it are untouched.
void CropBinarise(const MImage& gray, MImage& binary, int method, int x0, int y0, int x1, int y1);

// Tightens each box to its ink; boxes are clipped to the image first.
void RefineBoxesToInk(const MImage& binary, std::vector<Box>& boxes);

// Box-list merges shared by the field location and the money fields.
void MergeOverlappingBoxes(std::vector<Box>& boxes);
void MergeContainedBoxes(std::vector<Box>& boxes);
// Neighbour merges of the date and money fields, driven by a character width.
void MergeOverlappingNeighbours(std::vector<Box>& boxes, int charWidth);
void MergeNarrowNeighbours(std::vector<Box>& boxes, int charWidth);

Box Union(const Box& a, const Box& b);
// Clips a box to [0, width) x [0, height); false when nothing is left.
bool ClipBox(Box& box, int width, int height);

}  // namespace invoice_recognition
