#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "token/crypto/public_key_material.h"
#include "token/crypto/public_key_material_working_thread.h"

namespace token::crypto {

// The key material of a DSA, ElGamal, EC (ECDSA and ECDH), DH or GOST R
// 34.10-94 or -2001 key. Keys load and save as SubjectPublicKeyInfo and unencrypted PKCS#8,
// in DER or PEM. A key can be generated on a worker thread.
class TDLKeyMaterial : public TPublicKeyMaterial {
 public:
  // Called on the worker thread when a background generation ends.
  using TDoneEvent = std::function<void(TDLKeyMaterial& material, bool succeeded)>;

  TDLKeyMaterial(std::int32_t algorithm, TCustomCryptoProviderManager* manager = nullptr,
                 TCustomCryptoProvider* provider = nullptr);
  // Waits for a background generation still running.
  ~TDLKeyMaterial() override;

  bool GetValid() const override { return FKey && FKey->GetIsValid(); }
  std::int32_t GetBits() const override { return FKey ? FKey->GetBits() : 0; }
  void Generate(std::int32_t bits) override;
  void Assign(const TKeyMaterial& source) override;
  bool Equals(const TKeyMaterial& other, bool publicOnly) const override;
  std::unique_ptr<TKeyMaterial> Clone() const override;
  void LoadPublic(std::span<const std::uint8_t> bytes) override;
  void LoadSecret(std::span<const std::uint8_t> bytes) override;
  void SavePublic(std::uint8_t* buffer, std::int32_t& size) override;
  void SaveSecret(std::uint8_t* buffer, std::int32_t& size) override;
  void ClearSecret() override;
  void ClearPublic() override;

  // The curve of an EC or GOST R 34.10-2001 key, or the parameter set of a
  // GOST R 34.10-94 key, as OID content bytes; setting one clears the key.
  void SetCurve(std::span<const std::uint8_t> curveOid);
  TBytes GetCurve() const;

  // Starts generating a key on a worker thread and returns at once; false
  // when a generation already runs. The outcome arrives through
  // OnBackgroundWorkDone and the background-work state.
  // qBits: the size of q for a DSA key, 0 for the default.
  bool GenerateInBackground(std::int32_t bits, std::int32_t qBits = 0);
  // A DSA key of p and q sizes of the caller's choice.
  void GenerateDSA(std::int32_t bits, std::int32_t qBits);
  bool IsBusy() const override { return FBusy; }
  bool IsBackgroundWorkDone() const;
  bool BackgroundWorkSucceeded() const;
  std::string BackgroundWorkError() const;
  TDoneEvent OnBackgroundWorkDone;

 private:
  // With a worker, the generation stops once the worker is told to end.
  void GenerateKey(std::int32_t bits, std::int32_t qBits = 0, const TPublicKeyMaterialWorkingThread* worker = nullptr);
  void CompleteBackgroundWork(const TPublicKeyMaterialWorkingThread& worker);
  void Writable() const;

  std::int32_t FAlgorithm;
  std::atomic<bool> FBusy = false;
  mutable std::mutex FStateLock;
  bool FWorkFinished = false;
  bool FWorkSucceeded = false;
  std::string FWorkError;
  // The last worker; kept until the next one starts or the material goes.
  std::unique_ptr<TPublicKeyMaterialWorkingThread> FWorker;
};

}  // namespace token::crypto
