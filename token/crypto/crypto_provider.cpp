/*
 * Supplies the shared behaviour of a provider: refusing or negative defaults for the optional
 * queries, and one-shot operations built on the virtual Init, Update and Final steps. Encrypt,
 * Decrypt, Sign and Verify go through RunOneShot, which puts the context in a guard, then either
 * answers a size query or runs Update and Final into one output buffer. Detached verification
 * takes a separate path that drops the output and keeps the verdict. Hash returns its digest as
 * bytes and so needs no size handling. The context carries the state between steps, so Init has to
 * come first and Final last.
 */
#include "token/crypto/crypto_provider.h"

#include <vector>

#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

// Gives a context back to its provider when the one-shot operation ends,
// also when an exception passes.
class TContextGuard {
 public:
  // Takes over a context that Init has already returned. The provider is held by reference and has
  // to outlive the guard; it does, because the guard is a local of the provider's own method or of
  // a helper which that method calls.
  TContextGuard(TCustomCryptoProvider& provider, TCustomCryptoContext* context)
      : FProvider(provider), FContext(context) {}
  // A null context is skipped. Destructors are noexcept by default, so an exception leaving
  // ReleaseCryptoContext here would end the process through std::terminate.
  ~TContextGuard() {
    if (FContext) FProvider.ReleaseCryptoContext(FContext);
  }
  // A copied guard would release the same context a second time.
  TContextGuard(const TContextGuard&) = delete;
  TContextGuard& operator=(const TContextGuard&) = delete;
  TCustomCryptoContext* Get() const { return FContext; }

 private:
  TCustomCryptoProvider& FProvider;
  TCustomCryptoContext* FContext;
};

}  // namespace

bool TCustomCryptoKey::Equals(const TCustomCryptoKey&, bool, const TPropertyList*) const {
  throw ECryptoProviderError("Unsupported operation");
}

// CreateOptions is static, so no virtual dispatch is involved: the base options object is made
// here even for a subclass, which can replace it later with SetOptions.
TCustomCryptoProvider::TCustomCryptoProvider() : FOptions(CreateOptions()) {}

std::unique_ptr<TCustomCryptoProviderOptions> TCustomCryptoProvider::CreateOptions() {
  return std::make_unique<TCustomCryptoProviderOptions>();
}

// Delegates first so that FOptions exists, then copies values into it. The object is still of the
// base options type at this point, so fields that a subclass adds to its options are not carried
// over.
TCustomCryptoProvider::TCustomCryptoProvider(const TCustomCryptoProviderOptions& options) : TCustomCryptoProvider() {
  FOptions->Assign(options);
}

TCustomCryptoProvider::~TCustomCryptoProvider() = default;

std::unique_ptr<TCustomCryptoProvider> TCustomCryptoProvider::Clone() const {
  throw ECryptoProviderError("Failed to instantiate the type");
}

bool TCustomCryptoProvider::IsAlgorithmSupported(std::int32_t, std::int32_t) { return false; }
bool TCustomCryptoProvider::IsAlgorithmSupportedByOID(TSpan, TSpan, std::int32_t) { return false; }
bool TCustomCryptoProvider::IsOperationSupported(std::int32_t, std::int32_t, std::int32_t, const TCustomCryptoKey*,
                                                 const TPropertyList*) {
  return false;
}
bool TCustomCryptoProvider::IsOperationSupportedByOID(std::int32_t, TSpan, TSpan, std::int32_t, const TCustomCryptoKey*,
                                                      const TPropertyList*) {
  return false;
}

TBytes TCustomCryptoProvider::GetAlgorithmProperty(std::int32_t algorithm, std::int32_t, TSpan) {
  throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%d)", algorithm));
}

TBytes TCustomCryptoProvider::GetAlgorithmPropertyByOID(TSpan oid, TSpan, std::int32_t, TSpan) {
  throw ECryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
}

// The fallback is ignored here and the call throws. The id bytes are copied into the message as
// characters, so the message is legible when the id is text.
TBytes TCustomCryptoProvider::GetProviderProp(TSpan propertyId, const TBytes&) {
  throw ECryptoProviderError(
      FormatMessage("Unsupported property (%s)", std::string(propertyId.begin(), propertyId.end())));
}

void TCustomCryptoProvider::SetProviderProp(TSpan propertyId, TSpan) {
  throw ECryptoProviderError(
      FormatMessage("Unsupported property (%s)", std::string(propertyId.begin(), propertyId.end())));
}

template <typename TInit, typename TUpdate, typename TFinal>
void TCustomCryptoProvider::RunOneShot(TInit init, TUpdate update, TFinal final, TSpan input, std::uint8_t* output,
                                       std::int32_t& outputSize) {
  // Init runs even for a size query, because the estimate comes from the context; an Init that
  // rejects the key or algorithm therefore throws here, before the output is looked at. From here
  // on the guard releases the context on each way out.
  TContextGuard context(*this, init());
  // Size query: the incoming outputSize is overwritten, no input is processed, and Final is not
  // reached.
  if (!output) {
    outputSize = static_cast<std::int32_t>(context.Get()->EstimateOutputSize(static_cast<std::int64_t>(input.size())));
    return;
  }
  // The room is saved because Update overwrites its size argument with the bytes it wrote. For
  // example, with room 100 and 64 bytes written by Update, Final gets 36 bytes of room starting at
  // output + 64; if it writes 16, outputSize becomes 80.
  const std::int32_t room = outputSize;
  std::int32_t written = room;
  update(context.Get(), input.data(), static_cast<std::int32_t>(input.size()), output, written);
  std::int32_t rest = room - written;
  final(context.Get(), output + written, rest);
  outputSize = written + rest;
}

void TCustomCryptoProvider::Encrypt(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key, TSpan input,
                                    std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                                    const TProgressFunc& progress) {
  // Init gets an empty progress function, while Update and Final get the caller's, so progress is
  // reported just for the data steps. The lambdas capture by reference, which holds because
  // RunOneShot calls them before it returns.
  RunOneShot(
      [&] { return EncryptInit(algorithm, mode, key, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { EncryptUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { EncryptFinal(c, out, size, params, progress); }, input, output, outputSize);
}

void TCustomCryptoProvider::EncryptByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key,
                                         TSpan input, std::uint8_t* output, std::int32_t& outputSize,
                                         const TPropertyList* params, const TProgressFunc& progress) {
  // Differs from Encrypt in Init alone; once the context exists, Update and Final no longer need
  // the OID.
  RunOneShot(
      [&] { return EncryptInitByOID(oid, parameters, mode, key, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { EncryptUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { EncryptFinal(c, out, size, params, progress); }, input, output, outputSize);
}

void TCustomCryptoProvider::Decrypt(std::int32_t algorithm, std::int32_t mode, TCustomCryptoKey* key, TSpan input,
                                    std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                                    const TProgressFunc& progress) {
  RunOneShot(
      [&] { return DecryptInit(algorithm, mode, key, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { DecryptUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { DecryptFinal(c, out, size, params, progress); }, input, output, outputSize);
}

void TCustomCryptoProvider::DecryptByOID(TSpan oid, TSpan parameters, std::int32_t mode, TCustomCryptoKey* key,
                                         TSpan input, std::uint8_t* output, std::int32_t& outputSize,
                                         const TPropertyList* params, const TProgressFunc& progress) {
  RunOneShot(
      [&] { return DecryptInitByOID(oid, parameters, mode, key, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { DecryptUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { DecryptFinal(c, out, size, params, progress); }, input, output, outputSize);
}

void TCustomCryptoProvider::Sign(std::int32_t algorithm, TCustomCryptoKey* key, bool detached, TSpan input,
                                 std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                                 const TProgressFunc& progress) {
  RunOneShot(
      [&] { return SignInit(algorithm, key, detached, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { SignUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { SignFinal(c, out, size, params, progress); }, input, output, outputSize);
}

void TCustomCryptoProvider::SignByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, bool detached, TSpan input,
                                      std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                                      const TProgressFunc& progress) {
  RunOneShot(
      [&] { return SignInitByOID(oid, parameters, key, detached, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { SignUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { SignFinal(c, out, size, params, progress); }, input, output, outputSize);
}

std::int32_t TCustomCryptoProvider::Verify(std::int32_t algorithm, TCustomCryptoKey* key, TSpan input,
                                           std::uint8_t* output, std::int32_t& outputSize, const TPropertyList* params,
                                           const TProgressFunc& progress) {
  // Stays NoVerdict on a size query, since VerifyFinal is then not called. A caller must not read
  // that as a statement about the signature.
  std::int32_t result = verdict::NoVerdict;
  // The empty signature passed to VerifyInit selects message recovery, and output takes what is
  // recovered.
  RunOneShot(
      [&] { return VerifyInit(algorithm, key, {}, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { VerifyUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { result = VerifyFinal(c, out, size, params, progress); }, input, output,
      outputSize);
  return result;
}

std::int32_t TCustomCryptoProvider::VerifyByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan input,
                                                std::uint8_t* output, std::int32_t& outputSize,
                                                const TPropertyList* params, const TProgressFunc& progress) {
  std::int32_t result = verdict::NoVerdict;
  RunOneShot(
      [&] { return VerifyInitByOID(oid, parameters, key, {}, params, {}); },
      [&](auto* c, auto* in, auto n, auto* out, auto& size) { VerifyUpdate(c, in, n, out, size, params, progress); },
      [&](auto* c, auto* out, auto& size) { result = VerifyFinal(c, out, size, params, progress); }, input, output,
      outputSize);
  return result;
}

namespace {

// Runs Update and Final twice: once with no buffer to learn the size, which consumes nothing, then
// with a buffer to do the work. What lands in the buffers is dropped; just the verdict is
// returned.
template <typename TProvider>
std::int32_t RunDetachedVerify(TProvider& provider, TCustomCryptoContext* created, std::span<const std::uint8_t> input,
                               const TPropertyList* params, const TProgressFunc& progress) {
  TContextGuard context(provider, created);
  const auto* data = input.data();
  const auto length = static_cast<std::int32_t>(input.size());
  std::int32_t size = 0;
  provider.VerifyUpdate(context.Get(), data, length, nullptr, size, params, progress);
  // At least one byte, because a size of 0 would turn the next call into another size query and
  // the input would go unprocessed. A needed size of 0 therefore gives a 1-byte buffer and size 1.
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::max(size, 1)));
  size = static_cast<std::int32_t>(scratch.size());
  provider.VerifyUpdate(context.Get(), data, length, scratch.data(), size, params, progress);
  size = 0;
  provider.VerifyFinal(context.Get(), nullptr, size, params, progress);
  std::vector<std::uint8_t> final(static_cast<std::size_t>(std::max(size, 1)));
  size = static_cast<std::int32_t>(final.size());
  // This second call settles the verdict; the one before it just asked for the size.
  return provider.VerifyFinal(context.Get(), final.data(), size, params, progress);
}

}  // namespace

std::int32_t TCustomCryptoProvider::VerifyDetached(std::int32_t algorithm, TCustomCryptoKey* key, TSpan input,
                                                   TSpan signature, const TPropertyList* params,
                                                   const TProgressFunc& progress) {
  // VerifyInit runs while the arguments are evaluated, so if it throws there is no context to
  // release yet.
  return RunDetachedVerify(*this, VerifyInit(algorithm, key, signature, params, {}), input, params, progress);
}

std::int32_t TCustomCryptoProvider::VerifyDetachedByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan input,
                                                        TSpan signature, const TPropertyList* params,
                                                        const TProgressFunc& progress) {
  return RunDetachedVerify(*this, VerifyInitByOID(oid, parameters, key, signature, params, {}), input, params,
                           progress);
}

TBytes TCustomCryptoProvider::Hash(std::int32_t algorithm, TCustomCryptoKey* key, TSpan input,
                                   const TPropertyList* params, const TProgressFunc& progress) {
  TContextGuard context(*this, HashInit(algorithm, key, params, {}));
  HashUpdate(context.Get(), input, params, progress);
  // The result is built before the guard's destructor runs, so the context is still alive while
  // HashFinal works on it.
  return HashFinal(context.Get(), params, progress);
}

TBytes TCustomCryptoProvider::HashByOID(TSpan oid, TSpan parameters, TCustomCryptoKey* key, TSpan input,
                                        const TPropertyList* params, const TProgressFunc& progress) {
  TContextGuard context(*this, HashInitByOID(oid, parameters, key, params, {}));
  HashUpdate(context.Get(), input, params, progress);
  return HashFinal(context.Get(), params, progress);
}

}  // namespace token::crypto
