#include "token/pki/cert_storage.h"

#include <algorithm>
#include <chrono>

#include "token/asn1/base_error.h"

namespace token::pki {
namespace {

// The reason bits of a certificate's dates at the moment.
int DateReasons(const TX509Certificate& certificate, double moment) {
  int reason = 0;
  if (certificate.NotBefore() > moment) reason |= vrNotYetValid;
  if (moment > certificate.NotAfter()) reason |= vrExpired;
  return reason;
}

// The result follows the reasons that remain.
int ResultOf(int reason, bool selfSigned) { return reason != 0 ? cvInvalid : selfSigned ? cvSelfSigned : cvOk; }

}  // namespace

double NowUtcDays() {
  using namespace std::chrono;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  return seconds / 86400.0 + 25569.0;
}

TX509Certificate* TCustomCertStorage::Certificate(int index) {
  platform::TReadLock lock(FLock);
  if (index < 0 || index >= GetCount()) return nullptr;
  return &GetCertificate(index);
}

void TCustomCertStorage::Add(const TX509Certificate&, bool) { FModified = true; }

void TCustomCertStorage::Remove(int) {}

void TCustomCertStorage::Clear() {
  {
    platform::TWriteLock lock(FLock);
    // Each removal must shrink the storage; one that does not ends the loop.
    for (int count = GetCount(); count > 0; count = GetCount()) {
      Remove(0);
      if (GetCount() >= count) break;
    }
  }
  FModified = true;
}

void TCustomCertStorage::ExportTo(TCustomCertStorage& storage) {
  if (&storage == this) return;
  platform::TReadLock lock(FLock);
  for (int i = 0; i < GetCount(); ++i) storage.Add(GetCertificate(i), true);
}

int TCustomCertStorage::IndexOf(const TX509Certificate& certificate) {
  platform::TReadLock lock(FLock);
  for (int i = 0; i < GetCount(); ++i)
    if (GetCertificate(i).Der() == certificate.Der()) return i;
  return -1;
}

int TCustomCertStorage::GetIssuerIndex(const TX509Certificate& certificate) {
  platform::TReadLock lock(FLock);
  const TBytes own = certificate.GetHashMD5();
  for (int i = 0; i < GetCount(); ++i) {
    const TX509Certificate& candidate = GetCertificate(i);
    if (IsIssuer(certificate, candidate) && candidate.GetHashMD5() != own) return i;
  }
  return -1;
}

void TCustomCertStorage::ImportFrom(std::span<const TX509Certificate* const> chain, bool withFirst) {
  for (std::size_t i = withFirst ? 0 : 1; i < chain.size(); ++i)
    if (chain[i] && !Contains(*chain[i])) Add(*chain[i], true);
}

int TCustomCertStorage::IndexOfSHA1(std::span<const std::uint8_t> digest) {
  platform::TReadLock lock(FLock);
  for (int i = 0; i < GetCount(); ++i) {
    const TBytes own = GetCertificate(i).GetHashSHA1();
    if (std::equal(own.begin(), own.end(), digest.begin(), digest.end())) return i;
  }
  return -1;
}

bool TCustomCertStorage::Contains(const TX509Certificate& certificate) {
  platform::TReadLock lock(FLock);
  const int index = IndexOfSHA1(certificate.GetHashSHA1());
  return index >= 0 && GetCertificate(index).Equals(certificate);
}

bool TCustomCertStorage::IsIssuer(const TX509Certificate& certificate, const TX509Certificate& candidate) const {
  using TEntry = asn1::TRelativeDistinguishedName::TEntry;
  const std::vector<TEntry>& issuer = certificate.IssuerName().Entries();
  const std::vector<TEntry>& subject = candidate.SubjectName().Entries();
  if (issuer.size() != subject.size()) return false;
  for (const TEntry& entry : issuer) {
    const bool found = std::any_of(subject.begin(), subject.end(), [&](const TEntry& other) {
      return other.OID == entry.OID && other.Value == entry.Value;
    });
    if (!found) return false;
  }
  if (Options & coCheckKeyIdentifiers) {
    const TBytes& authority = certificate.KnownExtensions().AuthorityKeyIdentifier.KeyIdentifier;
    const TBytes& subjectKey = candidate.KnownExtensions().SubjectKeyIdentifier.KeyIdentifier;
    if ((certificate.KnownExtensions().Included & ceAuthorityKeyIdentifier) &&
        (candidate.KnownExtensions().Included & ceSubjectKeyIdentifier) && authority != subjectKey)
      return false;
  }
  return true;
}

int TCustomCertStorage::Validate(const TX509Certificate& certificate, int& reason, bool checkStorageDates,
                                 double moment) {
  try {
    reason = vrIssuerNotFound;
    if (moment == 0) moment = NowUtcDays();
    reason |= DateReasons(certificate, moment);
    if (certificate.IsSelfSigned()) {
      reason &= ~vrIssuerNotFound;
      if (certificate.VerifySignatureWith(certificate)) return ResultOf(reason, true);
      reason |= vrBadSignature;
    }
    if (CRL && CRL->IsListed(certificate)) reason |= vrRevoked;
    platform::TReadLock lock(FLock);
    for (int i = 0; i < GetCount(); ++i) {
      const TX509Certificate& candidate = GetCertificate(i);
      if (checkStorageDates) reason |= DateReasons(candidate, moment);
      if (IsIssuer(certificate, candidate)) {
        if (certificate.VerifySignatureWith(candidate)) {
          reason &= ~(vrBadSignature | vrIssuerNotFound);
          return ResultOf(reason, false);
        }
        reason = (reason | vrBadSignature) & ~vrIssuerNotFound;
      } else if (candidate.Der() == certificate.Der()) {
        reason &= ~(vrBadSignature | vrIssuerNotFound);
        return ResultOf(reason, false);
      }
    }
    return ResultOf(reason, false);
  } catch (const std::exception&) {
    return cvStorageError;
  }
}

int TMemoryCertStorage::GetCount() const { return static_cast<int>(FList.size()); }

TX509Certificate& TMemoryCertStorage::GetCertificate(int index) {
  platform::TReadLock lock(FLock);
  if (index < 0 || index >= GetCount()) throw asn1::EListIndexError(index);
  return *FList[static_cast<std::size_t>(index)];
}

void TMemoryCertStorage::Add(const TX509Certificate& certificate, bool copyPrivateKey) {
  platform::TWriteLock lock(FLock);
  FModified = true;
  auto copy = std::make_unique<TX509Certificate>();
  certificate.CloneTo(*copy, copyPrivateKey);
  if (CryptoProviderManager) copy->CryptoProviderManager = CryptoProviderManager;
  FList.push_back(std::move(copy));
}

void TMemoryCertStorage::Remove(int index) {
  platform::TWriteLock lock(FLock);
  if (index >= 0 && index < GetCount()) FList.erase(FList.begin() + index);
  FModified = true;
}

}  // namespace token::pki
