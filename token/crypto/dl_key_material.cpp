/*
 * Wraps one key object of a crypto provider and guards it while a worker thread may be generating
 * into it. Loading, saving, clearing, assigning and curve changes call Writable, which throws
 * while FBusy is set; Generate and GenerateDSA then return without doing anything.
 * GenerateInBackground claims FBusy and starts the worker, and CompleteBackgroundWork records the
 * outcome on that thread before giving FBusy back. FStateLock covers the outcome fields, which
 * other threads read through the getters.
 */
#include "token/crypto/dl_key_material.h"

#include <algorithm>

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// Keys whose domain is named by an OID: a curve, or a GOST R 34.10-94 set.
bool IsCurveAlgorithm(std::int32_t algorithm) {
  return algorithm == alg::EC || algorithm == alg::GOST3410_2001 || algorithm == alg::GOST3410_94;
}

// Input not recognised as PEM passes through unchanged, so bad DER is left to the key import to
// find. PEM that cannot be decoded throws here, before the key is touched.
TBytes WithoutArmour(std::span<const std::uint8_t> bytes) {
  if (!TPublicKeyMaterial::IsPEM(bytes)) return TBytes(bytes.begin(), bytes.end());
  auto der = DecodePEM(bytes);
  if (!der) throw EPublicKeyCryptoError("Invalid PEM data");
  return std::move(*der);
}

}  // namespace

TDLKeyMaterial::TDLKeyMaterial(std::int32_t algorithm, TCustomCryptoProviderManager* manager,
                               TCustomCryptoProvider* provider)
    : TPublicKeyMaterial(manager, provider), FAlgorithm(algorithm) {
  FKey = FProvider->CreateKey(algorithm, 0, nullptr);
}

// The worker goes first: it asks a running generation to stop and waits.
TDLKeyMaterial::~TDLKeyMaterial() { FWorker.reset(); }

void TDLKeyMaterial::Writable() const {
  if (FBusy) throw EPublicKeyCryptoError("Async operation pending");
}

void TDLKeyMaterial::Generate(std::int32_t bits) {
  if (!FBusy) GenerateKey(bits);
}

void TDLKeyMaterial::GenerateDSA(std::int32_t bits, std::int32_t qBits) {
  if (FAlgorithm != alg::DSA) throw EPublicKeyCryptoError("Unsupported operation");
  if (!FBusy) GenerateKey(bits, qBits);
}

// With qBits 0 the property is left out and the provider picks the size of q. The progress
// callback returns false once the worker is told to end, which is how a stop request reaches a
// running generation; a foreground call passes an empty callback.
void TDLKeyMaterial::GenerateKey(std::int32_t bits, std::int32_t qBits, const TPublicKeyMaterialWorkingThread* worker) {
  TPropertyList params;
  if (qBits) AddProp(params, prop::DSAQBitsProp, IntegerValue(qBits));
  TProgressFunc progress;
  if (worker) progress = [worker](std::int64_t, std::int64_t) { return !worker->Terminated(); };
  FKey->Generate(bits, &params, progress);
}

bool TDLKeyMaterial::GenerateInBackground(std::int32_t bits, std::int32_t qBits) {
  if (qBits && FAlgorithm != alg::DSA) throw EPublicKeyCryptoError("Unsupported operation");
  // The exchange tests and sets in one step, so of two callers arriving together one starts and
  // the other gets false.
  if (FBusy.exchange(true)) return false;
  try {
    // A finished worker has nothing left to do but end.
    FWorker.reset();
    {
      std::lock_guard lock(FStateLock);
      FWorkFinished = FWorkSucceeded = false;
      FWorkError.clear();
    }
    FWorker = std::make_unique<TPublicKeyMaterialWorkingThread>(bits, qBits);
    const TPublicKeyMaterialWorkingThread* worker = FWorker.get();
    FWorker->Start([this, worker](std::int32_t b, std::int32_t q) { GenerateKey(b, q, worker); },
                   [this](const TPublicKeyMaterialWorkingThread& done) { CompleteBackgroundWork(done); });
  } catch (...) {
    FBusy = false;
    throw;
  }
  return true;
}

// On the worker thread, after the generation.
void TDLKeyMaterial::CompleteBackgroundWork(const TPublicKeyMaterialWorkingThread& worker) {
  {
    // This lock ends before the handler runs, because the handler may call BackgroundWorkSucceeded
    // or BackgroundWorkError, which take the same non-recursive mutex.
    std::lock_guard lock(FStateLock);
    FWorkSucceeded = worker.Succeeded;
    FWorkError = worker.Error;
  }
  // Nothing may escape a thread; a failing handler changes no outcome.
  try {
    // FBusy is still set here: a handler that loads or saves the key gets the pending-operation
    // exception, and GenerateInBackground returns false.
    if (OnBackgroundWorkDone) OnBackgroundWorkDone(*this, worker.Succeeded);
  } catch (...) {
  }
  // Together, so that whoever sees the work done can start the next.
  std::lock_guard lock(FStateLock);
  FWorkFinished = true;
  FBusy = false;
}

bool TDLKeyMaterial::IsBackgroundWorkDone() const {
  std::lock_guard lock(FStateLock);
  return FWorkFinished || (FKey && FKey->IsPreparationDone());
}

bool TDLKeyMaterial::BackgroundWorkSucceeded() const {
  std::lock_guard lock(FStateLock);
  return FWorkSucceeded;
}

std::string TDLKeyMaterial::BackgroundWorkError() const {
  std::lock_guard lock(FStateLock);
  return FWorkError;
}

void TDLKeyMaterial::Assign(const TKeyMaterial& source) {
  const auto* other = dynamic_cast<const TDLKeyMaterial*>(&source);
  if (!other || other->FAlgorithm != FAlgorithm) throw EPublicKeyCryptoError("Invalid key material type");
  if (other == this) return;
  Writable();
  // Clone first, so that a failed clone leaves this material as it was.
  TCustomCryptoKey* copy = other->FKey ? other->FKey->GetCryptoProvider()->CloneKey(other->FKey) : nullptr;
  ReleaseHeldKey();
  FKey = copy;
  // The clone was made by the source's provider, so provider and manager move over with it. The
  // handler and the background state stay this material's own.
  FProvider = other->FProvider;
  FManager = other->FManager;
  StoreFormat = other->StoreFormat;
}

bool TDLKeyMaterial::Equals(const TKeyMaterial& other, bool publicOnly) const {
  const auto* dl = dynamic_cast<const TDLKeyMaterial*>(&other);
  if (!dl || dl->FAlgorithm != FAlgorithm || !FKey || !dl->FKey) return false;
  if (FKey->GetIsPublic() != dl->FKey->GetIsPublic()) return false;
  // When either side lacks the secret, only the public parts are compared, so a full pair can
  // equal a public-only key.
  return FKey->Equals(*dl->FKey, publicOnly || !FKey->GetIsSecret() || !dl->FKey->GetIsSecret(), nullptr);
}

std::unique_ptr<TKeyMaterial> TDLKeyMaterial::Clone() const {
  auto copy = std::make_unique<TDLKeyMaterial>(FAlgorithm, FManager, FProvider);
  copy->Assign(*this);
  return copy;
}

void TDLKeyMaterial::LoadPublic(std::span<const std::uint8_t> bytes) {
  Writable();
  FKey->ImportPublic(WithoutArmour(bytes), nullptr);
  // Reached only after the import returned, so an import that throws leaves the format alone. It
  // is 0 after a public load and 1 after a secret one.
  StoreFormat = 0;
}

void TDLKeyMaterial::LoadSecret(std::span<const std::uint8_t> bytes) {
  Writable();
  FKey->ImportSecret(WithoutArmour(bytes), nullptr);
  StoreFormat = 1;
}

// Reading is guarded as well, since the export would otherwise run on a key the worker is still
// filling.
void TDLKeyMaterial::SavePublic(std::uint8_t* buffer, std::int32_t& size) {
  Writable();
  CopyToMaterialOutput(ExportedKey(*FKey, false), buffer, size);
}

void TDLKeyMaterial::SaveSecret(std::uint8_t* buffer, std::int32_t& size) {
  Writable();
  CopyToMaterialOutput(ExportedKey(*FKey, true), buffer, size);
}

void TDLKeyMaterial::ClearSecret() {
  Writable();
  FKey->ClearSecret();
}

void TDLKeyMaterial::ClearPublic() {
  Writable();
  // The curve stays: it is a choice of the material, not part of a key.
  const TBytes curve = GetCurve();
  // The curve has to be read before this call; when there is none, nothing is put back.
  FKey->ClearPublic();
  if (!curve.empty()) FKey->SetKeyProp(prop::ECCurveProp, curve);
}

void TDLKeyMaterial::SetCurve(std::span<const std::uint8_t> curveOid) {
  Writable();
  if (!IsCurveAlgorithm(FAlgorithm)) throw EPublicKeyCryptoError("Unsupported operation");
  FKey->SetKeyProp(prop::ECCurveProp, curveOid);
}

TBytes TDLKeyMaterial::GetCurve() const { return FKey ? FKey->GetKeyProp(prop::ECCurveProp, {}) : TBytes{}; }

}  // namespace token::crypto
