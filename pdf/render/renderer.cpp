/*
 * Paints a page object into a bitmap and keeps the state its content is interpreted with.
 * RenderPage sizes the bitmap, builds the matrix from user space to pixels, attaches a painter and
 * hands the page to InterpretContent; RenderOnto lends another painter to the same interpretation.
 * A colour space travels as a text, whose number leads back to the loaded object in FSpaces.
 * Colours and patterns go from the operand stack into the graphics state and reach the painter
 * when PrepareFill or PrepareStroke runs. Optional content keeps one visibility flag, saved and
 * put back around marked content.
 */
#include "pdf/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "base/depth_guard.h"
#include "base/rounding.h"
#include "pdf/paint/function_loader.h"
#include "pdf/paint/pattern_loader.h"
#include "pdf/reader/syntax.h"
#include "pdf/render/render_error.h"

namespace pdf::render {

using paint::TPDFPicasso;
using reader::As;
using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFName;
using reader::TPDFNumeric;
using reader::TPDFObject;
using reader::TPDFStream;

namespace {

// PageBoxIndex counts these from 1, so their order matters: 2 is CropBox, which RenderPage also
// takes for an index outside 1 to 5.
constexpr const char* kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
constexpr double kDefaultBox[4] = {0, 0, 612, 792};
// Pages larger than this in either direction are refused rather than
// handed to the system as a bitmap it cannot make.
constexpr double kMaxBitmapExtent = 32767;
// Holds besides the extent: 30000 by 20000 pixels is within the limit in each direction, but makes
// 600 million pixels and is refused.
constexpr double kMaxBitmapPixels = 400e6;
constexpr int kInheritanceLimit = 64;
// Added to an index in FSpaces to form the number in a space's text: entry 2 as a Separation is
// "Separation1476395010". The bits of the base lie above the low 27, which are left for the index.
constexpr std::uint32_t kHandleBase = 0x58000000;
// Visibility expressions of optional content: how deep they nest and how
// many operands they have in all, far beyond what writers make.
constexpr int kExpressionDepth = 16;
constexpr int kExpressionBudget = 4096;

// The clamp keeps the value inside a 32-bit int before it is converted; NaN and the infinities
// give 0.
int RoundToInt(double v) {
  if (!std::isfinite(v)) return 0;
  return base::RoundHalfEvenInt(std::clamp(v, -2e9, 2e9));
}

}  // namespace

TPDFRenderer::TPDFRenderer() = default;
TPDFRenderer::~TPDFRenderer() = default;

// The nearest value wins: the dictionary's own first, then those of its /Parent chain, 64
// dictionaries at most. The answer is null when none has the key.
TPDFObject* TPDFRenderer::GetInheritedValue(TPDFDictionary* dictionary, std::string_view key) {
  // A /Parent cycle ends at the limit instead of running forever.
  for (int level = 0; dictionary && level < kInheritanceLimit; ++level) {
    if (TPDFObject* value = dictionary->GetValue(key, true)) return value;
    dictionary = dictionary->Get<TPDFDictionary>("Parent");
  }
  return nullptr;
}

// On false the caller's box is untouched, which lets RenderPage fill in the default first and
// ignore the answer. Corners given in the wrong order are swapped, so [612 792 0 0] comes back as
// 0, 0, 612, 792.
bool TPDFRenderer::GetPageBox(std::string_view name, double box[4]) const {
  // The box asked for, then the boxes it defaults to.
  const std::string_view chain[3] = {name, "CropBox", "MediaBox"};
  for (int i = 0; i < 3; ++i) {
    // Skips a name already tried, and for MediaBox the whole rest of the chain, since it has no
    // box to fall back on.
    if (i > 0 && (chain[i] == name || name == "MediaBox")) continue;
    TPDFObject* v = GetInheritedValue(Page, chain[i]);
    if (!v) continue;
    double values[4];
    // A box that cannot be read ends the search, whereas a missing or empty one passes it on to
    // the next name.
    if (!paint::ReadExactNumbers(v, values, 4)) return false;
    if (values[0] > values[2]) std::swap(values[0], values[2]);
    if (values[1] > values[3]) std::swap(values[1], values[3]);
    // A box of no area frames nothing: readers take it as absent.
    if (values[0] == values[2] || values[1] == values[3]) continue;
    for (int i = 0; i < 4; ++i) box[i] = values[i];
    return true;
  }
  return false;
}

// Throws before any content runs when the resolution is invalid or the page too large. Afterwards
// the painter is gone and the result is in FBitmap.
void TPDFRenderer::RenderPage() {
  FHandOverSet = false;
  // Each page starts with a fresh budget. The renderers made for pattern cells share this object,
  // so a page and its cells draw on one allowance.
  FBudget = std::make_shared<base::TWorkBudget>(kPageWorkBudget);
  if (Resolution == 0) Resolution = 1.0;
  if (!std::isfinite(Resolution) || Resolution < 0) throw ERenderError("invalid resolution");
  double chosen[4] = {kDefaultBox[0], kDefaultBox[1], kDefaultBox[2], kDefaultBox[3]};
  double media[4] = {kDefaultBox[0], kDefaultBox[1], kDefaultBox[2], kDefaultBox[3]};
  int boxIndex = PageBoxIndex >= 1 && PageBoxIndex <= 5 ? PageBoxIndex : 2;
  GetPageBox(kBoxNames[boxIndex - 1], chosen);
  GetPageBox("MediaBox", media);
  // Only the part of the chosen box inside the MediaBox is shown: a crop of 0 to 700 across a
  // medium of 0 to 612 gives a width of 612.
  double llx = std::max(chosen[0], media[0]), lly = std::max(chosen[1], media[1]);
  double urx = std::min(chosen[2], media[2]), ury = std::min(chosen[3], media[3]);
  if (urx < llx || ury < lly) llx = media[0], lly = media[1], urx = media[2], ury = media[3];  // no overlap
  double w = urx - llx, h = ury - lly;
  // Boxes that merely touch pass the overlap test with a side of 0, and one unit stands in for it.
  if (w == 0) w = 1.0;
  if (h == 0) h = 1.0;

  int rotate = 0;
  if (auto* r = As<TPDFNumeric>(GetInheritedValue(Page, "Rotate"))) rotate = r->GetIntValue();
  // Whole quarter turns only, brought into 0 to 270: 450 becomes 90, 100 becomes 90, and -90 stays
  // -90 here until the next line makes it 270.
  rotate = (rotate / 90) % 4 * 90;
  if (rotate < 0) rotate += 360;
  FRotation = rotate;
  FCTM = paint::kIdentityMatrix;
  // From here on w and h are the sides of the turned page. The bitmap's size, the rotation offsets
  // and the painter's page height all count on that.
  if (rotate == 90 || rotate == 270) std::swap(w, h);

  // The limits are tested on doubles, before anything is converted to int or allocated.
  const double scaledW = w * Resolution / 72, scaledH = h * Resolution / 72;
  if (!std::isfinite(scaledW) || !std::isfinite(scaledH) || scaledW > kMaxBitmapExtent || scaledH > kMaxBitmapExtent ||
      scaledW * scaledH > kMaxBitmapPixels)
    throw EPageMemory("page too large for a bitmap at this resolution");
  int width = RoundToInt(scaledW), height = RoundToInt(scaledH);
  // Rounding may have gone down, which would cut off the page's edge. 595 units at 100 dpi are
  // 826.4 pixels: 826 * 72 = 59472 is less than 59500, so the width becomes 827. Comparing
  // products leaves an exact size alone, with no error from a division.
  if (width * 72.0 < w * Resolution) ++width;
  if (height * 72.0 < h * Resolution) ++height;
  try {
    FBitmap = paint::TBitmap(std::max(width, 1), std::max(height, 1));
  } catch (const std::exception& error) {
    throw EPageMemory(error.what());
  }
  FBitmap.Fill(0xFFFFFF);

  const double scale = Resolution / 72;
  // The matrices are joined from the device side inwards, so a point meets them in reverse: the
  // box's corner moves to the origin, the page is turned, then it is scaled and flipped, because
  // bitmap rows run downwards while user y runs up. Changing the order of these calls changes the
  // result.
  paint::MultiplyMatrix(FCTM, {scale, 0, 0, -scale, 0, static_cast<double>(FBitmap.Height())}, FCTM);
  TPDFMatrix rotation = paint::kIdentityMatrix;
  // Each offset brings the turned page back into positive coordinates. At 90 the point (0, 0) goes
  // to (0, h), the top left corner of the page as shown.
  if (rotate == 90) rotation = {0, -1, 1, 0, 0, h};
  if (rotate == 180) rotation = {-1, 0, 0, -1, w, h};
  if (rotate == 270) rotation = {0, 1, -1, 0, w, 0};
  paint::MultiplyMatrix(FCTM, rotation, FCTM);
  paint::MultiplyMatrix(FCTM, {1, 0, 0, 1, -llx, -lly}, FCTM);

  FOwnPainter = std::make_unique<TPDFPicasso>();
  FPainter = FOwnPainter.get();
  FPainter->SetPageHeight(h);
  if (Settings.UseGDIPlus)
    FPainter->AttachCanvasGDIPlus(FBitmap.Canvas(), Settings);
  else
    FPainter->AttachCanvasGDI(FBitmap.Canvas());
  FPainterMode = FPainter->Mode();
  FBaseMatrix = FCTM;
  InterpretContent(Page, TContentKind::Page);
  // FPainter only borrows what FOwnPainter holds, so it is cleared before the painter is
  // destroyed.
  FPainter = nullptr;
  FOwnPainter.reset();
}

// The painter is borrowed for this call alone. The previous one returns on both ways out, so calls
// may nest and an exception does not leave FPainter on a painter that may be gone.
void TPDFRenderer::RenderOnto(TPDFPicasso& painter, TPDFObject* content, TContentKind kind,
                              std::string_view contentText) {
  TPDFPicasso* previous = FPainter;
  FPainter = &painter;
  try {
    InterpretContent(content, kind, contentText);
  } catch (...) {
    FPainter = previous;
    throw;
  }
  FPainter = previous;
}

// ---- graphics state

void TPDFRenderer::PushGraphicsState(TInterpretation& c) {
  // The entry copies the dash array.
  FBudget->Charge(c.State.DashArray.size() / kBytesPerUnit);
  // Depth counts the saved states, so the newest is at Depth - 1. The stack grows by 100 entries
  // when Depth reaches its size.
  ++c.Depth;
  if (static_cast<std::size_t>(c.Depth) >= c.Stack.size()) c.Stack.resize(c.Stack.size() + 100);
  // The clip goes into the state before the copy is made, so the entry holds the handle that its
  // pop will restore. FCTM is not stored here: the pop sets it from State.CTM, which must already
  // hold the matrix that is to come back.
  c.State.SavedClip = FPainter->SaveClipRegion();
  c.Stack[c.Depth - 1] = c.State;
}

void TPDFRenderer::PopGraphicsState(TInterpretation& c, bool reselectFont) {
  if (c.Depth > 0) {
    --c.Depth;
    c.State = c.Stack[c.Depth];
    // Restoring has to come before releasing, as the handle is of no use afterwards.
    FPainter->RestoreClipRegion(c.State.SavedClip);
    // The saved clip goes with the entry that held it.
    FPainter->ReleaseClipRegion(c.State.SavedClip);
    // Both copies of the handle are cleared; otherwise a later Q without a q would restore a
    // region already released.
    c.State.SavedClip = c.Stack[c.Depth].SavedClip = nullptr;
  } else {
    // A Q without a matching q takes no entry: the current state stays, and only its clip and
    // matrix are applied again.
    FPainter->RestoreClipRegion(c.State.SavedClip);
  }
  FCTM = c.State.CTM;
  // The state brings back only the font's name and size, so the text handler has to select the
  // font again. Callers that go on without drawing text pass false.
  if (reselectFont && Text) Text->SelectFont(*this, c);
}

// Takes the name with or without its slash. The answer is null when the resources, the category or
// the entry is missing, and callers rely on that instead of checking first.
reader::TPDFObject* TPDFRenderer::ResourceEntry(TInterpretation& c, std::string_view category, std::string_view name) {
  if (!c.Resources) return nullptr;
  auto* dictionary = c.Resources->Get<TPDFDictionary>(category);
  if (!dictionary) return nullptr;
  if (!name.empty() && name[0] == '/') name.remove_prefix(1);
  return dictionary->GetValue(reader::DecodeNameText(name), true);
}

namespace {

// /D is [dash-array phase], the operands of d in one array; a malformed entry
// leaves the dash as it was.
void ApplyExtGStateDash(TPDFGraphicsState& s, TPDFArray* dash) {
  if (!dash || dash->GetCount() != 2) return;
  auto* lengths = As<TPDFArray>(dash->GetResolvedItem(0));
  auto* phase = As<TPDFNumeric>(dash->GetResolvedItem(1));
  if (!lengths || !phase) return;
  // Collected aside, so that an item that is not a number leaves both the old array and the old
  // phase in place.
  std::vector<double> items;
  for (int i = 0; i < lengths->GetCount(); ++i) {
    auto* length = As<TPDFNumeric>(lengths->GetResolvedItem(i));
    if (!length) return;
    items.push_back(length->GetValue());
  }
  // An odd count repeats once, as for the d operator.
  if (items.size() % 2 == 1) items.insert(items.end(), items.begin(), items.end());
  s.DashArray = std::move(items);
  s.DashPhase = phase->GetValue();
}

}  // namespace

// Only the entries present change the state; the others keep what earlier operators set. A
// dictionary whose type names something else is ignored.
void TPDFRenderer::ApplyExtGState(TInterpretation& c, std::string_view name) {
  auto* gs = As<TPDFDictionary>(ResourceEntry(c, "ExtGState", name));
  if (!gs) return;
  std::string type = gs->GetTypeName();
  if (!type.empty() && type != "ExtGState") return;
  TPDFGraphicsState& s = c.State;
  if (auto* v = gs->Get<TPDFNumeric>("LW")) s.LineWidth = v->GetValue();
  if (auto* v = gs->Get<TPDFNumeric>("LC")) s.LineCap = v->GetIntValue();
  if (auto* v = gs->Get<TPDFNumeric>("LJ")) s.LineJoin = v->GetIntValue();
  if (auto* v = gs->Get<TPDFNumeric>("ML")) s.MiterLimit = v->GetValue();
  if (auto* v = gs->Get<TPDFNumeric>("CA")) s.StrokeAlpha = v->GetValue();
  if (auto* v = gs->Get<TPDFNumeric>("ca")) s.FillAlpha = v->GetValue();
  ApplyExtGStateDash(s, gs->Get<TPDFArray>("D"));
  if (auto* font = gs->Get<TPDFArray>("Font"); font && font->GetCount() == 2) {
    // Read unresolved, because the reference itself is wanted: its numbers make the font name,
    // such as "12 0 R", in place of a resource name.
    auto* reference = As<reader::TPDFIndRef>(font->GetItem(0));
    auto* size = As<TPDFNumeric>(font->GetResolvedItem(1));
    if (reference && size) {
      s.FontName = std::to_string(reference->RefNumber()) + " " + std::to_string(reference->RefGeneration()) + " R";
      s.FontSize = size->GetValue();
      if (Text) Text->SelectFont(*this, c);  // selected at once, not at the next Tf
    }
  }
  if (auto* blend = gs->Get<TPDFName>("BM")) {
    // A name outside this table leaves the blend mode as it was.
    static constexpr std::pair<std::string_view, int> kModes[] = {
        {"Normal", 0},    {"Compatible", 0},  {"Multiply", 1},   {"Screen", 2},    {"Overlay", 3},
        {"Darken", 4},    {"Lighten", 5},     {"ColorDodge", 6}, {"ColorBurn", 7}, {"HardLight", 8},
        {"SoftLight", 9}, {"Difference", 10}, {"Exclusion", 11}};
    for (const auto& [modeName, mode] : kModes)
      if (blend->GetValue() == modeName) s.BlendMode = mode;
  }
}

// The number is the entry's place in FSpaces, so entries must never be removed or reordered while
// a graphics state may hold such a text. An object not found there gives the bare prefix, which
// SpaceByHandle answers with null.
std::string TPDFRenderer::SpaceHandle(const void* space, std::string_view prefix) {
  for (std::size_t i = 0; i < FSpaces.size(); ++i) {
    const TSpaceEntry& e = *FSpaces[i];
    if (e.Separation.get() == space || e.DeviceN.get() == space || e.Lab.get() == space || e.Indexed.get() == space)
      return std::string(prefix) + std::to_string(kHandleBase + i);
  }
  return std::string(prefix);
}

// The way back from a text to its object. The prefix decides the type behind the void pointer, and
// the caller must cast to that same type; an entry of another family gives null, because its
// pointer for the asked one is not set.
void* TPDFRenderer::SpaceByHandle(std::string_view text, std::string_view prefix) const {
  if (text.substr(0, prefix.size()) != prefix) return nullptr;
  std::string_view digits = text.substr(prefix.size());
  std::uint64_t handle = 0;
  for (char ch : digits) {
    // The size is tested before each multiplication, so the 64-bit number cannot overflow however
    // many digits follow.
    if (ch < '0' || ch > '9' || handle > 0xFFFFFFFFu) return nullptr;
    handle = handle * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  if ((handle & kHandleBase) != kHandleBase) return nullptr;
  std::size_t index = handle & 0x07FFFFFF;
  if (index >= FSpaces.size()) return nullptr;
  const TSpaceEntry& e = *FSpaces[index];
  if (prefix == "Separation") return e.Separation.get();
  if (prefix == "DeviceN") return e.DeviceN.get();
  if (prefix == "Indexed") return e.Indexed.get();
  return e.Lab.get();
}

// Device names are settled without the resources. A name the resources lack reaches SpaceOfObject
// as null and comes back as DeviceRGB.
std::string TPDFRenderer::ResolveColorSpace(TInterpretation& c, std::string_view operand) {
  for (std::string_view device : {"/DeviceRGB", "/DeviceGray", "/DeviceCMYK", "/Pattern"})
    if (operand == device) return std::string(device.substr(1));
  return SpaceOfObject(ResourceEntry(c, "ColorSpace", operand));
}

// Answers with a text: a device name, "Pattern", "Pattern|" and the underlying space, or a family
// with its number. What cannot be read counts as DeviceRGB. Pattern and Indexed call this again
// for their base, which is what the depth guard is for.
std::string TPDFRenderer::SpaceOfObject(TPDFObject* value) {
  // A base is at most a few levels down; one that names itself ends here.
  constexpr int kSpaceNestingLimit = 8;
  base::TDepthGuard guard(FSpaceNesting, kSpaceNestingLimit);
  if (auto* name = As<TPDFName>(value)) {
    const std::string& n = name->GetValue();
    if (n == "DeviceRGB" || n == "DeviceGray" || n == "DeviceCMYK") return n;
  }
  auto* array = As<TPDFArray>(value);
  auto* family = array ? As<TPDFName>(array->GetResolvedItem(0)) : nullptr;
  if (!family) return "DeviceRGB";
  const std::string& f = family->GetValue();
  if (f == "ICCBased" && array->GetCount() >= 2) {
    if (auto* profile = As<TPDFStream>(array->GetResolvedItem(1))) {
      // A named /Alternate decides before the number of components does; the profile itself is not
      // read.
      if (auto* alternate = profile->Dictionary().Get<TPDFName>("Alternate")) return alternate->GetValue();
      switch (profile->Dictionary().GetInteger("N", 0)) {
        case 1:
          return "DeviceGray";
        case 3:
          return "DeviceRGB";
        case 4:
          return "DeviceCMYK";
        default:
          break;
      }
    }
    return "DeviceRGB";
  }
  if (f == "CalGray") return "DeviceGray";
  // A pattern space over a Separation in entry 0 becomes "Pattern|Separation1476395008".
  // SplitPatternSpace later takes the part after the bar for colouring uncoloured patterns.
  if (f == "Pattern") return array->GetCount() >= 2 ? "Pattern|" + SpaceOfObject(array->GetResolvedItem(1)) : "Pattern";
  // Past this line only the four families that need a loaded object remain; CalRGB, for one, ends
  // here as DeviceRGB.
  if (f != "Separation" && f != "Lab" && f != "DeviceN" && f != "Indexed") return "DeviceRGB";
  // Spaces are cached by the object they come from, whatever name the
  // resources give them.
  for (const auto& entry : FSpaces)
    if (entry->Source == array) {
      if (entry->Separation) return SpaceHandle(entry->Separation.get(), "Separation");
      if (entry->DeviceN) return SpaceHandle(entry->DeviceN.get(), "DeviceN");
      if (entry->Lab) return SpaceHandle(entry->Lab.get(), "Lab");
      if (entry->Indexed) return SpaceHandle(entry->Indexed.get(), "Indexed");
    }
  auto entry = std::make_unique<TSpaceEntry>();
  // The array's address is the cache key, so the array must stay alive as long as the entry.
  entry->Source = array;
  std::string prefix = f;
  if (f == "Separation") {
    entry->Separation = std::make_unique<paint::TPDFSeparationColorSpace>(FColorManager);
    entry->Separation->LoadFromArray(*array);
  } else if (f == "DeviceN") {
    entry->DeviceN = std::make_unique<paint::TPDFDeviceNColorSpace>(FColorManager);
    entry->DeviceN->LoadFromArray(*array);
  } else if (f == "Indexed") {
    // A colour is an entry of the table, not RGB: an index drawn as RGB
    // would be a colour the file never names.
    entry->Indexed = std::make_unique<TIndexedColorSpace>();
    if (array->GetCount() >= 4) {
      // The base may add an entry of its own to FSpaces during this call.
      entry->Indexed->Base = SpaceOfObject(array->GetResolvedItem(1));
      // Borrowed from the base's entry in FSpaces. Entries are held by pointer, so these stay
      // valid as the list grows. At most one of the two is set, and neither for a device base.
      entry->Indexed->Separation =
          static_cast<paint::TPDFSeparationColorSpace*>(SpaceByHandle(entry->Indexed->Base, "Separation"));
      entry->Indexed->DeviceN =
          static_cast<paint::TPDFDeviceNColorSpace*>(SpaceByHandle(entry->Indexed->Base, "DeviceN"));
      // An index is one byte, so the highest one is held within 0 to 255, which also keeps the
      // table offsets small.
      if (auto* hival = As<TPDFNumeric>(array->GetResolvedItem(2)))
        entry->Indexed->HiVal = static_cast<int>(std::clamp<std::int64_t>(hival->GetRoundedValue(), 0, 255));
      TPDFObject* table = array->GetResolvedItem(3);
      if (auto* text = As<reader::TPDFString>(table)) entry->Indexed->Lookup = text->GetValue();
      if (auto* stream = As<TPDFStream>(table)) entry->Indexed->Lookup = stream->GetDecodedData();
    }
  } else {
    entry->Lab = std::make_unique<paint::TPDFLabColorSpace>();
    entry->Lab->LoadFromArray(*array);
  }
  FSpaces.push_back(std::move(entry));
  // The index is taken after the push, since loading a base may have added entries before this
  // one.
  return prefix + std::to_string(kHandleBase + FSpaces.size() - 1);
}

namespace {

// An entry of the table, the index rounded into 0 to hival; black where the
// table is short or its base is not a device space.
TColor IndexedColor(const TIndexedColorSpace& space, double index, const paint::TPDFSimpleColorManager& manager) {
  const int entry =
      std::isfinite(index) ? static_cast<int>(std::clamp(std::round(index), 0.0, double(space.HiVal))) : 0;
  const int components = space.Base == "DeviceGray" || space.Separation ? 1
                         : space.Base == "DeviceRGB"                    ? 3
                         : space.Base == "DeviceCMYK"                   ? 4
                         : space.DeviceN                                ? std::max(space.DeviceN->ColorantCount(), 0)
                                                                        : 0;
  // Entries lie one after another: with an RGB base, entry 2 starts at byte 6 and needs a table of
  // at least 9 bytes. The test below also catches a base with no known number of components.
  const std::size_t at = static_cast<std::size_t>(entry) * static_cast<std::size_t>(components);
  if (components == 0 || at + static_cast<std::size_t>(components) > space.Lookup.size()) return 0;
  // The cast to unsigned matters: where char is signed, 0xFF would give a negative component
  // instead of 1.0.
  auto byte = [&](int i) { return static_cast<std::uint8_t>(space.Lookup[at + static_cast<std::size_t>(i)]) / 255.0; };
  if (space.Separation) return space.Separation->SetTint(byte(0));
  if (space.DeviceN) {
    std::vector<double> tints;
    for (int i = 0; i < components; ++i) tints.push_back(byte(i));
    return space.DeviceN->SetTints(tints);
  }
  if (components == 1) return manager.RGBToColor({byte(0), byte(0), byte(0)});
  if (components == 3) return manager.RGBToColor({byte(0), byte(1), byte(2)});
  return manager.RGBToColor(manager.CMYKToRGB({byte(0), byte(1), byte(2), byte(3)}));
}

// A colour from the operands for a space text; false leaves the colour as it was.
bool ColorFromOperands(TPDFRenderer& renderer, TOperandStack& operands, const std::string& space,
                       void* (*lookup)(const TPDFRenderer&, std::string_view, std::string_view), TColor& color) {
  auto& manager = renderer.ColorManager();
  if (space == "DeviceRGB") {
    // Operands come off the stack last first, so blue is popped before green and red. Separate
    // declarations fix that order, which function arguments would not. A missing operand counts as
    // 0.
    double b = operands.PopNumber(), g = operands.PopNumber(), r = operands.PopNumber();
    color = manager.RGBToColor({r, g, b});
  } else if (space == "DeviceCMYK") {
    double k = operands.PopNumber(), y = operands.PopNumber(), m = operands.PopNumber(), c = operands.PopNumber();
    color = manager.RGBToColor(manager.CMYKToRGB({c, m, y, k}));
  } else if (space == "DeviceGray") {
    color = paint::GrayToColor(operands.PopNumber());
  } else if (auto* separation = static_cast<paint::TPDFSeparationColorSpace*>(lookup(renderer, space, "Separation"))) {
    color = separation->SetTint(operands.PopNumber());
  } else if (auto* deviceN = static_cast<paint::TPDFDeviceNColorSpace*>(lookup(renderer, space, "DeviceN"))) {
    std::vector<double> tints(static_cast<std::size_t>(std::max(deviceN->ColorantCount(), 0)));
    // Filled from the end for the same reason: after 0.2 0.5 the first pop puts 0.5 in tints[1],
    // the second 0.2 in tints[0].
    for (std::size_t i = tints.size(); i-- > 0;) tints[i] = operands.PopNumber();
    color = deviceN->SetTints(tints);
  } else if (auto* lab = static_cast<paint::TPDFLabColorSpace*>(lookup(renderer, space, "Lab"))) {
    double b = operands.PopNumber(), a = operands.PopNumber(), L = operands.PopNumber();
    color = lab->ToColor({L, a, b}, manager);
  } else if (auto* indexed = static_cast<TIndexedColorSpace*>(lookup(renderer, space, "Indexed"))) {
    color = IndexedColor(*indexed, operands.PopNumber(), manager);
  } else {
    // No operand has been popped on this path.
    return false;
  }
  return true;
}

// A pattern space's parts: "Pattern|underlying:name".
struct TPatternSpace {
  // Both are views into the space text and live no longer than it does.
  std::string_view Underlying, Name;
};
// "Pattern|DeviceRGB:P1" gives DeviceRGB and P1, and "Pattern:P1" gives an empty underlying space.
// A bar after the colon belongs to the name. Without a colon no pattern has been named yet, and
// the answer is nullopt.
std::optional<TPatternSpace> SplitPatternSpace(std::string_view space) {
  const std::size_t colon = space.find(':');
  if (!space.starts_with("Pattern") || colon == std::string_view::npos) return std::nullopt;
  const std::size_t bar = space.find('|');
  return TPatternSpace{bar < colon ? space.substr(bar + 1, colon - bar - 1) : std::string_view(),
                       space.substr(colon + 1)};
}

}  // namespace

// Once the flag is set, ApplyFillColor and ApplyStrokeColor return at once, so colour operators
// that follow change nothing. Strokes take the fill's colour and pattern here because they have no
// other chance to.
void TPDFRenderer::PaintInFillColour(TInterpretation& c) {
  c.UncolouredGlyph = true;
  c.State.StrokeColor = c.State.FillColor;
  c.State.StrokePattern = c.State.FillPattern;
}

// Gives an uncoloured pattern the colour its operands name, as a copy of its own for each colour.
// Other patterns, and those without an underlying space, come back unchanged with the operands
// left on the stack.
const paint::TPDFPattern* TPDFRenderer::PatternInColour(TInterpretation& c, const paint::TPDFPattern* pattern,
                                                        std::string_view underlying) {
  if (!pattern || !pattern->Uncoloured || pattern->CellColor || underlying.empty()) return pattern;
  auto lookup = [](const TPDFRenderer& r, std::string_view text, std::string_view prefix) {
    return r.SpaceByHandle(text, prefix);
  };
  // Stays 0, which is black, when the underlying space is not recognised.
  TColor colour = 0;
  ColorFromOperands(*this, c.Operands, std::string(underlying), lookup, colour);
  for (const auto& known : FPatterns)
    if (known->Dictionary == pattern->Dictionary && known->CellColor == colour) return known.get();
  auto coloured = std::make_unique<paint::TPDFPattern>(*pattern);
  coloured->CellColor = colour;
  // The copy may have brought along a cell image that does not have this colour.
  coloured->CellImage.clear();
  // The push may move the list's storage, so the loop goes by index, and up to the old count so as
  // not to visit what it adds. The copy needs its own source, as EnsurePatternCell and
  // FillWithTilesDirectly look sources up by pattern address.
  for (std::size_t i = 0, n = FTileSources.size(); i < n; ++i)
    if (FTileSources[i].Pattern == pattern) FTileSources.push_back({coloured.get(), FTileSources[i].Content});
  FPatterns.push_back(std::move(coloured));
  // The list holds pointers, so this address survives later additions and may be kept in graphics
  // states.
  return FPatterns.back().get();
}

// The colour a space has before any operands arrive: full tint for Separation and DeviceN, entry 0
// for Indexed, black for the rest. A pattern space leaves the colour alone, having none itself.
void TPDFRenderer::InitialColor(const std::string& space, TColor& color) {
  if (space.starts_with("Pattern")) return;
  if (auto* separation = static_cast<paint::TPDFSeparationColorSpace*>(SpaceByHandle(space, "Separation"))) {
    color = separation->SetTint(1);
  } else if (auto* deviceN = static_cast<paint::TPDFDeviceNColorSpace*>(SpaceByHandle(space, "DeviceN"))) {
    color =
        deviceN->SetTints(std::vector<double>(static_cast<std::size_t>(std::max(deviceN->ColorantCount(), 0)), 1.0));
  } else if (auto* indexed = static_cast<TIndexedColorSpace*>(SpaceByHandle(space, "Indexed"))) {
    color = IndexedColor(*indexed, 0, FColorManager);
  } else if (auto* lab = static_cast<paint::TPDFLabColorSpace*>(SpaceByHandle(space, "Lab"))) {
    color = lab->ToColor({0, 0, 0}, FColorManager);
  } else if (space == "DeviceCMYK") {
    color = FColorManager.RGBToColor(FColorManager.CMYKToRGB({0, 0, 0, 1}));
  } else {
    color = 0;
  }
}

void TPDFRenderer::ApplyFillColor(TInterpretation& c) {
  if (c.UncolouredGlyph) return;
  FPainter->SetBlendMode(c.State.BlendMode);
  // Cleared first, so that a plain colour ends an earlier pattern; PrepareFill would otherwise go
  // on preferring the pattern.
  c.State.FillPattern = nullptr;
  const std::string& space = c.State.FillColorSpace;
  if (auto parts = SplitPatternSpace(space)) {
    c.State.FillPattern = PatternInColour(c, FindPattern(c, parts->Name), parts->Underlying);
    // A pattern that cannot be found fills in white, the colour the page's bitmap starts with.
    if (!c.State.FillPattern) c.State.FillColor = 0xFFFFFF;
    return;
  }
  auto lookup = [](const TPDFRenderer& r, std::string_view text, std::string_view prefix) {
    return r.SpaceByHandle(text, prefix);
  };
  ColorFromOperands(*this, c.Operands, space, lookup, c.State.FillColor);
}

void TPDFRenderer::ApplyStrokeColor(TInterpretation& c) {
  if (c.UncolouredGlyph) return;
  // As for fills, an earlier pattern must go first, because PrepareStroke prefers a pattern to the
  // colour.
  c.State.StrokePattern = nullptr;
  const std::string& space = c.State.StrokeColorSpace;
  if (auto parts = SplitPatternSpace(space)) {
    c.State.StrokePattern = PatternInColour(c, FindPattern(c, parts->Name), parts->Underlying);
    return;
  }
  auto lookup = [](const TPDFRenderer& r, std::string_view text, std::string_view prefix) {
    return r.SpaceByHandle(text, prefix);
  };
  ColorFromOperands(*this, c.Operands, space, lookup, c.State.StrokeColor);
}

void TPDFRenderer::PrepareStroke(const TPDFGraphicsState& s) {
  FPainter->SetStrokeAlpha(s.StrokeAlpha);
  if (s.StrokePattern) {
    // The cell image is made at first use, so this has to run before the painter is given the
    // pattern.
    EnsurePatternCell(s.StrokePattern);
    // Patterns hang on the matrix their content stream began with, so a later cm moves the path
    // but not the pattern in it.
    FPainter->SetPatternMatrix(s.PatternBase);
    FPainter->SetStrokePattern(s.StrokePattern);
  } else {
    FPainter->SetStrokeColor(s.StrokeColor);
  }
  // The width in pixels is the length of a vector of one line width along user y; subtracting the
  // origin removes the translation. With a vertical scale of 2, a width of 1.5 becomes 3.
  TPDFPoint origin = TransformPoint({0, 0}), end = TransformPoint({0, s.LineWidth});
  FPainter->SetLineWidth(std::hypot(end.x - origin.x, end.y - origin.y));
  if (s.DashArray.empty()) {
    FPainter->SetDash({}, 0);
  } else {
    const double lw = s.LineWidth;
    // Round and projecting caps make every dash half a line width longer at
    // each end. GDI+ caps the inner dash ends within their lengths, or not
    // at all, so those dashes are drawn about one width longer, each gap one
    // width shorter, and the pattern starts half a width earlier. Butt caps
    // keep the lengths as they are.
    const double extension = lw > 0 && (s.LineCap == 1 || s.LineCap == 2) ? 0.99 * lw : 0;
    // With width 2, round caps and dash [6 4] at phase 0, the extension is 1.98: the dash becomes
    // 7.98 / 2 = 3.99, the gap 2.02 / 2 = 1.01, and the phase 0.99 / 2 = 0.495.
    std::vector<float> dashes(s.DashArray.size());
    double phase = s.DashPhase + extension / 2;
    for (std::size_t i = 0; i < dashes.size(); ++i) {
      double d = s.DashArray[i];
      // The lengths are in line widths. GDI+ refuses lengths that are not
      // positive, which would draw the line solid.
      double v = lw > 0 ? (i % 2 == 0 ? d + extension : d - extension) / lw : d;
      // A gap shorter than the extension turns negative and ends at 0.01: with the same width and
      // caps, a gap of 1 gives -0.49 before the clamp.
      dashes[i] = static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.01, 1e6) : 1.0);
    }
    if (lw > 0) phase /= lw;
    FPainter->SetDash(dashes, std::isfinite(phase) ? phase : 0);
  }
  FPainter->SetLineJoin(s.LineJoin);
  FPainter->SetLineCap(s.LineCap);
  FPainter->SetMiterLimit(s.MiterLimit);
}

void TPDFRenderer::PrepareFill(const TPDFGraphicsState& s, int rule) {
  FPainter->SetFillAlpha(s.FillAlpha);
  FPainter->SetFillRule(rule);
  if (s.FillPattern) {
    // Fills with a tiling pattern need its cell image as well, made here if no earlier use has
    // tried.
    EnsurePatternCell(s.FillPattern);
    FPainter->SetPatternMatrix(s.PatternBase);
    FPainter->SetFillPattern(s.FillPattern);
  } else {
    FPainter->SetFillColor(s.FillColor);
  }
}

// Looks among the patterns first and then the shadings, so one cache serves both. The key is the
// dictionary's address, so two names for one object share a pattern.
const paint::TPDFPattern* TPDFRenderer::FindPattern(TInterpretation& c, std::string_view name) {
  TPDFObject* object = ResourceEntry(c, "Pattern", name);
  if (!object) object = ResourceEntry(c, "Shading", name);
  TPDFDictionary* dictionary = As<TPDFDictionary>(object);
  if (auto* stream = As<TPDFStream>(object)) dictionary = &stream->Dictionary();
  if (!dictionary) return nullptr;
  // Coloured copies share the dictionary of their original and are passed over, so that
  // PatternInColour starts from the uncoloured one each time.
  for (const auto& pattern : FPatterns)
    if (pattern->Dictionary == dictionary && !pattern->CellColor) return pattern.get();
  auto pattern = std::make_unique<paint::TPDFPattern>();
  paint::LoadPattern(*pattern, dictionary, FColorManager);
  auto* stream = As<TPDFStream>(object);
  // The pattern keeps no link to its content, so the stream is noted beside it for drawing the
  // cell later.
  if (pattern->Kind == paint::TPatternKind::Tiling && stream) FTileSources.push_back({pattern.get(), stream});
  FPatterns.push_back(std::move(pattern));
  return FPatterns.back().get();
}

// ---- marked and optional content

bool TPDFRenderer::GroupVisible(const reader::TPDFIndRef& reference, bool& matched) const {
  // A group that no state mentions counts as visible, with matched left false. Where several
  // states name the same group, all of them must show it.
  bool visible = true;
  matched = false;
  for (const reader::TPDFOCGState& state : OCGStates)
    if (state.Group && state.Group->RefNumber() == reference.RefNumber() &&
        state.Group->RefGeneration() == reference.RefGeneration()) {
      matched = true;
      visible = visible && state.Visible != 0;
    }
  return visible;
}

void TPDFRenderer::BeginMarkedContent(TInterpretation& c, std::string_view tag, std::string_view properties) {
  // Saved before any return below, so that every begin has an entry for its end to take, whatever
  // the tag.
  c.MarkedContent.push_back(c.Visible);
  if (tag != "/OC" || !c.Resources) return;
  auto* list = c.Resources->Get<TPDFDictionary>("Properties");
  if (!list || properties.size() < 2 || properties[0] != '/') return;
  // Fetched as a reference, because GroupVisible compares object numbers and not dictionaries.
  auto* reference = As<reader::TPDFIndRef>(list->GetValue(reader::DecodeNameText(properties.substr(1))));
  auto* group = reference ? As<TPDFDictionary>(reference->Resolve()) : nullptr;
  if (!group) return;
  std::string type = group->GetTypeName();
  if (type == "OCG") {
    bool matched = false;
    // Joined with the flag outside, so a visible group inside a hidden one stays hidden.
    c.Visible = GroupVisible(*reference, matched) && c.Visible;
  } else if (type == "OCMD") {
    c.Visible = IsOCMDVisible(*group) && c.Visible;
  }
}

void TPDFRenderer::EndMarkedContent(TInterpretation& c) {
  if (c.MarkedContent.empty()) {
    // An end without a begin leaves the content visible.
    c.Visible = true;
    return;
  }
  c.Visible = c.MarkedContent.back();
  c.MarkedContent.pop_back();
}

// A visibility expression: /And, /Or or /Not, then groups given by
// reference and nested expressions. nullopt when it is malformed, nests
// deeper than `depth` allows or has more operands than `budget` holds.
std::optional<bool> TPDFRenderer::ExpressionVisible(TPDFObject* expression, int depth, int& budget) const {
  auto* array = As<TPDFArray>(Resolve(expression));
  if (!array || array->GetCount() < 2 || depth <= 0) return std::nullopt;
  auto* op = As<TPDFName>(Resolve(array->GetItem(0)));
  if (!op) return std::nullopt;
  const std::string name = op->GetValue();
  if (name != "And" && name != "Or" && name != "Not") return std::nullopt;
  if (name == "Not" && array->GetCount() != 2) return std::nullopt;
  std::optional<bool> result;
  for (int i = 1; i < array->GetCount(); ++i) {
    // The budget is one count shared by all levels through the reference, while the depth shrinks
    // along each branch. Together they bound expressions that reach the same arrays again and
    // again.
    if (--budget < 0) return std::nullopt;
    TPDFObject* item = array->GetItem(i);
    std::optional<bool> value;
    auto* reference = As<reader::TPDFIndRef>(item);
    // A reference to a dictionary is a group; one to an array goes on as a nested expression,
    // which resolves it itself.
    if (reference && As<TPDFDictionary>(reference->Resolve())) {
      bool matched = false;
      value = GroupVisible(*reference, matched);
    } else {
      value = ExpressionVisible(item, depth - 1, budget);
    }
    // One bad operand spoils the whole expression, even where the operands before it had settled
    // the answer.
    if (!value) return std::nullopt;
    if (name == "Not") return !*value;
    // The first operand sets the result and the others are folded in: And over on, off, on goes
    // true, false, false.
    result = !result ? *value : (name == "And" ? *result && *value : *result || *value);
  }
  return result;
}

// Falls back from the expression to the /OCGs list with its policy /P when the expression is
// missing or malformed.
bool TPDFRenderer::IsOCMDVisible(TPDFDictionary& membership) const {
  // A visibility expression, when it can be read, decides alone.
  if (TPDFObject* expression = membership.GetValue("VE")) {
    int budget = kExpressionBudget;
    if (std::optional<bool> visible = ExpressionVisible(expression, kExpressionDepth, budget)) return *visible;
  }
  std::vector<const reader::TPDFIndRef*> groups;
  TPDFObject* ocgs = membership.GetValue("OCGs");
  // One group, or an array of them (also through a reference).
  auto* single = As<reader::TPDFIndRef>(ocgs);
  if (single && As<TPDFDictionary>(single->Resolve())) {
    groups.push_back(single);
  } else if (auto* array = As<TPDFArray>(Resolve(ocgs))) {
    for (TPDFObject* item : array->Items())
      if (auto* reference = As<reader::TPDFIndRef>(item)) groups.push_back(reference);
  }
  std::string policy = "AnyOn";
  if (auto* p = membership.Get<TPDFName>("P")) policy = p->GetValue();
  std::size_t on = 0;
  for (const reader::TPDFIndRef* group : groups) {
    bool matched = false;
    if (GroupVisible(*group, matched)) ++on;
  }
  // With two of three groups on, off is 1: AnyOn and AnyOff show the content, AllOn and AllOff
  // hide it.
  const std::size_t off = groups.size() - on;
  // A membership that names no group leaves its content as it is.
  if (groups.empty()) return true;
  if (policy == "AllOn") return off == 0;
  if (policy == "AnyOn") return on > 0;
  if (policy == "AllOff") return on == 0;
  if (policy == "AnyOff") return off > 0;
  // A policy with any other name hides the content.
  return false;
}

}  // namespace pdf::render
