#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The services the card operator leans on beside the card: the text log, the
// package processor and the progress window. The product binds the shared
// card-data package and a real window; each is one narrow interface.
namespace card_client {

class TCardLog {
 public:
  virtual ~TCardLog() = default;
  // An ordinary line, written only while the log is switched on.
  virtual void WriteLog(std::string_view text) = 0;
  // An error line, always written.
  virtual void WriteError(std::string_view text) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class TCardPackager {
 public:
  virtual ~TCardPackager() = default;
  // SHA-1 of the text's bytes, 40 upper-case hexadecimal characters.
  virtual std::string DigestHex(std::string_view text) = 0;
  // Writes the upload package of the text, sealed for the modulus, and
  // answers the file's size in bytes. Raises on any failure.
  virtual std::uint64_t GenDataFile(std::string_view modulus, std::string_view text,
                                    const std::filesystem::path& path) = 0;
  // Opens a server update package and appends its commands for the two
  // directories. Raises when the package can't be opened; nothing is
  // appended then.
  virtual void ParseUpdateData(std::string_view package, std::vector<std::string>& list3F01,
                               std::vector<std::string>& list3F02, std::string_view modulus) = 0;
};

// The small window shown while the master file's binary file is read. Every
// call processes the calling thread's pending window messages.
class TProgressView {
 public:
  virtual ~TProgressView() = default;
  virtual void ShowProgress(int position, bool show) = 0;
  virtual void SetMaximum(int maximum) = 0;
  // Destroys the window; the next ShowProgress creates it again.
  virtual void Destroy() = 0;
};

// The two command lists of an update, kept by the library beside the
// operator.
struct TUpdateLists {
  std::vector<std::string> Update3F01;
  std::vector<std::string> Update3F02;
};

}  // namespace card_client
