/*
 * Finishes a recognised invoice: one function looks for a printed mark below a field, the other
 * fills the result buffer. The mark search finds a dense block in the smeared image, scales it
 * back to page coordinates, splits it into characters and reads them. The writer copies each
 * field's codes into its slot first and then lets the QR values correct or replace them, so the QR
 * step can judge what was read.
 */
#include "invoice_recognition/fields/result_writer.h"

#include <algorithm>
#include <cstring>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/engines/engine_prt_mcode.h"
#include "invoice_recognition/segment/components.h"
#include "invoice_recognition/segment/segment_by_tmatch.h"

namespace invoice_recognition {
namespace {

constexpr int kMarkCount = 4;
constexpr int kMarkWidthHint = 60;
constexpr int kMarkGapHint = 20;

// Looks at no more than 15 bytes, so a longer or unterminated text counts as 15.
std::size_t Length(const char* text) { return strnlen(text, 15); }

// Writes count characters and a terminator, so the slot needs room for count + 1. The cast through
// unsigned char keeps bytes above 127 from being sign-extended.
void Replace(char16_t* slot, const char* text, std::size_t first, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) slot[i] = static_cast<char16_t>(static_cast<unsigned char>(text[first + i]));
  slot[count] = 0;
}

}  // namespace

bool CheckMarkChars(MImage& gray, const MImage& binary, const IntegralImage& integral, const InvoiceTemplate& invoice) {
  const Box& k = invoice.fields[1].innerRect;
  const int w = binary.Width(), h = binary.Height();
  // The search area is shifted right by a third of the field's width: a field from 100 to 400 is
  // searched from 200 to 500, starting 10 rows below it.
  const int e = (k.right - k.left) / 3;
  Box q;
  q.left = std::min(w - 1, k.left + e);
  q.right = std::min(w - 1, k.right + e);
  q.top = std::min(h - 1, k.bottom + 10);
  q.bottom = std::min(h - 1, q.top + 130);
  CCCNAnalyzer analyzer;
  // The smeared image is addressed at a fifth of the page scale, hence the divisions here and the
  // factors of 5 below.
  analyzer.Analyze(integral.smeared, q.left / 5, q.top / 5, q.right / 5, q.bottom / 5);
  const Component* kept = nullptr;
  for (const Component& c : analyzer.Components()) {
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    // Sizes are in smeared pixels, so 48 by 10 means about 240 by 50 on the page. The size tests
    // come first and keep the division from meeting a zero area. The first match is taken, not the
    // largest.
    if (ch >= 10 && cw >= 48 && static_cast<float>(c.pixels) / static_cast<float>(cw * ch) > 0.7f) {
      kept = &c;
      break;
    }
  }
  if (!kept) return false;
  const Box mark{std::clamp(kept->left * 5, 0, w - 1), std::clamp(kept->top * 5, 0, h - 1),
                 std::clamp(kept->right * 5, 0, w - 1), std::clamp(kept->bottom * 5, 0, h - 1)};
  SEG::CSegmentByTMatch segmenter;
  segmenter.Segment(kMarkCount, binary, mark, SEG::SingleWidthPattern(), kMarkWidthHint, kMarkGapHint);
  if (segmenter.boxes.size() != kMarkCount) return false;
  CEnginePrtMCode recogniser;
  if (!recogniser.Open(MarkModel())) return false;
  int counted = 0;
  for (const Box& b : segmenter.boxes) {
    std::uint16_t text[11] = {}, aux[11] = {};
    if (recogniser.Recognize(gray, b, text, aux) && text[0] >= 'H' && text[0] <= 'K') ++counted;
  }
  return counted > 1;
}

void WriteResult(const InvoiceTemplate& invoice, const QrInvoiceInfo& qr, char16_t* result) {
  for (std::size_t i = 0; i < invoice.fields.size() && i < kFieldSlots.size(); ++i) {
    const TSlot slot = kFieldSlots[i];
    char16_t* to = result + slot.first;
    const auto& chars = invoice.fields[i].chars;
    // One position of the slot is kept for the terminator. None is written here, so the buffer
    // must hold zeros beforehand; the count of recognised characters below also relies on that.
    const std::size_t n = std::min(chars.size(), slot.width - 1);
    for (std::size_t c = 0; c < n; ++c) to[c] = static_cast<char16_t>(chars[c].code[0]);
    switch (i) {
      case FieldInvoiceCode: {
        std::size_t recognised = 0;
        while (recognised < slot.width && to[recognised] != 0) ++recognised;
        if (Length(qr.code) == 10) {
          // A short reading is replaced entirely. A reading of exactly ten gets only its first
          // character corrected, and only if the second and third agree with the QR code;
          // otherwise the reading stands.
          if (recognised < 10)
            Replace(to, qr.code, 0, 10);
          else if (recognised == 10 && to[0] != static_cast<unsigned char>(qr.code[0]) &&
                   to[1] == static_cast<unsigned char>(qr.code[1]) && to[2] == static_cast<unsigned char>(qr.code[2]))
            to[0] = static_cast<char16_t>(static_cast<unsigned char>(qr.code[0]));
        }
        break;
      }
      case FieldInvoiceNumber:
        if (Length(qr.number) == 8) Replace(to, qr.number, 0, 8);
        break;
      case FieldDate:
        // Drops the first two of the eight characters: 20180406 is written as 180406.
        if (Length(qr.date) == 8) Replace(to, qr.date, 2, 6);
        break;
      case FieldAmount:
        if (Length(qr.amount) > 3) Replace(to, qr.amount, 0, Length(qr.amount));
        break;
      default:
        break;
    }
  }
}

}  // namespace invoice_recognition
