/*
 * Returns a material's provider key when the material goes away, supplies base behaviour that key
 * classes can override, and resolves which provider a new material works with.
 */
#include "token/crypto/key_material.h"

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/crypto_provider_manager.h"

namespace token::crypto {

TKeyMaterial::~TKeyMaterial() { ReleaseHeldKey(); }

void TKeyMaterial::ReleaseHeldKey() {
  if (!FKey) return;
  // The owner is asked of the key itself and not taken from FProvider, so the key goes back to the
  // provider it names even if the two differ. Clearing FKey afterwards makes a second call do
  // nothing.
  TCustomCryptoProvider* owner = FKey->GetCryptoProvider();
  if (owner) owner->ReleaseKey(FKey);
  FKey = nullptr;
}

std::int32_t TKeyMaterial::GetAlgorithm() const { return FKey ? FKey->GetAlgorithm() : asn1::alg::Unknown; }

void TKeyMaterial::Assign(const TKeyMaterial&) { throw EBaseError("Not implemented"); }
bool TKeyMaterial::Equals(const TKeyMaterial&, bool) const { throw EBaseError("Not implemented"); }
std::unique_ptr<TKeyMaterial> TKeyMaterial::Clone() const { throw EBaseError("Not implemented"); }
void TKeyMaterial::AssignCryptoKey(TCustomCryptoKey*) { throw EBaseError("Not implemented"); }

void TKeyMaterial::Persistentiate() {
  if (FKey) FKey->MakePersistent();
}

TCustomCryptoProvider& ResolveMaterialProvider(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider) {
  if (provider) return *provider;
  TCustomCryptoProviderManager& chosen = manager ? *manager : DefaultCryptoProviderManager();
  TCustomCryptoProvider* fallback = chosen.GetDefaultCryptoProvider();
  if (!fallback) throw ECryptoProviderManagerError("No crypto provider is registered");
  return *fallback;
}

}  // namespace token::crypto
