#include "token/crypto/gcrypt_support.h"

#include <mutex>

namespace token::crypto {
namespace {

// The library runs inside a host's process, whose console output is not its
// to write: the crypto library's notes (under Windows its entropy gatherer
// asks for disk statistics the first time it fills its pool) are dropped.
// The gatherer itself works as before.
void DropLogLine(void*, int, const char*, va_list) {}

}  // namespace

void EnsureGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_set_log_handler(DropLogLine, nullptr);
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

TBytes TSexp::Data(const char* token) const {
  if (!FSexp) return {};
  TSexp found(gcry_sexp_find_token(FSexp, token, 0));
  if (!found.Get()) return {};
  std::size_t length = 0;
  const char* data = gcry_sexp_nth_data(found.Get(), 1, &length);
  if (!data) return {};
  return TBytes(reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<const std::uint8_t*>(data) + length);
}

TBytes TSexp::Number(const char* token) const {
  if (!FSexp) return {};
  TSexp found(gcry_sexp_find_token(FSexp, token, 0));
  if (!found.Get()) return {};
  gcry_mpi_t value = gcry_sexp_nth_mpi(found.Get(), 1, GCRYMPI_FMT_USG);
  if (!value) return {};
  unsigned char* buffer = nullptr;
  std::size_t length = 0;
  gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value);
  TBytes bytes(buffer, buffer + length);
  gcry_free(buffer);
  gcry_mpi_release(value);
  return bytes;
}

TMpi::TMpi(std::span<const std::uint8_t> bigEndian) : FMpi(nullptr) {
  if (gcry_mpi_scan(&FMpi, GCRYMPI_FMT_USG, bigEndian.data(), bigEndian.size(), nullptr)) FMpi = gcry_mpi_new(0);
}

TBytes TMpi::Bytes() const {
  unsigned char* buffer = nullptr;
  std::size_t length = 0;
  gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, FMpi);
  TBytes bytes(buffer, buffer + length);
  gcry_free(buffer);
  while (!bytes.empty() && bytes.front() == 0) bytes.erase(bytes.begin());
  return bytes;
}

}  // namespace token::crypto
