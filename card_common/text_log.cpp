#include "card_common/text_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "card_common/local_time.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/module.h"

namespace card_common {
namespace {

// The name the log falls back to, kept for the tools that collect it.
constexpr const char* kFallbackLogPath = "C:\\mylog.log";

bool IsBlank(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

std::filesystem::path GetModuleDir() { return platform::ProgramPath().parent_path(); }

void ForceFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return;
  if (std::filesystem::create_directory(folder, error) || std::filesystem::is_directory(folder, error)) return;
  throw EFolderError(platform::Utf8ToGbk("不能建立目录") + platform::Utf16ToAnsi(folder.u16string()));
}

TLog::TLog(const std::string& fileName) : TLog(fileName, GetModuleDir()) {}

TLog::TLog(const std::string& fileName, const std::filesystem::path& hostFolder) {
  const std::filesystem::path folder = hostFolder / "logs";
  ForceFolder(folder);
  FPath = IsBlank(fileName) ? std::filesystem::path(kFallbackLogPath) : folder / platform::PathFromAnsi(fileName);
  if (!platform::FileExists(FPath)) std::ofstream(FPath, std::ios::binary | std::ios::app);
}

std::string LogTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = LocalTime(seconds);
  char text[96];
  std::snprintf(text, sizeof text, "[%04d-%02d-%02d %02d:%02d:%02d:%03d]", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}

std::string DailyLogName() {
  const std::tm local = LocalTime();
  char name[96];
  std::snprintf(name, sizeof name, "cardopt%04d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return name;
}

void TLog::Append(const std::string& text) {
  std::ofstream file(FPath, std::ios::binary | std::ios::app);
  if (!file) return;
  const std::string line = (TimeStamp ? LogTimeStamp() + "    " : std::string()) + text + "\r\n";
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void TLog::WriteLog(const std::string& text) {
  if (Enabled) Append(text);
}

void TLog::WriteError(const std::string& text) { Append("Error--" + text); }

}  // namespace card_common
