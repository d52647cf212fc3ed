#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/read_write_lock.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {

// The root of every certificate storage: count and fetch by index, which is
// all that a decryptor looking for recipients needs.
class TBaseCertStorage {
 public:
  virtual ~TBaseCertStorage() = default;
  virtual int GetCount() const = 0;
  virtual TX509Certificate& GetCertificate(int index) = 0;
};

// What a storage's validation asks of a revocation list.
class TRevocationList {
 public:
  virtual ~TRevocationList() = default;
  virtual bool IsListed(const TX509Certificate& certificate) const = 0;
};

// Validation results and the reason bits that explain result 2.
enum TValidity : int { cvOk = 0, cvSelfSigned = 1, cvInvalid = 2, cvStorageError = 3 };
enum TValidityReason : int {
  vrRevoked = 0x02,
  vrNotYetValid = 0x04,
  vrExpired = 0x08,
  vrBadSignature = 0x10,
  vrIssuerNotFound = 0x20,
};

// An ordered collection of certificates: count, fetch, add, remove, find and
// validate. Reads take the lock shared, changes take it exclusively.
class TCustomCertStorage : public TBaseCertStorage {
 public:
  // When matching an issuer, also require the issued certificate's authority
  // key identifier to equal the issuer's subject key identifier where both
  // certificates carry one.
  static constexpr std::uint8_t coCheckKeyIdentifiers = 0x01;

  std::uint8_t Options = coCheckKeyIdentifiers;
  const TRevocationList* CRL = nullptr;  // not owned
  // Given to every certificate a memory storage adds, for the cryptos its
  // checks create; none is the default manager. Not owned.
  crypto::TCustomCryptoProviderManager* CryptoProviderManager = nullptr;

  // The certificate at the index, or none outside 0..count-1.
  TX509Certificate* Certificate(int index);
  // A copy goes in; its private-key link only with copyPrivateKey.
  virtual void Add(const TX509Certificate& certificate, bool copyPrivateKey);
  virtual void Remove(int index);
  virtual void Clear();
  virtual void ExportTo(TCustomCertStorage& storage);
  // First certificate with the same DER, -1 if none.
  virtual int IndexOf(const TX509Certificate& certificate);
  // First issuer of the certificate that is not the certificate itself.
  virtual int GetIssuerIndex(const TX509Certificate& certificate);
  // Adds each certificate of the chain (from the second one unless
  // withFirst) that the storage does not contain yet.
  virtual void ImportFrom(std::span<const TX509Certificate* const> chain, bool withFirst = true);
  // A TValidity, with reason set to the TValidityReason bits; moment in days
  // since 1899-12-30 (UTC), 0 for now.
  virtual int Validate(const TX509Certificate& certificate, int& reason, bool checkStorageDates = false,
                       double moment = 0);

  int IndexOfSHA1(std::span<const std::uint8_t> digest);
  bool Contains(const TX509Certificate& certificate);
  bool IsIssuer(const TX509Certificate& certificate, const TX509Certificate& candidate) const;

  bool Modified() const { return FModified; }
  void SetModified(bool modified) { FModified = modified; }

 protected:
  platform::TReadWriteLock FLock;
  bool FModified = true;
};

// Keeps its own copies of the certificates added to it.
class TMemoryCertStorage : public TCustomCertStorage {
 public:
  int GetCount() const override;
  // Raises asn1::EListIndexError outside 0..count-1.
  TX509Certificate& GetCertificate(int index) override;
  void Add(const TX509Certificate& certificate, bool copyPrivateKey) override;
  void Remove(int index) override;

 private:
  std::vector<std::unique_ptr<TX509Certificate>> FList;
};

// The current moment as days since 1899-12-30, UTC.
double NowUtcDays();

}  // namespace token::pki
