#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace harrowkey_test {

// The stand-in token's file, as the tests load it.
std::string ModulePath();

// Settings of the stand-in for one test (HARROWKEY_* variables); the previous
// values come back when the object goes. The stand-in reads them at each
// C_Initialize.
class TTokenSettings {
 public:
  using TSetting = std::pair<std::string, std::string>;
  TTokenSettings(std::initializer_list<TSetting> settings = {});
  ~TTokenSettings();
  TTokenSettings(const TTokenSettings&) = delete;
  TTokenSettings& operator=(const TTokenSettings&) = delete;
  // The lines the token traced since the settings were made.
  std::vector<std::string> Trace() const;
  // Only the function names, in order.
  std::vector<std::string> TracedCalls() const;

 private:
  std::filesystem::path FTrace;
  std::map<std::string, std::string> FSaved;
};

}  // namespace harrowkey_test
