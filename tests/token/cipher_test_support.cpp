/*
 * Pushes one message through a provider the way a caller would: key, context, associated data for
 * GCM and CCM, payload, final call. Output from the payload updates and the final call is
 * collected. A negative final size becomes nullopt, and exceptions are passed on after the key and
 * context are released.
 */
#include "tests/token/cipher_test_support.h"

#include <algorithm>
#include <optional>

namespace token::crypto::testing {

const std::vector<std::size_t>& Ragged() {
  // The cuts fall at 1, 16, 19, 36, 41, 73 and 80, some on block boundaries and some inside.
  static const std::vector<std::size_t> pieces = {1, 15, 3, 17, 5, 32, 7};
  return pieces;
}

std::optional<TBytes> RunCipher(const TCipherRun& run, bool encrypt, const TBytes& data,
                                const std::vector<std::size_t>& pieces, const TBytes& associated) {
  auto& provider = run.Provider ? *run.Provider : TBuiltInCryptoProvider::Instance();
  TCustomCryptoKey* key = provider.CreateKey(run.Algorithm, 0, nullptr);
  key->SetValue(run.Key);
  key->SetIV(run.IV);
  // Declared outside the try block so that the handler can reach it.
  TCustomCryptoContext* context = nullptr;
  TBytes out;
  bool tagFailed = false;
  try {
    context = encrypt ? provider.EncryptInit(run.Algorithm, run.Mode, key, &run.Params, {})
                      : provider.DecryptInit(run.Algorithm, run.Mode, key, &run.Params, {});
    context->SetPadding(run.Padding);
    const auto feed = [&](const TBytes& input, bool associatedPhase) {
      std::size_t at = 0, turn = 0;
      while (at < input.size()) {
        // The minimum of 1 keeps a zero in the list from looping forever.
        std::size_t take = pieces.empty() ? input.size() : std::max<std::size_t>(pieces[turn++ % pieces.size()], 1);
        take = std::min(take, input.size() - at);
        // Spare room, since one byte can complete a held block and release all 16.
        std::vector<std::uint8_t> chunk(take + 32);
        std::int32_t size = static_cast<std::int32_t>(chunk.size());
        if (encrypt)
          provider.EncryptUpdate(context, input.data() + at, static_cast<std::int32_t>(take), chunk.data(), size,
                                 nullptr, {});
        else
          provider.DecryptUpdate(context, input.data() + at, static_cast<std::int32_t>(take), chunk.data(), size,
                                 nullptr, {});
        if (!associatedPhase) out.insert(out.end(), chunk.begin(), chunk.begin() + size);
        at += take;
      }
    };
    const bool aead = run.Mode == mode::GCM || run.Mode == mode::CCM;
    if (aead) {
      feed(associated, true);
      // Must come between the two feeds: it marks what follows as payload.
      context->SetContextProp(prop::AEADAssociatedDataProp, BooleanValue(false));
    }
    feed(data, false);
    // The extra 64 bytes leave room for padding or a tag.
    std::vector<std::uint8_t> last(data.size() + 64);
    std::int32_t size = static_cast<std::int32_t>(last.size());
    if (encrypt)
      provider.EncryptFinal(context, last.data(), size, nullptr, {});
    else
      provider.DecryptFinal(context, last.data(), size, nullptr, {});
    if (size < 0)
      tagFailed = true;
    else
      out.insert(out.end(), last.begin(), last.begin() + size);
  } catch (...) {
    provider.ReleaseCryptoContext(context);
    provider.ReleaseKey(key);
    throw;
  }
  provider.ReleaseCryptoContext(context);
  provider.ReleaseKey(key);
  if (tagFailed) return std::nullopt;
  return out;
}

}  // namespace token::crypto::testing
