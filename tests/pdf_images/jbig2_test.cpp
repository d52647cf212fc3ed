#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/images/jbig2_decoder.h"
#include "pdf/images/jbig2_entropy.h"
#include "tests/support/test_data.h"

namespace pdf::images {
namespace {

using TBytes = std::vector<std::uint8_t>;

void Put32(TBytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One segment with a short header: no referred-to segments, page 1.
TBytes Segment(std::uint32_t number, int type, const TBytes& data, std::uint32_t length = 0xFFFFFFFE) {
  TBytes out;
  Put32(out, number);
  out.push_back(static_cast<std::uint8_t>(type));
  out.push_back(0);
  out.push_back(1);
  Put32(out, length == 0xFFFFFFFE ? static_cast<std::uint32_t>(data.size()) : length);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TBytes PageInfo(std::uint32_t width, std::uint32_t height, int defaultPixel = 0, std::uint16_t striping = 0) {
  TBytes data;
  Put32(data, width);
  Put32(data, height);
  Put32(data, 0);
  Put32(data, 0);
  data.push_back(static_cast<std::uint8_t>(defaultPixel << 2));
  data.push_back(static_cast<std::uint8_t>(striping >> 8));
  data.push_back(static_cast<std::uint8_t>(striping));
  return Segment(0, 48, data);
}

// An immediate generic region coded with MMR: T.6 data without EOLs, which
// is what libtiff's Group 4 strips hold.
TBytes MmrRegion(std::uint32_t number, std::uint32_t width, std::uint32_t height, std::int32_t x, std::int32_t y,
                 int op, const TBytes& fax) {
  TBytes data;
  Put32(data, width);
  Put32(data, height);
  Put32(data, static_cast<std::uint32_t>(x));
  Put32(data, static_cast<std::uint32_t>(y));
  data.push_back(static_cast<std::uint8_t>(op));
  data.push_back(0x01);
  data.insert(data.end(), fax.begin(), fax.end());
  return Segment(number, 38, data);
}

struct TPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;  // one byte per pixel
  int At(int x, int y) const { return x < 0 || y < 0 || x >= Width || y >= Height ? 0 : Pixels[y * Width + x]; }
};

// A binary PBM: "P4\n<w> <h>\n", then rows of bits, 1 for black.
TPicture ReadPicture(const std::string& path) {
  TBytes bytes = test_support::ReadTestData(path);
  std::string text(bytes.begin(), bytes.end());
  std::size_t first = text.find('\n');
  std::size_t second = text.find('\n', first + 1);
  TPicture p;
  std::sscanf(text.substr(first + 1, second - first - 1).c_str(), "%d %d", &p.Width, &p.Height);
  int rowBytes = (p.Width + 7) / 8;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) p.Pixels.push_back((bytes[second + 1 + y * rowBytes + x / 8] >> (7 - x % 8)) & 1);
  return p;
}

TPicture Fixture(const std::string& name) { return ReadPicture("pdf_images/fax/" + name + ".pbm"); }

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(JBIG2Decoder, MmrRegionsComposeOntoThePage) {
  TPicture noise = Fixture("noise");
  TBytes fax = test_support::ReadTestData("pdf_images/fax/noise_g4.fax");
  struct TCase {
    const char* Name;
    int X, Y, Op, DefaultPixel;
  };
  for (TCase c : {TCase{"or at origin", 0, 0, 0, 0}, TCase{"negative x clips", -5, 0, 0, 0},
                  TCase{"negative y clips", 0, -7, 4, 0}, TCase{"xnor on white", 0, 0, 3, 0},
                  TCase{"and on black", 3, 2, 1, 1}, TCase{"xor on black", 0, 0, 2, 1}}) {
    SCOPED_TRACE(c.Name);
    TBytes data = Concat({PageInfo(noise.Width, noise.Height, c.DefaultPixel),
                          MmrRegion(1, noise.Width, noise.Height, c.X, c.Y, c.Op, fax)});
    TPDFJBIG2Decoder decoder;
    ASSERT_TRUE(decoder.Decode(data));
    ASSERT_EQ(decoder.Width(), noise.Width);
    ASSERT_EQ(decoder.Height(), noise.Height);
    int wrong = 0;
    for (int y = 0; y < noise.Height; ++y) {
      for (int x = 0; x < noise.Width; ++x) {
        int d = c.DefaultPixel;
        bool inside = x - c.X < noise.Width && y - c.Y < noise.Height && x >= c.X && y >= c.Y;
        int s = noise.At(x - c.X, y - c.Y);
        int expected = !inside     ? d
                       : c.Op == 0 ? (d | s)
                       : c.Op == 1 ? (d & s)
                       : c.Op == 2 ? (d ^ s)
                       : c.Op == 3 ? (d == s)
                                   : s;
        wrong += decoder.Pixels()[y * noise.Width + x] != expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(JBIG2Decoder, StripedPageGrowsToTheLastRegion) {
  TPicture w13 = Fixture("w13");
  TBytes fax = test_support::ReadTestData("pdf_images/fax/w13_g4.fax");
  TBytes data =
      Concat({PageInfo(w13.Width, 0xFFFFFFFF, 0, 0x8000 | 4), MmrRegion(1, w13.Width, w13.Height, 0, 0, 0, fax),
              MmrRegion(2, w13.Width, w13.Height, 0, w13.Height, 0, fax)});
  TPDFJBIG2Decoder decoder;
  ASSERT_TRUE(decoder.Decode(data));
  ASSERT_EQ(decoder.Height(), 2 * w13.Height);
  std::vector<std::uint8_t> row(w13.Width);
  for (int y = 0; y < 2 * w13.Height; ++y) {
    ASSERT_TRUE(decoder.ReadRow(y, row));
    for (int x = 0; x < w13.Width; ++x) EXPECT_EQ(row[x], w13.At(x, y % w13.Height)) << x << "," << y;
  }
  row.assign(row.size(), 7);
  EXPECT_FALSE(decoder.ReadRow(decoder.Height(), row));
  EXPECT_EQ(row, std::vector<std::uint8_t>(row.size(), 0));
}

TEST(JBIG2Decoder, FileHeaderWithRandomAccessOrganisation) {
  TPicture w13 = Fixture("w13");
  TBytes fax = test_support::ReadTestData("pdf_images/fax/w13_g4.fax");
  TBytes page = PageInfo(w13.Width, w13.Height);
  TBytes region = MmrRegion(1, w13.Width, w13.Height, 0, 0, 0, fax);
  // headers first (page info is 11 bytes, the region's head 11), then data
  TBytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x02};
  file.insert(file.end(), page.begin(), page.begin() + 11);
  file.insert(file.end(), region.begin(), region.begin() + 11);
  TBytes eof = Segment(2, 51, {});
  file.insert(file.end(), eof.begin(), eof.end());
  file.insert(file.end(), page.begin() + 11, page.end());
  file.insert(file.end(), region.begin() + 11, region.end());
  TPDFJBIG2Decoder decoder;
  ASSERT_TRUE(decoder.Decode(file));
  EXPECT_EQ(decoder.Pixels(), w13.Pixels);
}

TEST(JBIG2Decoder, MalformedDataFailsCleanly) {
  TPicture w13 = Fixture("w13");
  TBytes fax = test_support::ReadTestData("pdf_images/fax/w13_g4.fax");
  TBytes good = Concat({PageInfo(w13.Width, w13.Height), MmrRegion(1, w13.Width, w13.Height, 0, 0, 0, fax)});
  TPDFJBIG2Decoder decoder;
  EXPECT_FALSE(decoder.Decode({}));
  // a region without a page
  EXPECT_FALSE(decoder.Decode(MmrRegion(1, w13.Width, w13.Height, 0, 0, 0, fax)));
  // a page far beyond the pixel budget
  EXPECT_FALSE(decoder.Decode(PageInfo(0x7FFFFFFF, 0x7FFFFFFF)));
  // every cut of good data either decodes or fails without harm
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    TBytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    decoder.Decode(part);
  }
  // a text region that refers to no symbols and claims many instances must
  // end (each instance costs data) rather than loop
  TBytes text;
  Put32(text, 8);
  Put32(text, 8);
  Put32(text, 0);
  Put32(text, 0);
  text.push_back(0);
  text.push_back(0);
  text.push_back(0);
  Put32(text, 0x00FFFFFF);
  text.insert(text.end(), 64, 0x00);
  decoder.Decode(Concat({PageInfo(8, 8), Segment(1, 6, text)}));
}

// Streams written by tests/data/pdf_images/jbig2/make_fixtures.py from the
// segment syntax, each decoded bit for bit as jbig2dec decodes it (where
// jbig2dec reads the stream as the standard does; else as it was coded).
TEST(JBIG2Decoder, HandBuiltStreamsOfEverySegmentKind) {
  for (const char* name : {
           "generic_templates",        // templates 0 to 3, TPGDON
           "text_arith",               // symbol dictionary, text region in two strips
           "text_arith_refined",       // ... with a refined instance
           "text_huffman",             // Huffman dictionary and text region, symbol ID table;
                                       // a refinement region of the page with TPGRON
           "text_huffman_refined_t0",  // refined instances of template 0 after a region of template 1
           "text_huffman_refined_t1",  // ... of template 1 after one of template 0
           "aggregation",              // refinement/aggregation dictionary: one refined, one of three
           "retained_contexts",        // a dictionary continues the statistics of the one it refers to
           "halftone_t0",              // pattern dictionary and halftone region
           "halftone_t1_skip",         // ... template 1, grid partly outside, skipped cells
           "short_data",               // coded data cut to a third: every row is kept
       }) {
    SCOPED_TRACE(name);
    const std::string path = std::string("pdf_images/jbig2/") + name;
    TPicture expected = ReadPicture(path + ".pbm");
    TPDFJBIG2Decoder decoder;
    ASSERT_TRUE(decoder.Decode(test_support::ReadTestData(path + ".jb2"))) << decoder.Error();
    ASSERT_EQ(decoder.Width(), expected.Width);
    ASSERT_EQ(decoder.Height(), expected.Height);
    EXPECT_EQ(decoder.Pixels(), expected.Pixels);
  }
}

// Small streams that ask for far more work than they hold end on the image's
// work budget, not on their memory; a small budget keeps the test quick (the
// image benchmark times them under the whole one).
TEST(JBIG2Decoder, WorkBudgetEndsWhatTheBitmapsDoNotBound) {
  auto region = [](std::uint32_t width, std::uint32_t height) {
    TBytes data;
    for (std::uint32_t v : {width, height, 0u, 0u}) Put32(data, v);
    data.push_back(0);
    return data;
  };
  // a generic region of width 0 and 2^31 - 1 rows holds no pixel
  TBytes empty = region(0, 0x7FFFFFFFu);
  empty.push_back(0x00);  // template 0
  empty.insert(empty.end(), {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE, 0xFF, 0xAC});
  // 400 x 400 halftone cells, each a 64 x 64 pattern; the grid's plane and
  // the patterns decode from no data
  TBytes patterns = {0x00, 64, 64, 0, 0, 0, 1};  // template 0, two patterns
  TBytes halftone = region(64, 64);
  halftone.push_back(0x00);
  for (std::uint32_t v : {400u, 400u, 0u, 0u}) Put32(halftone, v);
  halftone.insert(halftone.end(), {0, 0, 0, 0});  // HRX, HRY 0: every cell at the origin
  TBytes halftoneSegment = Segment(2, 22, halftone);
  halftoneSegment[5] = 1 << 5;  // refers to segment 1
  halftoneSegment.insert(halftoneSegment.begin() + 6, 1);
  struct TCase {
    const char* Name;
    TBytes Data;
  };
  for (const TCase& c : {
           TCase{"empty region of 2^31 rows", Concat({PageInfo(8, 8), Segment(1, 38, empty)})},
           TCase{"halftone cells", Concat({PageInfo(64, 64), Segment(1, 16, patterns), halftoneSegment})},
           TCase{"text instances", test_support::ReadTestData("pdf_images/jbig2/many_instances.jb2")},
       }) {
    SCOPED_TRACE(c.Name);
    TPDFJBIG2Decoder decoder;
    decoder.SetWorkBudget(std::uint64_t{1} << 22);
    EXPECT_FALSE(decoder.Decode(c.Data));
    EXPECT_EQ(decoder.Error(), "JBIG2 image needs too much work");
  }
}

// A context beyond its statistics is a decode error, never a read or write
// outside them.
TEST(JBIG2Arithmetic, ContextOutsideItsStatisticsIsAnError) {
  const std::uint8_t data[] = {0x12, 0x34, 0xFF, 0xAC};
  jbig2::TArithmeticDecoder decoder;
  decoder.Start(data);
  jbig2::TArithmeticDecoderStats stats(1024, 0);
  EXPECT_NO_THROW(decoder.Decode(stats, 1023));
  EXPECT_THROW(decoder.Decode(stats, 1024), EJBIG2Error);
}

// Every standard table is a complete prefix code with the documented number
// of lines, so no bit pattern falls between its codes.
// The arithmetic decoder's test sequence of the JBIG2 standard (Annex H.2):
// 256 decisions in one context.
TEST(JBIG2Arithmetic, DecodesTheStandardsTestSequence) {
  const std::uint8_t encoded[] = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                  0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                  0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  const std::uint8_t decoded[] = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                  0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                  0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  jbig2::TArithmeticDecoder decoder;
  decoder.Start(encoded);
  jbig2::TArithmeticDecoderStats stats(1, 0);
  for (std::uint8_t expected : decoded) {
    int byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = byte << 1 | decoder.Decode(stats, 0);
    EXPECT_EQ(byte, expected);
  }
}

// The MQ encoder of T.88 Annex E, for data the arithmetic decoder must read.
class TMqEncoder {
 public:
  void Encode(std::vector<std::uint8_t>& stats, std::uint32_t context, int bit) {
    std::uint8_t& entry = stats[context];
    const jbig2::TQe& state = jbig2::kQe[entry >> 1];
    const int mps = entry & 1;
    FA -= state.Qe;
    if (bit == mps) {
      if ((FA & 0x8000) != 0) {
        FC += state.Qe;
        return;
      }
      if (FA < state.Qe) {
        FA = state.Qe;
      } else {
        FC += state.Qe;
      }
      entry = static_cast<std::uint8_t>(state.Nmps << 1 | mps);
    } else {
      if (FA < state.Qe) {
        FC += state.Qe;
      } else {
        FA = state.Qe;
      }
      entry = static_cast<std::uint8_t>(state.Nlps << 1 | (state.Switch ? 1 - mps : mps));
    }
    do {
      FA <<= 1;
      FC <<= 1;
      if (--FCT == 0) ByteOut();
    } while ((FA & 0x8000) == 0);
  }
  TBytes Flush() {
    const std::uint32_t top = FC + FA;
    FC |= 0xFFFF;
    if (FC >= top) FC -= 0x8000;
    FC <<= FCT;
    ByteOut();
    FC <<= FCT;
    ByteOut();
    if (FB != 0xFF) Emit();
    FOut.push_back(0xFF);
    FOut.push_back(0xAC);
    return FOut;
  }

 private:
  void Emit() {
    if (FStarted) FOut.push_back(static_cast<std::uint8_t>(FB));
    FStarted = true;
  }
  void ByteOut() {
    if (FB != 0xFF && FC >= 0x8000000) {
      if (++FB == 0xFF) FC &= 0x7FFFFFF;
    }
    if (FB == 0xFF) {
      Emit();
      FB = FC >> 20;
      FC &= 0xFFFFF;
      FCT = 7;
    } else {
      Emit();
      FB = FC >> 19;
      FC &= 0x7FFFF;
      FCT = 8;
    }
  }
  std::uint32_t FA = 0x8000, FC = 0, FB = 0;
  int FCT = 12;
  bool FStarted = false;
  TBytes FOut;
};

// The generic templates' contexts as T.88 figures 3 to 6 draw them, with the
// nominal adaptive pixels.
std::uint32_t GenericContext(const TPicture& p, int t, int x, int y) {
  auto g = [&](int dx, int dy) { return static_cast<std::uint32_t>(p.At(x + dx, y + dy)); };
  switch (t) {
    case 0:
      return g(-1, 0) | g(-2, 0) << 1 | g(-3, 0) << 2 | g(-4, 0) << 3 | g(3, -1) << 4 | g(2, -1) << 5 | g(1, -1) << 6 |
             g(0, -1) << 7 | g(-1, -1) << 8 | g(-2, -1) << 9 | g(-3, -1) << 10 | g(2, -2) << 11 | g(1, -2) << 12 |
             g(0, -2) << 13 | g(-1, -2) << 14 | g(-2, -2) << 15;
    case 1:
      return g(-1, 0) | g(-2, 0) << 1 | g(-3, 0) << 2 | g(3, -1) << 3 | g(2, -1) << 4 | g(1, -1) << 5 | g(0, -1) << 6 |
             g(-1, -1) << 7 | g(-2, -1) << 8 | g(2, -2) << 9 | g(1, -2) << 10 | g(0, -2) << 11 | g(-1, -2) << 12;
    case 2:
      return g(-1, 0) | g(-2, 0) << 1 | g(2, -1) << 2 | g(1, -1) << 3 | g(0, -1) << 4 | g(-1, -1) << 5 |
             g(-2, -1) << 6 | g(1, -2) << 7 | g(0, -2) << 8 | g(-1, -2) << 9;
    default:
      return g(-1, 0) | g(-2, 0) << 1 | g(-3, 0) << 2 | g(-4, 0) << 3 | g(2, -1) << 4 | g(1, -1) << 5 | g(0, -1) << 6 |
             g(-1, -1) << 7 | g(-2, -1) << 8 | g(-3, -1) << 9;
  }
}

// A page of one immediate generic region, arithmetic-coded from `picture`
// with template t, typical prediction when asked.
TBytes ArithmeticRegion(const TPicture& picture, int t, bool tpgdon) {
  static constexpr std::uint32_t kSltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  static constexpr std::int8_t kNominal[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};
  TMqEncoder encoder;
  std::vector<std::uint8_t> stats(65536, 0);
  bool ltp = false;
  for (int y = 0; y < picture.Height; ++y) {
    if (tpgdon) {
      bool same = true;
      for (int x = 0; x < picture.Width; ++x) same = same && picture.At(x, y) == picture.At(x, y - 1);
      encoder.Encode(stats, kSltp[t], same != ltp);
      ltp = same;
      if (ltp) continue;
    }
    for (int x = 0; x < picture.Width; ++x) encoder.Encode(stats, GenericContext(picture, t, x, y), picture.At(x, y));
  }
  TBytes region;
  for (std::uint32_t v :
       {static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height), 0u, 0u})
    Put32(region, v);
  region.push_back(0);  // OR
  region.push_back(static_cast<std::uint8_t>(t << 1 | (tpgdon ? 8 : 0)));
  for (int i = 0; i < (t == 0 ? 8 : 2); ++i) region.push_back(static_cast<std::uint8_t>(kNominal[t][i]));
  TBytes data = encoder.Flush();
  region.insert(region.end(), data.begin(), data.end());
  return Concat({PageInfo(static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height)),
                 Segment(1, 38, region)});
}

// The encoder first reproduces the standard's test sequence; then regions it
// codes with each template, with and without typical prediction, decode to
// the picture they came from.
TEST(JBIG2Arithmetic, GenericRegionsOfEachTemplate) {
  const std::uint8_t decisions[] = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                    0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                    0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  TMqEncoder sequence;
  std::vector<std::uint8_t> one(1, 0);
  for (std::uint8_t byte : decisions)
    for (int bit = 7; bit >= 0; --bit) sequence.Encode(one, 0, byte >> bit & 1);
  const TBytes expected = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                           0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  EXPECT_EQ(sequence.Flush(), expected);

  // an empty first row, then rows of a pattern with every fourth row repeated
  TPicture picture{37, 23, {}};
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      const int source = y % 4 == 3 ? y - 1 : y;
      picture.Pixels.push_back(source == 0 ? 0 : (x * x + 3 * source) % 7 < 3 ? 1 : 0);
    }
  for (int t = 0; t < 4; ++t)
    for (bool tpgdon : {false, true}) {
      SCOPED_TRACE(testing::Message() << "template " << t << (tpgdon ? " TPGDON" : ""));
      TPDFJBIG2Decoder decoder;
      ASSERT_TRUE(decoder.Decode(ArithmeticRegion(picture, t, tpgdon)));
      ASSERT_EQ(decoder.Width(), picture.Width);
      ASSERT_EQ(decoder.Height(), picture.Height);
      EXPECT_EQ(decoder.Pixels(), picture.Pixels);
    }
}

TEST(JBIG2Huffman, StandardTablesAreCompletePrefixCodes) {
  const std::size_t lines[15] = {4, 7, 9, 6, 8, 14, 15, 21, 22, 21, 13, 13, 13, 5, 13};
  for (int n = 1; n <= 15; ++n) {
    SCOPED_TRACE(n);
    const jbig2::THuffmanTable& table = jbig2::StandardTable(n);
    EXPECT_EQ(table.LineCount(), lines[n - 1]);
    double kraft = 0;
    for (const auto& line : table.Lines()) kraft += 1.0 / static_cast<double>(1ull << line.PrefixLength);
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    // codes are distinct prefixes
    const auto& codes = table.Codes();
    for (std::size_t i = 0; i < codes.size(); ++i)
      for (std::size_t j = 0; j < codes.size(); ++j) {
        if (i == j) continue;
        int li = table.Lines()[i].PrefixLength, lj = table.Lines()[j].PrefixLength;
        if (li > lj) continue;
        EXPECT_NE(codes[j] >> (lj - li), codes[i]) << i << " " << j;
      }
  }
}

TEST(JBIG2Huffman, DecodesOutOfBandAndRangeLines) {
  // B.2: 111111 is out of band; 0 is 0; 11110 + 6 bits 000011 is 11 + 3
  TBytes bits = {0xFC, 0xF0, 0x60};  // 111111 0 0 11110 000011 00000
  jbig2::TStreamReader reader(bits);
  const jbig2::THuffmanTable& b2 = jbig2::StandardTable(2);
  EXPECT_FALSE(b2.Decode(reader).has_value());
  EXPECT_EQ(b2.Decode(reader), 0);
  EXPECT_EQ(b2.Decode(reader), 0);
  EXPECT_EQ(b2.Decode(reader), 14);
}

}  // namespace
}  // namespace pdf::images
