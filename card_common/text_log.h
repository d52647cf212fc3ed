#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace card_common {

class EFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the host program's executable (not of this library).
std::filesystem::path GetModuleDir();
// Creates one folder level; raises EFolderError "不能建立目录" + folder (GBK)
// when it neither exists nor can be created.
void ForceFolder(const std::filesystem::path& folder);

// Time-stamped lines appended to a file in the "logs" folder beside the host
// program. Each write opens, appends and closes; a line that cannot be
// written is dropped.
class TLog {
 public:
  // An empty or blank file name logs to C:\mylog.log.
  explicit TLog(const std::string& fileName);
  TLog(const std::string& fileName, const std::filesystem::path& hostFolder);

  bool Enabled = true;
  bool TimeStamp = true;
  const std::filesystem::path& Path() const { return FPath; }

  // Ordinary lines are written only when enabled, error lines always.
  void WriteLog(const std::string& text);
  void WriteError(const std::string& text);

 private:
  void Append(const std::string& text);

  std::filesystem::path FPath;
};

// "[yyyy-mm-dd hh:mm:ss:zzz]" of the local time.
std::string LogTimeStamp();
// "cardopt" + today's local date as yyyymmdd + ".log": the log file that both
// clients name when their object is created.
std::string DailyLogName();

}  // namespace card_common
