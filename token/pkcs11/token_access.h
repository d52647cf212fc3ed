#pragma once

#include <functional>
#include <string>

#include "token/pkcs11/cert_storage.h"

namespace token::pkcs11 {

// Result codes of the two flows, passed to the host unchanged.
enum TTokenResult : int {
  trSuccess = 1,
  trNoCertificateWithKey = 0,
  trModuleMissing = -1,
  trModuleFailed = -2,
  trNoToken = -3,
  trSessionFailed = -4,
  trLoginOrLaterFailed = -5,
  trNoCertificate = -6,
  trMessageUnreadable = -7,
  trDecryptionFailed = -8,
};

// What the certificate flow hands back: the DER and serial as upper-case
// hexadecimal text, the subject common name in the system code page.
struct TUserCertificate {
  std::string CertHex;
  std::string SubjectCN;
  std::string SerialHex;
};

// Decrypts a CMS message with the storage's certificates and the token's keys,
// in the decryptor's two steps: without an output (a size query, answered with
// 0x2004 and the size needed) and then with one, answered with 0 and the
// plaintext, cut to its length. Any other answer is the decryptor's status.
using TMessageDecrypt =
    std::function<int(TPKCS11CertStorage& storage, const TBytes& message, TBytes* output, std::size_t& size)>;

// The token as one export call uses it: the module beside this library, its
// first slot with a token, one read-only session and the user's login, all
// given back before the call returns.
class TMyPKCS11 {
 public:
  static constexpr const char* kModuleName = "Harrowkey.dll";

  // The module is looked for in the given folder (which ends in a separator).
  explicit TMyPKCS11(std::string appPath);
  ~TMyPKCS11();
  TMyPKCS11(const TMyPKCS11&) = delete;
  TMyPKCS11& operator=(const TMyPKCS11&) = delete;

  // The destination is written only for a result of 1.
  int GetUserCert(const std::string& pin, TUserCertificate& destination);
  int DecryptData(const std::string& pin, const std::string& inputHex, const TMessageDecrypt& decrypt,
                  std::string& outputHex);

  TPKCS11CertStorage& Storage() { return FStorage; }

 private:
  // The shared opening steps; answers 1 when the user is logged in.
  int Prologue(const std::string& pin);
  void CleanUp() noexcept;

  std::string FAppPath;
  TPKCS11CertStorage FStorage;
  TPKCS11SessionInfo* FSession = nullptr;
  int FSlotIndex = -1;
};

// The folder of the library that holds this code, ending in a separator.
std::string LibraryFolder();
// Two hexadecimal digits a byte, either case; an odd last digit is ignored and
// any other pair raises.
TBytes HexToStr(const std::string& text);
std::string StrToHex(const TBytes& bytes);

}  // namespace token::pkcs11
