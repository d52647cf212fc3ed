#include "tests/token_pkcs11/harrowkey_fixture.h"

#include <cstdlib>
#include <fstream>

#include "tests/support/test_data.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace harrowkey_test {
namespace {

const char* const kNames[] = {"HARROWKEY_TRACE", "HARROWKEY_FAIL", "HARROWKEY_PROFILE", "HARROWKEY_LOCKING",
                              "HARROWKEY_CERT",  "HARROWKEY_KEY",  "HARROWKEY_PIN",     "HARROWKEY_ABSENT"};

void SetVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
#else
  if (value.empty())
    ::unsetenv(name.c_str());
  else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

std::string GetVariable(const std::string& name) {
#ifdef _WIN32
  char buffer[4096];
  DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
#else
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
#endif
}

}  // namespace

std::string ModulePath() { return (test_support::BinaryFolder() / "Harrowkey.dll").string(); }

TTokenSettings::TTokenSettings(std::initializer_list<TSetting> settings) {
  for (const char* name : kNames) FSaved[name] = GetVariable(name);
  FTrace = std::filesystem::temp_directory_path() /
           ("harrowkey-trace-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt");
  std::filesystem::remove(FTrace);
  for (const char* name : kNames) SetVariable(name, "");
  SetVariable("HARROWKEY_TRACE", FTrace.string());
  for (const auto& [name, value] : settings) SetVariable(name, value);
}

TTokenSettings::~TTokenSettings() {
  for (const auto& [name, value] : FSaved) SetVariable(name, value);
  std::error_code ignored;
  std::filesystem::remove(FTrace, ignored);
}

std::vector<std::string> TTokenSettings::Trace() const {
  std::vector<std::string> lines;
  std::ifstream in(FTrace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> TTokenSettings::TracedCalls() const {
  std::vector<std::string> names;
  for (const std::string& line : Trace()) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

}  // namespace harrowkey_test
