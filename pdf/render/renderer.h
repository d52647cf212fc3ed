#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/work_budget.h"
#include "pdf/paint/bitmap.h"
#include "pdf/paint/color_manager.h"
#include "pdf/paint/color_space.h"
#include "pdf/paint/gdiplus_settings.h"
#include "pdf/paint/pattern.h"
#include "pdf/paint/picasso.h"
#include "pdf/reader/object.h"
#include "pdf/reader/ocg_states.h"
#include "pdf/render/content_handlers.h"
#include "pdf/render/content_tokenizer.h"
#include "pdf/render/graphics_state.h"

namespace pdf::render {

// The operators of content streams, defined by the interpreter.
enum class TContentOperator : std::uint8_t;

// The state of one interpretation of a content stream (the page, a form,
// an appearance, a glyph procedure): each has its own operands, graphics
// state stack and marked-content stack.
struct TInterpretation {
  TContentTokenizer* Tokens = nullptr;
  TOperandStack Operands;
  int ItemCount = 0;  // items of the last "[" array
  TPDFGraphicsState State;
  std::vector<TPDFGraphicsState> Stack;
  int Depth = 0;
  int UnsavedStates = 0;  // q beyond kMaxStateDepth, each undone by one Q
  reader::TPDFDictionary* Resources = nullptr;
  bool PathOpen = false;
  bool Visible = true;
  std::vector<bool> MarkedContent;  // visibility saved by BMC/BDC
  bool UncolouredGlyph = false;     // after d1: colour operators are ignored
};

// The kinds of content an interpretation can run over.
enum class TContentKind { Page, Glyph, Stream, Stamp };

// Draws one page into a 24-bit bitmap: sizes and rotates it, attaches the
// painter and interprets the content. Failures inside content are kept as
// the error text; what was drawn stays.
// An Indexed colour space of sc and scn: the base's device space and the
// colour table, one entry of the base's components a byte each.
struct TIndexedColorSpace {
  std::string Base;
  // A base that is a Separation or DeviceN space of this page (not owned).
  paint::TPDFSeparationColorSpace* Separation = nullptr;
  paint::TPDFDeviceNColorSpace* DeviceN = nullptr;
  int HiVal = 0;
  std::string Lookup;
};

class TPDFRenderer {
 public:
  TPDFRenderer();
  ~TPDFRenderer();
  TPDFRenderer(const TPDFRenderer&) = delete;
  TPDFRenderer& operator=(const TPDFRenderer&) = delete;

  // Set before RenderPage.
  paint::TGDIPlusSettings Settings;
  double Resolution = 72;
  reader::TPDFDictionary* Page = nullptr;
  int PageBoxIndex = 2;  // 1 MediaBox, 2 CropBox, 3 BleedBox, 4 TrimBox, 5 ArtBox
  reader::TPDFOCGStateList OCGStates;
  TTextHandler* Text = nullptr;
  TXObjectHandler* XObjects = nullptr;
  // Resources for nested content that has none of its own.
  reader::TPDFDictionary* DefaultResources = nullptr;

  // The work one page may take, in units of one content token; a token
  // costs one more unit for every kBytesPerUnit bytes. Each nested
  // interpretation (form, appearance, glyph procedure, pattern cell,
  // annotation) costs kInterpretationCost more, each painting operator
  // kPaintingCost more, and decoded images one unit for every
  // TPDFImageDecoder::kPixelsPerUnit pixels. A page that has spent it ends
  // with an error and keeps what it drew.
  static constexpr std::uint64_t kPageWorkBudget = 16'000'000;
  static constexpr std::uint64_t kInterpretationCost = 3000;
  static constexpr std::uint64_t kPaintingCost = 256;
  static constexpr std::size_t kBytesPerUnit = 64;
  // Decoded content costs one unit for every kContentBytesPerUnit bytes
  // before its first token is read.
  static constexpr std::size_t kContentBytesPerUnit = 16;
  // Painting also costs the device pixels it may touch (a fill its box in
  // the clip, a stroke the box's edges as wide as the pen, an image its
  // box), and clipping the pixels of its box, each at their own rate.
  static constexpr double kPaintedPixelsPerUnit = 64;
  static constexpr double kClippedPixelsPerUnit = 512;
  // A pattern cell costs its bitmap's pixels at this rate before it is drawn.
  static constexpr std::uint64_t kCellPixelsPerUnit = 2;
  base::TWorkBudget& Budget() { return *FBudget; }
  // Charges the device box (x0, y0)-(x1, y1), as far as it lies on the
  // bitmap, at `pixelsPerUnit`.
  void ChargeDeviceBox(double x0, double y0, double x1, double y1, double pixelsPerUnit);
  // The same for a box in user space, through the CTM.
  void ChargeUserBox(const double box[4], double pixelsPerUnit);

  // Makes this renderer's own text and XObject handlers; pattern cells
  // rendered for it get their own from the same makers.
  void UseExtensions(const TRenderExtensions& extensions);

  // Raises ERenderError for a page that cannot be sized.
  void RenderPage();
  // Draws a content stream (a tiling cell) into a bitmap of w × h points
  // from (x0, y0) at the renderer's resolution.
  // With `cell`, the content of a tiling pattern whose box is larger than
  // its steps: the neighbouring tiles' parts that reach into this one are
  // drawn too, so that the cell repeats as the tiles overlap.
  void RenderContentAtSize(reader::TPDFStream& content, double h, double w, double y0, double x0,
                           const paint::TPDFPattern* cell = nullptr);
  // Draws onto a painter that the caller attached (pattern cells, forms on
  // another bitmap); the CTM is left as the caller set it.
  void RenderOnto(paint::TPDFPicasso& painter, reader::TPDFObject* content, TContentKind kind,
                  std::string_view contentText = {});

  paint::TBitmap& Bitmap() { return FBitmap; }
  int BitmapWidth() const { return FBitmap.Width(); }
  int BitmapHeight() const { return FBitmap.Height(); }
  const std::string& ErrorText() const { return FErrorText; }
  void SetErrorText(std::string text) { FErrorText = std::move(text); }
  paint::TPDFPicasso& Painter() { return *FPainter; }
  // The mode the page's painter drew in (GDI+ falls back to GDI silently).
  paint::TPainterMode PainterMode() const { return FPainterMode; }
  bool HasPainter() const { return FPainter != nullptr; }
  paint::TPDFSimpleColorManager& ColorManager() { return FColorManager; }

  // The CTM maps user space to bitmap pixels.
  TPDFMatrix& CTM() { return FCTM; }
  const TPDFMatrix& BaseMatrix() const { return FBaseMatrix; }
  TPDFPoint TransformPoint(TPDFPoint p) const { return paint::TransformPoint(FCTM, p); }

  // Hands a graphics state to the next interpretation (forms, glyphs).
  void HandOver(const TPDFGraphicsState& state) { FHandOver = state, FHandOverSet = true; }

  // Interprets one content: the page (a dictionary with /Contents), a Type 3
  // glyph (the font dictionary with its procedure as `contentText`), a
  // stream (form, appearance, pattern) or a built-in stamp's text.
  void InterpretContent(reader::TPDFObject* content, TContentKind kind, std::string_view contentText = {});

  static reader::TPDFObject* Resolve(reader::TPDFObject* object) { return reader::Resolved(object); }
  // The key's value, or the nearest ancestor's through /Parent.
  static reader::TPDFObject* GetInheritedValue(reader::TPDFDictionary* dictionary, std::string_view key);
  // The page box of that name with its fallbacks, normalised; false when absent or malformed.
  bool GetPageBox(std::string_view name, double box[4]) const;

  // Steps of the graphics state, used by the interpreter and text showing.
  void PushGraphicsState(TInterpretation& content);
  void PopGraphicsState(TInterpretation& content, bool reselectFont);
  void ApplyExtGState(TInterpretation& content, std::string_view name);
  std::string ResolveColorSpace(TInterpretation& content, std::string_view operand);
  // cs and CS set the colour to the space's initial one: black, a full
  // tint, the table's first entry; a pattern space keeps the colour.
  void InitialColor(const std::string& space, TColor& color);
  void ApplyFillColor(TInterpretation& content);
  void ApplyStrokeColor(TInterpretation& content);
  void PrepareStroke(const TPDFGraphicsState& state);
  void PrepareFill(const TPDFGraphicsState& state, int rule);
  // The pattern (or, for sh, the shading) of that resource name; nullptr when none.
  const paint::TPDFPattern* FindPattern(TInterpretation& content, std::string_view name);
  // From now on colour operators are ignored and everything paints in the
  // fill colour: a d1 glyph, an uncoloured pattern's cell.
  static void PaintInFillColour(TInterpretation& content);
  // Renders a tiling pattern's cell for the painter's texture brush, once
  // per pattern and page, when it is first painted with.
  void EnsurePatternCell(const paint::TPDFPattern* pattern);
  // Fills the current path with its tiling pattern by drawing the pattern's
  // content once for each tile that the path meets, clipped to the path:
  // what lies below shows through, and steps wider than the cell leave gaps.
  // Strokes the path afterwards when asked. False, with the path untouched,
  // where that would take too many tiles.
  bool FillWithTilesDirectly(TInterpretation& content, int rule, bool thenStroke = false);
  // Fills the current path with its axial shading cut to the shading's
  // /BBox; false, with the path untouched, for any other paint.
  bool FillWithinShadingBox(TInterpretation& content, int rule);
  // f and f*: fills the current path with the fill paint, through one of
  // the two above where they apply, and ends it.
  void FillCurrentPath(TInterpretation& content, int rule);

  // A closed rectangle, given in user space as x0, y0, x1, y1, added to
  // the painter's path; and a clip to one.
  void AppendUserRectangle(const double box[4]);
  void ClipToUserBox(const double box[4]);

  // Marked and optional content.
  void BeginMarkedContent(TInterpretation& content, std::string_view tag, std::string_view properties);
  void EndMarkedContent(TInterpretation& content);
  bool IsOCMDVisible(reader::TPDFDictionary& membership) const;
  std::optional<bool> ExpressionVisible(reader::TPDFObject* expression, int depth, int& budget) const;

 private:
  void RunOperators(TInterpretation& content);
  void Dispatch(TInterpretation& content, std::string_view token);
  // One handler for each group of operators.
  void RunGraphicsStateOperator(TInterpretation& content, TContentOperator op);
  void RunPathConstructionOperator(TInterpretation& content, TContentOperator op);
  void RunPathPaintingOperator(TInterpretation& content, TContentOperator op);
  void RunColorOperator(TInterpretation& content, TContentOperator op);
  void RunTextStateOperator(TInterpretation& content, TContentOperator op);
  void RunTextPositionOperator(TInterpretation& content, TContentOperator op);
  void RunTextShowingOperator(TInterpretation& content, TContentOperator op);
  void RunObjectOperator(TInterpretation& content, TContentOperator op);
  void RunMarkedContentOperator(TInterpretation& content, TContentOperator op);
  void ReadArrayOperands(TInterpretation& content);
  // sh: the named shading over the clip area.
  void PaintShading(TInterpretation& content, std::string_view name);
  void PaintPath(TInterpretation& content, void (paint::TPDFPicasso::*paint)());
  void ChargePainting(const TPDFGraphicsState& state, bool fill, bool stroke);
  void DrawAnnotations(reader::TPDFDictionary& page);
  void SkipInlineImage(TInterpretation& content);
  std::string LoadContentText(reader::TPDFObject* content, TContentKind kind, std::string_view given);
  reader::TPDFDictionary* ResourcesFor(reader::TPDFObject* content, TContentKind kind);
  reader::TPDFObject* ResourceEntry(TInterpretation& content, std::string_view category, std::string_view name);
  void RenderPatternTile(reader::TPDFStream& content, paint::TPDFPattern& pattern, double h, double w);
  std::string SpaceOfObject(reader::TPDFObject* value);
  // An uncoloured tiling pattern in the colour that the operands give in
  // `underlying`; any other pattern as it is.
  const paint::TPDFPattern* PatternInColour(TInterpretation& content, const paint::TPDFPattern* pattern,
                                            std::string_view underlying);
  bool GroupVisible(const reader::TPDFIndRef& reference, bool& matched) const;
  std::string SpaceHandle(const void* space, std::string_view prefix);
  void* SpaceByHandle(std::string_view text, std::string_view prefix) const;

  // Charged by every interpretation of the page, its pattern cells' too.
  std::shared_ptr<base::TWorkBudget> FBudget = std::make_shared<base::TWorkBudget>(kPageWorkBudget);
  // Forms and Type 3 fonts being interpreted: none of them is entered again
  // from inside itself.
  std::vector<const reader::TPDFObject*> FRunning;
  TRenderExtensions FExtensions;
  std::unique_ptr<TTextHandler> FOwnText;
  std::unique_ptr<TXObjectHandler> FOwnXObjects;
  paint::TBitmap FBitmap;
  paint::TPDFPicasso* FPainter = nullptr;
  std::unique_ptr<paint::TPDFPicasso> FOwnPainter;
  paint::TPDFSimpleColorManager FColorManager;
  TPDFMatrix FCTM;
  TPDFMatrix FBaseMatrix;
  std::string FErrorText;
  TPDFGraphicsState FHandOver;
  bool FHandOverSet = false;
  int FNesting = 0;
  // How deeply colour spaces name their bases (a pattern's, an indexed space's).
  int FSpaceNesting = 0;
  int FRotation = 0;  // the page's /Rotate, 0, 90, 180 or 270
  paint::TPainterMode FPainterMode = paint::TPainterMode::Detached;
  // Colour spaces and patterns met on this page, keyed by the object they
  // were read from.
  struct TSpaceEntry {
    const reader::TPDFObject* Source;
    std::unique_ptr<paint::TPDFSeparationColorSpace> Separation;
    std::unique_ptr<paint::TPDFDeviceNColorSpace> DeviceN;
    std::unique_ptr<paint::TPDFLabColorSpace> Lab;
    std::unique_ptr<TIndexedColorSpace> Indexed;
  };
  std::vector<std::unique_ptr<TSpaceEntry>> FSpaces;
  std::vector<std::unique_ptr<paint::TPDFPattern>> FPatterns;
  // The content of each tiling pattern, and whether its cell was rendered.
  struct TTileSource {
    paint::TPDFPattern* Pattern;
    reader::TPDFStream* Content;
    bool CellTried = false;
  };
  std::vector<TTileSource> FTileSources;
  int FDirectTileDepth = 0;
  // The colour of the uncoloured pattern cell being interpreted.
  std::optional<TColor> FCellPaint;
};

}  // namespace pdf::render
