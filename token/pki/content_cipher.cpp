#include "token/pki/content_cipher.h"

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

#include "crypto/aes.h"
#include "crypto/des.h"
#include "crypto/rc4.h"

namespace token::pki {
namespace {

class ECipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const TBytes kOidDesCbc = {0x2B, 0x0E, 0x03, 0x02, 0x07};
const TBytes kOidDes3Cbc = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x07};
const TBytes kOidRc4 = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x04};
const TBytes kOidAes128Cbc = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x02};
const TBytes kOidAes192Cbc = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x16};
const TBytes kOidAes256Cbc = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A};

// Decrypts whole blocks in place in CBC mode, carrying the chain itself.
using TCbcDecrypt = std::function<void(std::span<std::uint8_t> blocks)>;

// CBC decryption with the block padding removed at the end. The last full
// block is held back until Final, since it carries the padding.
class TCbcCipher : public TContentCipher {
 public:
  TCbcCipher(std::size_t blockSize, TCbcDecrypt decrypt) : FBlockSize(blockSize), FDecrypt(std::move(decrypt)) {}

  void Update(std::span<const std::uint8_t> input, TBytes& output) override {
    FPending.insert(FPending.end(), input.begin(), input.end());
    // Keep at least one block back for Final.
    std::size_t ready = FPending.size() > FBlockSize ? (FPending.size() - 1) / FBlockSize * FBlockSize : 0;
    if (ready == 0) return;
    FDecrypt(std::span<std::uint8_t>(FPending).first(ready));
    output.insert(output.end(), FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(ready));
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(ready));
  }

  void Final(TBytes& output) override {
    if (FPending.size() != FBlockSize) throw ECipherError("Invalid symmetric cipher padding");
    FDecrypt(FPending);
    std::uint8_t pad = FPending.back();
    // The standard padding: 1 to a block of bytes, each the pad length.
    if (pad == 0 || pad > FBlockSize ||
        !std::all_of(FPending.end() - pad, FPending.end(), [&](std::uint8_t b) { return b == pad; }))
      throw ECipherError("Invalid symmetric cipher padding");
    output.insert(output.end(), FPending.begin(), FPending.end() - pad);
    FPending.clear();
  }

 private:
  std::size_t FBlockSize;
  TCbcDecrypt FDecrypt;
  TBytes FPending;
};

// CBC over a cipher of 8-byte blocks.
template <typename TCipher>
TCbcDecrypt EightByteCbc(std::shared_ptr<TCipher> cipher, TBytes iv) {
  return [cipher, chain = std::array<std::uint8_t, 8>{}, iv = std::move(iv),
          started = false](std::span<std::uint8_t> blocks) mutable {
    if (!started) {
      std::copy_n(iv.begin(), 8, chain.begin());
      started = true;
    }
    for (std::size_t at = 0; at + 8 <= blocks.size(); at += 8) {
      std::array<std::uint8_t, 8> saved;
      std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>(at), 8, saved.begin());
      std::span<std::uint8_t, 8> block(blocks.data() + at, 8);
      cipher->DecryptBlock(block);
      for (std::size_t i = 0; i < 8; ++i) block[i] ^= chain[i];
      chain = saved;
    }
  };
}

class TRc4Cipher : public TContentCipher {
 public:
  explicit TRc4Cipher(const TBytes& key) : FRc4(key) {}
  void Update(std::span<const std::uint8_t> input, TBytes& output) override {
    std::size_t at = output.size();
    output.resize(at + input.size());
    FRc4.Apply(input, std::span<std::uint8_t>(output).subspan(at));
  }
  void Final(TBytes&) override {}

 private:
  crypto::TRc4 FRc4;
};

// The IV of a CBC cipher: an OCTET STRING of at least one block, bare or
// first in a SEQUENCE; its first block is the IV.
TBytes ReadIv(std::span<const std::uint8_t> parameters, std::size_t blockSize) {
  if (parameters.empty()) throw ECipherError("Missing cipher parameters");
  TDerElement element = FirstDerElement(parameters);
  if (element.Is(kTagSequence)) {
    std::vector<TDerElement> children = element.Children();
    if (children.empty()) throw ECipherError("Invalid cipher parameters");
    element = children[0];
  }
  if (!element.Is(kTagOctetString) || element.Content.size() < blockSize)
    throw ECipherError("Invalid cipher parameters");
  return TBytes(element.Content.begin(), element.Content.begin() + static_cast<std::ptrdiff_t>(blockSize));
}

}  // namespace

std::unique_ptr<TContentCipher> MakeContentCipher(const TBytes& algorithmOid, const TBytes& key,
                                                  std::span<const std::uint8_t> parameters) {
  if (algorithmOid == kOidRc4) {
    if (key.empty()) throw ECipherError("Invalid key length");
    return std::make_unique<TRc4Cipher>(key);
  }
  if (algorithmOid == kOidDesCbc) {
    if (key.size() != 8) throw ECipherError("Invalid key length");
    auto des = std::make_shared<crypto::TDes>(std::span<const std::uint8_t, 8>(key.data(), 8));
    return std::make_unique<TCbcCipher>(8, EightByteCbc(des, ReadIv(parameters, 8)));
  }
  if (algorithmOid == kOidDes3Cbc) {
    if (key.size() != 24 && key.size() != 16) throw ECipherError("Invalid key length");
    auto des = std::make_shared<crypto::TTripleDes>(key);
    return std::make_unique<TCbcCipher>(8, EightByteCbc(des, ReadIv(parameters, 8)));
  }
  std::size_t aesKey = algorithmOid == kOidAes128Cbc   ? 16
                       : algorithmOid == kOidAes192Cbc ? 24
                       : algorithmOid == kOidAes256Cbc ? 32
                                                       : 0;
  if (aesKey != 0) {
    if (key.size() != aesKey) throw ECipherError("Invalid key length");
    TBytes iv = ReadIv(parameters, 16);
    std::array<std::uint8_t, crypto::AesBlockSize> chain;
    std::copy_n(iv.begin(), chain.size(), chain.begin());
    auto aes = std::make_shared<crypto::TAes>(key);
    return std::make_unique<TCbcCipher>(
        16, [aes, chain](std::span<std::uint8_t> blocks) mutable { aes->CbcDecrypt(chain, blocks); });
  }
  return nullptr;
}

}  // namespace token::pki
