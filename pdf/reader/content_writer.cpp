#include "pdf/reader/content_writer.h"

#include "pdf/reader/number_text.h"

namespace pdf::reader {

TPDFPainter::TPDFPainter(TPDFPageTree* pageTree) : FPageTree(pageTree) { Reset(); }

void TPDFPainter::Reset() {
  FState = TState{};
  FFont = nullptr;
  FFontSize = 0;
  FScaledFontSize = 0;
  FFontSelection.clear();
  FText.clear();
  Changed.fill(true);
  PendingTextOffset = 0;
  SuspendCount = 0;
  Flush();
}

void TPDFPainter::LoadText(std::string_view text) {
  FText.assign(text);
  if (!FText.empty() && FText.back() != ' ') FText += ' ';
}

void TPDFPainter::AppendText(std::string_view text, bool newline) {
  FText.append(text);
  if (newline) FText += '\n';
}

std::string TPDFPainter::GetText() const {
  if (!FText.empty() && FText.back() == '\n') return FText;
  return FText + '\n';
}

std::string TPDFPainter::AppendNumber(std::string_view text, double value) const {
  std::string result(text);
  result += FloatToPDFNumber(value, FDecimals);
  result += ' ';
  return result;
}

void TPDFPainter::Flush() {
  if (SuspendCount == 0 && OnFlush) OnFlush();
}

void TPDFPainter::SetFont(const void* font, std::string_view resourceName, double size) {
  if (!font) return;
  if (size <= 0) size = 1;
  FFont = font;
  FFontSize = size;
  FScaledFontSize = size * 6.25 / 100;
  PendingTextOffset = 0;
  std::string selection = "/";
  selection.append(resourceName);
  selection += ' ';
  FFontSelection = AppendNumber(selection, size);
  FFontSelection += "Tf";
  Changed.fill(true);
}

}  // namespace pdf::reader
