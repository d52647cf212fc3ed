/*
 * Gives access to files under UTF-16 names through a stream class, with helpers for names, paths
 * and temporary files, and inserts text into a byte buffer. The stream keeps the name beside the
 * open std::fstream, because Size and Truncate work on the file by name and flush the stream
 * first. The constructor fixes whether reading and writing are allowed, and Read, Write and
 * Truncate check this themselves.
 */
#include "pdf/reader/wide_file.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/hex.h"
#include "pdf/reader/cipher_facility.h"
#include "pdf/reader/number_text.h"
#include "platform/file.h"
#include "platform/random.h"

namespace pdf::reader {
namespace {

constexpr unsigned kAccessMask = 0x03;
constexpr unsigned kShareMask = 0xF0;
constexpr unsigned kLargestShare = 0x40;

std::filesystem::path PathOf(std::u16string_view name) { return platform::PathFromWide(name); }

// The slash counts as a separator too, beside the backslash and the colon.
bool IsSeparator(char16_t c) { return c == u'\\' || c == u':' || c == u'/'; }

}  // namespace

TPDFWideFileStream::TPDFWideFileStream(std::u16string_view fileName, unsigned mode) : FName(fileName) {
  std::ios::openmode open = std::ios::binary;
  // Checked before the masks are applied: kCreate has its low 16 bits set and would be refused as
  // access 3.
  if (mode == kCreate) {
    open |= std::ios::in | std::ios::out | std::ios::trunc;
    FCanRead = FCanWrite = true;
  } else {
    unsigned access = mode & kAccessMask;
    unsigned share = mode & kShareMask;
    if (access == 3 || share > kLargestShare) throw EPDFFileCreateError("Error");
    // Sharing is the operating system's business; the access is ours.
    FCanRead = access == 0 || access == 2;
    FCanWrite = access == 1 || access == 2;
    // Reading is requested even for write-only access, since output alone would empty an existing
    // file. FCanRead still makes Read return 0 in that case.
    open |= std::ios::in;
    if (FCanWrite) open |= std::ios::out;
    if (!WideFileExists(fileName)) throw EPDFFileCreateError("Error");
  }
  FFile.open(PathOf(fileName), open);
  if (!FFile.is_open()) throw EPDFFileCreateError("Error");
}

std::size_t TPDFWideFileStream::Read(char* buffer, std::size_t count) {
  if (!FCanRead || count == 0) return 0;
  // A read that met the end of the file leaves error flags set, and the next one would fail
  // without this.
  FFile.clear();
  FFile.read(buffer, static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(FFile.gcount());
}

std::size_t TPDFWideFileStream::Write(const char* buffer, std::size_t count) {
  if (!FCanWrite || count == 0) return 0;
  FFile.clear();
  FFile.write(buffer, static_cast<std::streamsize>(count));
  return FFile ? count : 0;
}

std::int64_t TPDFWideFileStream::Seek(std::int64_t offset, std::ios::seekdir origin) {
  FFile.clear();
  FFile.seekg(offset, origin);
  FFile.seekp(FFile.tellg());
  return Position();
}

std::int64_t TPDFWideFileStream::Position() {
  FFile.clear();
  return static_cast<std::int64_t>(FFile.tellg());
}

std::int64_t TPDFWideFileStream::Size() {
  std::error_code error;
  // Bytes still in the stream's buffer would be missing from the size on disk.
  FFile.flush();
  auto size = std::filesystem::file_size(PathOf(FName), error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

void TPDFWideFileStream::Truncate() {
  if (!FCanWrite) return;
  std::int64_t at = Position();
  FFile.flush();
  std::error_code error;
  std::filesystem::resize_file(PathOf(FName), static_cast<std::uintmax_t>(at), error);
}

std::string TPDFWideFileStream::ReadAll() {
  std::int64_t size = Size();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  Seek(0, std::ios::beg);
  // Shrinks to what was really read; a stream opened for writing only gives an empty string.
  bytes.resize(Read(bytes.data(), bytes.size()));
  return bytes;
}

std::unique_ptr<TPDFWideFileStream> OpenWideFileStream(std::u16string_view fileName, unsigned mode) {
  return std::make_unique<TPDFWideFileStream>(fileName, mode);
}

bool WideFileExists(std::u16string_view fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathOf(fileName), error);
}

bool WideDeleteFile(std::u16string_view fileName) {
  std::error_code error;
  return std::filesystem::remove(PathOf(fileName), error);
}

// "C:\a\b.pdf" gives "b.pdf"; a path without a separator is returned whole.
std::u16string WideExtractFileName(std::u16string_view path) {
  std::size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  return std::u16string(path.substr(at));
}

std::u16string WideExtractFilePath(std::u16string_view path) {
  std::size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  return std::u16string(path.substr(0, at));
}

std::u16string GetWideTempPath() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::u16string text = folder.u16string();
  if (text.empty() || !IsSeparator(text.back()))
    text += static_cast<char16_t>(std::filesystem::path::preferred_separator);
  return text;
}

std::string MakeTempFileStem() {
  // A fresh random value stands for the GUID; with the time it is hashed.
  auto random = platform::RandomBytes(16);
  double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string input(random.begin(), random.end());
  input += FloatToText(now);
  std::string digest = Md5(input);
  // Eight digits cover the first four bytes of the digest. Whether a file of that name exists is
  // not checked here.
  return base::BytesToHex(std::vector<std::uint8_t>(digest.begin(), digest.end()), base::THexCase::Lower).substr(0, 8);
}

void InsertTextIntoStream(std::string& buffer, std::string_view bytes, std::size_t position) {
  if (bytes.empty()) return;
  // A position past the end appends, where std::string::insert would throw.
  if (position > buffer.size()) position = buffer.size();
  buffer.insert(position, bytes);
}

}  // namespace pdf::reader
