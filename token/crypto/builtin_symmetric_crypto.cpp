/*
 * Encrypts and decrypts data in pieces, building the ECB, CBC, CTR, CFB, GCM and CCM modes on
 * single-block cipher calls and passing stream ciphers straight through. A run goes from SetKey
 * through InitializeEncryption or InitializeDecryption, then updates, then the matching finalize
 * call. FVector carries the chaining value or counter between calls, FPending the input that does
 * not yet fill a block, and FMac the running authentication value of GCM and CCM. Those two take
 * associated data first, until SetAssociatedDataPhase(false), and on decryption release plaintext
 * only once the tag matches.
 */
#include "token/crypto/builtin_symmetric_crypto.h"

#include <algorithm>
#include <cstring>

#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

// GCM and CCM are defined for 16-byte blocks only; StartRun refuses another block size before
// either is initialized.
constexpr std::size_t AeadBlock = 16;
// CCM's counter runs in the last three bytes of the counter block; the block
// after 2^24 - 1 would reuse the key stream that masks the tag.
constexpr std::int64_t CcmMaxBlocks = (std::int64_t{1} << 24) - 1;

[[noreturn]] void BufferTooSmall() { throw EBuiltInSymmetricCryptoError("Buffer too small"); }
[[noreturn]] void InvalidPadding() { throw EBuiltInSymmetricCryptoError("Invalid symmetric cipher padding"); }
[[noreturn]] void InvalidMode() { throw EBuiltInSymmetricCryptoError("Invalid cipher mode of operation"); }

void XorInto(std::uint8_t* target, const std::uint8_t* source, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) target[i] ^= source[i];
}

// Adds one with carry from the last byte towards the first. The carry is lost at the front, so FF
// FF becomes 00 00.
void IncrementBigEndian(std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = size; i-- > 0;)
    if (++bytes[i] != 0) return;
}

void IncrementLittleEndian(std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (++bytes[i] != 0) return;
}

// Gathers the differences of all bytes before deciding, so the running time does not tell how many
// leading bytes matched.
bool SameTag(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

// Writes the low bytes of value, most significant first: 300 in two bytes gives 01 2C. Higher
// bytes that do not fit are dropped, so callers must check the range beforehand.
void PutBigEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<std::uint8_t>(value);
}

}  // namespace

// A stream cipher gets a block size of 1 and no mode. For a block cipher, None stands for CBC.
TBuiltInSymmetricCrypto::TBuiltInSymmetricCrypto(std::int32_t mode, bool streamCipher) {
  if (streamCipher) {
    FMode = builtin_mode::None;
    FBlockSize = 1;
  } else {
    FMode = mode == builtin_mode::None ? builtin_mode::CBC : mode;
  }
}

void TBuiltInSymmetricCrypto::InvalidKeyMaterial() { throw EBuiltInSymmetricCryptoError("Invalid key material"); }

// Checks everything before storing the key, so a refused key leaves the earlier one in place. The
// vector is not kept here: StartRun reads it from the key again at the start of each run.
void TBuiltInSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  if (!key) InvalidKeyMaterial();
  const TBytes value = key->GetValue();
  // An FKeySize of 0 accepts any length. The first key with a value then fixes the size, and later
  // keys must match it.
  if (FKeySize != 0 && static_cast<std::int32_t>(value.size()) != FKeySize) InvalidKeyMaterial();
  if (!StreamCipher()) {
    const std::size_t iv = key->GetIV().size();
    // A vector that is present must be exactly one block long in every block mode. GCM may go
    // without one, because its counter is built from Nonce.
    const bool needsVector = FMode == builtin_mode::CBC || FMode == builtin_mode::CTR || FMode == builtin_mode::CFB ||
                             FMode > builtin_mode::GCM;
    if ((iv != 0 && iv != static_cast<std::size_t>(FBlockSize)) || (iv == 0 && needsVector))
      throw EBuiltInSymmetricCryptoError("Required IV not set in key material");
  }
  FKey = key;
  if (!value.empty()) FKeySize = static_cast<std::int32_t>(value.size());
}

// Resets the state of the previous run, expands the key and then prepares the mode. The key must
// be expanded before InitializeGCM and InitializeCCM, since both already encrypt blocks.
void TBuiltInSymmetricCrypto::StartRun(bool encrypting) {
  FVector = FKey ? FKey->GetIV() : TBytes{};
  FPending.clear();
  FHeldBack.clear();
  FKeyStream.assign(static_cast<std::size_t>(FBlockSize), 0);
  // A position at the end of the block means that no key stream is left, so the first byte makes
  // RunCtr or RunCfb produce a fresh block.
  FKeyStreamPosition = static_cast<std::size_t>(FBlockSize);
  // Only ECB and CBC ever call DecryptBlock. The other modes use the forward cipher in both
  // directions and need the encryption key schedule even to decrypt.
  if (encrypting || !(FMode == builtin_mode::ECB || FMode == builtin_mode::CBC))
    ExpandKeyForEncryption();
  else
    ExpandKeyForDecryption();
  if (StreamCipher()) {
    FState = encrypting ? TState::Encrypting : TState::Decrypting;
    return;
  }
  const bool block8 = FBlockSize == 8, block16 = FBlockSize == 16;
  switch (FMode) {
    case builtin_mode::ECB:
    case builtin_mode::CBC:
    case builtin_mode::CTR:
    case builtin_mode::CFB:
      if (!block8 && !block16) InvalidMode();
      break;
    case builtin_mode::GCM:
      if (!block16) InvalidMode();
      InitializeGCM();
      break;
    case builtin_mode::CCM:
      if (!block16) throw EBuiltInCryptoProviderError("Invalid cipher mode of operation");
      InitializeCCM();
      break;
    default:
      InvalidMode();
  }
  // Set last, so that a mode whose setup throws does not mark the run as started.
  FState = encrypting ? TState::Encrypting : TState::Decrypting;
}

void TBuiltInSymmetricCrypto::InitializeEncryption() { StartRun(true); }
void TBuiltInSymmetricCrypto::InitializeDecryption() { StartRun(false); }

// StartRun copies the vector without checking its length and leaves it empty when there is no key.
// The mode loops read and write a whole block of it, so they call this first.
void TBuiltInSymmetricCrypto::CheckVector() const {
  if (FVector.size() != static_cast<std::size_t>(FBlockSize)) InvalidKeyMaterial();
}

// GCM counts in the last four bytes and CCM in the last three, wrapping there without a carry into
// the nonce bytes before them. CTR treats the whole block as one number, in the byte order chosen
// by CTRLittleEndian.
void TBuiltInSymmetricCrypto::IncrementCounter() {
  const auto size = static_cast<std::size_t>(FBlockSize);
  switch (FMode) {
    case builtin_mode::GCM:
      IncrementBigEndian(FVector.data() + 12, 4);
      break;
    case builtin_mode::CCM:
      // Throws before the wrapped counter could be used for output: AuthenticatedBlock writes its
      // result only after this call.
      if (--FCounterBlocksLeft < 0) throw EBuiltInCryptoProviderError("Invalid input block size");
      IncrementBigEndian(FVector.data() + 13, 3);
      break;
    default:
      if (CTRLittleEndian)
        IncrementLittleEndian(FVector.data(), size);
      else
        IncrementBigEndian(FVector.data(), size);
  }
}

// The same XOR serves both directions. The key stream position survives between calls, so after a
// piece of 5 bytes the next piece continues with key stream byte 5, and the pieces may have any
// length.
void TBuiltInSymmetricCrypto::RunCtr(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  CheckVector();
  const auto block = static_cast<std::size_t>(FBlockSize);
  for (std::size_t i = 0; i < size; ++i) {
    if (FKeyStreamPosition == block) {
      // The counter is encrypted in a copy and advanced afterwards, so the starting vector itself
      // produces the first key stream block.
      std::copy(FVector.begin(), FVector.end(), FKeyStream.begin());
      EncryptBlock(FKeyStream.data());
      IncrementCounter();
      FKeyStreamPosition = 0;
    }
    output[i] = input[i] ^ FKeyStream[FKeyStreamPosition++];
  }
}

// Full-block feedback: the register fills with ciphertext bytes as they are
// made, so that it holds the last ciphertext block when a block completes.
void TBuiltInSymmetricCrypto::RunCfb(const std::uint8_t* input, std::uint8_t* output, std::size_t size,
                                     bool encrypting) {
  CheckVector();
  const auto block = static_cast<std::size_t>(FBlockSize);
  for (std::size_t i = 0; i < size; ++i) {
    if (FKeyStreamPosition == block) {
      std::copy(FVector.begin(), FVector.end(), FKeyStream.begin());
      EncryptBlock(FKeyStream.data());
      FKeyStreamPosition = 0;
    }
    const std::uint8_t in = input[i];
    const std::uint8_t out = in ^ FKeyStream[FKeyStreamPosition];
    // FVector can be overwritten byte by byte because the key stream was made from a copy of it.
    // The register needs ciphertext in both directions: the output when encrypting, the input when
    // decrypting.
    FVector[FKeyStreamPosition++] = encrypting ? out : in;
    output[i] = out;
  }
}

// Folds one 16-byte block into FMac: XOR, then multiplication by FHashKey. The order of the blocks
// matters, so associated data, payload and lengths must arrive in that sequence.
void TBuiltInSymmetricCrypto::GhashBlock(const std::uint8_t* block) {
  XorInto(FMac.data(), block, AeadBlock);
  // Multiplication in GF(2^128), bits taken most significant first, with the
  // reduction constant E1 followed by 120 zero bits.
  std::uint64_t zHigh = 0, zLow = 0;
  std::uint64_t vHigh = 0, vLow = 0;
  for (int i = 0; i < 8; ++i) {
    vHigh = (vHigh << 8) | FHashKey[i];
    vLow = (vLow << 8) | FHashKey[8 + i];
  }
  for (int i = 0; i < 128; ++i) {
    // Bit i of FMac selects the hash key multiplied by x to the power i, which v holds after i
    // right shifts. The first bit tested is the top bit of byte 0.
    if (FMac[static_cast<std::size_t>(i / 8)] & (0x80 >> (i % 8))) {
      zHigh ^= vHigh;
      zLow ^= vLow;
    }
    const bool carry = vLow & 1;
    vLow = (vLow >> 1) | (vHigh << 63);
    vHigh >>= 1;
    // A bit shifted out at the right is the x^128 term. It comes back as 1 + x + x^2 + x^7, the
    // bit pattern 11100001, or E1, in the top byte.
    if (carry) vHigh ^= 0xE100000000000000ull;
  }
  PutBigEndian(FMac.data(), zHigh, 8);
  PutBigEndian(FMac.data() + 8, zLow, 8);
}

// Handles exactly one full block. In the associated phase it only updates FMac and never touches
// output. The input is copied first, so input and output may be the same buffer.
void TBuiltInSymmetricCrypto::AuthenticatedBlock(const std::uint8_t* input, std::uint8_t* output, bool encrypting) {
  TBlock block;
  std::memcpy(block.data(), input, AeadBlock);
  const bool gcm = FMode == builtin_mode::GCM;
  if (FAssociatedPhase) {
    if (gcm) {
      GhashBlock(block.data());
    } else {
      XorInto(FMac.data(), block.data(), AeadBlock);
      EncryptBlock(FMac.data());
    }
    return;
  }
  TBlock keyStream;
  std::copy(FVector.begin(), FVector.end(), keyStream.begin());
  EncryptBlock(keyStream.data());
  IncrementCounter();
  TBlock result = block;
  XorInto(result.data(), keyStream.data(), AeadBlock);
  if (gcm) {
    // GCM authenticates the ciphertext and CCM the plaintext. Which of the two is the input and
    // which the result depends on the direction, hence the opposite choices in the two branches.
    GhashBlock(encrypting ? result.data() : block.data());
  } else {
    XorInto(FMac.data(), encrypting ? block.data() : result.data(), AeadBlock);
    EncryptBlock(FMac.data());
  }
  std::memcpy(output, result.data(), AeadBlock);
}

// CTR and CFB take any size. The other modes step a block at a time, so size must be a multiple of
// the block size or the last step would run past both buffers.
void TBuiltInSymmetricCrypto::RunEncrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  const auto block = static_cast<std::size_t>(FBlockSize);
  switch (FMode) {
    case builtin_mode::CTR:
      RunCtr(input, output, size);
      return;
    case builtin_mode::CFB:
      RunCfb(input, output, size, true);
      return;
    case builtin_mode::GCM:
    case builtin_mode::CCM:
      for (std::size_t at = 0; at < size; at += block) AuthenticatedBlock(input + at, output + at, true);
      return;
    case builtin_mode::CBC:
      CheckVector();
      for (std::size_t at = 0; at < size; at += block) {
        std::uint8_t* out = output + at;
        std::memmove(out, input + at, block);
        XorInto(out, FVector.data(), block);
        EncryptBlock(out);
        std::memcpy(FVector.data(), out, block);
      }
      return;
    default:
      for (std::size_t at = 0; at < size; at += block) {
        std::memmove(output + at, input + at, block);
        EncryptBlock(output + at);
      }
  }
}

void TBuiltInSymmetricCrypto::RunDecrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  const auto block = static_cast<std::size_t>(FBlockSize);
  switch (FMode) {
    case builtin_mode::CTR:
      RunCtr(input, output, size);
      return;
    case builtin_mode::CFB:
      RunCfb(input, output, size, false);
      return;
    case builtin_mode::GCM:
    case builtin_mode::CCM:
      for (std::size_t at = 0; at < size; at += block) AuthenticatedBlock(input + at, output + at, false);
      return;
    case builtin_mode::CBC: {
      CheckVector();
      // The ciphertext block is the vector for the next one, and decrypting in place would destroy
      // it. StartRun admits only 8- and 16-byte blocks, so 16 bytes are enough.
      std::uint8_t saved[16];
      for (std::size_t at = 0; at < size; at += block) {
        std::memcpy(saved, input + at, block);
        std::memmove(output + at, input + at, block);
        DecryptBlock(output + at);
        XorInto(output + at, FVector.data(), block);
        std::memcpy(FVector.data(), saved, block);
      }
      return;
    }
    default:
      for (std::size_t at = 0; at < size; at += block) {
        std::memmove(output + at, input + at, block);
        DecryptBlock(output + at);
      }
  }
}

// Outputs whole blocks and keeps the rest in FPending. With 5 bytes pending and 30 new ones at a
// 16-byte block, 11 complete the first block, 16 go through directly and 3 wait; size becomes 32.
void TBuiltInSymmetricCrypto::EncryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                                            std::int32_t& size) {
  if (inputSize <= 0) {
    size = 0;
    return;
  }
  const auto n = static_cast<std::size_t>(inputSize);
  const auto block = static_cast<std::size_t>(FBlockSize);
  const bool direct = StreamCipher() || KeyStreamMode();
  std::size_t needed = n;
  if (!direct) needed = Authenticated() && FAssociatedPhase ? 0 : (FPending.size() + n) / block * block;
  if (!output || size == 0) {
    // A size of 0 counts as a question, so 0 is never the answer: a caller that passed it back
    // would only ask again. When nothing will be written the answer is 1.
    size = needed ? static_cast<std::int32_t>(needed) : 1;
    return;
  }
  if (static_cast<std::size_t>(size) < needed) BufferTooSmall();
  // Counted only after the size query and the room check, so a repeated call does not count the
  // same bytes twice. The totals enter the GCM length block and are compared with the declared
  // sizes in CCM.
  if (Authenticated()) (FAssociatedPhase ? FAssociatedCount : FPayloadCount) += inputSize;
  if (StreamCipher()) {
    EncryptStream(input, output, n);
    size = inputSize;
    return;
  }
  if (KeyStreamMode()) {
    RunEncrypt(input, output, n);
    size = inputSize;
    return;
  }
  const bool absorbing = Authenticated() && FAssociatedPhase;
  std::size_t consumed = 0;
  std::uint8_t* out = output;
  if (!FPending.empty()) {
    const std::size_t take = std::min(block - FPending.size(), n);
    FPending.insert(FPending.end(), input, input + take);
    consumed = take;
    if (FPending.size() < block) {
      size = static_cast<std::int32_t>(needed);
      return;
    }
    RunEncrypt(FPending.data(), out, block);
    // Associated data produces no output, so the write position stays where it is.
    if (!absorbing) out += block;
    FPending.clear();
  }
  const std::size_t whole = (n - consumed) / block * block;
  RunEncrypt(input + consumed, out, whole);
  consumed += whole;
  FPending.assign(input + consumed, input + n);
  size = static_cast<std::int32_t>(needed);
}

void TBuiltInSymmetricCrypto::DecryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                                            std::int32_t& size) {
  if (inputSize <= 0) {
    size = 0;
    return;
  }
  const auto n = static_cast<std::size_t>(inputSize);
  const auto block = static_cast<std::size_t>(FBlockSize);
  const bool direct = StreamCipher() || KeyStreamMode();
  std::size_t needed = n;
  // GCM and CCM report no output here, since they hold all input back until the end.
  if (!direct) needed = Authenticated() ? 0 : (FPending.size() + n) / block * block;
  if (!output || size == 0) {
    size = needed ? static_cast<std::int32_t>(needed) : 1;
    return;
  }
  if (static_cast<std::size_t>(size) < needed) BufferTooSmall();
  if (Authenticated()) {
    (FAssociatedPhase ? FAssociatedCount : FPayloadCount) += inputSize;
    // Everything comes out of the final step, after the tag is checked.
    FPending.insert(FPending.end(), input, input + n);
    size = 0;
    return;
  }
  if (StreamCipher()) {
    DecryptStream(input, output, n);
    size = inputSize;
    return;
  }
  if (KeyStreamMode()) {
    RunDecrypt(input, output, n);
    size = inputSize;
    return;
  }
  // Past this point at least one block can be completed, so the bytes taken to fill up FPending
  // never exceed the input.
  if (FPending.size() + n < block) {
    FPending.insert(FPending.end(), input, input + n);
    size = 0;
    return;
  }
  // The blocks available: the completed pending block, then the whole
  // blocks of the rest; with padding the last one is held back.
  std::size_t written = 0;
  // With padding, each new block first releases the one held before it. A first piece of 32 bytes
  // at a 16-byte block thus yields 16, and the other 16 stay in FHeldBack until more data or the
  // final step.
  const auto emit = [&](const std::uint8_t* cipherBlock) {
    if (Padding != 1) {
      RunDecrypt(cipherBlock, output + written, block);
      written += block;
      return;
    }
    if (!FHeldBack.empty()) {
      std::memcpy(output + written, FHeldBack.data(), block);
      written += block;
    }
    // Stored already decrypted, so that the chaining vector advances in the order of the
    // ciphertext and the final step only has to strip the padding.
    FHeldBack.assign(cipherBlock, cipherBlock + block);
    RunDecrypt(FHeldBack.data(), FHeldBack.data(), block);
  };
  std::size_t consumed = 0;
  if (!FPending.empty()) {
    consumed = block - FPending.size();
    FPending.insert(FPending.end(), input, input + consumed);
    const TBytes completed = std::move(FPending);
    FPending.clear();
    emit(completed.data());
  }
  for (; n - consumed >= block; consumed += block) emit(input + consumed);
  FPending.assign(input + consumed, input + n);
  size = static_cast<std::int32_t>(written);
}

void TBuiltInSymmetricCrypto::FinalizeEncryption(std::uint8_t* output, std::int32_t& size) {
  if (StreamCipher() || KeyStreamMode()) {
    // Drops what is left of the current key stream block, so that any further byte starts with a
    // new one.
    FKeyStreamPosition = static_cast<std::size_t>(FBlockSize);
    size = 0;
    return;
  }
  if (FMode == builtin_mode::GCM) return FinalizeGcmEncryption(output, size);
  if (FMode == builtin_mode::CCM) return FinalizeCcmEncryption(output, size);
  const auto block = static_cast<std::size_t>(FBlockSize);
  if (Padding != 1) {
    // Without padding, the total input must be a whole number of blocks.
    if (!FPending.empty()) InvalidPadding();
    size = 0;
    FState = TState::Idle;
    return;
  }
  if (!output || size == 0) {
    size = FBlockSize;
    return;
  }
  // Refused before the pending bytes go, so that a retry with more room
  // still has them.
  if (size < FBlockSize) BufferTooSmall();
  TBytes last = FPending;
  // Each padding byte holds the padding length. With a 16-byte block, 5 pending bytes get 11 bytes
  // of value 11, and no pending bytes get a full block of 16s, so there is always padding to
  // remove.
  const auto pad = static_cast<std::uint8_t>(block - last.size());
  last.insert(last.end(), pad, pad);
  FPending.clear();
  EncryptUpdate(last.data(), static_cast<std::int32_t>(last.size()), output, size);
  size = FBlockSize;
  FState = TState::Idle;
}

void TBuiltInSymmetricCrypto::FinalizeDecryption(std::uint8_t* output, std::int32_t& size) {
  if (StreamCipher() || KeyStreamMode()) {
    FKeyStreamPosition = static_cast<std::size_t>(FBlockSize);
    size = 0;
    return;
  }
  if (FMode == builtin_mode::GCM) return FinalizeGcmDecryption(output, size);
  if (FMode == builtin_mode::CCM) return FinalizeCcmDecryption(output, size);
  // Leftover bytes mean that the ciphertext was not a whole number of blocks, which is an error
  // with or without padding.
  if (!FPending.empty()) InvalidPadding();
  if (Padding != 1) {
    size = 0;
    FState = TState::Idle;
    return;
  }
  // Padded data is never empty: no block at all is no message.
  if (FHeldBack.empty()) InvalidPadding();
  // Only the last byte is looked at: peers rely on this lenient unpadding.
  const std::uint8_t pad = FHeldBack.back();
  if (pad > FBlockSize) InvalidPadding();
  // With a 16-byte block, a last byte of 3 leaves 13 bytes of plaintext. The held block is cleared
  // only after the copy, so a size query or a too small buffer can be followed by another try.
  const std::int32_t plain = FBlockSize - pad;
  if (!output || size == 0) {
    size = plain ? plain : 1;
    return;
  }
  if (size < plain) BufferTooSmall();
  std::memcpy(output, FHeldBack.data(), static_cast<std::size_t>(plain));
  size = plain;
  FHeldBack.clear();
  FState = TState::Idle;
}

// Moves from associated data to payload, in one direction only. Asking for the phase already in
// force does nothing, while going back to associated data throws.
void TBuiltInSymmetricCrypto::SetAssociatedDataPhase(bool phase) {
  if (!Authenticated()) throw EBuiltInCryptoProviderError("Invalid cipher mode of operation");
  if (phase) {
    if (!FAssociatedPhase) throw EBuiltInCryptoProviderError("Invalid property value");
    return;
  }
  if (!FAssociatedPhase) return;
  if (!FPending.empty()) {
    TBytes padded = FPending;
    // Zero padding closes the associated data on a block boundary, so the payload starts in a
    // block of its own. When decrypting, FPending holds all the associated data, which may be many
    // blocks.
    padded.resize((padded.size() + AeadBlock - 1) / AeadBlock * AeadBlock, 0);
    TBytes ignored(padded.size());
    if (FState == TState::Decrypting)
      RunDecrypt(padded.data(), ignored.data(), padded.size());
    else
      RunEncrypt(padded.data(), ignored.data(), padded.size());
    FPending.clear();
  }
  // Cleared only after the run above, because AuthenticatedBlock reads this flag to decide between
  // absorbing and encrypting.
  FAssociatedPhase = false;
}

// ---- GCM ------------------------------------------------------------------

void TBuiltInSymmetricCrypto::InitializeGCM() {
  if (Nonce.empty()) throw EBuiltInCryptoProviderError("Invalid key material");
  if (TagSize <= 0 || TagSize > 16) throw EBuiltInCryptoProviderError("Invalid property value");
  // The hash key is the encrypted zero block. It must exist before the nonce branch below, which
  // already calls GhashBlock.
  FHashKey.fill(0);
  EncryptBlock(FHashKey.data());
  FMac.fill(0);
  // A 12-byte nonce is used directly, followed by the 32-bit number 1. Any other length is hashed
  // with its bit count: 8 bytes give one zero-padded block and a length block holding 64.
  if (Nonce.size() == 12) {
    std::copy(Nonce.begin(), Nonce.end(), FFirstCounter.begin());
    FFirstCounter[12] = FFirstCounter[13] = FFirstCounter[14] = 0;
    FFirstCounter[15] = 1;
  } else {
    TBytes padded = Nonce;
    padded.resize((padded.size() + AeadBlock - 1) / AeadBlock * AeadBlock, 0);
    for (std::size_t at = 0; at < padded.size(); at += AeadBlock) GhashBlock(padded.data() + at);
    TBlock lengths{};
    PutBigEndian(lengths.data() + 8, static_cast<std::uint64_t>(Nonce.size()) * 8, 8);
    GhashBlock(lengths.data());
    FFirstCounter = FMac;
    // The nonce hash borrowed FMac, so it must be zero again before the message is authenticated.
    FMac.fill(0);
  }
  FVector.assign(FFirstCounter.begin(), FFirstCounter.end());
  // The payload starts one past the first counter, whose key stream is reserved for masking the
  // tag.
  IncrementBigEndian(FVector.data() + 12, 4);
  FAssociatedCount = FPayloadCount = 0;
  FAssociatedPhase = true;
}

// Holds both lengths in bits as 64-bit numbers: 20 bytes of associated data are written as 160.
TBuiltInSymmetricCrypto::TBlock TBuiltInSymmetricCrypto::LengthBlock(std::int64_t payloadBytes) const {
  TBlock lengths{};
  PutBigEndian(lengths.data(), static_cast<std::uint64_t>(FAssociatedCount) * 8, 8);
  PutBigEndian(lengths.data() + 8, static_cast<std::uint64_t>(payloadBytes) * 8, 8);
  return lengths;
}

// Returns true when the call was only a size query. The finalizers call it before they change
// anything, so the query and a refused buffer leave the run intact.
bool TBuiltInSymmetricCrypto::AnswerAeadSizeQuery(const std::uint8_t* output, std::int32_t& size,
                                                  std::size_t needed) const {
  if (!output || size == 0) {
    size = needed ? static_cast<std::int32_t>(needed) : 1;
    return true;
  }
  if (static_cast<std::size_t>(size) < needed) BufferTooSmall();
  return false;
}

// With an output given, the tag is checked also when there is no payload.
bool TBuiltInSymmetricCrypto::AnswerAeadDecryptionSizeQuery(const std::uint8_t* output, std::int32_t& size,
                                                            std::int64_t plain) const {
  // A size of 0 with an output buffer is a query only if there is plaintext to deliver.
  if (output && !(size == 0 && plain > 0)) return false;
  size = plain > 0 ? static_cast<std::int32_t>(plain) : 1;
  return true;
}

TBuiltInSymmetricCrypto::TBlock TBuiltInSymmetricCrypto::AuthenticationTag() {
  TBlock tag = FFirstCounter;
  EncryptBlock(tag.data());
  XorInto(tag.data(), FMac.data(), AeadBlock);
  return tag;
}

// Relies on the caller having checked the room for written plus TagSize bytes. Shorter tags are
// the leading bytes of the full block.
void TBuiltInSymmetricCrypto::WriteTag(std::uint8_t* output, std::size_t written, std::int32_t& size) {
  const auto tag = static_cast<std::size_t>(TagSize);
  const TBlock full = AuthenticationTag();
  std::memcpy(output + written, full.data(), tag);
  size = static_cast<std::int32_t>(written + tag);
  FState = TState::Idle;
}

// A mismatch is reported as a size of -1, not by an exception, and nothing is copied to output.
// The run ends either way, since FMac has already taken in the whole message.
void TBuiltInSymmetricCrypto::DeliverWhenTagMatches(const TBytes& plainText, std::size_t length, const TBytes& received,
                                                    std::uint8_t* output, std::int32_t& size) {
  const TBlock expected = AuthenticationTag();
  FPending.clear();
  FState = TState::Idle;
  if (!SameTag(expected.data(), received.data(), received.size())) {
    size = -1;
    return;
  }
  // An empty vector may return a null pointer, which memcpy must not get even for zero bytes.
  if (length) std::memcpy(output, plainText.data(), length);
  size = static_cast<std::int32_t>(length);
}

void TBuiltInSymmetricCrypto::FinalizeGcmEncryption(std::uint8_t* output, std::int32_t& size) {
  const auto tag = static_cast<std::size_t>(TagSize);
  if (AnswerAeadSizeQuery(output, size, tag + (FAssociatedPhase ? 0 : FPending.size()))) return;
  std::size_t written = 0;
  if (!FPending.empty()) {
    TBlock block{};
    std::copy(FPending.begin(), FPending.end(), block.begin());
    // The last payload block is not sent through AuthenticatedBlock, because GCM hashes the
    // ciphertext padded with zeros: only the real bytes may be masked with key stream. Pending
    // associated data is hashed as it stands.
    if (!FAssociatedPhase) {
      TBlock keyStream;
      std::copy(FVector.begin(), FVector.end(), keyStream.begin());
      EncryptBlock(keyStream.data());
      XorInto(block.data(), keyStream.data(), FPending.size());
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(FPending.size()), block.end(), 0);
      std::memcpy(output, block.data(), FPending.size());
      written = FPending.size();
    }
    GhashBlock(block.data());
    FPending.clear();
  }
  const TBlock lengths = LengthBlock(FPayloadCount);
  GhashBlock(lengths.data());
  WriteTag(output, written, size);
}

void TBuiltInSymmetricCrypto::FinalizeGcmDecryption(std::uint8_t* output, std::int32_t& size) {
  const auto tag = static_cast<std::int64_t>(TagSize);
  // FPending holds the ciphertext followed by the tag: 21 bytes with a 16-byte tag mean 5 bytes of
  // plaintext. A negative value means that not even the tag is complete.
  const std::int64_t plain = static_cast<std::int64_t>(FPending.size()) - tag;
  if (AnswerAeadDecryptionSizeQuery(output, size, plain)) return;
  if (plain < 0) {
    size = -1;
    return;
  }
  if (size < plain) BufferTooSmall();
  const auto m = static_cast<std::size_t>(plain);
  TBytes received(FPending.end() - tag, FPending.end());
  TBytes data(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(m));
  // Padding the ciphertext with zeros gives the hash the block it needs. The surplus plaintext
  // bytes this produces are left out by passing m as the length.
  data.resize((m + AeadBlock - 1) / AeadBlock * AeadBlock, 0);
  TBytes plainText(data.size());
  const bool phase = FAssociatedPhase;
  // With the flag set, AuthenticatedBlock would absorb the ciphertext instead of decrypting it.
  FAssociatedPhase = false;
  RunDecrypt(data.data(), plainText.data(), data.size());
  FAssociatedPhase = phase;
  // DecryptUpdate counted the tag bytes as payload, so they are taken off again.
  const TBlock lengths = LengthBlock(FPayloadCount - tag);
  GhashBlock(lengths.data());
  DeliverWhenTagMatches(plainText, m, received, output, size);
}

// ---- CCM ------------------------------------------------------------------

void TBuiltInSymmetricCrypto::InitializeCCM() {
  if (Nonce.size() < 7 || Nonce.size() > 13) throw EBuiltInCryptoProviderError("Invalid key material");
  if (TagSize < 4 || TagSize > 16 || TagSize % 2) throw EBuiltInCryptoProviderError("Invalid property value");
  // The nonce and the payload length share 15 bytes, so a longer nonce leaves a smaller limit: 13
  // bytes give q = 2 and at most 65535 bytes of payload. The test for q below 8 avoids a shift by
  // 64 bits, which is undefined.
  const int q = 15 - static_cast<int>(Nonce.size());
  const auto payload = static_cast<std::uint64_t>(DeclaredPayloadSize);
  if (DeclaredPayloadSize < 0 || (q < 8 && payload >> (8 * q)) ||
      DeclaredPayloadSize > CcmMaxBlocks * static_cast<std::int64_t>(AeadBlock))
    throw EBuiltInCryptoProviderError("Invalid input block size");
  TBlock b0{};
  // Packs the length field size, the tag size and the associated data flag. A 12-byte nonce and a
  // 16-byte tag give 2 | 7 << 3 = 3A, or 7A with associated data.
  b0[0] = static_cast<std::uint8_t>((q - 1) | (((TagSize - 2) / 2) << 3) | (DeclaredAssociatedSize > 0 ? 0x40 : 0));
  std::copy(Nonce.begin(), Nonce.end(), b0.begin() + 1);
  PutBigEndian(b0.data() + 1 + Nonce.size(), payload, q);
  FAssociatedPhase = DeclaredAssociatedSize > 0;
  if (FAssociatedPhase) {
    const auto aad = static_cast<std::uint64_t>(DeclaredAssociatedSize);
    std::uint8_t prefix[10];
    int length = 0;
    // The encoded length precedes the associated data in the MAC. It waits in FPending to share a
    // block with the first bytes and is not included in FAssociatedCount. Sizes below 65280 take
    // two bytes; larger ones take a marker and four or eight.
    if (aad < 0xFF00) {
      PutBigEndian(prefix, aad, 2), length = 2;
    } else if (aad >> 32 == 0) {
      prefix[0] = 0xFF, prefix[1] = 0xFE, PutBigEndian(prefix + 2, aad, 4), length = 6;
    } else {
      prefix[0] = 0xFF, prefix[1] = 0xFF, PutBigEndian(prefix + 2, aad, 8), length = 10;
    }
    FPending.assign(prefix, prefix + length);
  }
  FMac = b0;
  EncryptBlock(FMac.data());
  FFirstCounter.fill(0);
  FFirstCounter[0] = static_cast<std::uint8_t>(q - 1);
  std::copy(Nonce.begin(), Nonce.end(), FFirstCounter.begin() + 1);
  FVector.assign(FFirstCounter.begin(), FFirstCounter.end());
  // The extra one pays for the IncrementCounter call below, which steps past the counter reserved
  // for the tag.
  FCounterBlocksLeft = CcmMaxBlocks + 1;
  IncrementCounter();
  FAssociatedCount = FPayloadCount = 0;
}

void TBuiltInSymmetricCrypto::FinalizeCcmEncryption(std::uint8_t* output, std::int32_t& size) {
  // Both sizes were fixed in the first MAC block, so data of another length cannot yield a valid
  // tag. The test comes before the size query, which therefore throws as well.
  if (FAssociatedCount != DeclaredAssociatedSize || FPayloadCount != DeclaredPayloadSize)
    throw EBuiltInCryptoProviderError("Invalid input block size");
  const auto tag = static_cast<std::size_t>(TagSize);
  if (AnswerAeadSizeQuery(output, size, tag + (FAssociatedPhase ? 0 : FPending.size()))) return;
  std::size_t written = 0;
  if (!FPending.empty()) {
    TBlock block{}, result{};
    std::copy(FPending.begin(), FPending.end(), block.begin());
    // CCM authenticates the plaintext padded with zeros, so the padded block can go through the
    // normal path. Only the real ciphertext bytes are then copied out.
    AuthenticatedBlock(block.data(), result.data(), true);
    if (!FAssociatedPhase) {
      std::memcpy(output, result.data(), FPending.size());
      written = FPending.size();
    }
    FPending.clear();
  }
  WriteTag(output, written, size);
}

void TBuiltInSymmetricCrypto::FinalizeCcmDecryption(std::uint8_t* output, std::int32_t& size) {
  const auto tag = static_cast<std::int64_t>(TagSize);
  const std::int64_t plain = static_cast<std::int64_t>(FPending.size()) - tag;
  if (AnswerAeadDecryptionSizeQuery(output, size, plain)) return;
  // Wrong lengths are treated like a wrong tag and give -1. FPayloadCount includes the received
  // tag, hence the sum.
  if (plain < 0 || FAssociatedCount != DeclaredAssociatedSize || FPayloadCount != DeclaredPayloadSize + tag) {
    size = -1;
    return;
  }
  if (size < plain) BufferTooSmall();
  const auto m = static_cast<std::size_t>(plain);
  const TBytes received(FPending.end() - tag, FPending.end());
  TBytes plainText(m);
  const std::size_t whole = m / AeadBlock * AeadBlock;
  const bool phase = FAssociatedPhase;
  FAssociatedPhase = false;
  RunDecrypt(FPending.data(), plainText.data(), whole);
  // The last partial block cannot be padded beforehand as in GCM: the MAC needs zeros after the
  // plaintext, and padded ciphertext would decrypt to key stream there. With m = 20, bytes 16 to
  // 19 are decrypted here and copied into a zeroed block for the MAC.
  if (whole < m) {
    TBlock keyStream;
    std::copy(FVector.begin(), FVector.end(), keyStream.begin());
    EncryptBlock(keyStream.data());
    TBlock last{};
    for (std::size_t i = whole; i < m; ++i) last[i - whole] = plainText[i] = FPending[i] ^ keyStream[i - whole];
    XorInto(FMac.data(), last.data(), AeadBlock);
    EncryptBlock(FMac.data());
  }
  FAssociatedPhase = phase;
  DeliverWhenTagMatches(plainText, m, received, output, size);
}

}  // namespace token::crypto
