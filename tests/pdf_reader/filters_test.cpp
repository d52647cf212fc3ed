#include <gtest/gtest.h>

#include <zlib.h>

#include "base/hex.h"
#include "pdf/reader/filters.h"
#include "pdf/reader/structure.h"
#include "tests/support/test_data.h"

namespace pdf::reader {
namespace {

std::string Bytes(std::string_view hex) {
  auto bytes = base::HexToBytes(hex, base::TOddHex::Reject);
  return std::string(bytes.begin(), bytes.end());
}

std::string Deflate(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

// A stream object read from PDF text, with `data` as its raw bytes.
std::string DecodeStream(std::string_view dictionary, std::string data) {
  TPDFStructure structure;
  auto* stream = structure.NewStream();
  auto* parsed = As<TPDFDictionary>(structure.ParseObject(dictionary));
  stream->Dictionary().CopyFrom(*parsed);
  stream->SetRawData(std::move(data));
  return stream->GetDecodedData();
}

TEST(Flate, InflatesWhatZlibDeflatedAndKeepsACutOffPrefix) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  std::string packed = Deflate(text);
  EXPECT_EQ(FlateDecompressText(packed), text);
  std::string cut = FlateDecompressText(packed.substr(0, packed.size() / 2));
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), text.size());
  EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
  std::string damaged = packed;
  damaged[damaged.size() / 2] ^= 0x55;
  std::string partial = FlateDecompressText(damaged);
  EXPECT_LE(partial.size(), text.size());
  EXPECT_EQ(FlateDecompressText(""), "");
  EXPECT_EQ(FlateDecompressText("not zlib"), "");
  EXPECT_EQ(FlateDecompressText(FlateCompressText(text)), text);
}

TEST(Predictors, UndoPngAndTiffRows) {
  // Rows of 4 bytes with filter bytes None, Up, Sub, Average, Paeth.
  std::string rows = Bytes(
      "0001020304"
      "0201010101"
      "0101010101"
      "0301010101"
      "0401010101");
  TPDFFlateParms png{12, 1, 8, 4};
  std::string undone = UndoPredictor(rows, png);
  EXPECT_EQ(undone, Bytes("01020304"
                          "02030405"
                          "01020304"
                          "01020304"
                          "02030405"));
  // Predictor 12 through the stream filter, with /DecodeParms and with /DP.
  std::string packed = Deflate(rows);
  EXPECT_EQ(DecodeStream("<</Filter /FlateDecode /DecodeParms <</Predictor 12 /Columns 4>>>>", packed), undone);
  EXPECT_EQ(DecodeStream("<</Filter /FlateDecode /DP <</Predictor 12 /Columns 4>>>>", packed), undone);
  // TIFF: 8-bit RGB, and 1-bit samples.
  EXPECT_EQ(UndoPredictor(Bytes("010203010101"), {2, 3, 8, 2}), Bytes("010203020304"));
  EXPECT_EQ(UndoPredictor(Bytes("C0"), {2, 1, 1, 8}), Bytes("80"));
  // Sizes of zero count as one and never loop beyond the data.
  EXPECT_EQ(UndoPredictor(Bytes("0001"), {12, 0, 8, 0}), Bytes("01"));
  EXPECT_EQ(UndoPredictor(Bytes("0001"), {12, 1, 8, 1 << 30}), "");
  EXPECT_EQ(UndoPredictor(Bytes("0001"), {2, 1 << 30, 1 << 30, 1 << 30}), "");
  EXPECT_EQ(UndoPredictor(Bytes("0001"), {15, 1 << 30, 1 << 30, 1 << 30}), "");
}

TEST(ASCII85, DecodesPublishedEncodings) {
  EXPECT_EQ(ASCII85DecodeText("87cURD_*#TDfTZ)+T~>"), "Hello, world!");
  EXPECT_EQ(ASCII85DecodeText("z@:E_W~>"), std::string("\0\0\0\0abcd", 8));
  EXPECT_EQ(ASCII85DecodeText("87 cU\nRD_*#TDfTZ)+T~>junk"), "Hello, world!");
  EXPECT_EQ(ASCII85DecodeText("87cURD_*#TDfTZ)+T"), "Hello, world!");
  EXPECT_EQ(ASCII85DecodeText("s8W*~>"), std::string("\xFF\xFF\xFF", 3));
  EXPECT_EQ(ASCII85DecodeText("s8W-!~>"), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(ASCII85DecodeText("uuuuu~>"), std::string(4, '\0'));
}

TEST(LZW, DecodesTheStandardsExampleAndStopsOnGarbage) {
  // The example of the PDF reference: "-----A---B" with early change.
  TPDFLZWDecompressor decoder;
  decoder.EarlyChange = true;
  EXPECT_EQ(decoder.Decode(Bytes("800B6050220C0C8501")), "-----A---B");
  EXPECT_EQ(DecodeStream("<</Filter /LZWDecode>>", Bytes("800B6050220C0C8501")), "-----A---B");
  std::string noise(4096, '\xAB');
  EXPECT_LE(decoder.Decode(noise).size(), kMaxDecodedSize);
}

TEST(LZW, DecodesWhatATiffWriterCoded) {
  auto strip = test_support::ReadTestData("pdf_reader/lzw-strip.bin");
  auto pixels = test_support::ReadTestData("pdf_reader/lzw-pixels.bin");
  std::string data(strip.begin(), strip.end());
  EXPECT_EQ(DecodeStream("<</Filter /LZWDecode>>", data), std::string(pixels.begin(), pixels.end()));
  EXPECT_NE(DecodeStream("<</Filter /LZWDecode /DecodeParms <</EarlyChange 0>>>>", data),
            std::string(pixels.begin(), pixels.end()));
  // With predictor 2, each row of 64 samples becomes its running sums.
  TPDFLZWDecompressor decoder;
  decoder.EarlyChange = true;
  std::string predicted = decoder.DecodeWithParms(data, {2, 1, 8, 64});
  ASSERT_EQ(predicted.size(), pixels.size());
  for (std::size_t row = 0; row < 64; ++row) {
    unsigned char sum = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      sum = static_cast<unsigned char>(sum + pixels[row * 64 + i]);
      EXPECT_EQ(static_cast<unsigned char>(predicted[row * 64 + i]), sum);
    }
  }
}

TEST(StreamFilters, RunTheChainAndLeaveImageFiltersAlone) {
  std::string text = "The quick brown fox";
  std::string packed = Deflate(text);
  std::string hex =
      base::BytesToHex(std::vector<std::uint8_t>(packed.begin(), packed.end()), base::THexCase::Lower) + ">";
  EXPECT_EQ(DecodeStream("<</Filter [/ASCIIHexDecode /FlateDecode]>>", hex), text);
  EXPECT_EQ(DecodeStream("<</Filter /AHx>>", "41>"), "41>");
  EXPECT_EQ(DecodeStream("<</Filter /DCTDecode>>", "\xFF\xD8raw"), "\xFF\xD8raw");
  EXPECT_EQ(DecodeStream("<</Filter /A85>>", "87cURD_*#TDfTZ)+T~>"), "Hello, world!");
  EXPECT_EQ(DecodeStream("<<>>", "plain"), "plain");
}

}  // namespace
}  // namespace pdf::reader
