/*
 * Cuts input of any length into 8-byte blocks and runs them through ECB, CFB or the MAC cycle. The
 * update calls meet in ProcessBlocks, which joins waiting bytes with new ones and passes whole
 * blocks to Block, where direction and mode pick the transformation. FRegister is both CFB
 * feedback and MAC state, and FPending is shared too, so one object carries one computation at a
 * time. Encrypt and Decrypt call Reset themselves; the update calls and MACFinal do not.
 */
#include "token/crypto/gost28147_buffered.h"

#include <algorithm>

#include "token/asn1/oid.h"

namespace token::crypto {
namespace {

TGostSBoxes CryptoProASet() { return *BuiltInSBoxes(asn1::OidFromText("1.2.643.2.2.31.1")); }

}  // namespace

TGOST::TGOST() { Reset(); }

TGOST::TGOST(const TGostSBoxes& sboxes) { LoadSubstitutionBlock(sboxes); }

// A loaded set stays in force whatever its entries: it is never taken for
// an empty table and replaced.
void TGOST::LoadSubstitutionBlock(const TGostSBoxes& sboxes) {
  FCipher.LoadSubstitutionBlock(sboxes);
  // Set before Reset, which would otherwise load the CryptoPro A set over the one just given.
  FLoaded = true;
  Reset();
}

// Changes the stored vector alone: FRegister keeps its contents until the next Reset, so a stream
// fed through the update calls needs Reset after this.
void TGOST::SetIV(std::span<const std::uint8_t> iv) {
  FIV.fill(0);
  std::copy_n(iv.begin(), std::min(iv.size(), FIV.size()), FIV.begin());
}

void TGOST::Reset() {
  if (!FLoaded) {
    FCipher.LoadSubstitutionBlock(CryptoProASet());
    FLoaded = true;
  }
  FPending.fill(0);
  FPendingCount = 0;
  FGamma.fill(0);
  FRegister = FIV;
}

void TGOST::Block(const std::uint8_t* in, std::uint8_t* out, TDirection direction) {
  if (direction == TDirection::Absorb) {
    for (std::size_t i = 0; i < BlockSize; ++i) FRegister[i] ^= in[i];
    FCipher.MacBlock(FRegister.data());
    return;
  }
  if (FMode != ModeCFB) {
    std::copy_n(in, BlockSize, out);
    if (direction == TDirection::Encrypt)
      FCipher.EncryptBlock(out);
    else
      FCipher.DecryptBlock(out);
    return;
  }
  // CFB encrypts the register in both directions, so decryption does not use DecryptBlock here.
  FGamma = FRegister;
  FCipher.EncryptBlock(FGamma.data());
  // Held apart from out so that, if both pointers name the same block, decryption can still read
  // the ciphertext for the feedback.
  std::uint8_t result[BlockSize];
  for (std::size_t i = 0; i < BlockSize; ++i) result[i] = in[i] ^ FGamma[i];
  // The ciphertext feeds back in both directions.
  std::copy_n(direction == TDirection::Encrypt ? result : in, BlockSize, FRegister.begin());
  std::copy_n(result, BlockSize, out);
}

void TGOST::ProcessBlocks(std::span<const std::uint8_t> input, TBytes* output, std::size_t outputOffset,
                          std::size_t& outputCount, TDirection direction) {
  outputCount = 0;
  if (input.empty()) return;
  std::size_t taken = 0;
  // With 3 bytes waiting and 15 arriving, 5 complete the block and 10 remain: outputCount becomes
  // 8 * ((8 + 10) / 8) = 16, and 2 bytes wait for the next call.
  if (FPendingCount > 0 || input.size() < BlockSize) {
    taken = std::min(BlockSize - FPendingCount, input.size());
    std::copy_n(input.begin(), taken, FPending.begin() + static_cast<std::ptrdiff_t>(FPendingCount));
    FPendingCount += taken;
  }
  std::size_t remaining = input.size() - taken;
  // No whole block yet: output keeps its size, so callers go by outputCount.
  if (FPendingCount < BlockSize && remaining < BlockSize) return;
  const std::size_t pendingFull = FPendingCount == BlockSize ? BlockSize : 0;
  outputCount = BlockSize * ((pendingFull + remaining) / BlockSize);
  std::uint8_t scratch[BlockSize];
  const auto target = [&](std::size_t at) -> std::uint8_t* {
    return output ? output->data() + outputOffset + at : scratch;
  };
  // Must precede the calls to target, because growing the vector can move its storage; input must
  // not point into output for the same reason.
  if (output) output->resize(outputOffset + outputCount);
  std::size_t at = 0;
  if (pendingFull) {
    Block(FPending.data(), target(at), direction);
    at += BlockSize;
    FPendingCount = 0;
  }
  const std::uint8_t* in = input.data() + taken;
  for (; remaining >= BlockSize; remaining -= BlockSize, in += BlockSize, at += BlockSize)
    Block(in, target(at), direction);
  std::copy_n(in, remaining, FPending.begin());
  FPendingCount = remaining;
}

void TGOST::EncryptUpdate(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset,
                          std::size_t& outputCount) {
  ProcessBlocks(input, &output, outputOffset, outputCount, TDirection::Encrypt);
}

void TGOST::DecryptUpdate(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset,
                          std::size_t& outputCount) {
  ProcessBlocks(input, &output, outputOffset, outputCount, TDirection::Decrypt);
}

void TGOST::Encrypt(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset,
                    std::size_t& outputCount) {
  Reset();
  EncryptUpdate(input, output, outputOffset, outputCount);
  std::size_t last = 0;
  EncryptFinal(last);
  outputCount += last;
}

void TGOST::Decrypt(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset,
                    std::size_t& outputCount) {
  Reset();
  DecryptUpdate(input, output, outputOffset, outputCount);
  std::size_t last = 0;
  DecryptFinal(last);
  outputCount += last;
}

// For 20 bytes the result has 16; the last 4 stay pending until a Reset drops them.
TBytes TGOST::EncryptBytes(std::span<const std::uint8_t> input) {
  TBytes output;
  std::size_t count = 0;
  Encrypt(input, output, 0, count);
  return output;
}

TBytes TGOST::DecryptBytes(std::span<const std::uint8_t> input) {
  TBytes output;
  std::size_t count = 0;
  Decrypt(input, output, 0, count);
  return output;
}

void TGOST::AbsorbBlocks(std::span<const std::uint8_t> input) {
  std::size_t ignored = 0;
  ProcessBlocks(input, nullptr, 0, ignored, TDirection::Absorb);
}

void TGOST::MACUpdate(std::span<const std::uint8_t> data) { AbsorbBlocks(data); }

// Leaves FRegister as it is, so a new MAC needs Reset first.
TBytes TGOST::MACFinal(int bits) {
  if (FPendingCount > 0) {
    std::fill(FPending.begin() + static_cast<std::ptrdiff_t>(FPendingCount), FPending.end(), 0);
    FPendingCount = 0;
    Block(FPending.data(), nullptr, TDirection::Absorb);
  }
  // 32 bits give 4 bytes and 12 give 1. Negative counts become 0 before the cast, which would
  // otherwise make them a huge length.
  const std::size_t length = bits >= 64 ? BlockSize : static_cast<std::size_t>(std::max(bits, 0) / 8);
  return TBytes(FRegister.begin(), FRegister.begin() + static_cast<std::ptrdiff_t>(length));
}

void GOST28147MACUpdate(TGOST& gost, std::span<const std::uint8_t> data) { gost.MACUpdate(data); }

TBytes GOST28147MACFinal(TGOST& gost, int bits) { return gost.MACFinal(bits); }

}  // namespace token::crypto
