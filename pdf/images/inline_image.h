#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdf::reader {
class TPDFDictionary;
class TPDFObject;
}  // namespace pdf::reader

namespace pdf::images {

// An inline image (BI ... ID data EI) as read from a content stream.
struct TPDFInlineImage {
  int Width = 0;
  int Height = 0;
  int BitsPerComponent = 0;
  // A device name without "/" (DeviceRGB), an Indexed array as PDF text,
  // "/DeviceGray" for image masks, another family name, or empty.
  std::string ColorSpace;
  // The resource name the image gave for its colour space (without "/"),
  // so that a caller can look the whole space up; empty for device spaces.
  std::string ColorSpaceName;
  // Supplied by the caller; replaces ColorSpace when set.
  const reader::TPDFObject* ColorSpaceObject = nullptr;
  std::string Filter;       // one name with its "/", or an array as PDF text
  std::string DecodeParms;  // an array as PDF text, or empty
  std::string Data;
  // Positions of the data in the content text, 0-based, end exclusive.
  std::size_t DataStart = 0;
  std::size_t DataEnd = 0;
  bool ImageMask = false;
  std::string Decode;  // an array as PDF text, or empty
};

// Reads the keys after BI (`position` just after the operator), then finds
// where the data after ID ends without decoding it where the filter allows:
// JPEG markers, ASCII85's "~>", the size that unfiltered samples need, the
// inflated length of Flate data, else the first "EI" that is followed by
// white space and text. On success the position stands just after EI for
// JPEG and ASCII85 data and at EI otherwise. False when ID or the end of the
// data is missing; the record then holds what was read. `resources` (may be
// null) give named colour spaces.
bool ParseInlineImage(std::string_view text, std::size_t& position, TPDFInlineImage& image,
                      const reader::TPDFDictionary* resources);

// Steps over an inline image whose BI stands just before `position`: reads
// it as ParseInlineImage does and leaves the position just after its EI, or
// at the end of the text (false) when its end is not found.
bool SkipInlineImage(std::string_view text, std::size_t& position, TPDFInlineImage& image,
                     const reader::TPDFDictionary* resources);

// Whether an "EI" whose "I" stands just before `at` ends inline image data:
// white space at `at`, then ten characters of text (or the end of the text).
bool IsInlineImageEnd(std::string_view text, std::size_t at);

}  // namespace pdf::images
