#include "token/crypto/symmetric_crypto.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;
constexpr std::int32_t OneShotChunk = 65536;

TCustomCryptoProvider& ProviderForGenericKey(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider) {
  if (provider) return *provider;
  return (manager ? *manager : DefaultCryptoProviderManager()).GetSuitableProviderForAlgorithm(alg::GenericSecret, 0);
}

}  // namespace

// ---- key material -----------------------------------------------------------

TSymmetricKeyMaterial::TSymmetricKeyMaterial(TCustomCryptoProvider* provider)
    : TSymmetricKeyMaterial(static_cast<TCustomCryptoProviderManager*>(nullptr), provider) {}

TSymmetricKeyMaterial::TSymmetricKeyMaterial(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider) {
  FManager = manager;
  FProvider = &ProviderForGenericKey(manager, provider);
  FKey = FProvider->CreateKey(alg::GenericSecret, 0, nullptr);
}

TSymmetricKeyMaterial::TSymmetricKeyMaterial(TCustomCryptoKey* key, TCustomCryptoProvider* provider)
    : TSymmetricKeyMaterial(key, static_cast<TCustomCryptoProviderManager*>(nullptr), provider) {}

TSymmetricKeyMaterial::TSymmetricKeyMaterial(TCustomCryptoKey* key, TCustomCryptoProviderManager* manager,
                                             TCustomCryptoProvider* provider) {
  if (!key) throw ESymmetricCryptoError("Invalid key material");
  FKey = key;
  FManager = manager;
  FProvider = provider ? provider : key->GetCryptoProvider();
}

void TSymmetricKeyMaterial::GenerateIV(std::int32_t bits) {
  if (bits < 0 || bits % 8) throw ESymmetricCryptoError("Invalid input block size");
  FKey->SetIV(platform::RandomBytes(static_cast<std::size_t>(bits / 8)));
}

void TSymmetricKeyMaterial::Save(std::ostream& stream) {
  std::int32_t size = 0;
  Save(nullptr, size);
  TBytes blob(static_cast<std::size_t>(size));
  Save(blob.data(), size);
  stream.write(reinterpret_cast<const char*>(blob.data()), size);
}

void TSymmetricKeyMaterial::Load(std::istream& stream, std::int64_t count) {
  if (count == 0) {
    const auto position = stream.tellg();
    stream.seekg(0, std::ios::end);
    count = static_cast<std::int64_t>(stream.tellg() - position);
    stream.seekg(position);
  }
  const auto invalid = [] { throw ESymmetricCryptoError("Invalid key format"); };
  if (count < 38) invalid();
  TBytes blob(4);
  if (!stream.read(reinterpret_cast<char*>(blob.data()), 4)) invalid();
  const std::int64_t keyLength = (blob[2] << 8) | blob[3];
  if (count < keyLength + 38) invalid();
  blob.resize(static_cast<std::size_t>(4 + keyLength + 2));
  if (!stream.read(reinterpret_cast<char*>(blob.data() + 4), keyLength + 2)) invalid();
  const std::int64_t ivLength = (blob[static_cast<std::size_t>(4 + keyLength)] << 8) | blob.back();
  if (count < keyLength + ivLength + 38) invalid();
  const std::size_t start = blob.size();
  blob.resize(static_cast<std::size_t>(start + ivLength + 32));
  if (!stream.read(reinterpret_cast<char*>(blob.data() + start), ivLength + 32)) invalid();
  Load(blob);
}

// ---- front end --------------------------------------------------------------

std::int32_t TSymmetricCrypto::ProviderModeOf(std::int32_t frontMode) {
  switch (frontMode) {
    case ModeECB:
      return mode::ECB;
    case ModeCBC:
      return mode::CBC;
    case ModeCTR:
      return mode::CTR;
    case ModeCFB:
      return mode::CFB;
    case ModeGCM:
      return mode::GCM;
    case ModeCCM:
      return mode::CCM;
    default:
      return mode::Default;
  }
}

TSymmetricCrypto::TSymmetricCrypto(std::int32_t algorithm, std::int32_t frontMode, TCustomCryptoProvider* provider,
                                   TCustomCryptoProviderManager* manager)
    : FProvider(provider), FManager(manager), FAlgorithm(algorithm), FMode(frontMode) {
  if (!GetCryptoProvider().IsAlgorithmSupported(algorithm, ProviderModeOf(frontMode)))
    throw ESymmetricCryptoError("Unsupported algorithm " + std::to_string(algorithm));
}

TSymmetricCrypto::TSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t frontMode,
                                   TCustomCryptoProvider* provider, TCustomCryptoProviderManager* manager)
    : FProvider(provider), FManager(manager), FOid(oid.begin(), oid.end()), FMode(frontMode) {
  if (!GetCryptoProvider().IsAlgorithmSupportedByOID(oid, {}, ProviderModeOf(frontMode)))
    throw ESymmetricCryptoError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
}

TSymmetricCrypto::TSymmetricCrypto(TFixedAlgorithm fixed, std::int32_t frontMode, TCustomCryptoProvider* provider,
                                   TCustomCryptoProviderManager* manager)
    : FProvider(provider),
      FManager(manager),
      FAlgorithm(fixed.Algorithm),
      FMode(frontMode == ModeDefault ? ModeCBC : frontMode) {}

TSymmetricCrypto::~TSymmetricCrypto() { ReleaseContext(); }

void TSymmetricCrypto::SetDefaults() {
  FPadding = 1;
  FCtrLittleEndian = false;
}

void TSymmetricCrypto::ReleaseContext() {
  if (FContext && FContextProvider) FContextProvider->ReleaseCryptoContext(FContext);
  FContext = nullptr;
  FContextProvider = nullptr;
}

TCustomCryptoProvider& TSymmetricCrypto::GetCryptoProvider() const {
  if (FProvider) return *FProvider;
  TCustomCryptoProvider* materialProvider = FKeyMaterial ? FKeyMaterial->CryptoProvider() : nullptr;
  if (FManager) {
    if (materialProvider && FManager->IsProviderAllowed(*materialProvider)) return *materialProvider;
    if (TCustomCryptoProvider* fallback = FManager->GetDefaultCryptoProvider()) return *fallback;
  }
  if (materialProvider) return *materialProvider;
  TCustomCryptoProvider* fallback = DefaultCryptoProviderManager().GetDefaultCryptoProvider();
  if (!fallback) throw ECryptoProviderManagerError("No crypto provider is registered");
  return *fallback;
}

TBytes TSymmetricCrypto::AlgorithmProperty(std::span<const std::uint8_t> id, std::int32_t providerMode) {
  TCustomCryptoProvider& provider = GetCryptoProvider();
  if (!FOid.empty()) return provider.GetAlgorithmPropertyByOID(FOid, {}, providerMode, id);
  return provider.GetAlgorithmProperty(FAlgorithm, providerMode, id);
}

bool TSymmetricCrypto::GetIsStreamCipher() {
  if (FContext) return FContext->GetAlgorithmClass() == algorithm_class::Stream;
  TCustomCryptoProvider& provider = GetCryptoProvider();
  const std::int32_t kind =
      FOid.empty() ? provider.GetAlgorithmClass(FAlgorithm) : provider.GetAlgorithmClassByOID(FOid, {});
  return kind == algorithm_class::Stream;
}

std::int32_t TSymmetricCrypto::GetBlockSize() {
  if (FContext) return FContext->GetBlockSize();
  return ReadInteger(AlgorithmProperty(prop::BlockSizeProp, ProviderModeOf(FMode)), 0);
}

std::int32_t TSymmetricCrypto::GetKeySize() {
  if (FContext) return FContext->GetKeySize();
  return ReadInteger(AlgorithmProperty(prop::DefaultKeySizeProp, ProviderModeOf(FMode)), 0);
}

void TSymmetricCrypto::SetPadding(std::int32_t padding) {
  if (FContext)
    FContext->SetPadding(padding == 1 ? 1 : 0);
  else
    FPadding = padding;
}

std::int32_t TSymmetricCrypto::GetPadding() const {
  if (FContext) return FContext->GetPadding() == 1 ? 1 : 0;
  return FPadding;
}

void TSymmetricCrypto::SetAssociatedDataSize(std::int32_t size) {
  FAssociatedSize = size;
  if (FContext) FContext->SetContextProp(prop::CCMASizeProp, IntegerValue(size));
}

void TSymmetricCrypto::SetPayloadSize(std::int32_t size) {
  FPayloadSize = size;
  if (FContext) FContext->SetContextProp(prop::CCMPayloadSizeProp, IntegerValue(size));
}

void TSymmetricCrypto::SetAssociatedData(bool flag) {
  if (FContext) FContext->SetContextProp(prop::AEADAssociatedDataProp, BooleanValue(flag));
}

std::int64_t TSymmetricCrypto::EstimatedOutputSize(std::int64_t size, bool encrypting) {
  if (GetIsStreamCipher() || FMode == ModeCTR || FMode == ModeCFB) return size;
  const std::int32_t block =
      FContext ? FContext->GetBlockSize() : ReadInteger(AlgorithmProperty(prop::BlockSizeProp, 0), 0);
  const std::int32_t padding = GetPadding();
  if (padding != 0 && padding != 1) throw ESymmetricCryptoError("Internal exception");
  if (encrypting && padding == 1 && block > 0) return size + block - size % block;
  return size;
}

void TSymmetricCrypto::AddInitProperties(TPropertyList& list) const {
  if (FMode == ModeGCM || FMode == ModeCCM) {
    AddProp(list, prop::AEADNonceProp, FNonce);
    AddProp(list, prop::AEADTagSizeProp, IntegerValue(FTagSize));
  }
  if (FMode == ModeCCM) {
    AddProp(list, prop::CCMASizeProp, IntegerValue(FAssociatedSize));
    AddProp(list, prop::CCMPayloadSizeProp, IntegerValue(FPayloadSize));
  }
}

void TSymmetricCrypto::ConfigureContext() {
  FContext->SetPadding(FPadding == 1 ? 1 : 0);
  FContext->SetContextProp(prop::CTRLittleEndianProp, BooleanValue(FCtrLittleEndian));
}

void TSymmetricCrypto::StartContext(bool encrypting) {
  ReleaseContext();
  if (!FKeyMaterial) throw ESymmetricCryptoError("Key material is not set");
  TPropertyList list;
  AddInitProperties(list);
  TCustomCryptoProvider& provider = GetCryptoProvider();
  const std::int32_t providerMode = ProviderModeOf(FMode);
  if (!FOid.empty())
    FContext = encrypting ? provider.EncryptInitByOID(FOid, {}, providerMode, FKeyMaterial->FKey, &list, {})
                          : provider.DecryptInitByOID(FOid, {}, providerMode, FKeyMaterial->FKey, &list, {});
  else
    FContext = encrypting ? provider.EncryptInit(FAlgorithm, providerMode, FKeyMaterial->FKey, &list, {})
                          : provider.DecryptInit(FAlgorithm, providerMode, FKeyMaterial->FKey, &list, {});
  FContextProvider = &provider;
  ConfigureContext();
}

void TSymmetricCrypto::InitializeEncryption() { StartContext(true); }
void TSymmetricCrypto::InitializeDecryption() { StartContext(false); }

void TSymmetricCrypto::EncryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                                     std::int32_t& size) {
  if (!FContext) throw ESymmetricCryptoError("Key material is not set");
  FContextProvider->EncryptUpdate(FContext, input, inputSize, output, size, nullptr, {});
}

void TSymmetricCrypto::DecryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                                     std::int32_t& size) {
  if (!FContext) throw ESymmetricCryptoError("Key material is not set");
  FContextProvider->DecryptUpdate(FContext, input, inputSize, output, size, nullptr, {});
}

void TSymmetricCrypto::FinalizeEncryption(std::uint8_t* output, std::int32_t& size) {
  if (!FContext) throw ESymmetricCryptoError("Key material is not set");
  FContextProvider->EncryptFinal(FContext, output, size, nullptr, {});
}

void TSymmetricCrypto::FinalizeDecryption(std::uint8_t* output, std::int32_t& size) {
  if (!FContext) throw ESymmetricCryptoError("Key material is not set");
  FContextProvider->DecryptFinal(FContext, output, size, nullptr, {});
}

bool TSymmetricCrypto::DoProgress(std::int64_t total, std::int64_t current) {
  bool cancel = false;
  if (OnProgress) OnProgress(*this, total, current, cancel);
  return !cancel;
}

namespace {

// Feeds input in chunks, advancing through the output; false when the
// progress handler asked to stop.
template <typename TUpdate, typename TProgress>
void FeedChunks(const std::uint8_t* input, std::int32_t size, std::uint8_t*& output, std::int32_t& room,
                std::int32_t& written, TUpdate update, TProgress progress) {
  for (std::int32_t at = 0; at < size;) {
    const std::int32_t take = std::min(OneShotChunk, size - at);
    std::int32_t produced = room;
    update(input + at, take, output, produced);
    output += produced;
    room -= produced;
    written += produced;
    at += take;
    if (!progress(at)) throw ESymmetricCryptoError("Interrupted by user");
  }
}

}  // namespace

void TSymmetricCrypto::Encrypt(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                               std::int32_t& size) {
  const auto needed = static_cast<std::int32_t>(EstimatedOutputSize(inputSize, true));
  if (size == 0) {
    size = needed;
    return;
  }
  if (size < needed) throw ESymmetricCryptoError("Output buffer too small");
  InitializeEncryption();
  std::int32_t room = size, written = 0;
  FeedChunks(
      input, inputSize, output, room, written,
      [&](const std::uint8_t* in, std::int32_t n, std::uint8_t* out, std::int32_t& produced) {
        EncryptUpdate(in, n, out, produced);
      },
      [&](std::int32_t done) { return DoProgress(inputSize, done); });
  std::int32_t last = room;
  FinalizeEncryption(output, last);
  size = written + last;
}

void TSymmetricCrypto::Decrypt(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                               std::int32_t& size) {
  const auto needed = static_cast<std::int32_t>(EstimatedOutputSize(inputSize, false));
  if (size == 0) {
    size = needed;
    return;
  }
  if (needed > size) throw ESymmetricCryptoError("Output buffer too small");
  InitializeDecryption();
  std::int32_t written = size;
  DecryptUpdate(input, inputSize, output, written);
  std::int32_t last = size - written;
  FinalizeDecryption(output + written, last);
  size = written + last;
}

void TSymmetricCrypto::Encrypt(std::span<const std::uint8_t> associated, const std::uint8_t* input,
                               std::int32_t inputSize, std::uint8_t* output, std::int32_t& size) {
  if (FMode != ModeGCM && FMode != ModeCCM) throw ESymmetricCryptoError("Invalid cipher mode of operation");
  const std::int32_t needed = inputSize + FTagSize;
  if (size == 0) {
    size = needed;
    return;
  }
  if (size < needed) throw ESymmetricCryptoError("Output buffer too small");
  const auto associatedSize = static_cast<std::int32_t>(associated.size());
  if (FMode == ModeCCM) {
    SetAssociatedDataSize(associatedSize);
    SetPayloadSize(inputSize);
  }
  InitializeEncryption();
  const std::int64_t total = std::int64_t{associatedSize} + inputSize;
  std::uint8_t scratch[1];
  std::uint8_t* scratchAt = scratch;
  std::int32_t scratchRoom = 1, ignored = 0;
  FeedChunks(
      associated.data(), associatedSize, scratchAt, scratchRoom, ignored,
      [&](const std::uint8_t* in, std::int32_t n, std::uint8_t*, std::int32_t& produced) {
        produced = 1;
        EncryptUpdate(in, n, scratch, produced);
        produced = 0;
      },
      [&](std::int32_t done) { return DoProgress(total, done); });
  SetAssociatedData(false);
  std::int32_t room = size, written = 0;
  FeedChunks(
      input, inputSize, output, room, written,
      [&](const std::uint8_t* in, std::int32_t n, std::uint8_t* out, std::int32_t& produced) {
        EncryptUpdate(in, n, out, produced);
      },
      [&](std::int32_t done) { return DoProgress(total, associatedSize + done); });
  std::int32_t last = room;
  FinalizeEncryption(output, last);
  size = written + last;
}

void TSymmetricCrypto::Decrypt(std::span<const std::uint8_t> associated, const std::uint8_t* input,
                               std::int32_t inputSize, std::uint8_t* output, std::int32_t& size) {
  if (FMode != ModeGCM && FMode != ModeCCM) throw ESymmetricCryptoError("Invalid cipher mode of operation");
  const std::int32_t needed = inputSize - FTagSize;
  // Input too short to hold its tag cannot be authentic: it fails as a
  // wrong tag does, also when only the size was asked.
  if (needed < 0) {
    size = -1;
    return;
  }
  // With an output given, an empty plaintext is still checked against its tag.
  if (size == 0 && !(output && needed == 0)) {
    size = needed;
    return;
  }
  if (needed > size) throw ESymmetricCryptoError("Output buffer too small");
  const auto associatedSize = static_cast<std::int32_t>(associated.size());
  if (FMode == ModeCCM) {
    SetAssociatedDataSize(associatedSize);
    SetPayloadSize(needed);
  }
  InitializeDecryption();
  const std::int64_t total = std::int64_t{associatedSize} + inputSize;
  std::uint8_t scratch[1];
  std::uint8_t* scratchAt = scratch;
  std::int32_t scratchRoom = 1, ignored = 0;
  FeedChunks(
      associated.data(), associatedSize, scratchAt, scratchRoom, ignored,
      [&](const std::uint8_t* in, std::int32_t n, std::uint8_t*, std::int32_t& produced) {
        produced = 1;
        DecryptUpdate(in, n, scratch, produced);
        produced = 0;
      },
      [&](std::int32_t done) { return DoProgress(total, done); });
  SetAssociatedData(false);
  std::int32_t room = std::max(size, 1), written = 0;
  std::uint8_t* at = output;
  FeedChunks(
      input, inputSize, at, room, written,
      [&](const std::uint8_t* in, std::int32_t n, std::uint8_t*, std::int32_t& produced) {
        produced = 1;
        DecryptUpdate(in, n, scratch, produced);
        produced = 0;
      },
      [&](std::int32_t done) { return DoProgress(total, associatedSize + done); });
  std::int32_t last = size;
  FinalizeDecryption(output, last);
  size = last;
}

bool TSymmetricCrypto::IsAlgorithmSupported(std::int32_t algorithm, TCustomCryptoProviderManager* manager,
                                            TCustomCryptoProvider* provider) {
  if (provider) return provider->IsAlgorithmSupported(algorithm, 0);
  return (manager ? *manager : DefaultCryptoProviderManager()).IsAlgorithmSupported(algorithm, 0);
}

bool TSymmetricCrypto::IsAlgorithmSupported(std::span<const std::uint8_t> oid, TCustomCryptoProviderManager* manager,
                                            TCustomCryptoProvider* provider) {
  if (provider) return provider->IsAlgorithmSupportedByOID(oid, {}, 0);
  return (manager ? *manager : DefaultCryptoProviderManager()).IsAlgorithmSupportedByOID(oid, {}, 0);
}

void TSymmetricCrypto::GetDefaultKeyAndBlockLengths(std::int32_t algorithm, std::int32_t& keyLength,
                                                    std::int32_t& blockLength, TCustomCryptoProviderManager* manager,
                                                    TCustomCryptoProvider* provider) {
  TCustomCryptoProvider& chosen =
      provider ? *provider
               : (manager ? *manager : DefaultCryptoProviderManager()).GetSuitableProviderForAlgorithm(algorithm, 0);
  keyLength = ReadInteger(chosen.GetAlgorithmProperty(algorithm, 0, prop::DefaultKeySizeProp), 0);
  blockLength = ReadInteger(chosen.GetAlgorithmProperty(algorithm, 0, prop::BlockSizeProp), 0);
}

void TSymmetricCrypto::GetDefaultKeyAndBlockLengths(std::span<const std::uint8_t> oid, std::int32_t& keyLength,
                                                    std::int32_t& blockLength, TCustomCryptoProviderManager* manager,
                                                    TCustomCryptoProvider* provider) {
  TCustomCryptoProvider& chosen =
      provider ? *provider : (manager ? *manager : DefaultCryptoProviderManager()).GetSuitableProviderByOID(oid, {}, 0);
  keyLength = ReadInteger(chosen.GetAlgorithmPropertyByOID(oid, {}, 0, prop::DefaultKeySizeProp), 0);
  blockLength = ReadInteger(chosen.GetAlgorithmPropertyByOID(oid, {}, 0, prop::BlockSizeProp), 0);
}

// ---- fixed-algorithm front ends ---------------------------------------------

TRC4SymmetricCrypto::TRC4SymmetricCrypto(TCustomCryptoProvider* provider, TCustomCryptoProviderManager* manager)
    : TSymmetricCrypto(TFixedAlgorithm{alg::RC4}, ModeDefault, provider, manager) {
  // A stream cipher runs in its own mode whatever was asked.
  SetStreamMode();
}

void TRC4SymmetricCrypto::SetDefaults() {
  TSymmetricCrypto::SetDefaults();
  SkipKeystreamBytes = 0;
}

void TRC4SymmetricCrypto::AddInitProperties(TPropertyList& list) const {
  TSymmetricCrypto::AddInitProperties(list);
  if (SkipKeystreamBytes > 0) AddProp(list, prop::SkipKeystreamBytesProp, IntegerValue(SkipKeystreamBytes));
}

TRC2SymmetricCrypto::TRC2SymmetricCrypto(std::int32_t mode, TCustomCryptoProvider* provider,
                                         TCustomCryptoProviderManager* manager)
    : TSymmetricCrypto(TFixedAlgorithm{alg::RC2}, mode, provider, manager) {}

TEl3DESSymmetricCrypto::TEl3DESSymmetricCrypto(std::int32_t mode, TCustomCryptoProvider* provider,
                                               TCustomCryptoProviderManager* manager)
    : TSymmetricCrypto(TFixedAlgorithm{alg::TripleDES}, mode, provider, manager) {}

TGOST28147SymmetricCrypto::TGOST28147SymmetricCrypto(std::int32_t mode, TCustomCryptoProvider* provider,
                                                     TCustomCryptoProviderManager* manager)
    : TSymmetricCrypto(TFixedAlgorithm{alg::GOST28147}, mode, provider, manager) {}

void TGOST28147SymmetricCrypto::SetDefaults() {
  TSymmetricCrypto::SetDefaults();
  FParamSet.clear();
  FSBoxes.clear();
  FKeyMeshing = false;
}

void TGOST28147SymmetricCrypto::SetParamSet(std::span<const std::uint8_t> oid) {
  FParamSet.assign(oid.begin(), oid.end());
  if (Context() && !FParamSet.empty()) Context()->SetContextProp(prop::GOST28147ParamSetProp, FParamSet);
}

void TGOST28147SymmetricCrypto::SetUseKeyMeshing(bool flag) {
  FKeyMeshing = flag;
  if (Context()) Context()->SetContextProp(prop::GOST28147KeyMeshingProp, BooleanValue(flag));
}

void TGOST28147SymmetricCrypto::AddInitProperties(TPropertyList& list) const {
  if (!FParamSet.empty()) AddProp(list, prop::GOST28147ParamSetProp, FParamSet);
  if (!FSBoxes.empty()) AddProp(list, prop::GOST28147ParametersProp, FSBoxes);
  AddProp(list, prop::GOST28147KeyMeshingProp, BooleanValue(FKeyMeshing));
}

void TGOST28147SymmetricCrypto::ConfigureContext() {
  if (Context()) Context()->SetPadding(RequestedPadding() == 1 ? 1 : 0);
}

// ---- factory ----------------------------------------------------------------

std::unique_ptr<TSymmetricCrypto> TSymmetricCryptoFactory::CreateInstance(std::span<const std::uint8_t> oid,
                                                                          std::int32_t frontMode) const {
  const std::int32_t providerMode = TSymmetricCrypto::ProviderModeOf(frontMode);
  TCustomCryptoProvider& provider =
      CryptoProvider ? *CryptoProvider
                     : (CryptoProviderManager ? *CryptoProviderManager : DefaultCryptoProviderManager())
                           .GetSuitableProviderByOID(oid, {}, providerMode);
  if (!provider.IsAlgorithmSupportedByOID(oid, {}, providerMode)) return nullptr;
  const TBytes bytes(oid.begin(), oid.end());
  if (bytes == asn1::oid::Gost28147) return std::make_unique<TGOST28147SymmetricCrypto>(oid, frontMode, CryptoProvider);
  if (bytes == asn1::oid::Rc4) return std::make_unique<TRC4SymmetricCrypto>(oid, frontMode, CryptoProvider);
  return std::make_unique<TSymmetricCrypto>(oid, frontMode, CryptoProvider);
}

std::unique_ptr<TSymmetricCrypto> TSymmetricCryptoFactory::CreateInstance(std::int32_t algorithm,
                                                                          std::int32_t frontMode) const {
  const std::int32_t providerMode = TSymmetricCrypto::ProviderModeOf(frontMode);
  TCustomCryptoProviderManager* manager = nullptr;
  TCustomCryptoProvider* provider = CryptoProvider;
  if (!provider) {
    manager = CryptoProviderManager ? CryptoProviderManager : &DefaultCryptoProviderManager();
    try {
      provider = &manager->GetSuitableProviderForAlgorithm(algorithm, providerMode);
    } catch (const ECryptoProviderManagerError&) {
      return nullptr;
    }
  }
  if (!provider->IsAlgorithmSupported(algorithm, providerMode)) return nullptr;
  if (algorithm == alg::GOST28147)
    return std::make_unique<TGOST28147SymmetricCrypto>(algorithm, frontMode, provider, manager);
  if (algorithm == alg::RC4) return std::make_unique<TRC4SymmetricCrypto>(algorithm, frontMode, provider, manager);
  return std::make_unique<TSymmetricCrypto>(algorithm, frontMode, provider, manager);
}

}  // namespace token::crypto
