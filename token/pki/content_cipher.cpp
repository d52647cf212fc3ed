/*
 * Builds a decryptor for message content from an algorithm OID, a key and DER parameters, and runs
 * it over input that arrives in pieces. MakeContentCipher gets a cipher from the provider layer,
 * reads the IV from the parameters into the key material and hands both to TProviderContentCipher,
 * which starts decryption at once. Update then takes each piece and Final ends the message. In CBC
 * mode FPending carries the newest bytes from call to call, so that Final can check and strip the
 * padding; in the other modes input goes straight to the provider.
 */
#include "token/pki/content_cipher.h"

#include <algorithm>
#include <array>

#include "base/hex.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/symmetric_crypto.h"

namespace token::pki {
namespace {

namespace alg = asn1::alg;

// RFC 2268: effective key bits by the parameter version's last byte, the
// inverse of the standard's version table.
std::uint8_t Rc2EffectiveBits(std::uint8_t version) {
  static const TBytes table = base::HexToBytes(
      "5DBE9B8B11996E4D59F385A63FB783C5E4736B3A685AC047A064340CF1D052A5B91E964341D8D42CDBF807772ACAEBEF101C160D38722F"
      "89C1F980C46DAE303DCE2063FEE61AC7B850E82417FC256FBB6AA34453D9A201ABBCB61F98EE9AA72D4F9E8EACE0C6494629F4948AAFE1"
      "5BC3B37B57D17C9CED87408CE2CB9314C9612EE5CCF65EA85CD6758D6295586976A14AB55509783382D7DD79F51B0BDE26212874049756"
      "DF3CF03739DCFF06A4EA4208DAB471B0CF127A4EFA6C1D8400C87F9145AA2BC2B18FD5BAF2AD19B26736F70F0A927DE39DE9903E23276613"
      "EC8115BD22BF9F7EA9514B4CFB02D3708631E73B05035460486518D2CD5F32880E35FD");
  return table.at(version);
}

// The parameters as a tree; raises unless they are exactly one element.
const asn1::TASN1CustomTag& OnlyElement(asn1::TASN1ConstrainedTag& root, std::span<const std::uint8_t> parameters) {
  if (parameters.empty() || !root.LoadFromBuffer(parameters) || root.GetCount() != 1 || !root.IsComplete())
    throw ECipherError("Invalid cipher parameters");
  // The reference points into root, so the caller owns the tree and must keep it alive while using
  // the element.
  return *root.GetField(0);
}

// Accepts null, so callers can pass a failed lookup straight in. The result refers to the node's
// own content and lives only as long as the tree.
const TBytes& OctetString(const asn1::TASN1CustomTag* node) {
  const asn1::TASN1SimpleTag* simple = node ? node->AsSimple() : nullptr;
  if (!simple || simple->TagByte != 0x04) throw ECipherError("Invalid cipher parameters");
  return simple->GetContent();
}

// A block cipher's IV: its first block is the OCTET STRING's start.
TBytes BlockIv(std::span<const std::uint8_t> parameters, std::size_t blockSize) {
  asn1::TASN1ConstrainedTag root;
  const asn1::TASN1CustomTag& element = OnlyElement(root, parameters);
  const asn1::TASN1CustomTag* holder = &element;
  if (const asn1::TASN1ConstrainedTag* sequence = element.AsConstrained()) {
    if (sequence->TagByte != 0x30 || sequence->GetCount() == 0) throw ECipherError("Invalid cipher parameters");
    holder = sequence->GetField(0);
  }
  const TBytes& iv = OctetString(holder);
  // A longer string is cut: with 8-byte blocks, 16 bytes yield the first 8, while 7 bytes raise.
  if (blockSize == 0 || iv.size() < blockSize) throw ECipherError("Invalid cipher parameters");
  return TBytes(iv.begin(), iv.begin() + static_cast<std::ptrdiff_t>(blockSize));
}

// RC2: a bare 8-byte OCTET STRING for a 32-bit key, or SEQUENCE { version,
// 8-byte OCTET STRING } whose version gives the key length.
TBytes Rc2Iv(std::span<const std::uint8_t> parameters, std::size_t keyLength) {
  asn1::TASN1ConstrainedTag root;
  const asn1::TASN1CustomTag& element = OnlyElement(root, parameters);
  std::size_t effectiveBits = 32;
  const asn1::TASN1CustomTag* holder = &element;
  if (const asn1::TASN1ConstrainedTag* sequence = element.AsConstrained()) {
    const asn1::TASN1SimpleTag* version = sequence->GetCount() == 2 ? sequence->GetSimple(0) : nullptr;
    if (sequence->TagByte != 0x30 || !version || version->TagByte != 0x02)
      throw ECipherError("Invalid cipher parameters");
    const TBytes& content = version->GetContent();
    // Only the last content byte counts: an INTEGER with content 00 A0 looks up 0xA0, and an empty
    // one looks up 0.
    effectiveBits = Rc2EffectiveBits(content.empty() ? 0 : content.back());
    holder = sequence->GetField(1);
  }
  const TBytes& iv = OctetString(holder);
  // The key length is in bytes: 128 effective bits need a 16-byte key, and the bare form's 32 bits
  // need 4. Unlike in BlockIv, a longer IV is refused, not cut.
  if (iv.size() != 8 || effectiveBits / 8 != keyLength) throw ECipherError("Invalid cipher parameters");
  return iv;
}

// Runs the provider's cipher without padding; in CBC mode the last block is
// held back and its padding checked here in full (every pad byte, 1 to a
// block), so that a wrong key or a damaged message is refused.
class TProviderContentCipher : public TContentCipher {
 public:
  // The key material must already hold its IV, because decryption is initialized here. Provider
  // padding is off so that the last block comes back with its pad bytes for Final to check.
  TProviderContentCipher(std::unique_ptr<crypto::TSymmetricCrypto> crypto,
                         std::unique_ptr<crypto::TSymmetricKeyMaterial> key, std::size_t paddedBlock)
      : FBlock(paddedBlock), FKey(std::move(key)), FCrypto(std::move(crypto)) {
    FCrypto->SetKeyMaterial(FKey.get());
    FCrypto->SetPadding(0);
    FCrypto->InitializeDecryption();
  }

  void SetProgress(TProgress progress) override {
    FCrypto->OnProgress = [progress = std::move(progress)](crypto::TSymmetricCrypto&, std::int64_t total,
                                                           std::int64_t current, bool& cancel) {
      if (progress && !progress(total, current)) cancel = true;
    };
  }

  void Update(std::span<const std::uint8_t> input, TBytes& output) override {
    if (FBlock == 0) {
      Run(input, output);
      return;
    }
    FPending.insert(FPending.end(), input.begin(), input.end());
    // Counting from one byte less than is pending holds back 1 to FBlock bytes. With 16-byte
    // blocks, 40 pending bytes release 32 and keep 8; 32 release 16 and keep 16, since that last
    // block may be the padded one.
    const std::size_t ready = FPending.size() > FBlock ? (FPending.size() - 1) / FBlock * FBlock : 0;
    if (ready == 0) return;
    Run(std::span<const std::uint8_t>(FPending).first(ready), output);
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(ready));
  }

  void Final(TBytes& output) override {
    if (FBlock == 0) {
      Finish(output);
      return;
    }
    // A full block is left only when the total length was a nonzero multiple of the block size, so
    // an empty message or one cut inside a block stops here.
    if (FPending.size() != FBlock) throw ECipherError("Invalid symmetric cipher padding");
    TBytes last;
    Run(FPending, last);
    // Both calls append to last, so the block is complete even if the provider holds bytes back
    // until it is finalized.
    Finish(last);
    FPending.clear();
    const std::uint8_t pad = last.empty() ? 0 : last.back();
    // The range tests come first and keep last.end() - pad inside the buffer. A 16-byte block
    // ending in four bytes 04 gives 12 bytes of plaintext; one made of sixteen bytes 0x10 gives
    // none.
    if (last.size() != FBlock || pad == 0 || pad > FBlock ||
        !std::all_of(last.end() - pad, last.end(), [&](std::uint8_t b) { return b == pad; }))
      throw ECipherError("Invalid symmetric cipher padding");
    output.insert(output.end(), last.begin(), last.end() - pad);
  }

 private:
  static constexpr std::size_t kSlack = 64;

  void Run(std::span<const std::uint8_t> input, TBytes& output) {
    if (input.empty()) return;
    const std::size_t at = output.size();
    // With 10 bytes in output and 16 of input, output grows to 90 and produced goes in as 80, the
    // room on offer. If the provider reports 16 written, Trim cuts output to 26.
    output.resize(at + input.size() + kSlack);
    auto produced = static_cast<std::int32_t>(input.size() + kSlack);
    FCrypto->DecryptUpdate(input.data(), static_cast<std::int32_t>(input.size()), output.data() + at, produced);
    Trim(output, at, produced);
  }

  void Finish(TBytes& output) {
    const std::size_t at = output.size();
    output.resize(at + kSlack);
    auto produced = static_cast<std::int32_t>(kSlack);
    FCrypto->FinalizeDecryption(output.data() + at, produced);
    Trim(output, at, produced);
  }

  static void Trim(TBytes& output, std::size_t at, std::int32_t produced) {
    // A count that is negative or beyond the room offered drops this call's bytes and keeps the
    // plaintext appended earlier.
    if (produced < 0 || static_cast<std::size_t>(produced) > output.size() - at) {
      output.resize(at);
      throw ECipherError("Invalid symmetric cipher output");
    }
    output.resize(at + static_cast<std::size_t>(produced));
  }

  std::size_t FBlock;
  TBytes FPending;
  // Declared before FCrypto, which is given a raw pointer to it: members are destroyed in reverse
  // order, so the key outlives the cipher.
  std::unique_ptr<crypto::TSymmetricKeyMaterial> FKey;
  std::unique_ptr<crypto::TSymmetricCrypto> FCrypto;
};

}  // namespace

std::unique_ptr<TContentCipher> MakeContentCipher(const TBytes& algorithmOid, const TBytes& key,
                                                  std::span<const std::uint8_t> parameters,
                                                  crypto::TCustomCryptoProviderManager* manager) {
  auto material = std::make_unique<crypto::TSymmetricKeyMaterial>();
  material->SetKey(key);
  return MakeContentCipher(algorithmOid, std::move(material), parameters, manager);
}

std::unique_ptr<TContentCipher> MakeContentCipher(const TBytes& algorithmOid,
                                                  std::unique_ptr<crypto::TSymmetricKeyMaterial> material,
                                                  std::span<const std::uint8_t> parameters,
                                                  crypto::TCustomCryptoProviderManager* manager) {
  const std::int32_t algorithm = asn1::AlgorithmByOID(algorithmOid);
  const std::int32_t mode = algorithm == alg::GOST28147 ? crypto::TSymmetricCrypto::ModeCFB
                            : algorithm == alg::RC4     ? crypto::TSymmetricCrypto::ModeDefault
                                                        : crypto::TSymmetricCrypto::ModeCBC;
  crypto::TSymmetricCryptoFactory factory;
  factory.CryptoProviderManager = manager;
  std::unique_ptr<crypto::TSymmetricCrypto> cipher;
  try {
    cipher = factory.CreateInstance(algorithmOid, mode);
  } catch (const crypto::ECryptoProviderManagerError&) {
    return nullptr;  // no provider knows the algorithm
  }
  if (!cipher) return nullptr;
  // Counts whole bytes, so a key of fewer than 8 bits is refused as well as one reporting zero or
  // less.
  const auto keyLength = static_cast<std::size_t>(std::max(material->GetBits(), 0) / 8);
  if (keyLength == 0) throw ECipherError("Invalid key length");
  if (algorithm == alg::GOST28147) {
    asn1::TASN1ConstrainedTag root;
    const asn1::TASN1ConstrainedTag* holder = OnlyElement(root, parameters).AsConstrained();
    // Exactly two elements are expected, the IV as an OCTET STRING and then the parameter set as
    // an OBJECT IDENTIFIER; another count leaves both pointers null and raises below.
    const asn1::TASN1SimpleTag* iv = holder && holder->GetCount() == 2 ? holder->GetSimple(0) : nullptr;
    const asn1::TASN1SimpleTag* paramSet = holder && holder->GetCount() == 2 ? holder->GetSimple(1) : nullptr;
    if (!iv || iv->TagByte != 0x04 || !paramSet || paramSet->TagByte != 0x06)
      throw ECipherError("Invalid cipher parameters");
    auto* gost = dynamic_cast<crypto::TGOST28147SymmetricCrypto*>(cipher.get());
    if (!gost) throw ECipherError("Invalid cipher parameters");
    gost->SetParamSet(paramSet->GetContent());
    gost->SetUseKeyMeshing(true);
    material->SetIV(iv->GetContent());
  } else if (algorithm == alg::RC2) {
    material->SetIV(Rc2Iv(parameters, keyLength));
  } else if (!cipher->GetIsStreamCipher()) {
    material->SetIV(BlockIv(parameters, static_cast<std::size_t>(std::max(cipher->GetBlockSize(), 0))));
  }
  // Must be computed before cipher is moved from below. 0 selects the unpadded path, so a CBC
  // cipher gets at least 1.
  const std::size_t paddedBlock =
      mode == crypto::TSymmetricCrypto::ModeCBC ? static_cast<std::size_t>(std::max(cipher->GetBlockSize(), 1)) : 0;
  return std::make_unique<TProviderContentCipher>(std::move(cipher), std::move(material), paddedBlock);
}

}  // namespace token::pki
