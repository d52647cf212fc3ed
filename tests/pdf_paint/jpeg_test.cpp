/*
 * Decodes JPEG test pictures through TPDFJPEGImage and compares pixels, settings, copies, stored
 * data and clipboard blocks with known results. Loading only keeps the bytes; the first request
 * for Bitmap() decodes, and DecodeCount() lets the tests see when that happens. AsRgb turns a
 * decoded picture into a flat list of red, green and blue, the same form in which ReadPnm delivers
 * the expected PPM files, so whole pictures compare with one equality. Small colour managers and a
 * recording canvas stand at the edges to show what the image passes on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "pdf/paint/jpeg_image.h"
#include "platform/file.h"
#include "tests/pdf_fonts/null_canvas.h"
#include "tests/support/test_data.h"

namespace pdf::paint {
namespace {

// A binary PGM or PPM file (djpeg's output): width, height and RGB samples.
struct TPpm {
  int Width = 0, Height = 0;
  // Three bytes a pixel, also for gray files once ReadPnm has widened them. Empty means that the
  // file was missing, had a bad header or ended early.
  std::vector<std::uint8_t> Rgb;
};

// Reads the text header with fscanf and the samples with one fread. P5 has one channel and any
// other magic is taken as three. Every failure ends in an empty Rgb instead of an exception, so
// callers must check for that before comparing.
TPpm ReadPnm(FILE* file) {
  TPpm ppm;
  char magic[3] = {};
  int maxValue = 0;
  if (std::fscanf(file, "%2s %d %d %d", magic, &ppm.Width, &ppm.Height, &maxValue) == 4) {
    // One whitespace byte separates the header from the samples, and fscanf leaves it unread. Just
    // that byte is skipped: skipping whitespace in general could swallow a first sample of, say,
    // 32.
    std::fgetc(file);
    int channels = std::string(magic) == "P5" ? 1 : 3;
    ppm.Rgb.resize(static_cast<std::size_t>(ppm.Width) * ppm.Height * channels);
    // A short file is dropped whole, so that a half-read picture is not mistaken for the expected
    // one.
    if (std::fread(ppm.Rgb.data(), 1, ppm.Rgb.size(), file) != ppm.Rgb.size()) ppm.Rgb.clear();
    if (channels == 1) {
      std::vector<std::uint8_t> rgb;
      // A gray sample of 7 becomes 7, 7, 7, so gray pictures compare with AsRgb like coloured
      // ones.
      for (std::uint8_t v : ppm.Rgb) rgb.insert(rgb.end(), {v, v, v});
      ppm.Rgb = rgb;
    }
  }
  return ppm;
}

TPpm StoredDjpeg(const std::filesystem::path& file) {
  TPpm ppm;
  // The deleter closes the file on return. It is not run for a null pointer, so a file that fails
  // to open needs no extra care.
  std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(file.string().c_str(), "rb"), &std::fclose);
  if (f) ppm = ReadPnm(f.get());
  return ppm;
}

// Expects three bytes a pixel in the order blue, green, red and swaps them. Each line is fetched
// through Row(y), so the order or padding of the rows in memory does not show in the result.
std::vector<std::uint8_t> AsRgb(const TPixelImage& image) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const std::uint8_t* p = image.Row(y) + 3 * x;
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  return rgb;
}

using TScale = TPDFJPEGImage::TScale;
using TFormat = TPDFJPEGImage::TPixelFormat;
using TPerformance = TPDFJPEGImage::TPerformance;

// Each setting against djpeg's decoding with the same setting (see
// make_fixtures.py for djpeg's options).
TEST(JpegImage, DecodesExactlyLikeDjpeg) {
  // Source names the .jpg to decode, Expected the .ppm to compare with, and Set the setting under
  // test; a null Set leaves the defaults.
  struct TCase {
    const char* Source;
    const char* Expected;
    std::function<void(TPDFJPEGImage&)> Set;
  };
  // The gray and 8-bit cases are also read by AsRgb as three bytes a pixel, so Bitmap() has to
  // deliver colours there and not palette indexes.
  const std::vector<TCase> cases = {
      {"rgb_baseline", "rgb_baseline", nullptr},
      {"rgb_progressive", "rgb_progressive", nullptr},
      {"gray", "gray", nullptr},
      {"rgb_baseline", "rgb_baseline_half", [](TPDFJPEGImage& i) { i.SetScale(TScale::Half); }},
      {"rgb_baseline", "rgb_baseline_eighth", [](TPDFJPEGImage& i) { i.SetScale(TScale::Eighth); }},
      {"rgb_baseline", "rgb_baseline_fast", [](TPDFJPEGImage& i) { i.SetPerformance(TPerformance::BestSpeed); }},
      {"rgb_baseline", "rgb_baseline_nosmooth", [](TPDFJPEGImage& i) { i.SetSmoothing(false); }},
      {"rgb_baseline", "rgb_baseline_8bit", [](TPDFJPEGImage& i) { i.SetPixelFormat(TFormat::Bits8); }},
      {"rgb_baseline", "rgb_baseline_8bit_fast",
       [](TPDFJPEGImage& i) {
         i.SetPixelFormat(TFormat::Bits8);
         i.SetPerformance(TPerformance::BestSpeed);
       }},
      {"rgb_progressive", "rgb_progressive_8bit", [](TPDFJPEGImage& i) { i.SetPixelFormat(TFormat::Bits8); }},
      {"rgb_baseline", "rgb_baseline_gray", [](TPDFJPEGImage& i) { i.SetGrayscaleOutput(true); }},
  };
  for (const TCase& c : cases) {
    TPDFJPEGImage image;
    // Comes before the case's own Set, so that the 8-bit cases can still override it.
    image.SetPixelFormat(TFormat::Bits24);
    image.LoadFromBytes(test_support::ReadTestData(std::string("pdf_paint/") + c.Source + ".jpg"));
    // Calling an empty std::function would throw, hence the test for the cases with nullptr.
    if (c.Set) c.Set(image);
    TPpm expected = StoredDjpeg(test_support::TestData(std::string("pdf_paint/") + c.Expected + ".ppm"));
    // A missing fixture stops the test here with its name instead of showing up as a pixel
    // mismatch.
    ASSERT_FALSE(expected.Rgb.empty()) << c.Expected;
    // The size is known before decoding, at every scale.
    EXPECT_EQ(image.Width(), expected.Width) << c.Expected;
    EXPECT_EQ(image.Height(), expected.Height) << c.Expected;
    // Must stand before the call of Bitmap() below, which decodes and raises the count.
    EXPECT_EQ(image.DecodeCount(), 0) << c.Expected;
    EXPECT_EQ(AsRgb(image.Bitmap()), expected.Rgb) << c.Expected;
  }
  // No Bitmap() is asked for here: whether the data is progressive is known from loading alone.
  TPDFJPEGImage progressive;
  progressive.LoadFromBytes(test_support::ReadTestData("pdf_paint/rgb_progressive.jpg"));
  EXPECT_TRUE(progressive.Progressive());
}

// A changed setting throws the decoded picture away, an unchanged one keeps it. The first Bitmap()
// is decode one at full size; the second SetScale repeats the value and costs nothing; the
// Bitmap() at a quarter is decode two.
TEST(JpegImage, ASettingChangeDecodesAgain) {
  TPDFJPEGImage image;
  image.LoadFromBytes(test_support::ReadTestData("pdf_paint/rgb_baseline.jpg"));
  EXPECT_EQ(image.Bitmap().Width(), 23);
  image.SetScale(TScale::Quarter);
  image.SetScale(TScale::Quarter);
  // Scaled sizes round up: 23 / 4 = 5.75 gives 6.
  EXPECT_EQ(image.Width(), 6);
  EXPECT_EQ(image.Bitmap().Width(), 6);
  EXPECT_EQ(image.DecodeCount(), 2);
}

TEST(JpegImage, ReportsProgressAndAbortsQuietly) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/rgb_progressive.jpg");
  std::vector<int> percents;
  TPDFJPEGImage image;
  // The callback writes to percents, which is declared before the image and so outlives it.
  image.OnProgress = [&](int percent) { percents.push_back(percent); };
  image.LoadFromBytes(bytes);
  const std::vector<std::uint8_t> full = AsRgb(image.Bitmap());
  ASSERT_FALSE(percents.empty());  // the first report is not held back
  EXPECT_GE(percents.front(), 0);
  EXPECT_LE(percents.back(), 100);

  TPDFJPEGImage aborted;
  // Thrown at the first report. EAbort ends the decoding but stays inside Bitmap(), which returns
  // the picture as far as it got.
  aborted.OnProgress = [](int) { throw TPDFJPEGImage::EAbort{}; };
  aborted.LoadFromBytes(bytes);
  EXPECT_EQ(aborted.Width(), 23);  // reading the header reports nothing
  const std::vector<std::uint8_t> partial = AsRgb(aborted.Bitmap());
  // Without this the test would also pass if the exception were swallowed and decoding simply went
  // on.
  EXPECT_NE(partial, full);  // decoding ended early

  // Anything else than the abort reaches the caller.
  TPDFJPEGImage failing;
  failing.OnProgress = [](int) { throw std::runtime_error("stop"); };
  failing.LoadFromBytes(bytes);
  EXPECT_THROW(failing.Bitmap(), std::runtime_error);
}

TEST(JpegImage, CmykFollowsTheInvertedFlag) {
  TPDFJPEGImage image;
  image.LoadFromBytes(test_support::ReadTestData("pdf_paint/cmyk_full.jpg"));
  TPDFSimpleColorManager manager;
  TColor black = manager.RGBToColor(manager.CMYKToRGB({1, 1, 1, 1}));
  // Nine bytes into the row is the pixel at x = 3. TColor keeps red in its low byte while the row
  // stores blue first, which is why p[2] goes unshifted and p[0] moves up by 16.
  const std::uint8_t* p = image.Bitmap().Row(3) + 9;
  EXPECT_EQ(static_cast<TColor>(p[2] | p[1] << 8 | p[0] << 16), black);
  image.SetInverted();
  image.SetInverted();
  // The count is already 2 before Bitmap() is asked again, so the first SetInverted decodes by
  // itself.
  EXPECT_EQ(image.DecodeCount(), 2);  // the second call decodes nothing
  // Fetched anew because the picture was decoded again; the earlier pointer belongs to the
  // previous pixels.
  p = image.Bitmap().Row(3) + 9;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
}

// Paints every colour as one fixed colour.
class TFixedManager : public TPDFSimpleColorManager {
 public:
  // Pure green is a result the default manager would not give for full ink, so it shows which
  // manager was used.
  TPDFRGBValue CMYKToRGB(const TPDFCMYKValue&) const override { return {0, 1, 0}; }
};

TEST(JpegImage, CopiesUseTheirOwnManagerOrTheOneGiven) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/cmyk_full.jpg");
  // Held by pointer so that the test can destroy it before the copy decodes. No Bitmap() was asked
  // of the source, so the copy cannot rely on finished pixels and has to convert colours itself.
  auto source = std::make_unique<TPDFJPEGImage>();
  source->LoadFromBytes(bytes);
  TPDFJPEGImage copy(*source);
  source.reset();  // the copy must not reach into the freed source
  TPDFSimpleColorManager simple;
  TColor black = simple.RGBToColor(simple.CMYKToRGB({1, 1, 1, 1}));
  const std::uint8_t* p = copy.Bitmap().Row(0);
  EXPECT_EQ(static_cast<TColor>(p[2] | p[1] << 8 | p[0] << 16), black);

  // The image takes a pointer to the manager, so green is declared before both pictures and
  // outlives them.
  TFixedManager green;
  TPDFJPEGImage given;
  given.SetColorManager(&green);
  given.LoadFromBytes(bytes);
  // A manager set from outside goes along with the copy; otherwise the picture would come out
  // black as above.
  TPDFJPEGImage copyOfGiven = given;
  p = copyOfGiven.Bitmap().Row(0);
  EXPECT_EQ(static_cast<TColor>(p[2] | p[1] << 8 | p[0] << 16), 0x00FF00u);
}

// Hands chosen CMYK samples back as red, green and blue, so that a picture
// decoded through it shows its raw samples; counts its conversions.
class TSampleManager : public TPDFSimpleColorManager {
 public:
  // Each argument is an index into c, m, y, k: (0, 1, 2) shows the first three inks and (3, 3, 3)
  // shows black in all channels.
  TSampleManager(int r, int g, int b) : FPick{r, g, b} {}
  TPDFRGBValue CMYKToRGB(const TPDFCMYKValue& cmyk) const override {
    ++Calls;
    const double v[4] = {cmyk.c, cmyk.m, cmyk.y, cmyk.k};
    return {v[FPick[0]], v[FPick[1]], v[FPick[2]]};
  }
  // Mutable because the conversion is const and the images see the manager as a const object.
  mutable int Calls = 0;

 private:
  int FPick[3];
};

// Recovers the raw CMYK samples of every pixel, converts them one by one with the simple manager
// and demands the same colours from a normal decode. A cache of converted colours that mixed up
// two entries would fail here.
TEST(JpegImage, CmykColoursAreEachTheManagersWhateverTheirNumber) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/cmyk_colours.jpg");
  auto decode = [&](const TPDFColorManager& manager) {
    TPDFJPEGImage image;
    image.SetColorManager(&manager);
    image.LoadFromBytes(bytes);
    return AsRgb(image.Bitmap());
  };
  // One decoded picture has three channels and CMYK has four samples, so two passes are needed:
  // the first yields c, m and y, the second yields k.
  const TSampleManager cmy(0, 1, 2), kkk(3, 3, 3);
  const std::vector<std::uint8_t> first = decode(cmy), second = decode(kkk);
  const TPDFSimpleColorManager simple;
  const std::vector<std::uint8_t> drawn = decode(simple);
  ASSERT_EQ(drawn.size(), 64u * 64 * 3);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < drawn.size(); i += 3) {
    const std::uint8_t s[4] = {first[i], first[i + 1], first[i + 2], second[i]};
    // Packs the four samples into one key. The last is widened to unsigned first, as shifting a
    // value of 128 or more by 24 would not fit a signed int.
    colours.insert(s[0] | s[1] << 8 | s[2] << 16 | static_cast<std::uint32_t>(s[3]) << 24);
    const TColor expected =
        simple.RGBToColor(simple.CMYKToRGB({s[0] / 255.0, s[1] / 255.0, s[2] / 255.0, s[3] / 255.0}));
    ASSERT_EQ(static_cast<TColor>(drawn[i] | drawn[i + 1] << 8 | drawn[i + 2] << 16), expected) << "pixel " << i / 3;
  }
  EXPECT_GT(colours.size(), 2000u);  // enough to share the colour table's slots
  // Each distinct colour needs at least one conversion. Fewer calls would mean that some colour
  // was painted with another's result.
  EXPECT_GE(cmy.Calls, static_cast<int>(colours.size()));

  // A tall picture of one colour (as data that ends early decodes) costs
  // one conversion, not one a pixel.
  const TSampleManager counting(0, 1, 2);
  TPDFJPEGImage flat;
  flat.SetColorManager(&counting);
  flat.LoadFromBytes(test_support::ReadTestData("pdf_paint/cmyk_flat_tall.jpg"));
  ASSERT_EQ(flat.Bitmap().Height(), 4096);
  // The limit leaves room for a few repeats but is far below even one conversion for each of the
  // 4096 rows.
  EXPECT_LE(counting.Calls, 4);
}

TEST(JpegImage, StoredDataIsALengthAndTheJpegBytes) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/rgb_baseline.jpg");
  TPDFJPEGImage image;
  image.LoadFromBytes(bytes);
  // The marker byte proves that earlier contents stay in front; the length then sits at indexes 1
  // to 4 and the JPEG bytes start at 5.
  std::vector<std::uint8_t> stored = {0xAA};  // WriteData appends
  image.WriteData(stored);
  ASSERT_EQ(stored.size(), 1 + 4 + bytes.size());
  // Little-endian: the low byte comes first.
  const std::size_t length = stored[1] | stored[2] << 8 | stored[3] << 16 | static_cast<std::size_t>(stored[4]) << 24;
  EXPECT_EQ(length, bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin() + 5));

  base::TByteReader in(std::span<const std::uint8_t>(stored).subspan(1));
  TPDFJPEGImage read;
  read.ReadData(in);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(read.Equals(image));
  EXPECT_EQ(AsRgb(read.Bitmap()), AsRgb(image.Bitmap()));
  // A length beyond the bytes is damaged data, not a picture.
  std::vector<std::uint8_t> cut(stored.begin() + 1, stored.end() - 1);
  base::TByteReader short_in(cut);
  EXPECT_THROW(read.ReadData(short_in), base::EOutOfData);

  TPDFJPEGImage other;
  other.LoadFromBytes(test_support::ReadTestData("pdf_paint/gray.jpg"));
  EXPECT_FALSE(other.Equals(image));
  // Two empty images are not equal to each other, yet an image equals itself even when empty.
  TPDFJPEGImage empty, alsoEmpty;
  EXPECT_FALSE(empty.Equals(alsoEmpty));
  EXPECT_TRUE(empty.Equals(empty));
}

// Records the pictures and corners that reach the canvas.
class TRecordingCanvas : public fonts::TNullCanvas {
 public:
  std::vector<std::vector<std::uint8_t>> Pictures;
  std::vector<double> Corners;
  // The picture is saved to bytes at once, since only a reference arrives. Pictures grows with
  // each call; Corners holds the last call only.
  void DrawGraphic(const TGraphic& graphic, double x1, double y1, double x2, double y2, double x3, double y3) override {
    Pictures.push_back(graphic.SaveToBytes());
    Corners = {x1, y1, x2, y2, x3, y3};
  }
};

TEST(JpegImage, AssignedAndDrawnAsItsDecodedPicture) {
  TPDFJPEGImage image;
  image.LoadFromBytes(test_support::ReadTestData("pdf_paint/cmyk_full.jpg"));
  image.SetInverted();
  TPDFJPEGImage assigned;
  assigned.Assign(image);
  EXPECT_TRUE(assigned.Equals(image));
  // Also holds after Equals, so the comparison does not decode either.
  EXPECT_EQ(assigned.DecodeCount(), 0);  // the decoded picture came along
  TPixelImage bitmap;
  assigned.AssignTo(bitmap);
  EXPECT_EQ(AsRgb(bitmap), AsRgb(image.Bitmap()));
  EXPECT_EQ(AsRgb(bitmap)[0], 255);  // inverted: white

  TRecordingCanvas canvas;
  assigned.Draw(canvas, 10, 20, 110, 70);
  ASSERT_EQ(canvas.Pictures.size(), 1u);
  EXPECT_EQ(canvas.Pictures[0], image.SaveAsBitmap());  // the decoded picture, not the JPEG data
  // The rectangle from (10, 20) to (110, 70) arrives as three corners: top left, top right and
  // bottom left.
  EXPECT_EQ(canvas.Corners, (std::vector<double>{10, 20, 110, 20, 10, 70}));
  TPDFJPEGImage empty;
  empty.Draw(canvas, 0, 0, 1, 1);
  // Still one picture: drawing an empty image does not reach the canvas.
  EXPECT_EQ(canvas.Pictures.size(), 1u);
}

TEST(JpegImage, DamagedOrEmptyDataDrawsWhatItCan) {
  std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/rgb_baseline.jpg");
  TPDFJPEGImage cut;
  // The cut takes only the tail of the data. The header survives, so the picture keeps its full
  // width of 23.
  cut.LoadFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 60));
  EXPECT_EQ(cut.Bitmap().Width(), 23);
  TPDFJPEGImage garbage;
  // Starts like a JPEG but has no frame header, so there is no size to report; the result is an
  // empty bitmap and no exception.
  garbage.LoadFromBytes({0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
  EXPECT_EQ(garbage.Bitmap().Width(), 0);
  TPDFJPEGImage empty;
  empty.LoadFromBytes({});
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Width(), 0);
}

#ifdef _WIN32
TEST(JpegImage, ClipboardCarriesTheDecodedPicture) {
  TPDFJPEGImage image;
  image.LoadFromBytes(test_support::ReadTestData("pdf_paint/rgb_baseline.jpg"));
  std::uint32_t format = 0;
  void* data = nullptr;
  // On success the block belongs to the caller, which frees it at the end of the test.
  ASSERT_TRUE(image.SaveToClipboardFormat(format, data));
  EXPECT_EQ(format, static_cast<std::uint32_t>(CF_DIB));

  TPDFJPEGImage copy;
  ASSERT_TRUE(copy.LoadFromClipboardFormat(format, data));
  EXPECT_EQ(AsRgb(copy.Bitmap()), AsRgb(image.Bitmap()));
  EXPECT_FALSE(copy.SaveToBytes().empty());  // encoded on saving
  // Only the format is wrong here, the block is still good, so the refusal depends on the format
  // alone.
  EXPECT_FALSE(copy.LoadFromClipboardFormat(CF_BITMAP, data));

  // A block too short for the rows it announces is refused and changes nothing.
  const SIZE_T size = GlobalSize(data);
  // Half of the block still has the header with the full size, but not all of its rows.
  HGLOBAL cut = GlobalAlloc(GMEM_MOVEABLE, size / 2);
  // Moveable memory has to be locked to get an address, and both locks are released again below.
  std::memcpy(GlobalLock(cut), GlobalLock(data), size / 2);
  GlobalUnlock(cut);
  GlobalUnlock(data);
  TPDFJPEGImage untouched;
  untouched.LoadFromBytes(test_support::ReadTestData("pdf_paint/gray.jpg"));
  EXPECT_FALSE(untouched.LoadFromClipboardFormat(format, cut));
  // The gray picture loaded before is still there, so a refused block must be checked before the
  // old data is dropped.
  EXPECT_TRUE(untouched.Grayscale());
  // Loading reads the block without taking it over, so both are freed here.
  GlobalFree(cut);
  GlobalFree(data);

  TPDFJPEGImage empty;
  EXPECT_FALSE(empty.SaveToClipboardFormat(format, data));
}
#endif

}  // namespace
}  // namespace pdf::paint
