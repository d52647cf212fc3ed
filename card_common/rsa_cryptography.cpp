#include "card_common/rsa_cryptography.h"

#include <algorithm>

#include "base/text.h"
#include "card_common/der_node.h"
#include "card_common/hex_helpers.h"

namespace card_common {
namespace {

constexpr int kPkcs1MinimumBits = 89;
constexpr std::uint8_t kEncryptionBlockType = 0x02;
constexpr std::uint8_t kSignatureBlockType = 0x01;

std::string Text(int value) { return std::to_string(value); }

}  // namespace

// ---- TAsymCryptography ----

TAsymCryptography::TAsymCryptography() = default;

void TAsymCryptography::SetPublicKeyBitValue(const std::string& text) {
  if (text == FPublicKey) return;
  FPublicKey = text;
  PublicKeyChanged();
}

void TAsymCryptography::SetPrivateKeyBitValue(const std::string& text) {
  if (text == FPrivateKey) return;
  FPrivateKey = text;
  PrivateKeyChanged();
}

std::string TAsymCryptography::GetSignatureAlgorithm() const {
  if (!SigningDigest) return FSignatureAlgorithm;
  const std::string prefix = SigningDigest->ObjectID() + "=";
  for (const std::string& line : SigningDigestMap)
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  return {};
}

void TAsymCryptography::LoadPublicKey(const std::filesystem::path& fileName) {
  SetPublicKeyBitValue(DerFileToHex(fileName));
}

void TAsymCryptography::SavePublicKey(const std::filesystem::path& fileName) const {
  HexToDerFile(fileName, FPublicKey);
}

void TAsymCryptography::LoadPrivateKey(const std::filesystem::path& fileName) {
  SetPrivateKeyBitValue(DerFileToHex(fileName));
}

void TAsymCryptography::SavePrivateKey(const std::filesystem::path& fileName) const {
  HexToDerFile(fileName, FPrivateKey);
}

// ---- TRSACryptography ----

TRSACryptography::TRSACryptography()
    : FPublicModulus(std::make_unique<TGiant>()),
      FE(std::make_unique<TGiant>()),
      FPrivateModulus(std::make_unique<TGiant>()),
      FD(std::make_unique<TGiant>()),
      FP(std::make_unique<TGiant>()),
      FQ(std::make_unique<TGiant>()) {
  SigningDigestMap = {
      std::string(kMd2Oid) + "=1.2.840.113549.1.1.2",
      std::string(kMd4Oid) + "=1.2.840.113549.1.1.3",
      std::string(kMd5Oid) + "=1.2.840.113549.1.1.4",
      std::string(kSha1ComponentOid) + "=1.2.840.113549.1.1.5",
  };
  SetObjectID("1.2.840.113549.1.1.1");
}

void TRSACryptography::SetEncryptionScheme(TRSAEncryptionScheme scheme) {
  if (scheme == FScheme) return;
  FScheme = scheme;
  Notify(OnChangeScheme);
}

void TRSACryptography::SetEncodingParam(const std::string& label) {
  if (label == FEncodingParam) return;
  FEncodingParam = label;
  Notify(OnChangeEncodingParam);
}

std::string TRSACryptography::SeedHexStr() const { return BytesToHex(FSeed); }

void TRSACryptography::SetSeedHexStr(const std::string& hex) {
  if (base::SameTextIgnoringCase(hex, SeedHexStr())) return;
  FSeed = HexToBytes(hex);
  Notify(OnChangeSeed);
}

void TRSACryptography::SetSmallPublicExp(int exponent) {
  if (exponent == FSmallPublicExp) return;
  FSmallPublicExp = exponent;
  Notify(OnChangeSmallPubExp);
}

std::string TRSACryptography::BuildKeyText(const std::string& modulusHex, const std::string& exponentHex) {
  TDerNode sequence;
  sequence.AddChild().SetIntegerHex(modulusHex);
  sequence.AddChild().SetIntegerHex(exponentHex);
  return sequence.ToHex();
}

TRSACryptography::TKeyParts TRSACryptography::ParseKeyText(const std::string& text) {
  if (text.empty()) return {};
  TDerNode sequence;
  sequence.FromHex(text);
  if (sequence.ChildCount() < 2) throw EASN1Error("A key must hold a modulus and an exponent");
  return {sequence.Child(0).DataHex(), sequence.Child(1).DataHex()};
}

void TRSACryptography::SetPublicKey(const std::string& modulusHex, const std::string& exponentHex) {
  SetPublicKeyBitValue(modulusHex.empty() && exponentHex.empty() ? std::string()
                                                                 : BuildKeyText(modulusHex, exponentHex));
}

void TRSACryptography::SetPrivateKey(const std::string& modulusHex, const std::string& exponentHex) {
  SetPrivateKeyBitValue(modulusHex.empty() && exponentHex.empty() ? std::string()
                                                                  : BuildKeyText(modulusHex, exponentHex));
}

std::pair<std::string, std::string> TRSACryptography::GetPublicKey() const {
  const TKeyParts parts = ParseKeyText(PublicKeyBitValue());
  return {parts.Modulus, parts.Exponent};
}

std::pair<std::string, std::string> TRSACryptography::GetPrivateKey() const {
  const TKeyParts parts = ParseKeyText(PrivateKeyBitValue());
  return {parts.Modulus, parts.Exponent};
}

void TRSACryptography::SetKeyEHexStr(const std::string& hex) {
  const auto [modulus, exponent] = GetPublicKey();
  if (!base::SameTextIgnoringCase(hex, exponent)) SetPublicKey(modulus, hex);
}

void TRSACryptography::SetKeyNPubHexStr(const std::string& hex) {
  const auto [modulus, exponent] = GetPublicKey();
  if (!base::SameTextIgnoringCase(hex, modulus)) SetPublicKey(hex, exponent);
}

void TRSACryptography::SetKeyDHexStr(const std::string& hex) {
  const auto [modulus, exponent] = GetPrivateKey();
  if (!base::SameTextIgnoringCase(hex, exponent)) SetPrivateKey(modulus, hex);
}

void TRSACryptography::SetKeyNPrivHexStr(const std::string& hex) {
  const auto [modulus, exponent] = GetPrivateKey();
  if (!base::SameTextIgnoringCase(hex, modulus)) SetPrivateKey(hex, exponent);
}

void TRSACryptography::PublicKeyChanged() {
  const TKeyParts parts = ParseKeyText(PublicKeyBitValue());
  HexToGiant(parts.Modulus, *FPublicModulus);
  HexToGiant(parts.Exponent, *FE);
  TAsymCryptography::PublicKeyChanged();
}

void TRSACryptography::PrivateKeyChanged() {
  const TKeyParts parts = ParseKeyText(PrivateKeyBitValue());
  HexToGiant(parts.Modulus, *FPrivateModulus);
  HexToGiant(parts.Exponent, *FD);
  TAsymCryptography::PrivateKeyChanged();
}

// The bytes of a modulus text less its leading zero bytes.
static int SignificantBytes(const std::string& hex) {
  const std::vector<std::uint8_t> bytes = HexToBytes(hex);
  const auto first = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
  return static_cast<int>(bytes.end() - first);
}

int TRSACryptography::PublicKeySize() const { return SignificantBytes(GetPublicKey().first); }
int TRSACryptography::PrivateKeySize() const { return SignificantBytes(GetPrivateKey().first); }

int TRSACryptography::MinKeySize() const {
  switch (FScheme) {
    case TRSAEncryptionScheme::esPkcs1:
      return 12;
    case TRSAEncryptionScheme::esOaep: {
      const int h = EncryptingDigest ? EncryptingDigest->DigestSize() : 20;
      return (16 * h + 17) / 8 + 1;
    }
    case TRSAEncryptionScheme::esPlain:
      return 0;
  }
  return 0;
}

std::vector<std::uint8_t> TRSACryptography::PowerBlock(std::span<const std::uint8_t> block, const TGiant& exponent,
                                                       const TGiant& modulus, std::size_t outputLength) const {
  TGiant value;
  BytesToGiant(block, value, true);
  PowerMod(value, exponent, modulus);
  std::vector<std::uint8_t> out(outputLength);
  GiantToBytes(value, out, true);
  return out;
}

void TRSACryptography::EncryptData(std::span<std::uint8_t> buffer) {
  EncryptedData.clear();
  switch (FScheme) {
    case TRSAEncryptionScheme::esPlain:
      EncryptPlain(buffer);
      break;
    case TRSAEncryptionScheme::esPkcs1:
      EncryptPkcs1(buffer);
      break;
    case TRSAEncryptionScheme::esOaep:
      EncryptOaep(buffer);
      break;
  }
}

void TRSACryptography::DecryptData(std::span<std::uint8_t> buffer) {
  DecryptedData.clear();
  switch (FScheme) {
    case TRSAEncryptionScheme::esPlain:
      DecryptPlain(buffer);
      break;
    case TRSAEncryptionScheme::esPkcs1:
      DecryptPkcs1(buffer);
      break;
    case TRSAEncryptionScheme::esOaep:
      DecryptOaep(buffer);
      break;
  }
}

// A modulus of one byte or less leaves no room for a block.
static void CheckBlockRoom(int bits) {
  if (bits <= 8) throw ErrorCipher(FormatMessage("RSA key too short (%d bits) to hold a block", {Text(bits)}));
}

void TRSACryptography::EncryptPlain(std::span<const std::uint8_t> data) {
  const TGiant& modulus = EncryptedByPrivKey ? *FPrivateModulus : *FPublicModulus;
  const TGiant& exponent = EncryptedByPrivKey ? *FD : *FE;
  const int bits = BitLength(modulus);
  CheckBlockRoom(bits);
  const std::size_t in = static_cast<std::size_t>(bits - 1) / 8;
  const std::size_t out = static_cast<std::size_t>(bits + 7) / 8;
  for (std::size_t p = 0; p < data.size(); p += in) {
    const auto block = PowerBlock(data.subspan(p, std::min(in, data.size() - p)), exponent, modulus, out);
    EncryptedData.insert(EncryptedData.end(), block.begin(), block.end());
  }
}

void TRSACryptography::DecryptPlain(std::span<const std::uint8_t> data) {
  const TGiant& modulus = EncryptedByPrivKey ? *FPublicModulus : *FPrivateModulus;
  const TGiant& exponent = EncryptedByPrivKey ? *FE : *FD;
  const int bits = BitLength(modulus);
  CheckBlockRoom(bits);
  const std::size_t in = static_cast<std::size_t>(bits + 7) / 8;
  const std::size_t out = static_cast<std::size_t>(bits - 1) / 8;
  for (std::size_t p = 0; p < data.size(); p += in) {
    const auto block = PowerBlock(data.subspan(p, std::min(in, data.size() - p)), exponent, modulus, out);
    DecryptedData.insert(DecryptedData.end(), block.begin(), block.end());
  }
}

int TRSACryptography::CheckPkcs1Bits(int bits) const {
  if (bits < kPkcs1MinimumBits)
    Error("RSA key too short (%d bits). Pkcs1 encryption scheme needs at least %d bits",
          {Text(bits), Text(kPkcs1MinimumBits)});
  return (bits - 1) / 8;
}

void TRSACryptography::EncryptPkcs1(std::span<const std::uint8_t> data) {
  const int bits = BitLength(*FPublicModulus);
  const std::size_t blockLength = static_cast<std::size_t>(CheckPkcs1Bits(bits));
  const std::size_t room = blockLength - 10;
  for (std::size_t p = 0; p < data.size(); p += room) {
    const std::size_t n = std::min(room, data.size() - p);
    std::vector<std::uint8_t> block{kEncryptionBlockType};
    const auto padding = RandomBytesInRange(blockLength - n - 2, 1, 254);
    block.insert(block.end(), padding.begin(), padding.end());
    block.push_back(0);
    block.insert(block.end(), data.begin() + static_cast<std::ptrdiff_t>(p),
                 data.begin() + static_cast<std::ptrdiff_t>(p + n));
    const auto cipher = PowerBlock(block, *FE, *FPublicModulus, static_cast<std::size_t>(bits + 7) / 8);
    EncryptedData.insert(EncryptedData.end(), cipher.begin(), cipher.end());
  }
}

void TRSACryptography::DecryptPkcs1(std::span<const std::uint8_t> data) {
  const int bits = BitLength(*FPrivateModulus);
  const std::size_t blockLength = static_cast<std::size_t>(CheckPkcs1Bits(bits));
  const std::size_t in = static_cast<std::size_t>(bits + 7) / 8;
  for (std::size_t p = 0; p < data.size(); p += in) {
    const auto block = PowerBlock(data.subspan(p, std::min(in, data.size() - p)), *FD, *FPrivateModulus, blockLength);
    const auto separator = std::find(block.begin() + 1, block.end(), 0);
    if (block[0] != kEncryptionBlockType || separator == block.end()) Error("RSA decode error: '%s'", {Name()});
    DecryptedData.insert(DecryptedData.end(), separator + 1, block.end());
  }
}

std::vector<std::uint8_t> TRSACryptography::DigestOf(TDigest& digest, std::span<const std::uint8_t> data) const {
  CalcDigest(digest, data);
  return digest.DigestBytes();
}

std::vector<std::uint8_t> TRSACryptography::Mgf1(std::span<const std::uint8_t> seed, std::size_t length) const {
  std::vector<std::uint8_t> mask;
  std::vector<std::uint8_t> input(seed.begin(), seed.end());
  input.resize(seed.size() + 4);
  for (std::uint32_t counter = 0; mask.size() < length; ++counter) {
    for (int i = 0; i < 4; ++i) input[seed.size() + i] = static_cast<std::uint8_t>(counter >> (24 - 8 * i));
    const auto part = DigestOf(*EncryptingDigest, input);
    mask.insert(mask.end(), part.begin(), part.end());
  }
  mask.resize(length);
  return mask;
}

int TRSACryptography::OaepDigestSize(int bits) const {
  if (!EncryptingDigest)
    Error("%s must have EncryptionDigest component property assigned to operate on OAEP scheme", {Name()});
  const int h = EncryptingDigest->DigestSize();
  if (bits < 16 * h + 17)
    Error("RSA key too short (%d bits). OAEP encryption scheme needs at least %d bits",
          {Text(bits), Text(16 * h + 17)});
  return h;
}

void TRSACryptography::EncryptOaep(std::span<const std::uint8_t> data) {
  const int bits = BitLength(*FPublicModulus);
  const std::size_t h = static_cast<std::size_t>(OaepDigestSize(bits));
  const std::size_t blockLength = static_cast<std::size_t>(bits - 1) / 8;
  const std::size_t room = blockLength - 2 * h - 1;
  const auto labelHash = DigestOf(*EncryptingDigest, TextBytes(FEncodingParam));
  for (std::size_t p = 0; p < data.size(); p += room) {
    const std::size_t n = std::min(room, data.size() - p);
    // A seed the caller set is used as it stands; otherwise each block gets a
    // fresh one.
    const std::vector<std::uint8_t> seed = FSeed.size() == h ? FSeed : RandomBytesInRange(h, 0, 254);
    std::vector<std::uint8_t> db = labelHash;
    db.resize(blockLength - h - n - 1, 0);
    db.push_back(0x01);
    db.insert(db.end(), data.begin() + static_cast<std::ptrdiff_t>(p),
              data.begin() + static_cast<std::ptrdiff_t>(p + n));
    const auto dbMask = Mgf1(seed, db.size());
    for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= dbMask[i];
    std::vector<std::uint8_t> block = seed;
    const auto seedMask = Mgf1(db, h);
    for (std::size_t i = 0; i < h; ++i) block[i] ^= seedMask[i];
    block.insert(block.end(), db.begin(), db.end());
    const auto cipher = PowerBlock(block, *FE, *FPublicModulus, static_cast<std::size_t>(bits + 7) / 8);
    EncryptedData.insert(EncryptedData.end(), cipher.begin(), cipher.end());
  }
}

void TRSACryptography::DecryptOaep(std::span<const std::uint8_t> data) {
  const int bits = BitLength(*FPrivateModulus);
  const std::size_t h = static_cast<std::size_t>(OaepDigestSize(bits));
  const std::size_t blockLength = static_cast<std::size_t>(bits - 1) / 8;
  const std::size_t in = static_cast<std::size_t>(bits + 7) / 8;
  const auto labelHash = DigestOf(*EncryptingDigest, TextBytes(FEncodingParam));
  for (std::size_t p = 0; p < data.size(); p += in) {
    const auto block = PowerBlock(data.subspan(p, std::min(in, data.size() - p)), *FD, *FPrivateModulus, blockLength);
    std::vector<std::uint8_t> seed(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(h));
    std::vector<std::uint8_t> db(block.begin() + static_cast<std::ptrdiff_t>(h), block.end());
    const auto seedMask = Mgf1(db, h);
    for (std::size_t i = 0; i < h; ++i) seed[i] ^= seedMask[i];
    const auto dbMask = Mgf1(seed, db.size());
    for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= dbMask[i];
    if (!std::equal(labelHash.begin(), labelHash.end(), db.begin())) Error("RSA decode error: '%s'", {Name()});
    auto at = db.begin() + static_cast<std::ptrdiff_t>(h);
    while (at != db.end() && *at == 0) ++at;
    if (at == db.end() || *at != 0x01) Error("RSA decode error: '%s'", {Name()});
    DecryptedData.insert(DecryptedData.end(), at + 1, db.end());
  }
}

void TRSACryptography::Sign(std::span<const std::uint8_t> data) {
  const int bits = BitLength(*FPrivateModulus);
  const std::size_t blockLength = static_cast<std::size_t>(CheckPkcs1Bits(bits));
  std::unique_ptr<TDigest> owned;
  TDigest* digest = SigningDigest;
  if (digest) {
    if (digest->ObjectID().empty()) Error("Signing digest '%s' must have valid object ID", {digest->Name()});
  } else {
    const std::string algorithm = GetSignatureAlgorithm();
    const int index = IndexOfValue(SigningDigestMap, algorithm);
    if (index < 0) Error("Trying to sign by unknown algorithm: '%s'", {algorithm});
    const std::string& line = SigningDigestMap[static_cast<std::size_t>(index)];
    const std::string oid = line.substr(0, line.find('='));
    owned = CreateDigestByOID(oid);
    if (!owned) Error("Unknown digest algorithm OID: %s", {oid});
    digest = owned.get();
  }
  const auto hash = DigestOf(*digest, data);

  TDerNode info;
  TDerNode& algorithm = info.AddChild();
  algorithm.AddChild().SetOidText(digest->ObjectID());
  algorithm.AddChild().Tag = 5;
  info.AddChild().SetOctetsHex(BytesToHex(hash));
  std::vector<std::uint8_t> encoded;
  info.WriteTo(encoded);

  const long long fill = static_cast<long long>(blockLength) - static_cast<long long>(encoded.size()) - 2;
  if (fill < 0)
    Error("Signing key length of %d bits is too short. Must be at least %d bits",
          {Text(bits), Text(static_cast<int>((encoded.size() + 3) * 8))});
  std::vector<std::uint8_t> block{kSignatureBlockType};
  block.insert(block.end(), static_cast<std::size_t>(fill), 0xFF);
  block.push_back(0);
  block.insert(block.end(), encoded.begin(), encoded.end());

  TGiant value;
  BytesToGiant(block, value, true);
  PowerMod(value, *FD, *FPrivateModulus);
  SignatureData.assign(static_cast<std::size_t>(ByteLength(value)), 0);
  GiantToBytes(value, SignatureData, true);
}

TAsymCryptography::TVerified TRSACryptography::Verify(std::span<const std::uint8_t> data,
                                                      std::span<const std::uint8_t> signature) {
  CheckPkcs1Bits(BitLength(*FPublicModulus));
  TGiant value;
  BytesToGiant(signature, value, true);
  PowerMod(value, *FE, *FPublicModulus);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(ByteLength(value)));
  GiantToBytes(value, block, true);
  if (block.empty()) Error("Signature is null: '%s'", {Name()});
  std::size_t at = 1;
  while (at < block.size() && block[at] == 0xFF) ++at;
  if (block[0] != kSignatureBlockType || at >= block.size() || block[at] != 0)
    Error("Invalid signature format: '%s'. Must be $01<$FF><DER>$00", {Name()});

  TDerNode info;
  info.ParseBytes(std::span<const std::uint8_t>(block).subspan(at + 1), 0);
  if (info.ChildCount() < 2 || info.Child(0).ChildCount() < 1)
    Error("Invalid signature format: '%s'. Must be $01<$FF><DER>$00", {Name()});
  TVerified result{info.Child(1).DataHex(), info.Child(0).Child(0).DataOidText()};
  const std::unique_ptr<TDigest> digest = CreateDigestByOID(result.DigestOid);
  if (!digest) Error("Unknown digest algorithm OID: %s", {result.DigestOid});
  if (!base::SameTextIgnoringCase(BytesToHex(DigestOf(*digest, data)), result.DigestHex))
    Error("RSA verify error: '%s'", {Name()});
  return result;
}

void TRSACryptography::GenerateKeys(int sizeInBytes) {
  if (!PrimeGenerator) Error("RSA must have PrimeGenerator component property assigned to generate keys");
  const int bits = 8 * sizeInBytes;
  TGiant e;
  if (FSmallPublicExp > 0)
    SetGiantInt(FSmallPublicExp, e);
  else
    PrimeGenerator->GenPrime(e, bits);
  TGiant& p = *FP;
  TGiant& q = *FQ;
  TGiant n, phi, d, factor;
  for (;;) {
    PrimeGenerator->GenPrime(p, (bits + 1) / 2);
    // Equal primes would make the modulus a square, which anyone can factor.
    do PrimeGenerator->GenPrime(q, (bits + 1) / 2);
    while (CompareGiant(p, q) == 0);
    CopyGiant(p, n);
    MulGiant(q, n);
    CopyGiant(p, phi);
    AddInt(-1, phi);
    CopyGiant(q, factor);
    AddInt(-1, factor);
    MulGiant(factor, phi);
    CopyGiant(e, d);
    if (ModThenInvert(phi, d)) break;
  }
  const std::string modulus = GiantToHex(n, true);
  SetPublicKey(modulus, GiantToHex(e, false));
  SetPrivateKey(modulus, GiantToHex(d, false));
}

void TRSACryptography::LoadKeys(const std::filesystem::path& fileName) {
  const auto lines = ReadKeyFile(fileName);
  std::string publicModulus = KeyFileValue(lines, "npub");
  std::string privateModulus = KeyFileValue(lines, "npriv");
  const std::string both = KeyFileValue(lines, "n");
  if (!both.empty()) publicModulus = privateModulus = both;
  SetPublicKey(publicModulus, KeyFileValue(lines, "e"));
  SetPrivateKey(privateModulus, KeyFileValue(lines, "d"));
}

void TRSACryptography::SaveKeys(const std::filesystem::path& fileName) {
  const auto [publicModulus, e] = GetPublicKey();
  const auto [privateModulus, d] = GetPrivateKey();
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"npub", publicModulus}, {"npriv", privateModulus}, {"d", d}, {"e", e}})
    if (!value.empty()) lines.emplace_back(name, value);
  WriteKeyFile(fileName, lines);
}

}  // namespace card_common
