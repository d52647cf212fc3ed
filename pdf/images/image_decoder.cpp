/*
 * Turns an image object or inline image into something that can be drawn: an encoded stream,
 * 24-bit pixels or packed one-bit rows, with 8-bit coverage beside them where a mask applies. Both
 * load methods end in ReadImageDictionary, which settles size, colour space and masks before the
 * filter chain runs, because the decoding steps read those fields. Byte filters rewrite the data
 * in turn; an image codec named in the chain runs after them and either fills the pixels itself or
 * hands packed bits to DecodeSamples. Drawing uses the encoded form and builds it first when
 * loading left none.
 */
#include "pdf/images/image_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/checked.h"
#include "pdf/images/ccitt_decoder.h"
#include "pdf/images/fax_codes.h"
#include "pdf/images/inline_image.h"
#include "pdf/images/run_length.h"
#include "pdf/images/jbig2_decoder.h"
#include "pdf/images/jbig2_regions.h"
#include "pdf/images/jpeg2000_bitmap.h"
#include "pdf/images/resolve.h"
#include "pdf/images/sample_converter.h"
#include "pdf/paint/color_space.h"
#include "pdf/paint/png_writer.h"
#include "pdf/reader/filters.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"
#include "pdf/reader/syntax.h"
#ifdef VAT_HAVE_JPEG
#include "pdf/paint/jpeg_image.h"
#endif

namespace pdf::images {

using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFName;
using reader::TPDFNumeric;
using reader::TPDFObject;
using reader::TPDFStream;

namespace {

// Bounds ReadColorSpace, which calls itself for an Indexed base and an ICC alternate. A colour
// space that refers back to itself stops here instead of using up the stack.
constexpr int kMaxColorSpaceDepth = 8;

// An object that isn't a name gives an empty string, so callers compare the result without testing
// the kind first.
std::string NameOf(const TPDFObject* object) {
  const auto* name = reader::As<TPDFName>(const_cast<TPDFObject*>(ResolveChain(object)));
  return name != nullptr ? name->GetValue() : std::string();
}

// Anything that doesn't resolve to a number gives the fallback. The result is a double, and
// callers that want an int clamp, round or truncate it themselves.
double NumberOf(const TPDFObject* object, double fallback) {
  const auto* number = reader::As<TPDFNumeric>(const_cast<TPDFObject*>(ResolveChain(object)));
  return number != nullptr ? number->GetValue() : fallback;
}

// Names without a short form pass through unchanged. ReadColorSpace calls this for image objects
// too, so /RGB is taken as DeviceRGB there as well as in inline images.
std::string ExpandColorName(const std::string& name) {
  if (name == "G") return "DeviceGray";
  if (name == "RGB") return "DeviceRGB";
  if (name == "CMYK") return "DeviceCMYK";
  if (name == "I") return "Indexed";
  return name;
}

// Leaves one spelling for the filter chain to test. Names not in the table, JBIG2Decode and
// JPXDecode among them, come back as they are.
std::string ExpandFilterName(const std::string& name) {
  static const std::pair<const char*, const char*> kShort[] = {
      {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},  {"LZW", "LZWDecode"}, {"Fl", "FlateDecode"},
      {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"}, {"JPEGDecode", "DCTDecode"}};
  for (const auto& [abbreviation, full] : kShort)
    if (name == abbreviation) return full;
  return name;
}

// A missing dictionary, a missing entry and an entry that isn't a number all give the fallback; a
// fraction is cut off towards zero.
int ParameterInt(const TPDFDictionary* parameters, std::string_view name, int fallback) {
  if (parameters == nullptr) return fallback;
  return static_cast<int>(NumberOf(parameters->GetValue(name), fallback));
}

// Only a boolean object counts: an entry holding the number 1 reads as false, as does a missing
// one.
bool ParameterBool(const TPDFDictionary* parameters, std::string_view name) {
  if (parameters == nullptr) return false;
  const auto* value =
      reader::As<reader::TPDFBoolean>(const_cast<TPDFObject*>(ResolveChain(parameters->GetValue(name))));
  return value != nullptr && value->GetValue();
}

}  // namespace

// The entries of an image dictionary, with inline abbreviations expanded.
struct TPDFImageDecoder::TImageDictionary {
  // Get dereferences this unchecked, so whoever fills the struct must set it.
  const TPDFDictionary* Dictionary = nullptr;
  bool Inline = false;
  // The full key wins over the short one. Short keys are tried for inline images only, so a stray
  // /W or /D in an image object isn't taken for a width or a decode array.
  const TPDFObject* Get(std::string_view full, std::string_view abbreviation) const {
    const TPDFObject* value = Dictionary->GetValue(full);
    if (value == nullptr && Inline && !abbreviation.empty()) value = Dictionary->GetValue(abbreviation);
    return ResolveChain(value);
  }
};

// The decoder's own manager is built even when the caller passes one, since the separation,
// DeviceN and Lab conversions use it directly while CMYK goes through FManager.
TPDFImageDecoder::TPDFImageDecoder(const paint::TPDFColorManager* manager, TImageServices* services)
    : FManager(manager), FServices(services), FOwnManager(std::make_unique<paint::TPDFSimpleColorManager>()) {
  if (FManager == nullptr) FManager = FOwnManager.get();
}

TPDFImageDecoder::~TPDFImageDecoder() = default;

// Takes the stream's raw data because the filters are run here: the image codecs need their
// compressed input, and each byte filter's output is charged to the budget.
void TPDFImageDecoder::LoadImageObject(const TPDFStream& stream) {
  TImageDictionary image{&stream.Dictionary(), false};
  ReadImageDictionary(image, stream.RawData());
}

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage& record) {
  // The record's texts become the dictionary of an image object.
  FInlineStructure = std::make_unique<reader::TPDFStructure>();
  // The structure is a member, not a local, because FColorSpaceArray may go on pointing at an
  // array made here after loading has finished.
  reader::TPDFStructure& structure = *FInlineStructure;
  TPDFDictionary* dictionary = structure.NewDictionary();
  dictionary->SetValue("Width", structure.NewNumeric(record.Width));
  dictionary->SetValue("Height", structure.NewNumeric(record.Height));
  dictionary->SetValue("BitsPerComponent", structure.NewNumeric(record.BitsPerComponent));
  if (record.ImageMask) dictionary->SetValue("ImageMask", structure.NewBoolean(true));
  // A colour space that is already an object wins over the text. Text starting with a bracket is
  // parsed as an array; other text is a bare name, so that "/G" and "G" both become DeviceGray.
  if (record.ColorSpaceObject != nullptr) {
    FInlineColorSpace = record.ColorSpaceObject;
  } else if (!record.ColorSpace.empty() && record.ColorSpace[0] == '[') {
    dictionary->SetValue("ColorSpace", structure.ParseObject(record.ColorSpace));
  } else if (!record.ColorSpace.empty()) {
    std::string name = record.ColorSpace[0] == '/' ? record.ColorSpace.substr(1) : record.ColorSpace;
    dictionary->SetValue("ColorSpace", structure.NewName(ExpandColorName(name)));
  }
  if (!record.Filter.empty()) dictionary->SetValue("Filter", structure.ParseObject(record.Filter));
  if (!record.DecodeParms.empty()) dictionary->SetValue("DecodeParms", structure.ParseObject(record.DecodeParms));
  if (!record.Decode.empty()) dictionary->SetValue("Decode", structure.ParseObject(record.Decode));
  // The keys written above are the full ones, yet the inline flag still matters: it makes
  // LoadMasks skip SMask and picks the inline rate when filter output is charged.
  TImageDictionary image{dictionary, true};
  ReadImageDictionary(image, record.Data);
}

// The order of the steps matters. Decode and the colour space come before ImageMask, which may
// replace both, and masks come before the filter chain, which asks FMaskKind how to read the
// samples.
void TPDFImageDecoder::ReadImageDictionary(const TImageDictionary& image, std::string data) {
  // Clamping before rounding keeps the value within an int, and two sides of 1e9 multiply to 1e18,
  // which still fits the 64-bit products below.
  FWidth = static_cast<int>(std::lround(std::clamp(NumberOf(image.Get("Width", "W"), 0), 0.0, 1e9)));
  FHeight = static_cast<int>(std::lround(std::clamp(NumberOf(image.Get("Height", "H"), 0), 0.0, 1e9)));
  FDecode.clear();
  if (const auto* decode = reader::As<TPDFArray>(const_cast<TPDFObject*>(image.Get("Decode", "D")))) {
    for (int i = 0; i < decode->GetCount(); ++i) FDecode.push_back(NumberOf(decode->GetItem(i), 0));
  }
  ReadColorSpace(FInlineColorSpace != nullptr ? FInlineColorSpace : image.Get("ColorSpace", "CS"), 0);
  // A missing entry gives 0, which DecodeSamples refuses. The fax and JBIG2 paths set the depth to
  // 1 themselves before they call it.
  FBitsPerComponent = static_cast<int>(NumberOf(image.Get("BitsPerComponent", "BPC"), 0));
  const auto* imageMask = reader::As<reader::TPDFBoolean>(const_cast<TPDFObject*>(image.Get("ImageMask", "IM")));
  if (imageMask != nullptr && imageMask->GetValue()) {
    // an image mask has one bit per sample whatever the dictionary says
    FBitsPerComponent = 1;
    // In an explicit mask a 0 sample paints, while TakeMaskCoverage treats white as opaque, so the
    // sense is swapped. A mask without Decode gets [1 0], which turns its 0 bits into white; one
    // that had [1 0] gets the default.
    if (FIsMask) {
      FColorSpace = "DeviceGray";
      bool inverted = DecodeInverted();
      FDecode = inverted ? std::vector<double>{} : std::vector<double>{1, 0};
    } else {
      FMaskKind = TMaskKind::Stencil;
    }
  }
  // A one-bit mask of another image is averaged down once decoded.
  const bool bilevelMask = FIsMask && FBitsPerComponent == 1 && FColorSpace == "DeviceGray";
  // Tested on the dictionary's numbers before any mask or filter runs, so an oversized image costs
  // no decoding.
  if (static_cast<std::uint64_t>(FWidth) * static_cast<std::uint64_t>(FHeight) >
      (bilevelMask ? kMaxBilevelMaskPixels : kMaxPixels)) {
    FAllocFailed = true;
    return;
  }
  // The added unit makes an image smaller than kPixelsPerUnit cost something too, so that many
  // tiny images still add up.
  base::Charge(FBudget, static_cast<std::uint64_t>(FWidth) * static_cast<std::uint64_t>(FHeight) / kPixelsPerUnit + 1);
  // Masks of a mask are ignored. This also ends the recursion when a mask names itself or its
  // parent image as its own mask.
  if (!FIsMask) LoadMasks(image);
  DecodeFilterChain(image, std::move(data));
}

// Only a Decode array that starts with exactly 1 0 counts as inverted. For a stencil the answer is
// reversed, because decoded bits must be 1 where the mask paints and a stencil paints its 0
// samples: without Decode the result is true, and a 0 bit becomes 1.
bool TPDFImageDecoder::DecodeInverted() const {
  bool inverted = FDecode.size() >= 2 && FDecode[0] == 1 && FDecode[1] == 0;
  return FMaskKind == TMaskKind::Stencil ? !inverted : inverted;
}

// Reduces a colour space to a family name in FColorSpace plus the side data that family needs. An
// array of an unknown family, or one too short, leaves FColorSpace as it was, which is why the
// nested calls clear it first to see whether anything was found.
void TPDFImageDecoder::ReadColorSpace(const TPDFObject* object, int depth) {
  if (depth > kMaxColorSpaceDepth || object == nullptr) return;
  object = ResolveChain(object);
  if (object == nullptr) return;
  if (object->Kind() == reader::TPDFKind::Name) {
    FColorSpace = ExpandColorName(NameOf(object));
    return;
  }
  const auto* array = reader::As<TPDFArray>(const_cast<TPDFObject*>(object));
  if (array == nullptr || array->GetCount() == 0) return;
  std::string family = ExpandColorName(NameOf(array->GetItem(0)));
  // Calibrated spaces are treated as the device space with as many components; their white point
  // and gamma aren't read.
  if (family == "DeviceGray" || family == "CalGray") {
    FColorSpace = "DeviceGray";
  } else if (family == "DeviceRGB" || family == "CalRGB") {
    FColorSpace = "DeviceRGB";
  } else if (family == "DeviceCMYK") {
    FColorSpace = "DeviceCMYK";
  } else if (family == "Indexed" && array->GetCount() >= 4) {
    std::string saved = FColorSpace;
    // Cleared so that an unreadable base gives an empty name instead of a leftover one.
    // IndexedTable then fills the table with black.
    FColorSpace.clear();
    ReadColorSpace(array->GetItem(1), depth + 1);
    FBaseColorSpace = FColorSpace;
    if (FBaseColorSpace == "Indexed") FBaseColorSpace.clear();  // an Indexed base can't be Indexed
    const TPDFObject* hival = ResolveChain(array->GetItem(2));
    // A hival that isn't a number becomes -1, which IndexedTable answers with an all-black table.
    FHiVal = reader::As<TPDFNumeric>(const_cast<TPDFObject*>(hival)) != nullptr
                 ? static_cast<int>(std::lround(NumberOf(hival, -1)))
                 : -1;
    // The lookup table may be a string or a stream; either way FLookup holds its plain bytes, and
    // IndexedTable checks its length entry by entry.
    const TPDFObject* lookup = ResolveChain(array->GetItem(3));
    if (const auto* text = reader::As<reader::TPDFString>(const_cast<TPDFObject*>(lookup))) {
      FLookup = text->GetValue();
    } else if (const auto* stream = reader::As<TPDFStream>(const_cast<TPDFObject*>(lookup))) {
      FLookup = stream->GetDecodedData();
    }
    // Set only now, since the nested call used the same field for the base.
    FColorSpace = "Indexed";
  } else if (family == "ICCBased" && array->GetCount() >= 2) {
    const auto* stream = reader::As<TPDFStream>(const_cast<TPDFObject*>(ResolveChain(array->GetItem(1))));
    if (stream != nullptr) {
      std::string profile = stream->GetDecodedData();
      // The profile is only stored here. Samples are decoded in a device or alternate space first,
      // and DecodeFilterChain applies the profile to the finished pixels.
      FICCProfile.assign(profile.begin(), profile.end());
      std::string before = FColorSpace;
      FColorSpace.clear();
      if (const TPDFObject* alternate = stream->Dictionary().GetValue("Alternate"))
        ReadColorSpace(alternate, depth + 1);
      // Without a usable alternate, the component count N picks the device space: 1 gray, 3 RGB, 4
      // CMYK. Any other count brings back the name known before this array was read.
      if (FColorSpace.empty() || FColorSpace == "Indexed") {
        int n = static_cast<int>(NumberOf(stream->Dictionary().GetValue("N"), 0));
        FColorSpace = n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : n == 4 ? "DeviceCMYK" : before;
      }
    }
  } else if (family == "Lab") {
    FColorSpace = "Lab";
  } else if (family == "Separation") {
    FColorSpace = "Separation";
  } else if (family == "DeviceN") {
    FColorSpace = "DeviceN";
    // The number of colorants is also the number of samples a pixel, which Components uses to size
    // the rows.
    if (const auto* names = reader::As<TPDFArray>(const_cast<TPDFObject*>(ResolveChain(array->GetItem(1)))))
      FDeviceNCount = names->GetCount();
  }
  // These families are converted later from the array's own entries, so the array is kept. Indexed
  // fails the test on purpose of the data flow: for a Lab or DeviceN base, the nested call has
  // already stored the base's array, and that one must stay.
  if (FColorSpace == "Lab" || FColorSpace == "Separation" || FColorSpace == "DeviceN") FColorSpaceArray = array;
}

// An SMask that decodes takes precedence over Mask, and a failed SMask falls back to it. A stencil
// has its kind set before this call and returns at once.
void TPDFImageDecoder::LoadMasks(const TImageDictionary& image) {
  if (FMaskKind != TMaskKind::None) return;
  auto decodeChild = [&](const TPDFObject* value) -> std::unique_ptr<TPDFImageDecoder> {
    const auto* stream = reader::As<TPDFStream>(const_cast<TPDFObject*>(ResolveChain(value)));
    if (stream == nullptr) return nullptr;
    auto child = std::make_unique<TPDFImageDecoder>(FManager);
    child->FIsMask = true;
    // The mask draws on the same budget as its image, and must be given it before loading, which
    // is when the charges are made.
    child->FBudget = FBudget;
    child->LoadImageObject(*stream);
    // A child that ended with neither pixels nor bits has nothing to average, so it counts as no
    // mask.
    if (!child->FDecoded || (child->FPixels.Width() <= 0 && child->FBilevel.empty())) return nullptr;
    return child;
  };
  std::unique_ptr<TPDFImageDecoder> child;
  if (!image.Inline) {
    if ((child = decodeChild(image.Dictionary->GetValue("SMask")))) {
      FMaskKind = TMaskKind::SoftMask;
    }
  }
  if (!child) {
    const TPDFObject* mask = image.Get("Mask", "");
    if (const auto* key = reader::As<TPDFArray>(const_cast<TPDFObject*>(mask))) {
      // The low and high bounds are stored as they come. Their number can only be judged against
      // the component count, which ApplyColorKey does once the raw samples are there.
      for (int i = 0; i < key->GetCount(); ++i) FColorKey.push_back(NumberOf(key->GetItem(i), 0));
      FMaskKind = TMaskKind::ColorKey;
      return;
    }
    if ((child = decodeChild(mask))) FMaskKind = TMaskKind::MaskImage;
  }
  // Coverage is copied out of the child, which is freed at the end of this method.
  if (child) TakeMaskCoverage(*child);
}

void TPDFImageDecoder::TakeMaskCoverage(const TPDFImageDecoder& mask) {
  // The coverage is the mask's gray (white opaque), averaged over blocks of
  // step x step pixels when the mask is finer than the limit.
  const bool bilevel = !mask.FBilevel.empty();
  // A one-bit mask has no FPixels, so its size comes from the fields that sized its packed rows.
  const int width = bilevel ? mask.FWidth : mask.FPixels.Width();
  const int height = bilevel ? mask.FHeight : mask.FPixels.Height();
  if (width <= 0 || height <= 0) return;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Finds the smallest step whose blocks bring the mask within the limit. A mask of five times
  // kMaxMaskPixels gets step 3: 2 x 2 blocks would allow only four times the limit, 3 x 3 blocks
  // allow nine.
  int step = 1;
  while (pixels > kMaxMaskPixels * static_cast<std::uint64_t>(step) * static_cast<std::uint64_t>(step)) ++step;
  // Rounded up so that a remainder gets a narrower cell of its own: a width of 10 with step 4
  // gives 3 cells, covering 4, 4 and 2 pixels.
  FMaskWidth = (width + step - 1) / step;
  FMaskHeight = (height + step - 1) / step;
  FMaskBitmap.assign(static_cast<std::size_t>(FMaskWidth) * FMaskHeight, 0);
  const std::size_t bilevelRow = (static_cast<std::size_t>(width) + 7) / 8;
  // One sum a cell, cleared for each band, lets the mask be read row by row in memory order
  // without a second full-size buffer.
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(FMaskWidth));
  for (int band = 0; band < FMaskHeight; ++band) {
    std::fill(sums.begin(), sums.end(), 0);
    const int top = band * step, bottom = std::min(height, top + step);
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row =
          bilevel ? mask.FBilevel.data() + static_cast<std::size_t>(y) * bilevelRow : mask.FPixels.Row(y);
      for (int cell = 0, x = 0; cell < FMaskWidth; ++cell) {
        std::uint32_t sum = 0;
        // The position x runs on from one cell to the next. A set bit counts as 255 and a stored
        // pixel gives its middle byte, so both kinds of mask add up on the same scale.
        for (const int end = std::min(width, x + step); x < end; ++x)
          sum += bilevel ? (row[x >> 3] >> (7 - (x & 7)) & 1) * 255u : row[x * 3 + 1];
        sums[static_cast<std::size_t>(cell)] += sum;
      }
    }
    std::uint8_t* out = FMaskBitmap.data() + static_cast<std::size_t>(band) * FMaskWidth;
    for (int x = 0; x < FMaskWidth; ++x) {
      const int left = x * step, right = std::min(width, left + step);
      // Counts the pixels really present, since cells at the right and bottom edges may be
      // smaller. Adding half the count rounds to nearest: one white pixel in a block of four gives
      // (255 + 2) / 4 = 64.
      const auto count = static_cast<std::uint32_t>(std::max(1, (right - left) * (bottom - top)));
      out[x] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(x)] + count / 2) / count);
    }
  }
}

// Gathers the filter names and their parameters, runs the byte filters in order and leaves an
// image codec for last. A name that matches none of the branches leaves the data unchanged.
void TPDFImageDecoder::DecodeFilterChain(const TImageDictionary& image, std::string data) {
  std::vector<std::string> filters;
  std::vector<const TPDFDictionary*> parameters;
  const TPDFObject* filter = image.Get("Filter", "F");
  const TPDFObject* parms = image.Get("DecodeParms", "DP");
  if (const auto* list = reader::As<TPDFArray>(const_cast<TPDFObject*>(filter))) {
    for (int i = 0; i < list->GetCount(); ++i) filters.push_back(ExpandFilterName(NameOf(list->GetItem(i))));
  } else if (filter != nullptr) {
    filters.push_back(ExpandFilterName(NameOf(filter)));
  }
  const auto* parmList = reader::As<TPDFArray>(const_cast<TPDFObject*>(parms));
  // Keeps parameters in step with filters. A lone dictionary belongs to the first filter, and a
  // list shorter than the filters gives null for the rest, which the Parameter helpers read as the
  // defaults.
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const TPDFObject* entry =
        parmList != nullptr
            ? (static_cast<int>(i) < parmList->GetCount() ? parmList->GetItem(static_cast<int>(i)) : nullptr)
            : (i == 0 ? parms : nullptr);
    parameters.push_back(reader::As<TPDFDictionary>(const_cast<TPDFObject*>(ResolveChain(entry))));
  }
  std::string final;
  const TPDFDictionary* finalParameters = nullptr;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string& name = filters[i];
    const TPDFDictionary* p = parameters[i];
    if (name == "FlateDecode") {
      if (p == nullptr) {
        data = reader::FlateDecompressText(data);
      } else {
        reader::TPDFFlateParms fp{ParameterInt(p, "Predictor", 1), ParameterInt(p, "Colors", 1),
                                  ParameterInt(p, "BitsPerComponent", 8), ParameterInt(p, "Columns", 1)};
        data = reader::FlateDecodePredicted(data, fp);
      }
    } else if (name == "LZWDecode") {
      reader::TPDFLZWDecompressor lzw;
      lzw.EarlyChange = ParameterInt(p, "EarlyChange", 1) == 1;
      // The fallback of 0 marks a missing Predictor and takes the plain path; an explicit 1 or
      // more goes through the decoder that knows about rows and columns.
      if (ParameterInt(p, "Predictor", 0) < 1) {
        data = lzw.Decode(data);
      } else {
        reader::TPDFLZWParms lp{ParameterInt(p, "Predictor", 1), ParameterInt(p, "Colors", 1),
                                ParameterInt(p, "BitsPerComponent", 8), ParameterInt(p, "Columns", 1)};
        data = lzw.DecodeWithParms(data, lp);
      }
    } else if (name == "RunLengthDecode") {
      data = RunLengthDecodeText(data);
    } else if (name == "ASCIIHexDecode") {
      // The hex reader is the one used for string objects, so the data is given the angle brackets
      // that such a string has.
      data.insert(data.begin(), '<');
      data += '>';
      data = reader::HexStringToBytes(data);
    } else if (name == "ASCII85Decode") {
      data = reader::ASCII85DecodeText(data);
    } else if (name == "DCTDecode" || name == "CCITTFaxDecode" || name == "JBIG2Decode" || name == "JPXDecode") {
      // Codecs are only noted here, with their parameters. The data stays compressed until the
      // chain has ended, and the charge below is skipped because nothing has been expanded yet.
      final = name;
      finalParameters = p;
    }
    // A few compressed bytes may inflate to hundreds of megabytes for an
    // image of one pixel.
    if (name != final) base::Charge(FBudget, data.size() / (image.Inline ? kInlineBytesPerUnit : kDecodedBytesPerUnit));
  }
  if (final.empty()) {
    DecodeSamples(data);
  } else if (final == "DCTDecode") {
    DecodeDCT(std::move(data));
  } else if (final == "JPXDecode") {
    DecodeJPX(data);
  } else if (final == "JBIG2Decode") {
    DecodeJBIG2(data, finalParameters);
  } else {
    DecodeCCITT(data, finalParameters);
  }
  // Leaves early on failure and for a codec path that already stored an encoded stream, as there
  // are no pixels or bits left to treat.
  if (!FDecoded || !FEncoded.empty() || (FPixels.Width() <= 0 && FBilevel.empty())) return;
  // The profile is applied to raw samples and JPEG pixels only. Images kept at one bit a pixel
  // have no FPixels and are passed over as well.
  const bool sampled = final.empty() || final == "DCTDecode";
  if (sampled && !FICCProfile.empty() && FServices != nullptr && FPixels.Width() > 0)
    FServices->ApplyICCProfile(FPixels, FICCProfile);
  // A mask stops here because its parent reads the pixels or bits directly and has no use for a
  // PNG.
  if (FIsMask) return;
  if (FMaskKind == TMaskKind::Stencil) {
    EncodeStencil();
  } else if (final.empty() && FMaskKind == TMaskKind::None && !FKeepEncoded && FPixels.Width() > 0) {
    EncodeDecoded();
  }
}

void TPDFImageDecoder::EncodeDecoded() {
  // Unmasked pixels are kept only as PNG, which bounds what a page's image
  // cache holds.
  paint::TPNGWriter writer(FPixels.View());
  FEncoded = writer.Save();
  FEncodedKind = TEncodedKind::Png;
  // Once the pixels are dropped, ComposeForDrawing returns an empty image for this decoder. A
  // caller that needs pixels later must have FKeepBitmap set before loading.
  if (!FKeepBitmap) FPixels = paint::TPixelImage();
}

void TPDFImageDecoder::EncodeStencil() {
  // A one-bit PNG, set where the mask paints: its palette is recoloured in
  // the fill colour at each draw. The bits stay for fills with a pattern.
  FEncoded = EncodeBilevelPng(FBilevel, FWidth, FHeight, {0, 0, 0}, {255, 255, 255});
  FEncodedKind = TEncodedKind::Png;
}

// Samples a pixel as stored in raw data, which sizes the rows. A stencil has one whatever colour
// space its dictionary names, and so has a space that isn't recognised.
std::size_t TPDFImageDecoder::Components() const {
  if (FMaskKind == TMaskKind::Stencil) return 1;
  if (FColorSpace == "DeviceRGB" || FColorSpace == "Lab") return 3;
  if (FColorSpace == "DeviceCMYK") return 4;
  if (FColorSpace == "DeviceN") return static_cast<std::size_t>(std::max(FDeviceNCount, 1));
  return 1;
}

// Turns unfiltered samples into either packed bits or 24-bit pixels. The JBIG2 and fax paths end
// here too, with rows they have packed in the same layout, so Decode, palettes and colour keys
// work alike for them.
void TPDFImageDecoder::DecodeSamples(const std::string& input) {
  FDecoded = true;
  const int bits = FBitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    FDecoded = false;
    return;
  }
  const std::size_t components = Components();
  // The product is checked because a size that wrapped round would be too small for the rows
  // addressed later.
  const std::size_t perRow = base::CheckedMul<std::size_t>(components, static_cast<std::size_t>(FWidth));
  // Each row starts on a byte boundary: three RGB pixels of 4 bits are 9 samples or 36 bits, which
  // take 5 bytes.
  const std::size_t rowBytes = bits == 16 ? perRow * 2 : (perRow * bits + 7) / 8;
  std::string data = input;
  // Makes the data exactly as long as the image needs. Missing bytes become zeros and surplus ones
  // are dropped, so the row loops need no bounds test.
  data.resize(base::CheckedMul<std::size_t>(rowBytes, static_cast<std::size_t>(FHeight)), '\0');
  const bool inverted = DecodeInverted();
  const std::string& space = FMaskKind == TMaskKind::Stencil ? std::string("DeviceGray") : FColorSpace;
  if (bits == 1 && space == "DeviceGray") {
    // One-bit gray and stencil masks stay one bit a pixel: a page-sized scan
    // would need 24 times the memory as colour.
    FBilevel.assign(data.begin(), data.end());
    if (inverted)
      for (std::uint8_t& byte : FBilevel) byte = static_cast<std::uint8_t>(~byte);
    // The key is compared with the samples as stored, so it gets the data and not FBilevel, which
    // may have been inverted.
    if (FMaskKind == TMaskKind::ColorKey) ApplyColorKey(data);
    return;
  }
  try {
    FPixels = paint::TPixelImage(FWidth, FHeight, 0);
  } catch (const std::exception&) {
    FAllocFailed = true;
    return;
  }
  TSampleConverter converter(bits, components, *FManager, *FOwnManager);
  // 256-entry tables for indexed and separation spaces
  if (space == "Indexed") {
    converter.Table = IndexedTable();
  } else if (space == "Separation" && FColorSpaceArray != nullptr) {
    paint::TPDFSeparationColorSpace separation(*FOwnManager);
    separation.LoadFromArray(*FColorSpaceArray);
    // Entry i is the colour of an 8-bit sample i, a tint of i / 255; entry 51, for instance, is
    // the tint 0.2. The transform thus runs 256 times and not once a pixel.
    for (int i = 0; i < 256; ++i) converter.Table.push_back(separation.SetTint(i / 255.0));
  }
  if (space == "DeviceN" && FColorSpaceArray != nullptr) {
    converter.DeviceN = std::make_unique<paint::TPDFDeviceNColorSpace>(*FOwnManager);
    converter.DeviceN->LoadFromArray(*FColorSpaceArray);
    // With several colorants no small table covers every combination, so tints are worked out
    // during conversion, and the converter gets the budget and the cost of one tint to charge for
    // them.
    converter.Budget = FBudget;
    converter.TintCost = converter.DeviceN->TintCost();
    // One colorant has at most 256 tints: a table, as for a separation.
    if (components == 1) {
      for (int i = 0; i < 256; ++i) converter.Table.push_back(converter.DeviceN->SetTints({i / 255.0}));
      // With the table filled, the choice of kind below takes this space for a separation, so the
      // DeviceN object is no longer needed.
      converter.DeviceN.reset();
    }
  }
  if (space == "Lab" && FColorSpaceArray != nullptr) {
    converter.Lab = std::make_unique<paint::TPDFLabColorSpace>();
    converter.Lab->LoadFromArray(*FColorSpaceArray);
  }
  using TKind = TSampleConverter::TKind;
  // The test for a filled table stands before the one for DeviceN, so that a single colorant takes
  // the table path. A separation given without its array has no table and ends as Unknown.
  converter.Kind = space == "DeviceGray"                                                       ? TKind::Gray
                   : space == "DeviceRGB"                                                      ? TKind::Rgb
                   : space == "DeviceCMYK"                                                     ? TKind::Cmyk
                   : space == "Indexed"                                                        ? TKind::Indexed
                   : (space == "Separation" || space == "DeviceN") && !converter.Table.empty() ? TKind::Separation
                   : converter.DeviceN                                                         ? TKind::DeviceN
                   : converter.Lab                                                             ? TKind::Lab
                                                                                               : TKind::Unknown;
  // an unsupported space leaves a black image of the right size
  if (converter.Kind != TKind::Unknown) {
    // Lab samples are read against the space's own ranges, and indices map
    // through a table of their own.
    if (converter.Kind == TKind::Indexed) {
      converter.IndexDecode = IndexDecodeTable(FDecode, bits);
    } else if (converter.Kind != TKind::Lab) {
      converter.Decode = DecodeTables(FDecode, converter.Components);
    }
    // Rows past the end of the data hold only the zeros it was extended
    // with: the first of them is converted and the others copy it, so that
    // a short stream under a large image costs a copy a row.
    const std::size_t firstEmptyRow = rowBytes == 0 ? 0 : (input.size() + rowBytes - 1) / rowBytes;
    const std::size_t rowSize = paint::TPixelImage::StrideFor(FWidth);
    try {
      for (int y = 0; y < FHeight; ++y) {
        // With rows of 100 bytes and 250 bytes of input, firstEmptyRow is 3: row 2 is part data
        // and part zeros, row 3 is converted from zeros, and rows from 4 on copy row 3.
        if (static_cast<std::size_t>(y) > firstEmptyRow) {
          if (rowSize != 0) std::memcpy(FPixels.Row(y), FPixels.Row(static_cast<int>(firstEmptyRow)), rowSize);
          continue;
        }
        converter.ConvertRow(
            reinterpret_cast<const std::uint8_t*>(data.data()) + static_cast<std::size_t>(y) * rowBytes, FPixels.Row(y),
            FWidth);
      }
      // The converter has already given most spaces their final colours. This call acts on an
      // Indexed image with a Lab base, whose table still holds plain Lab bytes.
      ConvertToSpace(true);
    } catch (const std::exception&) {
      // what was decoded so far stays and can be drawn
    }
  }
  if (FMaskKind == TMaskKind::ColorKey) ApplyColorKey(data);
}

// Builds a coverage of the image's own size from the raw samples: 0 where each component lies
// within its bounds, 255 elsewhere. The data must already be extended to full rows, as
// DecodeSamples does before calling.
void TPDFImageDecoder::ApplyColorKey(const std::string& data) {
  const std::size_t components = Components();
  const int bits = FBitsPerComponent;
  // A key needs two bounds a component, so an RGB image with fewer than six numbers is drawn
  // without one. Samples of 16 bits aren't keyed either.
  if (FColorKey.size() < components * 2 || bits > 8) {
    // a key this decoder can't apply: the image draws unkeyed
    FMaskKind = TMaskKind::None;
    return;
  }
  const std::size_t perRow = components * static_cast<std::size_t>(FWidth);
  const std::size_t rowBytes = (perRow * bits + 7) / 8;
  FMaskWidth = FWidth;
  FMaskHeight = FHeight;
  FMaskBitmap.assign(static_cast<std::size_t>(FWidth) * FHeight, 255);
  for (int y = 0; y < FHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(data.data()) + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < FWidth; ++x) {
      bool keyed = true;
      for (std::size_t c = 0; c < components && keyed; ++c) {
        // One component outside its bounds is enough to keep the pixel. With the key [250 255 250
        // 255 250 255], the sample 252 255 250 becomes transparent and 252 255 249 stays opaque.
        int v = RawSample(row, static_cast<std::size_t>(x) * components + c, bits);
        keyed = v >= FColorKey[2 * c] && v <= FColorKey[2 * c + 1];
      }
      if (keyed) FMaskBitmap[static_cast<std::size_t>(y) * FWidth + x] = 0;
    }
  }
}

std::vector<paint::TColor> TPDFImageDecoder::IndexedTable() {
  // Each index is clamped to hival; a negative hival or a lookup too short
  // for an entry gives black. A Lab base is converted afterwards.
  std::vector<paint::TColor> table(256, 0);
  std::unique_ptr<paint::TPDFDeviceNColorSpace> deviceN;
  std::vector<double> tints;
  // For a DeviceN base, FColorSpaceArray holds the base's array and not the Indexed one, so it can
  // be loaded directly.
  if (FBaseColorSpace == "DeviceN" && FColorSpaceArray != nullptr && FDeviceNCount > 0) {
    deviceN = std::make_unique<paint::TPDFDeviceNColorSpace>(*FOwnManager);
    deviceN->LoadFromArray(*FColorSpaceArray);
    tints.resize(static_cast<std::size_t>(FDeviceNCount));
  }
  // Lab entries are copied as if they were RGB: L lands in the red byte, a in green and b in blue,
  // which is where ConvertToSpace looks for them.
  const bool rgb = FBaseColorSpace == "DeviceRGB" || FBaseColorSpace == "Lab";
  const bool gray = FBaseColorSpace == "DeviceGray";
  const bool cmyk = FBaseColorSpace == "DeviceCMYK";
  auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(FLookup[at]); };
  for (int i = 0; i < 256; ++i) {
    // With a hival of 3, indices 4 to 255 all take entry 3.
    const int index = std::min(i, FHiVal);
    if (index < 0) continue;
    const std::size_t entry = static_cast<std::size_t>(index);
    if (rgb && entry * 3 + 3 <= FLookup.size()) {
      // Red is the low byte of a colour: lookup bytes 0x10 0x20 0x30 give 0x302010.
      table[i] = byteAt(entry * 3) | byteAt(entry * 3 + 1) << 8 | byteAt(entry * 3 + 2) << 16;
    } else if (gray && entry < FLookup.size()) {
      // The multiplication repeats the byte in all three channels, so 0x80 gives 0x808080.
      table[i] = byteAt(entry) * 0x010101u;
    } else if (cmyk && entry * 4 + 4 <= FLookup.size()) {
      const std::size_t at = entry * 4;
      paint::TPDFRGBValue value = FManager->CMYKToRGB(
          {byteAt(at) / 255.0, byteAt(at + 1) / 255.0, byteAt(at + 2) / 255.0, byteAt(at + 3) / 255.0});
      table[i] = static_cast<paint::TColor>(paint::UnitToByte(value.r) | paint::UnitToByte(value.g) << 8 |
                                            paint::UnitToByte(value.b) << 16);
    } else if (deviceN && (entry + 1) * tints.size() <= FLookup.size()) {
      for (std::size_t c = 0; c < tints.size(); ++c) tints[c] = byteAt(entry * tints.size() + c) / 255.0;
      table[i] = deviceN->SetTints(tints);
    }
  }
  return table;
}

// The flag tells whether the pixels came from DecodeSamples, whose converter has already handled
// Separation, DeviceN and Lab. Converting those again would treat finished colours as samples;
// only Indexed over Lab is still open in both cases.
void TPDFImageDecoder::ConvertToSpace(bool fromSamples) {
  // Pixels that a JPEG or JPEG 2000 decoder (or an Indexed lookup over Lab)
  // left as plain bytes take the colours of their space.
  if (FPixels.Width() <= 0 || FColorSpaceArray == nullptr) return;
  const bool indexedLab = FColorSpace == "Indexed" && FBaseColorSpace == "Lab";
  std::vector<paint::TColor> table;
  if (FColorSpace == "Separation" && !fromSamples) {
    paint::TPDFSeparationColorSpace separation(*FOwnManager);
    separation.LoadFromArray(*FColorSpaceArray);
    for (int i = 0; i < 256; ++i) table.push_back(separation.SetTint(i / 255.0));
  } else if (FColorSpace == "DeviceN" && !fromSamples) {
    paint::TPDFDeviceNColorSpace deviceN(*FOwnManager);
    deviceN.LoadFromArray(*FColorSpaceArray);
    std::vector<double> tints(static_cast<std::size_t>(std::max(deviceN.ColorantCount(), 1)), 0.0);
    for (int i = 0; i < 256; ++i) {
      tints[0] = i / 255.0;
      table.push_back(deviceN.SetTints(tints));
    }
  } else if ((FColorSpace == "Lab" && !fromSamples) || indexedLab) {
    paint::TPDFLabColorSpace lab;
    lab.LoadFromArray(*FColorSpaceArray);
    double l[256], a[256], b[256];
    // Each byte value is decoded once up front, leaving three lookups and one colour conversion a
    // pixel. L is spread over 0 to 100, so byte 51 is an L of 20, while a and b follow the ranges
    // of the space.
    for (int i = 0; i < 256; ++i) l[i] = i * 100.0 / 255, a[i] = lab.DecodeA(i, 255), b[i] = lab.DecodeB(i, 255);
    for (int y = 0; y < FPixels.Height(); ++y) {
      std::uint8_t* pixel = FPixels.Row(y);
      for (int x = 0; x < FPixels.Width(); ++x, pixel += 3)
        PutColor(pixel, lab.ToColor({l[pixel[2]], a[pixel[1]], b[pixel[0]]}, *FOwnManager));
    }
    // Lab depends on all three bytes of a pixel, so it can't share the single-index table loop
    // below.
    return;
  } else {
    return;
  }
  for (int y = 0; y < FPixels.Height(); ++y) {
    std::uint8_t* pixel = FPixels.Row(y);
    for (int x = 0; x < FPixels.Width(); ++x, pixel += 3) PutColor(pixel, table[pixel[0]]);
  }
}

void TPDFImageDecoder::DecodeDCT(std::string data) {
#ifdef VAT_HAVE_JPEG
  // Drops a line feed left in front of the JPEG start marker FF D8, so that the data begins with
  // the marker.
  if (data.size() >= 3 && static_cast<std::uint8_t>(data[0]) == 0x0A && static_cast<std::uint8_t>(data[1]) == 0xFF &&
      static_cast<std::uint8_t>(data[2]) == 0xD8)
    data.erase(0, 1);
  // A caller that wants the stream gets the JPEG itself. Nothing is decoded, so Decode, the
  // palette and the profile aren't applied to it.
  if (FKeepEncoded) {
    FEncoded.assign(data.begin(), data.end());
    FEncodedKind = TEncodedKind::Jpeg;
    FDecoded = true;
    return;
  }
  paint::TPDFJPEGImage jpeg;
  jpeg.SetColorManager(FManager);
  jpeg.LoadFromBytes(std::vector<std::uint8_t>(data.begin(), data.end()));
  // The picture is as large as its own header says, whatever the image
  // dictionary claims: those pixels are what decoding costs.
  base::Charge(FBudget,
               static_cast<std::uint64_t>(std::max(jpeg.Width(), 0)) * std::max(jpeg.Height(), 0) / kPixelsPerUnit + 1);
  // CMYK samples are read as they stand unless /Decode reverses them, as
  // other readers do: writers of inverted data (an Adobe marker's) give
  // [1 0 1 0 1 0 1 0], and the marker alone changes nothing.
  if (FColorSpace == "DeviceCMYK" && FDecode == std::vector<double>{1, 0, 1, 0, 1, 0, 1, 0}) jpeg.SetInverted();
  if (jpeg.Empty()) return;
  // The pixels are taken only after the budget charge and the choice of inversion, both of which
  // have to come first.
  FPixels = jpeg.Bitmap();
  FDecoded = true;
  // A one-component JPEG of an Indexed space holds indices into its table.
  if (FColorSpace == "Indexed" && jpeg.Grayscale()) {
    // For a Lab base these are still raw Lab bytes, which ConvertToSpace turns into colours at the
    // end of this method.
    const std::vector<paint::TColor> table = IndexedTable();
    for (int y = 0; y < FPixels.Height(); ++y) {
      std::uint8_t* pixel = FPixels.Row(y);
      for (int x = 0; x < FPixels.Width(); ++x, pixel += 3) PutColor(pixel, table[pixel[0]]);
    }
  }
  // The JPEG's samples go through Decode as raw samples do; a CMYK JPEG's
  // Decode chose its inversion above.
  const bool rgb = FColorSpace == "DeviceRGB" && !FIsMask;
  const bool oneComponent =
      FIsMask || FColorSpace == "DeviceGray" || FColorSpace == "Separation" || FColorSpace == "DeviceN";
  const std::vector<TDecodeTable> decode = rgb            ? DecodeTables(FDecode, 3)
                                           : oneComponent ? DecodeTables(FDecode, 1)
                                                          : std::vector<TDecodeTable>{};
  if (!decode.empty()) {
    for (int y = 0; y < FPixels.Height(); ++y) {
      // Pixels lie in memory as blue, green, red, while the tables follow the red, green, blue
      // order of Decode, so channel 0 uses table 2. A one-component image uses its single table
      // for all three bytes.
      std::uint8_t* pixel = FPixels.Row(y);
      for (int x = 0; x < FPixels.Width(); ++x, pixel += 3)
        for (int channel = 0; channel < 3; ++channel) pixel[channel] = decode[rgb ? 2 - channel : 0][pixel[channel]];
    }
  }
  ConvertToSpace(false);
#else
  (void)data;
#endif
}

// The size comes from the JPEG 2000 data and may differ from the dictionary's. FDecode isn't
// applied on this path.
void TPDFImageDecoder::DecodeJPX(const std::string& data) {
  TJpeg2000Bitmap jpx;
  if (!jpx.Load(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
                FColorSpace == "DeviceCMYK"))
    return;
  base::Charge(FBudget,
               static_cast<std::uint64_t>(jpx.Width()) * static_cast<std::uint64_t>(jpx.Height()) / kPixelsPerUnit + 1);
  FPixels = paint::TPixelImage(jpx.Width(), jpx.Height(), 0);
  const bool cmyk = FColorSpace == "DeviceCMYK" && jpx.Channels() == 4;
  std::vector<paint::TColor> table;
  if (FColorSpace == "Indexed" && jpx.Channels() == 1) table = IndexedTable();
  for (int y = 0; y < jpx.Height(); ++y) {
    const std::uint8_t* in = jpx.Row(y);
    std::uint8_t* out = FPixels.Row(y);
    for (int x = 0; x < jpx.Width(); ++x, in += 4, out += 3) {
      if (cmyk) {
        // The four-byte pixel holds the components in reverse, cyan in byte 3 and black in byte 0,
        // so they are turned round for the colour manager.
        PutRgb(out, FManager->CMYKToRGB({in[3] / 255.0, in[2] / 255.0, in[1] / 255.0, in[0] / 255.0}));
      } else if (!table.empty()) {
        PutColor(out, table[in[0]]);
      } else {
        // Source pixels take four bytes and ours three, so the fourth is skipped.
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
  }
  FDecoded = true;
  ConvertToSpace(false);
}

bool TPDFImageDecoder::DecodeJBIG2(const std::string& data, const TPDFDictionary* parameters) {
  std::string globals;
  if (parameters != nullptr) {
    if (const auto* stream =
            reader::As<TPDFStream>(const_cast<TPDFObject*>(ResolveChain(parameters->GetValue("JBIG2Globals")))))
      globals = stream->GetDecodedData();
  }
  TPDFJBIG2Decoder decoder;
  auto bytes = [](const std::string& s) {
    // These views don't own their bytes; both strings must live until Decode has returned.
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  // On a page the image's work (a unit a pixel visited, as for pixels
  // decoded) comes out of what the page has left, so that many images
  // together cannot take each their own budget; an image stopped by that
  // ends the page.
  std::uint64_t pageLeft = 0;
  if (FBudget != nullptr) {
    // Converts the units left on the page into pixels of work. The product saturates, since a
    // large budget could otherwise wrap round to a small allowance.
    pageLeft = jbig2::SaturatedProduct(FBudget->Size() - FBudget->Used(), kPixelsPerUnit);
    decoder.SetWorkBudget(std::min(jbig2::kWorkBudget, pageLeft));
  }
  const bool decoded = decoder.Decode(bytes(data), bytes(globals));
  if (FBudget != nullptr) {
    // Tells two kinds of stop apart. If the page's remainder was the tighter limit, a charge
    // greater than the whole budget forces it over. If the image hit its own kWorkBudget, only
    // this image fails.
    if (!decoded && pageLeft < jbig2::kWorkBudget && decoder.Error() == jbig2::EJBIG2TooMuchWork().what())
      FBudget->Charge(FBudget->Size() + 1);
    // The work is paid for even when decoding failed, so broken images aren't free.
    FBudget->Charge(decoder.WorkDone() / kPixelsPerUnit);
  }
  if (!decoded) return false;
  // The filter's output: 1 bits are white, as in an ordinary one-bit image.
  // The image is the page, cut to the size its dictionary gives where the
  // page claims more: rows past the image are not part of it.
  const int pageWidth = decoder.Width();
  // The smaller size wins: a dictionary width of 100 over a page of 120 keeps 100, over a page of
  // 80 it becomes 80. A width or height of 0 takes the page's.
  FWidth = FWidth > 0 ? std::min(FWidth, pageWidth) : pageWidth;
  FHeight = FHeight > 0 ? std::min(FHeight, decoder.Height()) : decoder.Height();
  const std::uint64_t pixels = static_cast<std::uint64_t>(FWidth) * static_cast<std::uint64_t>(FHeight);
  // The limit is tested again because a dictionary size of 0 passed the first test and has just
  // been replaced by the page's size.
  if (pixels > kMaxPixels) {
    FAllocFailed = true;
    return false;
  }
  base::Charge(FBudget, pixels / kPixelsPerUnit);
  const std::size_t rowBytes = (static_cast<std::size_t>(FWidth) + 7) / 8;
  std::string packed(rowBytes * FHeight, '\0');
  // Pixels are bytes of 0 or 1: eight of them make one byte of the row, a
  // 0 pixel a 1 bit, with no test a pixel.
  const std::size_t wholeBytes = static_cast<std::size_t>(FWidth) / 8;
  for (int y = 0; y < FHeight; ++y) {
    // Rows are stepped by the page's width and not by FWidth, which may be a cropped one.
    const std::uint8_t* row = decoder.Pixels().data() + static_cast<std::size_t>(y) * pageWidth;
    auto* to = reinterpret_cast<std::uint8_t*>(packed.data()) + static_cast<std::size_t>(y) * rowBytes;
    // Pixels 1 0 0 0 0 0 0 1 pack to 0x81 and are stored inverted as 0x7E. The pointer ends at the
    // first pixel that doesn't fill a byte, where the next loop goes on.
    for (std::size_t i = 0; i < wholeBytes; ++i, row += 8)
      to[i] = static_cast<std::uint8_t>(
          ~(row[0] << 7 | row[1] << 6 | row[2] << 5 | row[3] << 4 | row[4] << 3 | row[5] << 2 | row[6] << 1 | row[7]));
    std::uint8_t last = 0;
    // The leftover pixels fill the last byte from bit 7 down: at a width of 10, two pixels go to
    // bits 7 and 6, and the other bits stay 0.
    for (int k = 0; k < FWidth % 8; ++k) last |= static_cast<std::uint8_t>((row[k] ^ 1) << (7 - k));
    if (FWidth % 8 != 0) to[wholeBytes] = last;
  }
  FBitsPerComponent = 1;
  // An Indexed space is kept so that its palette colours the two values. Other spaces are read as
  // gray, which keeps the image at one bit a pixel.
  if (FColorSpace.empty() || (FColorSpace != "Indexed" && FMaskKind != TMaskKind::Stencil)) FColorSpace = "DeviceGray";
  DecodeSamples(packed);
  return FDecoded;
}

// K picks the coding: negative is Group 4, 0 is one-dimensional Group 3, positive is mixed Group
// 3. The decoded rows are cropped or padded to the image width and passed to DecodeSamples.
bool TPDFImageDecoder::DecodeCCITT(const std::string& data, const TPDFDictionary* parameters) {
  int k = ParameterInt(parameters, "K", 0);
  bool align = ParameterBool(parameters, "EncodedByteAlign");
  bool blackIs1 = ParameterBool(parameters, "BlackIs1");
  int columns = ParameterInt(parameters, "Columns", 1728);
  // The height must be known beforehand, because the output buffer and the TIFF are both sized by
  // it.
  if (columns <= 0 || columns > (1 << 20) || FHeight <= 0) return false;
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  // The TIFF wrapping of the data as it came, for callers that keep it and
  // for the system's imaging library when our decoder refuses the data.
  auto wrapAsTiff = [&] {
    TPDFTIFFMaker tiff;
    tiff.Kind = k < 0 ? TPDFTIFFMaker::Group4 : k == 0 ? TPDFTIFFMaker::Group3OneD : TPDFTIFFMaker::Group3TwoD;
    tiff.ByteAlign = align;
    tiff.Width = columns;
    tiff.Height = FHeight;
    tiff.XResolution = tiff.YResolution = 0;
    // BlackIs1 and an inverting Decode each swap black and white, so together they cancel out.
    tiff.Invert = blackIs1 != DecodeInverted();
    // Group 4 data in a TIFF has no option for byte-aligned rows, so such rows are repacked
    // without the gaps.
    tiff.Data = tiff.Kind == TPDFTIFFMaker::Group4 && align ? TPDFTIFFMaker::RepackAlignedG4(bytes, columns, FHeight)
                                                            : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    return tiff.Save();
  };
  if (FKeepEncoded) {
    FEncoded = wrapAsTiff();
    FEncodedKind = TEncodedKind::Tiff;
    FDecoded = true;
    return true;
  }
  // Columns, not Width, sizes the rows the fax decoder writes.
  if (static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(FHeight) > kMaxPixels) {
    FAllocFailed = true;
    return false;
  }
  TPDFCCITTDecoder decoder(columns, false, align, 1, FHeight);
  decoder.SetEndOfLine(ParameterBool(parameters, "EndOfLine"));
  // A 0 bit is white in the decoder's output, so rows it never reaches come out white.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(decoder.RowBytes()) * FHeight, 0);
  bool ok = true;
  if (k < 0) {
    ok = decoder.DecodeG4(buffer, bytes);
  } else if (k == 0) {
    ok = decoder.Decode1D(buffer, bytes);
  } else {
    // The mixed decoder reports bad data by throwing, the other two by their result; both end in
    // the same flag.
    try {
      decoder.Decode2D(buffer, bytes);
    } catch (const EFaxError&) {
      ok = false;
    }
  }
  // Masks are left out since their parent needs pixels or bits, and this path yields only an
  // encoded PNG.
  if (!ok && FServices != nullptr && !FIsMask) {
    std::vector<std::uint8_t> png = FServices->TranscodeToPng(wrapAsTiff());
    if (!png.empty()) {
      FEncoded = std::move(png);
      FEncodedKind = TEncodedKind::Png;
      FDecoded = true;
      return true;
    }
  }
  // Otherwise the rows that did decode are drawn.
  if (!ok && (k < 0 || decoder.RowsDecoded() == 0)) return false;
  // The filter's output: 0 bits are black unless BlackIs1; rows are sized by
  // Columns and cropped to the image width.
  const std::size_t faxRow = static_cast<std::size_t>(decoder.RowBytes());
  const std::size_t rowBytes = (static_cast<std::size_t>(FWidth) + 7) / 8;
  std::string packed(rowBytes * FHeight, '\0');
  for (int y = 0; y < FHeight; ++y)
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // Bytes beyond the fax row count as white: with fax rows of 2 bytes and an image row of 3,
      // the third byte is 0 here and follows the same BlackIs1 rule as the rest.
      std::uint8_t v = i < faxRow ? buffer[y * faxRow + i] : 0;
      packed[y * rowBytes + i] = static_cast<char>(blackIs1 ? v : static_cast<std::uint8_t>(~v));
    }
  FBitsPerComponent = 1;
  if (FColorSpace.empty() && FMaskKind != TMaskKind::Stencil) FColorSpace = "DeviceGray";
  DecodeSamples(packed);
  return FDecoded;
}

}  // namespace pdf::images

namespace pdf::images {

namespace {

// Nearest-neighbour index of a target row or column in a source extent.
int SourceIndex(int index, int target, int source) {
  // The product is formed in 64 bits because two large sides overflow an int. Column 5 of 6 over a
  // source of 3 gives 5 * 3 / 6 = 2, the last source column.
  return static_cast<int>(static_cast<std::int64_t>(index) * source / std::max(target, 1));
}

}  // namespace

// Builds full-size pixels and coverage for a caller that blends by itself. It works from the bits
// or pixels still held, so an image kept only in encoded form gives an empty result.
TComposedImage TPDFImageDecoder::ComposeForDrawing(paint::TColor fillColor) const {
  TComposedImage out;
  const bool bilevel = !FBilevel.empty();
  const int imageWidth = bilevel ? FWidth : FPixels.Width();
  const int imageHeight = bilevel ? FHeight : FPixels.Height();
  if (!FDecoded || imageWidth <= 0 || imageHeight <= 0) return out;
  const std::size_t bilevelRow = (static_cast<std::size_t>(FWidth) + 7) / 8;
  const bool stencil = FMaskKind == TMaskKind::Stencil;
  const bool masked = !stencil && !FMaskBitmap.empty();
  // An image and its mask are drawn at the larger of their sizes.
  const int width = masked ? std::max(imageWidth, FMaskWidth) : imageWidth;
  const int height = masked ? std::max(imageHeight, FMaskHeight) : imageHeight;
  out.Pixels = paint::TPixelImage(width, height, 0);
  // Coverage stays empty for an image without a mask, which tells the caller that it is opaque
  // throughout.
  if (stencil || masked) out.Coverage.resize(static_cast<std::size_t>(width) * height);
  const std::uint8_t fill[3] = {static_cast<std::uint8_t>(paint::BlueOf(fillColor)),
                                static_cast<std::uint8_t>(paint::GreenOf(fillColor)),
                                static_cast<std::uint8_t>(paint::RedOf(fillColor))};
  for (int y = 0; y < height; ++y) {
    const int sy = SourceIndex(y, height, imageHeight);
    std::uint8_t* row = out.Pixels.Row(y);
    for (int x = 0; x < width; ++x) {
      const int sx = SourceIndex(x, width, imageWidth);
      std::uint8_t* target = row + 3 * x;
      if (bilevel) {
        // The leftmost pixel is the top bit: column 10 is byte 1, tested with 0x20.
        const bool white = FBilevel[sy * bilevelRow + sx / 8] & (0x80 >> (sx % 8));
        std::memset(target, white ? 255 : 0, 3);
      } else {
        std::memcpy(target, FPixels.Row(sy) + 3 * sx, 3);
      }
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      if (stencil) {
        // the decoded gray is white where the mask paints
        out.Coverage[at] = target[1] >= 128 ? 255 : 0;
        // Has to follow the coverage test, which reads the gray value that this overwrites.
        std::memcpy(target, fill, 3);
      } else if (masked) {
        // The mask is scaled on its own, because its size may differ from the image's in either
        // direction.
        out.Coverage[at] = FMaskBitmap[static_cast<std::size_t>(SourceIndex(y, height, FMaskHeight)) * FMaskWidth +
                                       SourceIndex(x, width, FMaskWidth)];
      }
    }
  }
  return out;
}

// Fills FEncoded for an image that loading left as pixels or bits: a PNG with alpha when there is
// coverage, otherwise whatever GetEncodedData gives.
void TPDFImageDecoder::MakeEncodedForDrawing(paint::TColor fillColor) {
  if (!FMaskBitmap.empty()) {
    TComposedImage composed = ComposeForDrawing(fillColor);
    if (composed.Pixels.Width() <= 0) return;
    paint::TPixelImage alpha(composed.Pixels.Width(), composed.Pixels.Height(), 0);
    for (int y = 0; y < alpha.Height(); ++y) {
      std::uint8_t* row = alpha.Row(y);
      for (int x = 0; x < alpha.Width(); ++x)
        row[3 * x] = composed.Coverage[static_cast<std::size_t>(y) * alpha.Width() + x];
    }
    paint::TPNGWriter writer(composed.Pixels.View());
    writer.SetAlphaMask(alpha.View(), false);
    // Kept for later draws. That works with any fill colour, since ComposeForDrawing uses it for
    // stencils only and a stencil has no FMaskBitmap.
    FEncoded = writer.Save();
    FEncodedKind = TEncodedKind::Png;
  } else {
    // made at draw time: the kind stays None
    FEncoded = GetEncodedData();
  }
}

void TPDFImageDecoder::DrawImage(TImageSink& sink, const paint::TPDFMatrix& matrix, paint::TColor fillColor) {
  if (!FDecoded) return;
  try {
    // A PDF image fills the unit square with its top row at y = 1. Three transformed corners fix
    // the parallelogram, so rotation, skew and mirroring need no separate handling.
    const paint::TPDFPoint upperLeft = paint::TransformPoint(matrix, {0, 1});
    const paint::TPDFPoint upperRight = paint::TransformPoint(matrix, {1, 1});
    const paint::TPDFPoint lowerLeft = paint::TransformPoint(matrix, {0, 0});
    if (FEncoded.empty()) {
      // Running out of memory or overflowing a size is recorded in FDrawFailed, so it can be told
      // from the errors that the outer handler drops.
      try {
        MakeEncodedForDrawing(fillColor);
      } catch (const std::bad_alloc&) {
        FDrawFailed = true;
        return;
      } catch (const base::EOverflow&) {
        FDrawFailed = true;
        return;
      }
    }
    if (FEncoded.empty()) return;
    if (FMaskKind == TMaskKind::Stencil) {
      // The stencil's PNG is recoloured in place and put back after drawing, so one stored stream
      // serves draws in different fill colours.
      PatchPalette(FEncoded, TPaletteCommand::SetTrans, fillColor, FPaletteMemory);
      sink.DrawImageStream(FEncoded, upperLeft, upperRight, lowerLeft);
      PatchPalette(FEncoded, TPaletteCommand::Reset, 0, FPaletteMemory);
    } else {
      sink.DrawImageStream(FEncoded, upperLeft, upperRight, lowerLeft);
    }
  } catch (const std::exception&) {
    // what the sink drew stays
  }
}

// Measures what is held now. For one-bit images that is the packed bits, without the header and
// padding of the BMP that GetEncodedData would build.
std::size_t TPDFImageDecoder::GetEncodedSize() const {
  if (!FEncoded.empty()) return FEncoded.size();
  if (!FBilevel.empty()) return FBilevel.size();
  return static_cast<std::size_t>(FPixels.Height()) * paint::TPixelImage::StrideFor(FPixels.Width());
}

// The stored stream comes first, then the bits, then the pixels. A BMP is built anew on each call
// and isn't stored here; with nothing decoded the result is empty.
std::vector<std::uint8_t> TPDFImageDecoder::GetEncodedData() const {
  if (!FEncoded.empty()) return FEncoded;
  if (!FBilevel.empty()) return EncodeBilevelBmp(FBilevel, FWidth, FHeight);
  if (FPixels.Width() <= 0) return {};
  return paint::EncodeBmp24(FPixels.View());
}

}  // namespace pdf::images
