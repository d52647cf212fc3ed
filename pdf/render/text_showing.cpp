/*
 * Turns the font name and string operands of the content stream into painted glyphs. SelectFont
 * resolves the name in the graphics state to a record of the font collection and remembers the
 * document's dictionary for it. ShowText copies the text state into a placement, lets LayOutText
 * add outlines to the painter's path, and then fills, strokes, clips or ends that path. Type 3
 * glyphs come back through a callback to RunType3Glyph, which interprets the glyph's procedure
 * with the renderer's state swapped and then restored.
 */
#include "pdf/render/text_showing.h"

#include "pdf/fonts/gdi_installed_fonts.h"
#include "pdf/fonts/type3_rasterizer.h"
#include "pdf/reader/structure.h"
#include "pdf/reader/syntax.h"
#include "pdf/render/renderer.h"
#include "pdf/render/text_layout.h"

namespace pdf::render {
namespace {

enum TRenderModeBits { kFill = 1, kStroke = 2, kClip = 4 };

// Fill, stroke and clip of the eight text render modes.
int RenderModeBits(int mode) {
  // Indexed by the mode: 2 gives 1 | 2 = 3, 3 gives 0 and paints nothing, 7 gives 4 and only
  // clips.
  static constexpr int kBits[8] = {kFill,         kStroke,         kFill | kStroke,         0,
                                   kFill | kClip, kStroke | kClip, kFill | kStroke | kClip, kClip};
  return mode >= 0 && mode < 8 ? kBits[mode] : kFill;
}

fonts::TGdiInstalledFonts& InstalledFonts() {
  // Built on the first call and shared by the handlers of all pages, which receive only its
  // address.
  static fonts::TGdiInstalledFonts fonts;
  return fonts;
}

}  // namespace

// FObjects is declared before FFonts, so it exists before the collection gets its address and is
// destroyed after it.
TTextShowing::TTextShowing(fonts::TInstalledFonts* installed) : FFonts(&FObjects, installed) {
  FFonts.LoadFontPrograms = true;
}

std::unique_ptr<TTextHandler> MakeTextShowing(TPDFRenderer&) {
  return std::make_unique<TTextShowing>(&InstalledFonts());
}

void TTextShowing::Remember(reader::TPDFObject* font) {
  // The key is the record that is current now, so this must follow the selection of the font
  // directly.
  if (FFonts.CurrentFont()) FFontDictionaries[FFonts.CurrentFont()] = reader::Resolved(font);
}

void TTextShowing::SelectFont(TPDFRenderer& renderer, TInterpretation& content) {
  const std::string& name = content.State.FontName;
  // A name such as "12 0 R" is itself a reference; it never reaches the resource lookup below,
  // even when it fails to parse.
  if (name.ends_with(" R") && renderer.Page) {
    auto* reference = reader::As<reader::TPDFIndRef>(renderer.Page->Owner().ParseObject(name));
    if (reference) {
      FFonts.SelectFontResource(FObjects.Register(*reference));
      Remember(reference);
    }
    return;
  }
  if (!content.Resources || !name.starts_with("/")) return;
  auto* fontResources = content.Resources->Get<reader::TPDFDictionary>("Font");
  if (!fontResources) return;
  // "/F1" is looked up as "F1". The entry is wanted unresolved, because the reference itself is
  // what gets registered.
  reader::TPDFObject* entry = fontResources->GetValue(reader::DecodeNameText(std::string_view(name).substr(1)), false);
  if (auto* reference = reader::As<reader::TPDFIndRef>(entry)) {
    FFonts.SelectFontResource(FObjects.Register(*reference));
    Remember(reference);
  } else if (auto* dictionary = reader::As<reader::TPDFDictionary>(entry)) {
    FFonts.LoadFont(FObjects.Convert(dictionary));
    Remember(dictionary);
  }
}

void TTextShowing::RunType3Glyph(TPDFRenderer& renderer, TInterpretation& content, const std::string& glyph,
                                 const paint::TPDFMatrix& glyphMatrix) {
  fonts::TPDFFontCollectionData* font = FFonts.CurrentFont();
  auto* type3 = dynamic_cast<fonts::TPDFType3Rasterizer*>(font->Rasterizer.get());
  auto dictionary = FFontDictionaries.find(font);
  if (!type3 || dictionary == FFontDictionaries.end()) return;
  renderer.PushGraphicsState(content);
  reader::TPDFDictionary* defaults = renderer.DefaultResources;
  // While the glyph runs, the resources of the content that shows it serve as the defaults.
  renderer.DefaultResources = content.Resources;
  const paint::TPDFMatrix saved = renderer.CTM();
  renderer.CTM() = glyphMatrix;
  renderer.HandOver(content.State);
  const std::string procedure = type3->GetCharProc(glyph);
  renderer.InterpretContent(dictionary->second, TContentKind::Glyph, procedure);
  renderer.PopGraphicsState(content, false);
  renderer.CTM() = saved;
  renderer.DefaultResources = defaults;
  // The procedure may select fonts of its own, and the next ShowText starts from the collection's
  // current font.
  FFonts.SelectRecord(font);
}

void TTextShowing::ShowText(TPDFRenderer& renderer, TInterpretation& content, std::span<const std::string_view> items) {
  fonts::TPDFFontCollectionData* font = FFonts.CurrentFont();
  TPDFGraphicsState& state = content.State;
  if (!font || state.FontSize == 0 || !renderer.HasPainter()) return;
  paint::TPDFPicasso& painter = renderer.Painter();
  painter.NewPath();
  const int mode = state.RenderMode;
  if (font->Rasterizer) font->Rasterizer->RenderMode = mode;
  if (auto* type3 = dynamic_cast<fonts::TPDFType3Rasterizer*>(font->Rasterizer.get()))
    type3->FillColor = state.FillColor;
  renderer.PrepareFill(state, 0);
  renderer.PrepareStroke(state);

  TTextPlacement placement;
  placement.FontSize = state.FontSize;
  placement.CharSpacing = state.CharSpacing;
  placement.WordSpacing = state.WordSpacing;
  placement.HorizontalScaling = state.HorizontalScaling;
  placement.Rise = state.Rise;
  placement.TextMatrix = state.TextMatrix;
  placement.CTM = renderer.CTM();
  placement.Visible = content.Visible;
  placement.DeviceWidth = renderer.BitmapWidth();
  placement.DeviceHeight = renderer.BitmapHeight();
  const int bits = RenderModeBits(mode);
  // Mode 5 has bits 2 | 4 = 6, which leaves 2, stroke alone. Hidden content paints nothing, yet
  // the layout still runs so that the text matrix advances.
  const int paint = content.Visible ? bits & (kFill | kStroke) : 0;
  auto prepare = [&] {
    if (bits & kStroke) renderer.PrepareStroke(state);
    if (bits & kFill) renderer.PrepareFill(state, 1);
  };
  auto paintPath = [&] {
    if (paint == (kFill | kStroke)) {
      painter.FillAndStrokePath();
    } else if (paint == kFill) {
      painter.FillPath();
    } else if (paint == kStroke) {
      painter.StrokePath();
    } else {
      painter.EndPath();
    }
  };
  // A clip needs every outline at once; painted text may go in parts.
  if (paint != 0 && !(bits & kClip))
    placement.PaintSoFar = [&] {
      // With 200 outlines this runs after 64, 128 and 192, and the last 8 are left to the final
      // paintPath. Each part is charged as a painting of its own.
      renderer.Budget().Charge(TPDFRenderer::kPaintingCost);
      prepare();
      paintPath();
      painter.NewPath();
      renderer.PrepareFill(state, 0);
      renderer.PrepareStroke(state);
    };
  const paint::TPDFMatrix saved = renderer.CTM();
  try {
    state.TextMatrix = LayOutText(FFonts, placement, items, &painter,
                                  [&](const std::string& glyph, const paint::TPDFMatrix& glyphMatrix) {
                                    RunType3Glyph(renderer, content, glyph, glyphMatrix);
                                  });
  } catch (...) {
    // RunType3Glyph replaces the CTM, and an exception from inside a glyph would otherwise leave
    // the glyph's matrix in place.
    renderer.CTM() = saved;
    throw;
  }
  renderer.CTM() = saved;
  content.ItemCount = 0;

  prepare();
  // The clip must be requested while the path still exists. In mode 7 paintPath then merely ends
  // the path.
  if (bits & kClip) painter.RequestClip(1);
  if (mode == 3) return;  // invisible: the outlines stay in the current path
  paintPath();
}

}  // namespace pdf::render
