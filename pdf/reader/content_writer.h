#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace pdf::reader {

class TPDFPageTree;

// The page-content writer: the text of the current page's own (last)
// content stream and the graphics and text state that appended content
// starts from. A change of text raises the flush event, with which the
// page tree writes the text back into the stream.
class TPDFPainter {
 public:
  explicit TPDFPainter(TPDFPageTree* pageTree = nullptr);

  // Default state, no font, empty text, every state marked to be written;
  // then Flush.
  void Reset();
  // Replaces the text; a blank is added when it does not end in one.
  void LoadText(std::string_view text);
  void AppendText(std::string_view text, bool newline);
  // The text, ending in LF.
  std::string GetText() const;
  // `text` followed by the number (writer's decimals) and a blank.
  std::string AppendNumber(std::string_view text, double value) const;
  void Flush();

  // The font that appended text uses: the font object (not owned), its
  // resource name and the size (0 or less becomes 1).
  void SetFont(const void* font, std::string_view resourceName, double size);
  const void* Font() const { return FFont; }
  double FontSize() const { return FFontSize; }
  double ScaledFontSize() const { return FScaledFontSize; }
  const std::string& FontSelection() const { return FFontSelection; }

  TPDFPageTree* PageTree() const { return FPageTree; }
  int Decimals() const { return FDecimals; }
  void SetDecimals(int decimals) { FDecimals = decimals; }
  // While above 0, Flush does nothing.
  int SuspendCount = 0;
  std::function<void()> OnFlush;

  // State texts that content written to the page starts from.
  struct TState {
    std::string FillColor = "0 0 0 rg";
    std::string SecondFillColor = "1 1 1 rg";
    std::string StrokeColor = "0 0 0 RG";
    std::string LineWidth = "1 w";
    std::string Dash = "[] 0 d";
    double HorizontalScaling = 100;
    std::string HorizontalScalingText = "100 Tz";
    double Rise = 0;
    std::string RiseText = "0 Ts";
    double WordSpacing = 0;
    double CharSpacing = 0;
    std::string SpacingText = "0 Tw 0 Tc";
    std::string ExtraFillColor = "0.5 0.5 0.5 rg";
    std::string ExtraStrokeColor = "0 0 0 RG";
    std::array<double, 6> Matrix{0, 0, 0, 0, 0, 0};
  };
  const TState& State() const { return FState; }
  TState& State() { return FState; }
  static constexpr int kStateFlagCount = 11;
  // Which parts of the state are still to be written.
  std::array<bool, kStateFlagCount> Changed{};
  double PendingTextOffset = 0;

 private:
  TPDFPageTree* FPageTree;
  std::string FText;
  const void* FFont = nullptr;
  double FFontSize = 0;
  double FScaledFontSize = 0;
  std::string FFontSelection;
  int FDecimals = 4;
  TState FState;
};

}  // namespace pdf::reader
