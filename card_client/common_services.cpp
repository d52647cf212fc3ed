#include "card_client/common_services.h"

#include <stdexcept>

#include "card_common/data_processor.h"
#include "card_common/text_log.h"

namespace card_client {

namespace {

class TCommonLog : public TCardLog {
 public:
  TCommonLog(const std::string& fileName, const std::filesystem::path& hostFolder) : FLog(fileName, hostFolder) {}
  void WriteLog(std::string_view text) override { FLog.WriteLog(std::string(text)); }
  void WriteError(std::string_view text) override { FLog.WriteError(std::string(text)); }
  void SetEnabled(bool enabled) override { FLog.Enabled = enabled; }

 private:
  card_common::TLog FLog;
};

class TCommonPackager : public TCardPackager {
 public:
  std::string DigestHex(std::string_view text) override { return FProcessor.DigestHex(std::string(text)); }
  std::uint64_t GenDataFile(std::string_view modulus, std::string_view text,
                            const std::filesystem::path& path) override {
    const long long size = FProcessor.GenDataFile(std::string(modulus), std::string(text), path);
    if (size <= 0) throw std::runtime_error("the package file was not written");
    return static_cast<std::uint64_t>(size);
  }
  void ParseUpdateData(std::string_view package, std::vector<std::string>& list3F01, std::vector<std::string>& list3F02,
                       std::string_view modulus) override {
    FProcessor.ParseUpdateData(std::string(package), list3F01, list3F02, std::string(modulus));
  }

 private:
  card_common::TDataProcessor FProcessor;
};

}  // namespace

std::unique_ptr<TCardLog> MakeCardLog(const std::filesystem::path& hostFolder) {
  return std::make_unique<TCommonLog>(card_common::DailyLogName(), hostFolder);
}

std::unique_ptr<TCardPackager> MakeCardPackager() { return std::make_unique<TCommonPackager>(); }

}  // namespace card_client
