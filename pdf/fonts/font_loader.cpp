#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/depth_guard.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/font_substitution.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"
#include "pdf/fonts/type3_rasterizer.h"

namespace pdf::fonts {

using TKind = TFontObject::TKind;

// The working values of one LoadFontDictionary call.
struct TPDFFontCollection::TLoad {
  TFontObjectPtr Font, Parent, Descriptor;
  TGlyphNames GlyphNames;
  TWidths Widths{};
  std::string FontName = "Arial";
  std::unique_ptr<TPDFFontRasterizer> Rasterizer;
  int EncodingKind = 0;
  std::string EncodingName;
  std::vector<TDifferenceItem> Differences;
  bool HasDifferences = false;
  std::vector<TDifferenceItem> SetAsideDifferences;
  bool SymbolicTrueType = false;
  bool NamedByEncoding = false;  // drawn by code, but its encoding names its Unicode texts
  bool Substituted = false;      // the glyph source is an installed font standing in
  bool GlyphsByUnicode = false;
  TWidths SubstituteAdvances{};
  int StandardIndex = 0;
  int Flags = 0;
  double Ascent = 0, Descent = 0, CapHeight = 0;
  std::array<int, 4> FontBox{};
  std::optional<TCIDWidths> CIDWidths;
  int VerticalOriginY = 880, VerticalAdvance = -1000;
  const TPDFWordPairList* CodeMap = nullptr;
  std::unique_ptr<TPDFWordPairList> OwnedCodeMap;
  int EncodingCMapIndex = -1;
  std::string EncodingCMapName, CIDSystemInfo, Panose, Subtype;
};

namespace {

constexpr int kMaxType0Depth = 2;
constexpr std::size_t kFontProgramSniff = 100;

std::optional<double> NumberOf(const TFontObjectPtr& o) {
  if (o && o->Is(TKind::Number)) return o->Number;
  return std::nullopt;
}

std::optional<std::string> NameOf(const TFontObjectPtr& o) {
  if (o && o->Is(TKind::Name)) return o->Text;
  return std::nullopt;
}

int EncodingKindOf(const std::string& name) {
  if (name == "MacRomanEncoding") return 1;
  if (name == "WinAnsiEncoding") return 2;
  if (name == "PDFDocEncoding") return 3;
  if (name == "MacExpertEncoding") return 4;
  return 0;
}

// A descriptor's /Ascent, /Descent or /CapHeight: thousandths, or a fraction of the em.
double MetricOf(const TFontObjectPtr& o) {
  const auto value = NumberOf(o);
  if (!value) return 0;
  return std::fabs(*value) <= 1 ? *value * 1000 : std::nearbyint(*value);
}

// The object number of an indirect reference, 0 for a direct object.
int ReferenceNumber(const TFontObjectPtr& raw) { return raw && raw->Is(TKind::Reference) ? raw->ObjectNumber : 0; }

std::span<const std::uint8_t> BytesOf(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

}  // namespace

void TPDFFontCollection::LoadFontDictionary(const TFontObjectPtr& fontObject, const TFontObjectPtr& parent) {
  // A Type0 font that names itself (or a Type0) as its descendant ends here.
  if (FLoadDepth >= kMaxType0Depth) return;
  base::TDepthGuard guard(FLoadDepth, kMaxType0Depth);
  TLoad load;
  load.Parent = parent;
  BuildEncodingNames(0, load.GlyphNames);
  load.Font = ResolveReference(fontObject);
  // Anything but a dictionary gives a record with the starting values.
  if (load.Font && load.Font->Is(TKind::Dictionary)) {
    ReadFontEntries(load);
    const bool cidFont = load.Subtype == "CIDFontType0" || load.Subtype == "CIDFontType2";
    if (cidFont) ReadCIDFontEntries(load);
    if (load.Subtype == "Type0") {
      const std::size_t recordsBefore = FFonts.size();
      LoadDescendant(load);
      if (load.HasDifferences) ApplyDifferences(load.GlyphNames, load.Differences);
      // A Type0 font without a descendant changes no other font's record.
      if (FFonts.size() == recordsBefore) return;
      TPDFFontCollectionData& record = *FFonts.back();
      record.Composite = true;
      FinishUnicode(record, load);
      return;
    }
    LoadFontProgram(load);
    SubstituteLastResort(load);
    if (load.HasDifferences) ApplyDifferences(load.GlyphNames, load.Differences);
    if (load.StandardIndex > 0) {
      GetStandardWidths(load.StandardIndex, load.GlyphNames, load.Widths);
      KeepBaseWidthsOfNotdef(load);
    }
    if (cidFont)
      ReadCIDMetrics(load);
    else
      ReadSimpleWidths(load);
  }
  FinishUnicode(AddRecord(load), load);
}

// The entries that every kind of font dictionary may carry.
void TPDFFontCollection::ReadFontEntries(TLoad& load) {
  const TFontObjectPtr& font = load.Font;
  if (auto d = ResolveReference(font->Get("FontDescriptor")); d && d->Is(TKind::Dictionary)) load.Descriptor = d;
  if (load.Descriptor)
    if (auto missing = NumberOf(ResolveReference(load.Descriptor->Get("MissingWidth")))) load.Widths.fill(*missing);
  if (auto name = NameOf(ResolveReference(font->Get("BaseFont")))) load.FontName = *name;
  ReadEncoding(load);
  BuildEncodingNames(load.EncodingKind, load.GlyphNames);
  ReadFontBox(load, font->Get("FontBBox"));
  if (auto subtype = NameOf(ResolveReference(font->Get("Subtype")))) load.Subtype = *subtype;
}

// /Encoding as a name, or as a dictionary with a base encoding and /Differences.
void TPDFFontCollection::ReadEncoding(TLoad& load) {
  auto encoding = ResolveReference(load.Font->Get("Encoding"));
  if (!encoding) return;
  if (encoding->Is(TKind::Name)) {
    load.EncodingName = encoding->Text;
  } else if (encoding->Is(TKind::Dictionary)) {
    if (auto base = NameOf(ResolveReference(encoding->Get("BaseEncoding")))) load.EncodingName = *base;
    if (auto differences = ResolveReference(encoding->Get("Differences"));
        differences && differences->Is(TKind::Array)) {
      load.HasDifferences = true;
      for (const TFontObjectPtr& item : differences->Items) {
        const TFontObjectPtr value = ResolveReference(item);
        if (auto number = NumberOf(value))
          load.Differences.emplace_back(static_cast<std::int64_t>(std::nearbyint(*number)));
        else if (auto name = NameOf(value))
          load.Differences.emplace_back(*name);
      }
    }
  }
  if (!load.EncodingName.empty()) load.EncodingKind = EncodingKindOf(load.EncodingName);
}

// A box of four numbers (llx lly urx ury) as left, top, right, bottom; a
// number that is missing keeps what was there.
void TPDFFontCollection::ReadFontBox(TLoad& load, const TFontObjectPtr& boxObject) const {
  const TFontObjectPtr box = ResolveReference(boxObject);
  if (!box || !box->Is(TKind::Array) || box->Items.size() != 4) return;
  const int slots[4] = {0, 3, 2, 1};
  for (int i = 0; i < 4; ++i)
    if (auto v = NumberOf(ResolveReference(box->Items[i])))
      load.FontBox[slots[i]] = static_cast<int>(std::nearbyint(*v));
}

// What a CIDFont adds: its character collection, the encoding CMap of its
// Type0 parent and the Panose class that guides substitution.
void TPDFFontCollection::ReadCIDFontEntries(TLoad& load) {
  const TFontObjectPtr& font = load.Font;
  if (auto info = ResolveReference(font->Get("CIDSystemInfo")); info && info->Is(TKind::Dictionary)) {
    auto text = [&](const char* key) {
      auto v = ResolveReference(info->Get(key));
      return v && v->Is(TKind::String) ? v->Text : std::string();
    };
    const auto supplement = NumberOf(ResolveReference(info->Get("Supplement")));
    load.CIDSystemInfo = text("Registry") + "-" + text("Ordering") + "-" +
                         (supplement ? std::to_string(static_cast<long long>(*supplement)) : std::string());
  }
  if (load.Parent) ReadEncodingCMap(load);
  if (!load.EncodingCMapName.empty() && load.EncodingCMapIndex < 0)
    load.EncodingCMapIndex = FCMaps.LoadPredefinedCMap(load.EncodingCMapName);
  if (load.Descriptor)
    if (auto style = ResolveReference(load.Descriptor->Get("Style")); style && style->Is(TKind::Dictionary))
      if (auto panose = ResolveReference(style->Get("Panose")); panose && panose->Is(TKind::String))
        load.Panose = panose->Text;
}

// The parent's /Encoding: a predefined CMap's name, or an embedded CMap.
void TPDFFontCollection::ReadEncodingCMap(TLoad& load) {
  const TFontObjectPtr& raw = load.Parent->Get("Encoding");
  auto encoding = ResolveReference(raw);
  if (!encoding) return;
  if (encoding->Is(TKind::Name)) {
    load.EncodingCMapName = encoding->Text;
    return;
  }
  if (!encoding->Is(TKind::Stream)) return;
  const std::string text = ReadStream(encoding, ReferenceNumber(raw));
  auto name = NameOf(ResolveReference(encoding->Get("CMapName")));
  if (!name) return;
  load.EncodingCMapName = *name;
  // Embedded CMaps are told apart by their stream, not by a name two files may share.
  const std::string key = raw && raw->Is(TKind::Reference) ? *name + "#" + std::to_string(raw->ObjectNumber) : *name;
  if (name->empty()) return;
  load.EncodingCMapIndex = FCMaps.AddCMapText(key, text);
  if (load.EncodingCMapIndex < 0) {
    load.EncodingCMapName.clear();
    return;
  }
  if (auto mode = NumberOf(ResolveReference(encoding->Get("WMode"))))
    FCMaps.StateWritingMode(load.EncodingCMapIndex, static_cast<int>(*mode));
}

// The glyph source of a simple font or a CIDFont, by subtype.
void TPDFFontCollection::LoadFontProgram(TLoad& load) {
  const std::string& subtype = load.Subtype;
  if (subtype == "Type1" || subtype == "MMType1" || subtype == "CIDFontType0") {
    if (load.Descriptor) ReadFontBox(load, load.Descriptor->Get("FontBBox"));
    LoadType1Family(load);
  } else if (subtype == "TrueType" || subtype == "CIDFontType2") {
    if (load.Descriptor) ReadFontBox(load, load.Descriptor->Get("FontBBox"));
    LoadTrueTypeFamily(load);
  } else if (subtype == "Type3" && LoadFontPrograms) {
    auto type3 = std::make_unique<TPDFType3Rasterizer>();
    type3->Load(
        load.Font, [this](const TFontObjectPtr& o) { return ResolveReference(o); },
        [this](const TFontObjectPtr& s, int r) { return ReadStream(s, r); });
    load.Rasterizer = std::move(type3);
  }
}

// A Type0 font's one descendant, loaded with the Type0 font as its parent.
void TPDFFontCollection::LoadDescendant(TLoad& load) {
  if (auto descendants = ResolveReference(load.Font->Get("DescendantFonts"));
      descendants && descendants->Is(TKind::Array) && descendants->Items.size() == 1)
    LoadFontDictionary(descendants->Items[0], load.Font);
}

// /FirstChar, /LastChar and /Widths of a simple font, over /MissingWidth.
void TPDFFontCollection::ReadSimpleWidths(TLoad& load) {
  const TFontObjectPtr& font = load.Font;
  const auto first = NumberOf(ResolveReference(font->Get("FirstChar")));
  const auto last = NumberOf(ResolveReference(font->Get("LastChar")));
  const auto widths = ResolveReference(font->Get("Widths"));
  if (!first || !last || !widths || !widths->Is(TKind::Array)) {
    FillUnlistedWidths(load);
    return;
  }
  double missing = 0;
  if (load.Descriptor)
    if (auto m = NumberOf(ResolveReference(load.Descriptor->Get("MissingWidth")))) missing = *m;
  load.Widths.fill(missing);
  const double lastCode = std::min(*last, 255.0);
  for (std::size_t i = 0; i < widths->Items.size(); ++i) {
    const double code = std::nearbyint(*first) + static_cast<double>(i);
    if (code > lastCode) break;
    if (code < 0) continue;
    const auto value = NumberOf(ResolveReference(widths->Items[i]));
    load.Widths[static_cast<std::size_t>(code)] = value.value_or(0);
  }
}

namespace {
// The advance of a named glyph in an embedded program, in thousandths of the
// text size; nothing when the program does not say.
std::optional<double> ProgramAdvance(TPDFFontRasterizer& rasterizer, const std::string& glyph) {
  if (auto* truetype = dynamic_cast<TPDFTrueTypeRasterizer2*>(&rasterizer)) {
    const int index = truetype->ChooseGlyph(glyph);
    if (index <= 0) return std::nullopt;
    return truetype->Parser().GetAdvanceWidth(index);
  }
  auto* type1 = dynamic_cast<TPDFType1Decoder*>(&rasterizer);
  if (!type1) return std::nullopt;
  const auto width = type1->GlyphAdvance(glyph);
  if (width && *width > 0) return width;
  return std::nullopt;
}
}  // namespace

// A simple font without /Widths: each glyph takes its advance from the
// embedded program, or else from the standard metrics when the font is one
// of the fourteen standard fonts (which a descriptor does not change).
void TPDFFontCollection::FillUnlistedWidths(TLoad& load) {
  if (load.Subtype == "Type3" || load.StandardIndex > 0) return;
  const int standard = StandardFontMatch(load.FontName);
  TPDFFontRasterizer* program = load.Substituted ? nullptr : load.Rasterizer.get();
  if (!program && standard == 0) return;
  for (std::size_t code = 0; code < 256; ++code) {
    const std::string& name = load.GlyphNames[code];
    if (name.empty() || name == ".notdef") continue;
    if (program)
      if (const auto own = ProgramAdvance(*program, name)) {
        load.Widths[code] = *own;
        continue;
      }
    if (standard > 0)
      if (const auto known = StandardGlyphWidth(standard, name)) load.Widths[code] = *known;
  }
}

// /DW, /W and /DW2 of a CIDFont, and the /CIDToGIDMap of a CIDFontType2.
void TPDFFontCollection::ReadCIDMetrics(TLoad& load) {
  const TFontObjectPtr& font = load.Font;
  auto resolve = [this](const TFontObjectPtr& o) { return ResolveReference(o); };
  const int dw = static_cast<int>(std::nearbyint(NumberOf(resolve(font->Get("DW"))).value_or(1000)));
  // The built-in Heisei table comes first; a /W of the font still overrides it.
  if (load.Subtype == "CIDFontType0" && load.FontName.starts_with("HeiseiKakuGo-W5")) {
    load.CIDWidths = LoadBuiltInCIDWidths(dw);
    const TCIDWidths own = ParseCIDWidths(resolve(font->Get("W")), dw, resolve);
    for (const auto& [first, piece] : own.Widths.Pieces())
      load.CIDWidths->Widths.Assign(first, piece.High, piece.Value);
  } else {
    load.CIDWidths = ParseCIDWidths(resolve(font->Get("W")), dw, resolve);
  }
  if (auto dw2 = resolve(font->Get("DW2")); dw2 && dw2->Is(TKind::Array) && dw2->Items.size() == 2)
    if (auto origin = NumberOf(resolve(dw2->Items[0]))) {
      load.VerticalOriginY = static_cast<int>(std::nearbyint(*origin));
      load.VerticalAdvance = static_cast<int>(std::nearbyint(NumberOf(resolve(dw2->Items[1])).value_or(-1000)));
    }
  // A CIDFontType0 whose program is a bare (not CID-keyed) CFF font, whose
  // glyphs have no CIDs of their own, reaches them through the map too.
  const auto* cff = dynamic_cast<const TPDFType1Decoder*>(load.Rasterizer.get());
  const bool bareCFF = load.Subtype == "CIDFontType0" && cff && !cff->IsCIDKeyed() && !load.Substituted;
  if (load.Subtype != "CIDFontType2" && !bareCFF) return;
  const TFontObjectPtr& raw = font->Get("CIDToGIDMap");
  if (auto map = resolve(raw)) {
    if (map->Is(TKind::Stream)) {
      load.OwnedCodeMap = LoadCIDToGIDMap(ReadStream(map, ReferenceNumber(raw)));
      load.CodeMap = load.OwnedCodeMap.get();
    } else if (map->Is(TKind::Name) && load.EncodingCMapName.empty() && !bareCFF) {
      load.EncodingCMapName = map->Text;
    }
  }
}

TPDFFontCollectionData& TPDFFontCollection::AddRecord(TLoad& load) {
  auto fresh = std::make_unique<TPDFFontCollectionData>();
  fresh->Widths = load.Widths;
  fresh->VerticalOriginY = load.VerticalOriginY;
  fresh->VerticalAdvance = load.VerticalAdvance;
  fresh->FontName = load.FontName;
  fresh->Rasterizer = std::move(load.Rasterizer);
  fresh->GlyphNames = load.GlyphNames;
  fresh->CIDWidths = load.CIDWidths;
  fresh->Ascent = load.Ascent;
  fresh->Descent = load.Descent;
  fresh->FontBox = load.FontBox;
  fresh->CodeMap = load.CodeMap;
  fresh->OwnedCodeMap = std::move(load.OwnedCodeMap);
  fresh->EncodingCMapIndex = load.EncodingCMapIndex;
  fresh->EncodingCMapName = load.EncodingCMapName;
  fresh->Vertical = FCMaps.IsVertical(load.EncodingCMapIndex, load.EncodingCMapName);
  fresh->CIDSystemInfo = load.CIDSystemInfo;
  fresh->Subtype = load.Subtype;
  fresh->GlyphsByUnicode = load.GlyphsByUnicode;
  fresh->SubstituteAdvances = load.SubstituteAdvances;
  FFonts.push_back(std::move(fresh));
  return *FFonts.back();
}

void TPDFFontCollection::FinishUnicode(TPDFFontCollectionData& record, TLoad& load) {
  std::string toUnicode;
  if (load.Font && load.Font->Is(TKind::Dictionary)) {
    const TFontObjectPtr& raw = load.Font->Get("ToUnicode");
    if (auto stream = ResolveReference(raw); stream && stream->Is(TKind::Stream))
      toUnicode = ReadStream(stream, ReferenceNumber(raw));
  }
  TGlyphNames names = load.GlyphNames;
  if (toUnicode.empty() && load.SymbolicTrueType && (!load.SetAsideDifferences.empty() || load.NamedByEncoding)) {
    BuildEncodingNames(load.EncodingKind, names);
    ApplyDifferences(names, load.SetAsideDifferences);
  }
  TUnicodeTexts texts;
  for (std::size_t code = 0; code < 256; ++code)
    texts[code] = std::u16string(1, static_cast<char16_t>(GlyphNameToUnicode(names[code])));
  if (!toUnicode.empty()) {
    bool oneByte = false;
    record.ToUnicodeRanges = ParseToUnicodeRanges(toUnicode, oneByte);
    texts = ApplyToUnicodeRanges(record.ToUnicodeRanges, texts);
    record.ToUnicodeIndex.Clear();
    for (std::size_t i = record.ToUnicodeRanges.size(); i-- > 0;)
      record.ToUnicodeIndex.Assign(record.ToUnicodeRanges[i].First, record.ToUnicodeRanges[i].Last,
                                   static_cast<std::uint32_t>(i));
  }
  record.UnicodeTexts = texts;
}

// /Differences that put .notdef at a code of a Latin standard font take the
// glyph away, not the advance: such a code (typically the space of a text
// that must not show its spaces) keeps the width of the glyph that the base
// encoding has there, rather than the width of an unknown glyph.
void TPDFFontCollection::KeepBaseWidthsOfNotdef(TLoad& load) {
  if (load.StandardIndex > 12) return;
  TGlyphNames base;
  BuildEncodingNames(load.EncodingKind, base);
  for (std::size_t code = 0; code < 256; ++code)
    if (load.GlyphNames[code] == ".notdef" && base[code] != ".notdef")
      if (const auto width = StandardGlyphWidth(load.StandardIndex, base[code])) load.Widths[code] = *width;
}

void TPDFFontCollection::LoadType1Family(TLoad& load) {
  auto resolve = [this](const TFontObjectPtr& o) { return ResolveReference(o); };
  if (load.Descriptor) {
    load.Ascent = MetricOf(resolve(load.Descriptor->Get("Ascent")));
    load.Descent = MetricOf(resolve(load.Descriptor->Get("Descent")));
    load.Flags = static_cast<int>(NumberOf(resolve(load.Descriptor->Get("Flags"))).value_or(0));
    LoadEmbeddedProgram(load, false);
    if (!load.Rasterizer && !load.EncodingCMapName.empty()) SubstituteCJK(load, false);
    return;
  }
  const int k = StandardFontMatch(load.FontName);
  if (k == 0) return;
  load.StandardIndex = k;
  load.Ascent = StandardFontRow(k).Ascent;
  load.Descent = StandardFontRow(k).Descent;
  if (k == 13) {
    load.EncodingKind = 5;
    BuildSymbolUnicodeNames(5, load.GlyphNames);
  }
  if (k == 14) BuildDingbatNames(load.GlyphNames);  // the font's own encoding, as for a symbolic font
  if (!LoadFontPrograms) return;
  auto truetype = std::make_unique<TPDFTrueTypeRasterizer2>();
  if (k == 14) {
    load.FontName = "RuskDingbats";
    const std::string data = GetDingbatsFontData();
    truetype->LoadFontData(BytesOf(data));
  } else {
    load.FontName = StandardFontRow(k).Substitute;
    if (!FInstalled) return;
    truetype->LoadSystemFontData(*FInstalled,
                                 SubstituteInstalledFont(load.FontName, load.Flags, FInstalled->Families(1)));
  }
  load.Rasterizer = std::move(truetype);
}

void TPDFFontCollection::LoadTrueTypeFamily(TLoad& load) {
  auto resolve = [this](const TFontObjectPtr& o) { return ResolveReference(o); };
  if (load.Descriptor) {
    load.Ascent = MetricOf(resolve(load.Descriptor->Get("Ascent")));
    load.Descent = MetricOf(resolve(load.Descriptor->Get("Descent")));
    load.CapHeight = MetricOf(resolve(load.Descriptor->Get("CapHeight")));
    if (!(load.Ascent >= load.Descent)) {
      load.Ascent = load.CapHeight - load.Ascent;
      load.Descent = -load.Descent;
    }
    load.Flags = static_cast<int>(NumberOf(resolve(load.Descriptor->Get("Flags"))).value_or(0));
  }
  if (load.Descriptor) LoadEmbeddedProgram(load, true);
  if (load.Rasterizer) return;
  if (!load.EncodingCMapName.empty()) SubstituteCJK(load, true);
}

namespace {

// The kinds of embedded font program, told apart by their first bytes.
enum class TProgramFormat { Unknown, TrueType, OpenTypeCFF, CFF, Type1 };

TProgramFormat DetectProgramFormat(std::string_view data) {
  const auto starts = [&](std::string_view prefix) { return data.starts_with(prefix); };
  using namespace std::string_view_literals;
  if (starts("\x00\x01\x00\x00"sv) || starts("true") || starts("ttcf") || starts("typ1"))
    return TProgramFormat::TrueType;
  if (starts("OTTO")) return TProgramFormat::OpenTypeCFF;
  if (starts("\x01\x00"sv)) return TProgramFormat::CFF;  // major version 1, minor 0
  if (starts("%!") || starts("\x80"sv)) return TProgramFormat::Type1;
  // A program behind a few bytes of something else, as some producers write.
  if (data.substr(0, kFontProgramSniff).find("!PS-AdobeFont") != std::string_view::npos) return TProgramFormat::Type1;
  return TProgramFormat::Unknown;
}

}  // namespace

// The descriptor's embedded program: the first of its font files that holds a
// program able to draw, whatever its key says it is. The family's own key
// comes first. A program that fails to read counts as absent, so that
// substitution draws the text.
void TPDFFontCollection::LoadEmbeddedProgram(TLoad& load, bool trueTypeFamily) {
  static constexpr const char* kType1Keys[] = {"FontFile3", "FontFile", "FontFile2"};
  static constexpr const char* kTrueTypeKeys[] = {"FontFile2", "FontFile3", "FontFile"};
  for (const char* key : trueTypeFamily ? kTrueTypeKeys : kType1Keys) {
    // Without font programs only the CFF data of a Type 1 font is read, for
    // its built-in encoding.
    if (!LoadFontPrograms && (trueTypeFamily || std::string_view(key) != "FontFile3")) continue;
    const TFontObjectPtr& raw = load.Descriptor->Get(key);
    const TFontObjectPtr stream = ResolveReference(raw);
    if (!stream || !stream->Is(TKind::Stream)) continue;
    const std::string data = ReadStream(stream, ReferenceNumber(raw));
    TProgramFormat format = DetectProgramFormat(data);
    if (format == TProgramFormat::Unknown) {
      const std::string_view k = key;
      format = k == "FontFile"    ? TProgramFormat::Type1
               : k == "FontFile2" ? TProgramFormat::TrueType
                                  : TProgramFormat::CFF;
    }
    if (format == TProgramFormat::Type1) {
      if (auto decoder = ReadType1Program(stream, data)) {
        if (load.EncodingName.empty() || (trueTypeFamily && (load.Flags & kSymbolic)))
          decoder->CopyBuiltInEncoding(load.GlyphNames);
        load.Rasterizer = std::move(decoder);
        return;
      }
      continue;
    }
    if (format == TProgramFormat::TrueType) {
      auto truetype = std::make_unique<TPDFTrueTypeRasterizer2>();
      truetype->LoadFontData(BytesOf(data));
      if (!truetype->Parser().IsUsable()) continue;
      if (!truetype->IsCFF()) {
        StartSymbolicTrueType(load, *truetype);
        load.Rasterizer = std::move(truetype);
        return;
      }
      format = TProgramFormat::OpenTypeCFF;  // an sfnt file of CFF outlines
    }
    auto decoder = std::make_unique<TPDFType1Decoder>();
    decoder->LoadCFF(BytesOf(data));
    if (!decoder->HasGlyphs()) continue;
    if (load.EncodingName.empty() && !(trueTypeFamily && format == TProgramFormat::OpenTypeCFF))
      decoder->CopyBuiltInEncoding(load.GlyphNames);
    load.Rasterizer = std::move(decoder);
    return;
  }
}

// A Type 1 program split by the stream's /Length1 and /Length2, or, when
// those don't lead to its charstrings, read whole (PFB or PFA); nullptr
// when neither way finds a charstring.
std::unique_ptr<TPDFType1Decoder> TPDFFontCollection::ReadType1Program(const TFontObjectPtr& stream,
                                                                       const std::string& data) const {
  auto length = [&](const char* key) {
    return static_cast<std::int64_t>(std::clamp(NumberOf(ResolveReference(stream->Get(key))).value_or(0), -1.0, 1e12));
  };
  auto decoder = std::make_unique<TPDFType1Decoder>();
  if (!data.starts_with('\x80') &&
      decoder->LoadFontFileStream(BytesOf(data), length("Length1"), length("Length2"), length("Length3"))) {
    decoder->ParseClearText();
    if (decoder->ParsePrivate()) return decoder;
  }
  decoder = std::make_unique<TPDFType1Decoder>();
  if (decoder->LoadType1File(BytesOf(data))) return decoder;
  return nullptr;
}

// A symbolic TrueType font shows code n through the glyph text "CID:" + n;
// its /Differences then only name the Unicode texts. So does a font flagged
// non-symbolic whose only cmap is the symbol one, as other readers draw it;
// its encoding still names its Unicode texts.
void TPDFFontCollection::StartSymbolicTrueType(TLoad& load, TPDFTrueTypeRasterizer2& truetype) const {
  load.NamedByEncoding = !(load.Flags & kSymbolic) && truetype.ReachedOnlyByCode();
  truetype.SetSymbolic(load.NamedByEncoding ? load.Flags | kSymbolic : load.Flags);
  if (!(load.Flags & kSymbolic) && !load.NamedByEncoding) return;
  load.SymbolicTrueType = true;
  for (std::size_t code = 0; code < 256; ++code) load.GlyphNames[code] = "CID:" + std::to_string(code);
  if (load.HasDifferences && !KeepSymbolicDifferences) {
    load.SetAsideDifferences = std::move(load.Differences);
    load.Differences.clear();
    load.HasDifferences = false;
  } else if (load.HasDifferences) {
    load.SetAsideDifferences = load.Differences;
  }
}

void TPDFFontCollection::SubstituteCJK(TLoad& load, bool trueTypeTable) {
  const TCMapCharset charset = ChooseCMapCharset(load.EncodingCMapName, load.CIDSystemInfo);
  if (load.EncodingCMapIndex < 0) load.EncodingCMapIndex = FCMaps.LoadPredefinedCMap(load.EncodingCMapName);
  if (charset.CodePage != 0) load.CodeMap = &GetCIDToUnicodeTable(charset.CodePage);
  if (!FInstalled) return;
  load.Substituted = true;
  load.GlyphsByUnicode = charset.CodePage == 0;
  int charSet = charset.CharSet;
  const std::string family = ChooseCJKFamily(trueTypeTable ? TCJKFamilyTable::TrueType : TCJKFamilyTable::Type1,
                                             load.FontName, load.Panose, load.Flags, charSet);
  load.Rasterizer = std::make_unique<TPDFSimpleTrueTypeRasterizer>(
      *FInstalled, SelectCJKFont(load.FontName, charSet, family, FInstalled->Families(charSet)));
}

void TPDFFontCollection::SubstituteLastResort(TLoad& load) {
  if (!LoadFontPrograms || load.Rasterizer || !FInstalled) return;
  load.Substituted = true;
  auto truetype = std::make_unique<TPDFTrueTypeRasterizer2>();
  truetype->LoadSystemFontData(*FInstalled,
                               SubstituteInstalledFont(load.FontName, load.Flags, FInstalled->Families(1)));
  if (truetype->IsCFF()) {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    decoder->LoadCFF(truetype->CFFBytes());
    load.Rasterizer = std::move(decoder);
    return;
  }
  if (load.HasDifferences) {
    ApplyDifferences(load.GlyphNames, load.Differences);
    load.HasDifferences = false;
    truetype->SetNamesFirst((load.Flags & kSymbolic) != 0);
  }
  truetype->ApplyInstalledWidths(load.GlyphNames, load.Widths);
  if (!load.Subtype.starts_with("CIDFont"))
    for (std::size_t code = 0; code < 256; ++code)
      if (const auto advance = ProgramAdvance(*truetype, load.GlyphNames[code]))
        load.SubstituteAdvances[code] = *advance;
  load.Rasterizer = std::move(truetype);
}

}  // namespace pdf::fonts
