#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf::reader {

// Scans a damaged file for every object header ("n g obj") and for its last
// trailer dictionary, so that the object table can be rebuilt.
class TPDFRawAnalyser {
 public:
  void Analyse(std::string_view file);
  int GetCount() const { return static_cast<int>(FHeaders.size()); }
  // Values of header i in file order; -1, -1 and 0 out of range.
  int GetObjectNumber(int i) const;
  int GetGeneration(int i) const;
  // Offset of the object number's first digit.
  std::int64_t GetLocation(int i) const;
  // From the last trailer's "<<" to the first ">>" after it, or empty.
  const std::string& TrailerText() const { return FTrailer; }

 private:
  struct THeader {
    int ObjectNumber;
    int Generation;
    std::int64_t Location;
  };
  std::vector<THeader> FHeaders;
  std::string FTrailer;
};

}  // namespace pdf::reader
