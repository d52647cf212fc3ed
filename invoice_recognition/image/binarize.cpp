/*
 * Checks the source and the method number, then lets the chosen method fill a fresh white 1-bit
 * image.
 */
#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {

bool Binarize(MImage& target, const MImage& gray, int method) {
  if (gray.Empty() || gray.BitsPerPixel() != 8) return false;
  // Lets through just the four values the switch handles, so the cast below is covered.
  if (method != 3 && method != 6 && method != 7 && method != 8) return false;
  MImage out;
  if (!out.Create(1, gray.Width(), gray.Height(), 300)) return false;
  switch (static_cast<TBinarizeMethod>(method)) {
    case TBinarizeMethod::Niblack:
      NiblackBinary(gray, out);
      break;
    case TBinarizeMethod::BlockContrast:
      BlockBinary(gray, out);
      break;
    case TBinarizeMethod::Otsu:
      OtsuBinary(gray, out);
      break;
    case TBinarizeMethod::Gatos:
      GatosBinary(gray, out);
      break;
  }
  // Assigned last, so a failure leaves the target as it was, and target and gray may be the same
  // image.
  target = std::move(out);
  return true;
}

}  // namespace invoice_recognition
