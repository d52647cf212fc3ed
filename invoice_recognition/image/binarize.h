#pragma once
#include <cstdint>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// Method numbers of Binarize.
enum class TBinarizeMethod { Niblack = 3, BlockContrast = 6, Otsu = 7, Gatos = 8 };

// The page threshold: sets black bits in an all-white 1-bit image of the
// gray image's size. 0, -1 for an empty size, -2 when its working memory
// can't be had (the page then stays white).
int ThresholdPage(const MImage& gray, MImage& binary);

// A 1-bit image of the gray source's size by one of the four methods (a
// number from the caller: 3, 6, 7 or 8); false for any other number, a
// source that is not 8-bit, or when the target can't be made.
bool Binarize(MImage& target, const MImage& gray, int method);

// The individual methods, each writing into a white 1-bit image of the
// source's size.
void BlockBinary(const MImage& gray, MImage& target);
void NiblackBinary(const MImage& source, MImage& target);
void OtsuBinary(const MImage& source, MImage& target);
void GatosBinary(const MImage& gray, MImage& target);

// Lifts the background of an 8-bit copy so that paper texture above the
// returned cut level reads as one bright level. Shared by Niblack and Otsu.
int FlattenBackground(MImage& gray);

}  // namespace invoice_recognition
