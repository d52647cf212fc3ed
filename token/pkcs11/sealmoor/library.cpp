#include "token/pkcs11/sealmoor/library.h"

#include <algorithm>
#include <string_view>

#include "token/pkcs11/secret_text.h"

namespace token::sealmoor {
namespace {

std::unique_ptr<TLibraryState>& StatePointer() {
  static std::unique_ptr<TLibraryState> state;
  return state;
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The host's PIN for one call, wiped when the call ends.
class TPinText {
 public:
  explicit TPinText(const char* pin) : FText(Text(pin)) {}
  ~TPinText() { pkcs11::WipeText(FText); }
  TPinText(const TPinText&) = delete;
  TPinText& operator=(const TPinText&) = delete;
  const std::string& Get() const { return FText; }

 private:
  std::string FText;
};

// Characters of code 32 or less go from both ends; the host's text is not
// copied (it may be tens of megabytes).
std::string_view Trim(std::string_view text) {
  auto keep = [](char c) { return static_cast<unsigned char>(c) > 32; };
  const auto first = std::find_if(text.begin(), text.end(), keep);
  const auto last = std::find_if(text.rbegin(), text.rend(), keep).base();
  return first < last
             ? text.substr(static_cast<std::size_t>(first - text.begin()), static_cast<std::size_t>(last - first))
             : std::string_view();
}

}  // namespace

void LibraryProc(int reason) {
  if (reason == 1) CreateResultObject();
  if (reason == 0) FreeResultObject();
}

void CreateResultObject() {
  if (!StatePointer()) StatePointer() = std::make_unique<TLibraryState>();
  StatePointer()->Log.Configure(false, "");
}

void FreeResultObject() { StatePointer().reset(); }

TLibraryState& State() {
  if (!StatePointer()) CreateResultObject();
  return *StatePointer();
}

int GetUserCertHexStr(const char* pin, char** certHex, char** subjectCN, char** serialHex, const std::string& appPath) {
  pkcs11::TUserCertificate found;
  const TPinText pinText(pin);
  int result = pkcs11::TMyPKCS11(appPath).GetUserCert(pinText.Get(), found);
  if (result != pkcs11::trSuccess) return result;
  TMySealmoorResult& holder = State().Result;
  holder.FCertHex = std::move(found.CertHex);
  holder.FSubjectCN = std::move(found.SubjectCN);
  holder.FSerialHex = std::move(found.SerialHex);
  if (certHex) *certHex = holder.FCertHex.data();
  if (subjectCN) *subjectCN = holder.FSubjectCN.data();
  if (serialHex) *serialHex = holder.FSerialHex.data();
  return result;
}

int DecryptHexStr(const char* pin, const char* inputHex, char** outputHex, const std::string& appPath,
                  const pkcs11::TMessageDecrypt& decrypt) {
  TLibraryState& state = State();
  const std::string_view input = Trim(inputHex ? std::string_view(inputHex) : std::string_view());
  const bool logging = state.Log.Enabled();
  if (logging) {
    state.Log.WriteDebugLog("Password=" + std::string(TDebugLog::kMask));
    state.Log.WriteDebugLog("InputStr=" + std::string(input));
  }
  std::string output;
  const TPinText pinText(pin);
  int result = pkcs11::TMyPKCS11(appPath, decrypt).DecryptData(pinText.Get(), input, output);
  if (logging) {
    state.Log.WriteDebugLog("Result=" + std::to_string(result));
    // The plaintext is the secret the token protects: the log only tells
    // whether there was one.
    state.Log.WriteDebugLog("OutputStr=" + std::string(result == pkcs11::trSuccess ? TDebugLog::kMask : ""));
  }
  if (result != pkcs11::trSuccess) return result;
  state.Result.FOutputHex = std::move(output);
  if (outputHex) *outputHex = state.Result.FOutputHex.data();
  return result;
}

int SetDebug(int flag, const char* logFile) {
  State().Log.Configure(flag != 0, Text(logFile));
  return 1;
}

}  // namespace token::sealmoor
