#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pdf/reader/filters.h"

namespace pdf::reader {
namespace {

enum TPngFilter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

std::uint8_t Paeth(int left, int above, int upperLeft) {
  int estimate = left + above - upperLeft;
  int toLeft = std::abs(estimate - left);
  int toAbove = std::abs(estimate - above);
  int toUpperLeft = std::abs(estimate - upperLeft);
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
  if (toAbove <= toUpperLeft) return static_cast<std::uint8_t>(above);
  return static_cast<std::uint8_t>(upperLeft);
}

// Undoes TIFF predictor 2 on one row of bit-packed samples.
void UndoTiffRow(std::uint8_t* row, std::int64_t pixels, int colors, int bits) {
  if (bits == 8) {
    for (std::int64_t i = colors; i < pixels * colors; ++i)
      row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
    return;
  }
  if (bits == 16) {
    for (std::int64_t i = colors; i < pixels * colors; ++i) {
      unsigned previous = (row[2 * (i - colors)] << 8) | row[2 * (i - colors) + 1];
      unsigned sample = (row[2 * i] << 8) | row[2 * i + 1];
      unsigned sum = (previous + sample) & 0xFFFF;
      row[2 * i] = static_cast<std::uint8_t>(sum >> 8);
      row[2 * i + 1] = static_cast<std::uint8_t>(sum);
    }
    return;
  }
  if (bits != 1 && bits != 2 && bits != 4) return;
  const unsigned mask = (1u << bits) - 1;
  std::vector<unsigned> previous(static_cast<std::size_t>(colors), 0);
  std::int64_t bit = 0;
  for (std::int64_t pixel = 0; pixel < pixels; ++pixel) {
    for (int component = 0; component < colors; ++component, bit += bits) {
      std::uint8_t& byte = row[bit / 8];
      int shift = 8 - bits - static_cast<int>(bit % 8);
      unsigned value = ((byte >> shift) & mask);
      value = (value + previous[static_cast<std::size_t>(component)]) & mask;
      previous[static_cast<std::size_t>(component)] = value;
      byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | (value << shift));
    }
  }
}

}  // namespace

std::string UndoPredictor(std::string_view data, const TPDFFlateParms& parameters) {
  const int predictor = parameters.Predictor;
  if (predictor < 2) return std::string(data);
  // Zero or negative sizes would make rows empty: they count as one.
  const std::int64_t colors = std::max(parameters.Colors, 1);
  const std::int64_t bits = std::max(parameters.BitsPerComponent, 1);
  const std::int64_t columns = std::max(parameters.Columns, 1);
  std::int64_t bytesPerPixel = std::max<std::int64_t>((bits * colors) / 8, 1);
  if (predictor > 9 && bits == 4 && colors == 3) bytesPerPixel = 2;
  // A row longer than the data leaves no row at all.
  const double rowBits = static_cast<double>(bits) * static_cast<double>(colors) * static_cast<double>(columns);
  if (rowBits > 8.0 * static_cast<double>(data.size())) return {};
  const std::int64_t rowLength = (bits * colors * columns + 7) / 8;
  const std::int64_t storedRow = rowLength + (predictor >= 10 ? 1 : 0);
  const std::int64_t rows = static_cast<std::int64_t>(data.size()) / storedRow;
  if (rows == 0) return {};
  std::string out;
  out.reserve(static_cast<std::size_t>(rows * rowLength));
  if (predictor < 10) {
    out.assign(data.substr(0, static_cast<std::size_t>(rows * rowLength)));
    if (predictor == 2 && colors <= 4096) {
      auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
      for (std::int64_t r = 0; r < rows; ++r)
        UndoTiffRow(bytes + r * rowLength, columns, static_cast<int>(colors), static_cast<int>(bits));
    }
    return out;
  }
  std::string previousRow(static_cast<std::size_t>(rowLength), '\0');
  std::string row;
  for (std::int64_t r = 0; r < rows; ++r) {
    std::string_view stored = data.substr(static_cast<std::size_t>(r * storedRow), static_cast<std::size_t>(storedRow));
    const std::uint8_t filter = static_cast<std::uint8_t>(stored[0]);
    row.assign(stored.substr(1));
    auto* current = reinterpret_cast<std::uint8_t*>(row.data());
    const auto* above = reinterpret_cast<const std::uint8_t*>(previousRow.data());
    for (std::int64_t i = 0; i < rowLength; ++i) {
      int left = i >= bytesPerPixel ? current[i - bytesPerPixel] : 0;
      int up = r > 0 ? above[i] : 0;
      int upperLeft = (r > 0 && i >= bytesPerPixel) ? above[i - bytesPerPixel] : 0;
      switch (filter) {
        case kSub:
          current[i] = static_cast<std::uint8_t>(current[i] + left);
          break;
        case kUp:
          current[i] = static_cast<std::uint8_t>(current[i] + up);
          break;
        case kAverage:
          current[i] = static_cast<std::uint8_t>(current[i] + (left + up) / 2);
          break;
        case kPaeth:
          current[i] = static_cast<std::uint8_t>(current[i] + Paeth(left, up, upperLeft));
          break;
        default:
          break;
      }
    }
    out += row;
    previousRow.swap(row);
  }
  return out;
}

}  // namespace pdf::reader
