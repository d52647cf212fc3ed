#include "token/pkcs11/token_access.h"

#include <algorithm>

#include "base/error.h"
#include "base/hex.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/module.h"

namespace token::pkcs11 {
namespace {

constexpr int kBufferTooSmall = 0x2004;

}  // namespace

std::string GetAppPath() {
  std::filesystem::path path = platform::ModulePathOf(reinterpret_cast<const void*>(&GetAppPath));
  // In the system code page, as the module's name is passed on; the
  // library's own string conversion would give UTF-8.
  std::string folder = platform::Utf16ToAnsi(path.parent_path().u16string());
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
    folder += static_cast<char>(std::filesystem::path::preferred_separator);
  return folder;
}

TBytes HexToStr(std::string_view text) {
  // An odd last character is dropped by the hosts' convention.
  return base::HexToBytes(text.substr(0, text.size() / 2 * 2));
}

std::string StrToHex(const TBytes& bytes) { return base::BytesToHex(bytes); }

std::string CertToHex(const pki::TX509Certificate& certificate) { return StrToHex(certificate.Der()); }

std::string TAnsiConverter::Convert(const std::string& utf8) const {
  return platform::Utf16ToAnsi(platform::Utf8ToUtf16(utf8));
}

TMyPKCS11::TMyPKCS11(std::string appPath, TMessageDecrypt decryptor)
    : FAppPath(std::move(appPath)), FDecryptor(std::move(decryptor)) {
  FStorage.SetDLLName(FAppPath + FModuleName);
}

TMyPKCS11::~TMyPKCS11() { CleanUp(); }

int TMyPKCS11::Prologue(const std::string& pin) {
  if (!platform::FileExists(platform::PathFromAnsi(FStorage.DLLName()))) return trModuleMissing;
  try {
    FStorage.Open();
    TPKCS11Module& module = FStorage.Module();
    for (int i = 0; i < module.SlotCount() && FSlotIndex < 0; ++i)
      if (module.GetSlot(i).TokenPresent()) FSlotIndex = i;
  } catch (const std::exception&) {
    return trModuleFailed;
  }
  if (FSlotIndex < 0) return trNoToken;
  try {
    FSession = &FStorage.OpenSession(FSlotIndex, true);
  } catch (const std::exception&) {
    return trSessionFailed;
  }
  try {
    FSession->Login(CKU_USER, pin);
  } catch (const std::exception&) {
    return trLoginOrLaterFailed;
  }
  return trSuccess;
}

void TMyPKCS11::CleanUp() noexcept {
  // Errors while giving the token back never change the result.
  try {
    if (FSession) FSession->Logout();
  } catch (...) {
  }
  try {
    if (FSlotIndex >= 0 && FStorage.Opened()) FStorage.CloseAllSessions(&FStorage.Module().GetSlot(FSlotIndex));
  } catch (...) {
  }
  FSession = nullptr;
  FSlotIndex = -1;
  try {
    FStorage.Close();
  } catch (...) {
  }
}

int TMyPKCS11::GetUserCert(const std::string& pin, TUserCertificate& destination) {
  int result = Prologue(pin);
  if (result == trSuccess) {
    try {
      result = trNoCertificateWithKey;
      for (int i = 0; i < FStorage.GetCount(); ++i) {
        pki::TX509Certificate& certificate = FStorage.GetCertificate(i);
        if (!certificate.PrivateKeyExists()) continue;
        TUserCertificate found;
        found.CertHex = CertToHex(certificate);
        found.SubjectCN = FConverter.Convert(certificate.SubjectFields().CommonName);
        found.SerialHex = StrToHex(certificate.GetSerialNumber());
        destination = std::move(found);
        result = trSuccess;
        break;
      }
    } catch (const std::exception&) {
      result = trLoginOrLaterFailed;
    }
  }
  CleanUp();
  return result;
}

int TMyPKCS11::DecryptData(const std::string& pin, std::string_view inputHex, std::string& outputHex) {
  int result = Prologue(pin);
  if (result == trSuccess) {
    try {
      if (!FDecryptor) {
        result = trLoginOrLaterFailed;
      } else if (FStorage.GetCount() <= 0) {
        result = trNoCertificate;
      } else {
        TBytes message = HexToStr(inputHex);
        std::size_t size = 0;
        TBytes output;
        if (FDecryptor(FStorage, message, nullptr, size) != kBufferTooSmall) {
          result = trMessageUnreadable;
        } else if (output.resize(size); FDecryptor(FStorage, message, &output, size) != 0) {
          result = trDecryptionFailed;
        } else {
          output.resize(std::min(size, output.size()));
          outputHex = StrToHex(output);
          result = trSuccess;
        }
      }
    } catch (const std::exception&) {
      result = trLoginOrLaterFailed;
    }
  }
  CleanUp();
  return result;
}

}  // namespace token::pkcs11
