// Certificates from outside: the reader must refuse, never crash.
#include <cstddef>
#include <cstdint>

#include "token/pki/x509_certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  token::pki::TX509Certificate certificate;
  // A refusal is an exception derived from std::exception, which skips the remaining calls. Any
  // other exception type escapes and ends the run, so encoding, TBS access and cloning run only on
  // input that loaded.
  try {
    certificate.LoadFromBuffer(std::span<const std::uint8_t>(data, size));
    certificate.EncodeSerialNumber();
    certificate.SerialNumberEquals(certificate.GetSerialNumber());
    certificate.TbsBytes();
    certificate.WriteIssuerName();
    certificate.WriteSubjectName();
    token::pki::TX509Certificate copy;
    certificate.CloneTo(copy, true);
  } catch (const std::exception&) {
  }
  return 0;
}
