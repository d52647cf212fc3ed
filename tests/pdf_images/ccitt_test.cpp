#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pdf/images/ccitt_decoder.h"
#include "pdf/images/fax_codes.h"
#include "tests/support/test_data.h"

namespace pdf::images {
namespace {

struct TPbm {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rows;
};

// Reads a binary PBM as written by the fixture script: "P4\n<w> <h>\n" then rows.
TPbm ReadPbm(const std::string& name) {
  std::vector<std::uint8_t> bytes = test_support::ReadTestData(name);
  std::string text(bytes.begin(), bytes.end());
  TPbm result;
  std::size_t first = text.find('\n');
  std::size_t second = text.find('\n', first + 1);
  std::sscanf(text.substr(first + 1, second - first - 1).c_str(), "%d %d", &result.Width, &result.Height);
  result.Rows.assign(bytes.begin() + static_cast<std::ptrdiff_t>(second + 1), bytes.end());
  return result;
}

// Fax strips written by libtiff's tiffcp (-c g3:1d, g3:1d:fill, g3:2d,
// g3:2d:fill, g4) from the PBM of the same name.
TEST(CCITTDecoder, DecodesWhatTiffcpWrote) {
  for (const std::string image : {"w13", "checker", "long", "noise"}) {
    TPbm expected = ReadPbm("pdf_images/fax/" + image + ".pbm");
    for (const std::string kind : {"g3_1d", "g3_1d_fill", "g3_2d", "g3_2d_fill", "g4"}) {
      std::string name = image;
      name += '_';
      name += kind;
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> data = test_support::ReadTestData("pdf_images/fax/" + name + ".fax");
      TPDFCCITTDecoder decoder(expected.Width, false, false, 1, expected.Height);
      std::vector<std::uint8_t> buffer(expected.Rows.size(), 0);
      if (kind == "g4") {
        ASSERT_TRUE(decoder.DecodeG4(buffer, data));
      } else if (kind.starts_with("g3_2d")) {
        decoder.Decode2D(buffer, data);
      } else {
        ASSERT_TRUE(decoder.Decode1D(buffer, data));
      }
      EXPECT_EQ(buffer, expected.Rows);
      EXPECT_EQ(decoder.RowsDecoded(), expected.Height);
    }
  }
}

TEST(CCITTDecoder, TruncatedGroup4FailsWithClearedBuffer) {
  TPbm expected = ReadPbm("pdf_images/fax/noise.pbm");
  std::vector<std::uint8_t> data = test_support::ReadTestData("pdf_images/fax/noise_g4.fax");
  data.resize(data.size() / 2);
  TPDFCCITTDecoder decoder(expected.Width, false, false, 1, expected.Height);
  std::vector<std::uint8_t> buffer(expected.Rows.size(), 0);
  EXPECT_FALSE(decoder.DecodeG4(buffer, data));
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 0));
}

TEST(CCITTDecoder, MixedDataMustStartOneDimensional) {
  // EOL, then tag bit 0 (two-dimensional row)
  std::vector<std::uint8_t> data = {0x00, 0x10, 0x00};
  TPDFCCITTDecoder decoder(8, false, false, 1, 1);
  std::vector<std::uint8_t> buffer(1, 0);
  try {
    decoder.Decode2D(buffer, data);
    FAIL() << "no error";
  } catch (const EFaxError& error) {
    EXPECT_STREQ(error.what(), "First scanline must be 1D encoded.");
  }
}

// Bits written as text, most significant first, padded with 0 bits.
std::vector<std::uint8_t> Bits(const std::string& text) {
  std::vector<std::uint8_t> bytes((text.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return bytes;
}

std::string Message(std::span<const std::uint8_t> data, int width, int height) {
  TPDFCCITTDecoder decoder(width, false, false, 1, height);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(decoder.RowBytes()) * height, 0);
  try {
    decoder.Decode2D(buffer, data);
  } catch (const EFaxError& error) {
    return error.what();
  }
  return "";
}

// Mixed data: the first end-of-line code is searched for bit by bit, and
// every later row must start with one, filled to a byte boundary when the
// first one was.
TEST(CCITTDecoder, MixedDataFindsItsEndOfLineCodes) {
  TPbm expected = ReadPbm("pdf_images/fax/w13.pbm");
  std::vector<std::uint8_t> data = test_support::ReadTestData("pdf_images/fax/w13_g3_2d.fax");
  data.insert(data.begin(), 0xB5);  // bits before the first code
  TPDFCCITTDecoder decoder(expected.Width, false, false, 1, expected.Height);
  std::vector<std::uint8_t> buffer(expected.Rows.size(), 0);
  decoder.Decode2D(buffer, data);
  EXPECT_EQ(buffer, expected.Rows);

  // EOL is 000000000001; 10011 is a white run of 8, a whole row
  const std::string eol = "000000000001";
  struct TCase {
    std::string Bits;
    const char* Message;
  };
  for (const TCase& c : {
           TCase{"1111111111111111", "EOL not found"},
           TCase{eol + "1" + "10011" + "11111111", "Scanline must begin with EOL code word."},
           // four 0 bits before the first code: the codes are filled
           TCase{"0000" + eol + "1" + "10011" + "01" + "00000001" + "1" + "10011",
                 "All fill bits preceding EOL code must be 0."},
           TCase{"0000" + eol + "1" + "10011" + "00" + "00000010", "0 bits expected before EOL"},
           TCase{"0000" + eol + "1" + "10011" + "00" + "00000000" + "00000001" + "1" + "10011", ""},
           TCase{eol + "0", "First scanline must be 1D encoded."},
       }) {
    SCOPED_TRACE(c.Bits);
    EXPECT_EQ(Message(Bits(c.Bits), 8, 2), c.Message);
  }
}

// Byte-aligned rows that begin with end-of-line codes ending on byte
// boundaries: the first row (white 5, black 2, white 1) ends where the
// second code begins, half-way through a byte, so aligning first would eat
// four of its zeros. The second row is white 2, black 6.
TEST(CCITTDecoder, AlignedRowsFindTheirEndOfLineCodesBeforeTheBoundary) {
  const std::string eol = "000000000001";
  const std::vector<std::uint8_t> data = Bits("0000" + eol + "1100" + "11" + "000111" + eol + "0111" + "0010");
  TPDFCCITTDecoder decoder(8, false, true, 1, 2);
  decoder.SetEndOfLine(true);
  std::vector<std::uint8_t> buffer(2, 0);
  EXPECT_TRUE(decoder.Decode1D(buffer, data));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x06, 0x3F}));
  EXPECT_EQ(decoder.RowsDecoded(), 2);
}

// Uncompressed mode inside Group 4 data: 000001 is five white pixels, and
// its closing 1 is no black pixel.
TEST(CCITTDecoder, UncompressedModeCodeWords) {
  // extension 0000001 with 111; 000001 (5 white), 1 (black), 01 (white,
  // black), exit 0000001 with the next colour white; then V0 to the end
  std::vector<std::uint8_t> data = Bits(
      "0000001111"
      "000001"
      "1"
      "01"
      "00000010"
      "1");
  std::vector<std::uint8_t> buffer(2, 0);
  ASSERT_TRUE(TPDFCCITTDecoder(16, false, false, 1, 1).DecodeG4(buffer, data));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x05, 0x00}));
}

// A code that is no mode ends its row white and the rows go on (an end-of-
// line code, which Group 4 data does not use, likewise). With the code at a
// row's start, libtiff's tiffcp gives the same picture.
TEST(CCITTDecoder, Group4CodeThatEndsARowEarly) {
  // row 0: horizontal, 4 white, 4 black, V0; then V0 V0 V0 repeats it
  const std::string first =
      "001"
      "1011"
      "011"
      "1";
  const std::string same = "111";
  const std::string invalid = "00000000000001";
  const std::string eofb = "000000000001000000000001";
  const std::vector<std::uint8_t> kept = {0x0F, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const std::string& bits :
       {first + same + invalid + first + same + same + eofb, first + same + "000000000001" + first + same + same + eofb,
        first + same + "1" + invalid + first + same + same + eofb}) {
    SCOPED_TRACE(bits);
    std::vector<std::uint8_t> buffer(12, 0);
    TPDFCCITTDecoder decoder(16, false, false, 1, 6);
    ASSERT_TRUE(decoder.DecodeG4(buffer, Bits(bits)));
    EXPECT_EQ(buffer, kept);
    EXPECT_EQ(decoder.RowsDecoded(), 6);
  }
}

TEST(CCITTDecoder, BadBitOrderAndGarbageAreRefused) {
  std::vector<std::uint8_t> buffer(2, 0);
  std::vector<std::uint8_t> data = {0xFF, 0xFF};
  EXPECT_FALSE(TPDFCCITTDecoder(16, false, false, 3, 1).Decode1D(buffer, data));
  // a buffer too small for the rows is refused rather than overrun
  std::vector<std::uint8_t> small(1, 0);
  EXPECT_FALSE(TPDFCCITTDecoder(16, false, false, 1, 4).Decode1D(small, data));
}

TEST(CCITTDecoder, ByteAlignedGroup4RepacksToPlainData) {
  // Re-pack the plain strip after padding each row to a byte: decoding the
  // padded form with EncodedByteAlign and the repacked form without it
  // must both give the picture.
  TPbm expected = ReadPbm("pdf_images/fax/w13.pbm");
  std::vector<std::uint8_t> plain = test_support::ReadTestData("pdf_images/fax/w13_g4.fax");
  // Pad: decode row by row to learn the row boundaries.
  TFaxBitReader reader(plain);
  TFaxRow reference(expected.Width), row(expected.Width);
  reference.Terminate();
  std::vector<std::uint8_t> padded;
  TFaxBitReader copy(plain);
  for (int y = 0; y < expected.Height; ++y) {
    std::uint64_t from = reader.Position();
    ASSERT_TRUE(DecodeRow2D(reader, reference, row, true));
    std::uint64_t bits = reader.Position() - from;
    copy.SetPosition(from);
    std::size_t start = padded.size();
    padded.resize(start + (bits + 7) / 8, 0);
    for (std::uint64_t i = 0; i < bits; ++i)
      if (copy.Read(1)) padded[start + i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    std::swap(reference, row);
  }
  std::vector<std::uint8_t> buffer(expected.Rows.size(), 0);
  ASSERT_TRUE(TPDFCCITTDecoder(expected.Width, false, true, 1, expected.Height).DecodeG4(buffer, padded));
  EXPECT_EQ(buffer, expected.Rows);
  std::vector<std::uint8_t> repacked = TPDFTIFFMaker::RepackAlignedG4(padded, expected.Width, expected.Height);
  std::fill(buffer.begin(), buffer.end(), 0);
  ASSERT_TRUE(TPDFCCITTDecoder(expected.Width, false, false, 1, expected.Height).DecodeG4(buffer, repacked));
  EXPECT_EQ(buffer, expected.Rows);
}

TEST(PDFTIFFMaker, DirectoryFollowsTheData) {
  TPDFTIFFMaker maker;
  maker.Data.assign(300, 0xAB);
  maker.Width = 100;
  maker.Height = 50;
  maker.Kind = TPDFTIFFMaker::Group3OneD;
  maker.XResolution = maker.YResolution = 0;
  std::vector<std::uint8_t> file = maker.Save();
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file[0], 'I');
  std::uint32_t directory = file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
  EXPECT_EQ(directory, 480u);
  EXPECT_EQ(file[directory] | file[directory + 1] << 8, 11);
  EXPECT_EQ(file[128], 0xAB);
}

}  // namespace
}  // namespace pdf::images
