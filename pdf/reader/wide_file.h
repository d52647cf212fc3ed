#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdf::reader {

// Raised when a file stream cannot be opened or created.
class EPDFFileCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read/write file stream over a UTF-16 file name.
// Mode kCreate creates (or replaces) the file for reading and writing; any
// other mode opens an existing file: the low two bits give the access (0
// read, 1 write, 2 both; 3 is refused) and bits 4-7 the sharing (0x00 to
// 0x40; more is refused).
class TPDFWideFileStream {
 public:
  static constexpr unsigned kCreate = 0xFFFF;
  // The mode the library object opens documents with: read, others may read.
  static constexpr unsigned kOpenReadShared = 0x20;

  TPDFWideFileStream(std::u16string_view fileName, unsigned mode);

  // Bytes read or written; 0 on failure.
  std::size_t Read(char* buffer, std::size_t count);
  std::size_t Write(const char* buffer, std::size_t count);
  std::int64_t Seek(std::int64_t offset, std::ios::seekdir origin);
  std::int64_t Position();
  std::int64_t Size();
  // Cuts the file at the current position.
  void Truncate();
  // The whole file.
  std::string ReadAll();

 private:
  std::u16string FName;
  std::fstream FFile;
  bool FCanRead = false;
  bool FCanWrite = false;
};

std::unique_ptr<TPDFWideFileStream> OpenWideFileStream(std::u16string_view fileName, unsigned mode);

bool WideFileExists(std::u16string_view fileName);
bool WideDeleteFile(std::u16string_view fileName);
// The part after, or up to and including, the last "\" or ":".
std::u16string WideExtractFileName(std::u16string_view path);
std::u16string WideExtractFilePath(std::u16string_view path);
// The temporary folder, ending in a separator.
std::u16string GetWideTempPath();
// Eight hexadecimal digits that name a temporary file.
std::string MakeTempFileStem();

// Inserts `bytes` into the text of a growable byte buffer at `position`.
void InsertTextIntoStream(std::string& buffer, std::string_view bytes, std::size_t position);

}  // namespace pdf::reader
