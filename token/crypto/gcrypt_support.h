#pragma once

#include <gcrypt.h>

#include <cstdint>
#include <span>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// Initialises libgcrypt once, on first use (never from DllMain).
void EnsureGcrypt();

// Owns one S-expression.
class TSexp {
 public:
  TSexp() = default;
  explicit TSexp(gcry_sexp_t sexp) : FSexp(sexp) {}
  ~TSexp() { gcry_sexp_release(FSexp); }
  TSexp(const TSexp&) = delete;
  TSexp& operator=(const TSexp&) = delete;
  TSexp(TSexp&& other) noexcept : FSexp(other.FSexp) { other.FSexp = nullptr; }
  gcry_sexp_t* Out() { return &FSexp; }
  gcry_sexp_t Get() const { return FSexp; }
  // The bytes of the first element after the token, empty when there is none.
  TBytes Data(const char* token) const;
  // The unsigned value of a token's number, big-endian.
  TBytes Number(const char* token) const;

 private:
  gcry_sexp_t FSexp = nullptr;
};

// Owns one multi-precision integer.
class TMpi {
 public:
  TMpi() : FMpi(gcry_mpi_new(0)) {}
  explicit TMpi(std::span<const std::uint8_t> bigEndian);
  ~TMpi() { gcry_mpi_release(FMpi); }
  TMpi(const TMpi&) = delete;
  TMpi& operator=(const TMpi&) = delete;
  gcry_mpi_t Get() const { return FMpi; }
  TBytes Bytes() const;

 private:
  gcry_mpi_t FMpi;
};

}  // namespace token::crypto
