/*
 * Reads the keys of an inline image from content stream text and works out where its data stops.
 * ParseInlineImage drives this: NextInlineToken cuts tokens at a shared cursor that moves forward
 * only, names are expanded, colour spaces are resolved through the resources, and a search chosen
 * by the filter finds the end. When that search gives no answer, FindPlainEnd scans for a
 * plausible EI instead. SkipInlineImage wraps the parser and leaves the cursor behind the image.
 */
#include "pdf/images/inline_image.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "pdf/images/resolve.h"
#include "pdf/images/run_length.h"
#include "pdf/reader/filters.h"
#include "pdf/reader/number_text.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"

namespace pdf::images {

using reader::As;
using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFName;
using reader::TPDFNumeric;
using reader::TPDFObject;

namespace {

// Flate candidates tried before the plain search takes over: each costs one
// inflation of the data so far.
constexpr int kMaxFlateCandidates = 256;
constexpr std::size_t kTextAfterEnd = 10;

bool IsWhite(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Tokens may touch: in "/W 8/H 4" the second slash ends the 8.
bool EndsToken(char c) { return IsWhite(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']'; }

// Returns the next token with its delimiters and moves `at` past it; an empty result means that
// only white space was left. A non-empty token moves `at` by at least one character, so loops that
// stop on an empty token are sure to end.
std::string NextInlineToken(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsWhite(text[at])) ++at;
  if (at >= text.size()) return {};
  const std::size_t start = at;
  if (at + 1 == text.size()) {
    ++at;
    return std::string(text.substr(start));
  }
  char first = text[at];
  // Parentheses nest: "(a(b)c)" goes to depth 2 and back and is one token. A backslash takes the
  // next character with it, so an escaped parenthesis does not count. An unclosed string runs to
  // the end of the text.
  if (first == '(') {
    int depth = 0;
    while (at < text.size()) {
      char c = text[at++];
      if (c == '\\') {
        if (at < text.size()) ++at;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
  } else if (first == '<') {
    // The token runs to the first ">" plus those that follow it directly, which serves "<00FF>"
    // and "<</K -1>>" alike.
    std::size_t close = text.find('>', at);
    at = close == std::string_view::npos ? text.size() : close;
    while (at < text.size() && text[at] == '>') ++at;
  } else if (first == '\'' || first == '[' || first == ']') {
    ++at;
  } else {
    // The first character is taken without a test, because it may itself be an ender: the "/" of a
    // name would otherwise give an empty token.
    ++at;
    while (at < text.size() && !EndsToken(text[at])) ++at;
  }
  return std::string(text.substr(start, at - start));
}

// Matches whole tokens, slash included; full names and unknown tokens come back unchanged.
std::string ExpandInlineName(const std::string& token) {
  static constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
      {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
      {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},   {"/Fl", "/FlateDecode"},
      {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
  for (const auto& [shortName, fullName] : kAbbreviations)
    if (token == shortName) return std::string(fullName);
  return token;
}

std::string Trim(std::string text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsWhite(text[first])) ++first;
  while (last > first && IsWhite(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// "[" was read: the items up to and including "]", each followed by a blank.
std::string CollectArray(std::string_view text, std::size_t& at, bool expand) {
  // Items are parted by exactly one blank, which ParseInlineImage relies on when it compares
  // filters: "/Fl /RL ]" becomes "[ /FlateDecode /RunLengthDecode ]". If the text ends before "]",
  // the items read so far are returned.
  std::string out = "[ ";
  for (;;) {
    std::string token = NextInlineToken(text, at);
    if (token.empty()) break;
    out += expand ? ExpandInlineName(token) : token;
    out += ' ';
    if (token == "]") break;
  }
  return Trim(std::move(out));
}

// Carries what a resource lookup found out of ResolveInlineColorSpace. Base stays empty unless the
// space is Indexed over a base given as a name, and only then does ParseInlineImage write the
// array form.
struct TIndexedSpace {
  std::string Base;
  int HiVal = 255;
  std::string Lookup;
  int Components = 0;  // of a space from the resources; 0 when not known
};

// Samples per pixel of a family, with `array` giving the parameters of DeviceN and ICCBased. A
// profile without N gives 0, which ExpectedSize takes as not known; families that are not matched
// count as 1.
int ComponentsOf(const std::string& family, TPDFArray* array) {
  if (family == "DeviceRGB" || family == "CalRGB" || family == "Lab") return 3;
  if (family == "DeviceCMYK" || family == "CalCMYK") return 4;
  if (family == "DeviceN" && array != nullptr && array->GetCount() > 1)
    if (auto* names = As<TPDFArray>(ResolveChain(array->GetItem(1)))) return names->GetCount();
  if (family == "ICCBased" && array != nullptr && array->GetCount() > 1)
    if (auto* profile = As<reader::TPDFStream>(ResolveChain(array->GetItem(1))))
      return static_cast<int>(profile->Dictionary().GetInteger("N", 0));
  return 1;
}

// A colour space named by an inline image: a device family, or one that the
// resources define; "Indexed" fills `indexed`.
std::string ResolveInlineColorSpace(const std::string& name, const TPDFDictionary* resources, TIndexedSpace& indexed) {
  // The caller has checked that the name starts with "/". Device names are settled before the
  // resources are consulted, so a resource of the same name cannot replace them.
  std::string bare = name.substr(1);
  for (std::string_view device : {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Indexed"})
    if (bare == device) return bare;
  if (resources == nullptr) return {};
  // Stays in force when the resources lack the name or the entry has another form.
  std::string result = "DeviceRGB";
  auto* spaces = As<TPDFDictionary>(ResolveChain(const_cast<TPDFDictionary*>(resources)->GetValue("ColorSpace")));
  TPDFObject* entry = spaces != nullptr ? ResolveChain(spaces->GetValue(bare)) : nullptr;
  TPDFArray* array = As<TPDFArray>(entry);
  if (auto* named = As<TPDFName>(entry)) {
    // a resource that is itself a family name
    result = named->GetValue();
  } else if (array != nullptr && array->GetCount() > 1) {
    if (auto* family = As<TPDFName>(ResolveChain(array->GetItem(0)))) result = family->GetValue();
  }
  indexed.Components = ComponentsOf(result, array);
  if (result == "Indexed" && array != nullptr) {
    if (auto* base = As<TPDFName>(ResolveChain(array->GetItem(1)))) indexed.Base = base->GetValue();
    if (auto* hival = As<TPDFNumeric>(ResolveChain(array->GetItem(2))))
      indexed.HiVal = static_cast<int>(std::clamp(hival->GetValue(), -1.0, 255.0));
    TPDFObject* lookup = ResolveChain(array->GetItem(3));
    if (auto* string = As<reader::TPDFString>(lookup)) {
      indexed.Lookup = string->GetValue();
    } else if (auto* stream = As<reader::TPDFStream>(lookup)) {
      indexed.Lookup = stream->GetDecodedData();
    }
    // HiVal is the highest index, so there is one entry more: 15 over DeviceRGB needs 16 * 3 = 48
    // bytes. A shorter table is padded with zeros for the two bases named here; for others
    // `needed` is 0 and the table stays as it is.
    std::size_t entries = static_cast<std::size_t>(std::max(indexed.HiVal, -1) + 1);
    std::size_t needed = indexed.Base == "DeviceRGB" ? entries * 3 : indexed.Base == "DeviceCMYK" ? entries * 4 : 0;
    if (indexed.Lookup.size() < needed) indexed.Lookup.resize(needed, '\0');
  }
  if (result == "CalRGB") result = "DeviceRGB";
  return result;
}

// The bytes that unfiltered samples need; a space from the resources gives
// its own component count.
std::size_t ExpectedSize(const TPDFInlineImage& image, int resourceComponents) {
  std::uint64_t components = 1;
  if (image.ColorSpace == "RGB" || image.ColorSpace == "DeviceRGB") components = 3;
  if (image.ColorSpace == "CMYK" || image.ColorSpace == "DeviceCMYK") components = 4;
  if (resourceComponents > 0 && !image.ImageMask)
    components = static_cast<std::uint64_t>(std::min(resourceComponents, 32));
  std::uint64_t bits = static_cast<std::uint64_t>(std::clamp(image.BitsPerComponent, 0, 16));
  if (image.ImageMask) bits = 1;
  std::uint64_t width = static_cast<std::uint64_t>(std::max(image.Width, 0));
  std::uint64_t height = static_cast<std::uint64_t>(std::max(image.Height, 0));
  // Each row is rounded up to whole bytes: 10 RGB pixels at 1 bit are 30 bits, so 4 bytes a row. A
  // zero or negative width or height gives 0.
  std::uint64_t size = (width * components * bits + 7) / 8 * height;
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, SIZE_MAX / 2));
}

std::uint8_t At(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

// The end (exclusive) of JPEG data that starts at `start`, or npos.
std::size_t FindJpegEnd(std::string_view text, std::size_t start) {
  if (start + 2 > text.size() || At(text, start) != 0xFF || At(text, start + 1) != 0xD8) return std::string_view::npos;
  std::size_t at = start + 2;
  while (text.size() - at >= 2) {
    if (At(text, at) != 0xFF) return std::string_view::npos;
    std::uint8_t marker = At(text, at + 1);
    at += 2;
    if (marker == 0xD9) return at;
    if (marker == 0xFF) {  // a fill byte before the marker
      // Steps back one byte, so that the second 0xFF is read again as the prefix of the real
      // marker: FF FF D9 ends the data just as FF D9 does.
      --at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    // The segment's length counts its own two bytes and must stay inside the text.
    if (text.size() - at < 2) return std::string_view::npos;
    const std::size_t length = static_cast<std::size_t>(At(text, at)) << 8 | At(text, at + 1);
    // Since a segment cannot pass the end of the text, `text.size() - at` in the loop condition
    // cannot wrap.
    if (length < 2 || length > text.size() - at) return std::string_view::npos;
    at += length;
    if (marker == 0xDA) {
      // entropy-coded data: up to the next marker that is neither a stuffed
      // zero nor a restart
      while (at + 1 < text.size() && !(At(text, at) == 0xFF && At(text, at + 1) != 0 &&
                                       !(At(text, at + 1) >= 0xD0 && At(text, at + 1) <= 0xD7)))
        ++at;
    }
  }
  return std::string_view::npos;
}

// Reads tokens up to and including "EI"; false at the end of the text.
bool SkipPastEI(std::string_view text, std::size_t& at) {
  for (;;) {
    std::string token = NextInlineToken(text, at);
    if (token.empty()) return false;
    if (token == "EI") return true;
  }
}

// The first acceptable "EI" at or after `from`, or npos.
std::size_t FindPlainEnd(std::string_view text, std::size_t from) {
  // After a rejected match the search goes on one byte further, since image bytes can contain "EI"
  // by chance.
  for (std::size_t at = text.find("EI", from); at != std::string_view::npos; at = text.find("EI", at + 1))
    if (IsInlineImageEnd(text, at + 2)) return at;
  return std::string_view::npos;
}

}  // namespace

bool IsInlineImageEnd(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at == text.size();
  if (!IsWhite(text[at])) return false;
  // Close to the end of the text there are too few characters to judge, so the white space alone
  // decides, as in a closing "EI Q".
  if (text.size() - at - 1 < kTextAfterEnd) return true;
  for (std::size_t i = at + 1; i <= at + kTextAfterEnd; ++i) {
    char c = text[i];
    if (!IsWhite(c) && !(c >= 0x20 && c <= 0x7A)) return false;
  }
  return true;
}

bool ParseInlineImage(std::string_view text, std::size_t& position, TPDFInlineImage& image,
                      const TPDFDictionary* resources) {
  image = TPDFInlineImage{};
  TIndexedSpace indexed;
  bool sawId = false;
  for (;;) {
    std::string key = NextInlineToken(text, position);
    if (key.empty()) break;
    if (key == "ID") {
      sawId = true;
      break;
    }
    if (key == "/W" || key == "/Width") {
      image.Width = reader::TextToIntDef(NextInlineToken(text, position), 0);
    } else if (key == "/H" || key == "/Height") {
      image.Height = reader::TextToIntDef(NextInlineToken(text, position), 0);
    } else if (key == "/BPC" || key == "/BitsPerComponent") {
      image.BitsPerComponent = reader::TextToIntDef(NextInlineToken(text, position), 0);
    } else if (key == "/IM" || key == "/ImageMask") {
      image.ImageMask = NextInlineToken(text, position) == "true";
      if (image.ImageMask) image.ColorSpace = "/DeviceGray";
    } else if (key == "/CS" || key == "/ColorSpace") {
      std::string value = ExpandInlineName(NextInlineToken(text, position));
      if (value == "[") value = CollectArray(text, position, true);
      if (!value.empty() && value[0] == '/') {
        image.ColorSpaceName = value.substr(1);
        image.ColorSpace = ResolveInlineColorSpace(value, resources, indexed);
      } else {
        image.ColorSpace = value;
      }
    } else if (key == "/D" || key == "/Decode") {
      std::string value = NextInlineToken(text, position);
      image.Decode = value == "[" ? CollectArray(text, position, false) : value;
    } else if (key == "/DP" || key == "/DecodeParms") {
      std::string value = NextInlineToken(text, position);
      // A single dictionary is wrapped, so that the field holds an array in either case.
      image.DecodeParms = value == "[" ? CollectArray(text, position, false) : "[ " + Trim(value) + " ]";
    } else if (key == "/F" || key == "/Filter") {
      std::string value = ExpandInlineName(NextInlineToken(text, position));
      image.Filter = value == "[" ? CollectArray(text, position, true) : value;
    }
  }
  if (!sawId) return false;
  for (std::string_view device : {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Indexed"})
    if (image.ColorSpaceName == device) image.ColorSpaceName.clear();

  // The position stands on the white space after ID; the data follows it.
  const std::size_t start = std::min(position + 1, text.size());
  std::size_t end = std::string_view::npos;
  std::size_t after = std::string_view::npos;  // set when EI was read as a token
  const std::string& filter = image.Filter;
  if (filter == "/DCTDecode") {
    // Compressed JPEG bytes can contain "EI", so the segments are walked to the end marker before
    // EI is looked for.
    std::size_t jpegEnd = FindJpegEnd(text, start);
    std::size_t at = jpegEnd;
    if (jpegEnd != std::string_view::npos && SkipPastEI(text, at)) end = jpegEnd, after = at;
  } else if (filter == "/ASCII85Decode" || (filter.size() >= 16 && filter.compare(2, 14, "/ASCII85Decode") == 0)) {
    std::size_t close = text.find("~>", start);
    std::size_t at = close == std::string_view::npos ? close : close + 2;
    if (close != std::string_view::npos && SkipPastEI(text, at)) end = close + 2, after = at;
  } else if (filter.empty()) {
    // Raw samples can contain "EI" too, so the search starts behind the bytes that the image
    // needs. If the text is too short for them, `end` stays unset and the plain scan decides.
    const std::size_t expected = ExpectedSize(image, indexed.Components);
    if (expected <= text.size() - start) {
      std::size_t found = text.find("EI", start + expected);
      if (found != std::string_view::npos) end = found;
    }
  } else if (filter == "/FlateDecode" || filter == "[ /FlateDecode /RunLengthDecode ]") {
    const std::size_t expected = ExpectedSize(image, indexed.Components);
    const bool runLength = filter != "/FlateDecode";
    int tried = 0;
    for (std::size_t at = text.find("EI", start); at != std::string_view::npos && tried < kMaxFlateCandidates;
         at = text.find("EI", at + 1)) {
      if (!IsInlineImageEnd(text, at + 2)) continue;
      ++tried;
      // An "EI" may lie inside the compressed bytes, so it counts only if the data before it
      // inflates to the expected length, with up to three bytes missing: for 100 expected bytes,
      // 97 are enough.
      std::string inflated = reader::FlateDecompressText(text.substr(start, at - start));
      if (runLength) inflated = RunLengthDecodeText(inflated);
      if (inflated.size() + 3 >= expected) {
        end = at;
        break;
      }
    }
  }
  // Also the only search for filters without a branch above, such as LZWDecode or CCITTFaxDecode.
  if (end == std::string_view::npos) end = FindPlainEnd(text, start);
  if (end == std::string_view::npos) return false;
  image.DataStart = start;
  image.DataEnd = end;
  image.Data = std::string(text.substr(start, end - start));
  position = after != std::string_view::npos ? after : end;
  if (image.ColorSpace == "Indexed" && !indexed.Base.empty()) {
    // The name alone would lose the palette, so base, highest index and table are joined into one
    // array text.
    reader::TPDFStructure writer;
    image.ColorSpace = "[ /Indexed /" + indexed.Base + " " + std::to_string(indexed.HiVal) + " " +
                       writer.NewString(indexed.Lookup)->ToText() + " ]";
  }
  return true;
}

bool SkipInlineImage(std::string_view text, std::size_t& position, TPDFInlineImage& image,
                     const TPDFDictionary* resources) {
  if (!ParseInlineImage(text, position, image, resources)) {
    // without an end the rest of the content is image data
    position = text.size();
    return false;
  }
  // After JPEG and ASCII85 data the position is already past EI; in the other cases it stands on
  // the "E".
  if (text.compare(position, 2, "EI") == 0) position += 2;
  return true;
}

}  // namespace pdf::images
