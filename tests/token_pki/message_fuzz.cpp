// CMS messages from outside, decrypted against the token's certificate with a
// fixed content key, so that the content ciphers see the input too.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "tests/token_pki/test_decryptor.h"
#include "token/pki/message_decryptor.h"
#include "token_certificate_der.h"

namespace {

class TOneCertificate : public token::pki::TBaseCertStorage {
 public:
  int GetCount() const override { return FLoaded ? 1 : 0; }
  token::pki::TX509Certificate& GetCertificate(int) override { return FCertificate; }
  // The recipients of the seeds name the token's certificate.
  void Use(std::span<const std::uint8_t> der) {
    try {
      FCertificate.LoadFromBuffer(der);
      FCertificate.SetKeyLink(token::pki::TTokenKeyLink{1, 2, true});
      FLoaded = true;
    } catch (const std::exception&) {
    }
  }

 private:
  token::pki::TX509Certificate FCertificate;
  bool FLoaded = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  // Never destroyed: its key material must not outlive the process-wide
  // providers that hold the key.
  static TOneCertificate& certificates = *new TOneCertificate;
  static bool ready = [] {
    certificates.Use(kTokenCertificate);
    return true;
  }();
  (void)ready;
  token::pki::test::TTestDecryptor decryptor;
  decryptor.CertStorage = &certificates;
  // Every recipient's key "unwraps" to the first 32 bytes of its encrypted key.
  decryptor.Unwrap = [](const token::pki::TX509Certificate&, const token::pki::TPKCS7Recipient& recipient) {
    std::vector<std::uint8_t> key(recipient.EncryptedKey.begin(),
                                  recipient.EncryptedKey.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                       recipient.EncryptedKey.size(), 24)));
    return std::optional<std::vector<std::uint8_t>>(key);
  };
  // A recipient whose algorithm the tables do not know is reported as an
  // error, which the library's caller turns into its code.
  try {
    std::size_t needed = 0;
    if (decryptor.Decrypt(input, nullptr, needed) != token::pki::dsBufferTooSmall) return 0;
    std::vector<std::uint8_t> output(needed);
    std::size_t room = output.size();
    decryptor.Decrypt(input, output.data(), room);
    decryptor.DecryptionOptions.Include(token::pki::doNoOuterContentInfo);
    room = output.size();
    decryptor.Decrypt(input, output.data(), room);
  } catch (const token::asn1::EBaseError&) {
  }
  return 0;
}
