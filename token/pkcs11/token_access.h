#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// Turns the certificates' UTF-8 text into the system's ANSI code page.
struct TAnsiConverter {
  std::string Convert(const std::string& utf8) const;
};

// The token as one export call uses it: the module beside this library, its
// first slot with a token, one read-only session and the user's login, all
// given back before the call returns.
class TMyPKCS11 {
 public:
  // The module is looked for in the given folder (which ends in a separator);
  // messages are decrypted by the given decryptor.
  TMyPKCS11(std::string appPath, TMessageDecrypt decryptor = {});
  ~TMyPKCS11();
  TMyPKCS11(const TMyPKCS11&) = delete;
  TMyPKCS11& operator=(const TMyPKCS11&) = delete;

  // The destination is written only for a result of 1.
  int GetUserCert(const std::string& pin, TUserCertificate& destination);
  int DecryptData(const std::string& pin, std::string_view inputHex, std::string& outputHex);

  TPKCS11CertStorage& Storage() { return FStorage; }

 private:
  // The shared opening steps; answers 1 when the user is logged in.
  int Prologue(const std::string& pin);
  void CleanUp() noexcept;

  std::string FAppPath;
  const std::string FModuleName = "Harrowkey.dll";
  TPKCS11CertStorage FStorage;
  TPKCS11SessionInfo* FSession = nullptr;
  int FSlotIndex = -1;
  TMessageDecrypt FDecryptor;
  TAnsiConverter FConverter;
};

// The folder of the library that holds this code, ending in a separator.
std::string GetAppPath();
// Two hexadecimal digits a byte, either case; an odd last digit is ignored and
// any other pair raises.
TBytes HexToStr(std::string_view text);
std::string StrToHex(const TBytes& bytes);
// The certificate's DER as upper-case hexadecimal text.
std::string CertToHex(const pki::TX509Certificate& certificate);

}  // namespace token::pkcs11
