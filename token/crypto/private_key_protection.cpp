/*
 * Seals and opens private keys under a passphrase, as PKCS#8 DER and as legacy PEM. Both forms
 * share one table of CBC ciphers and one pair of CBC routines; they differ in how the key is
 * derived, by iterated HMAC for PKCS#8 and by chained MD5 for PEM. Reading goes from parsing
 * through cipher lookup, key derivation and decryption to a check that the plaintext parses.
 * Malformed or unsupported input comes back as nullopt, while a failure from decryption onwards
 * raises the passphrase error. No state is kept between calls.
 */
#include "token/crypto/private_key_protection.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "base/base64.h"
#include "base/hex.h"
#include "crypto/aes.h"
#include "crypto/des.h"
#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/hash_facility.h"
#include "token/crypto/public_key_material.h"

namespace token::crypto {
namespace {

using asn1::TASN1ConstrainedTag;
using asn1::TASN1SimpleTag;
namespace alg = asn1::alg;

constexpr asn1::TConstBytes Pbes2 = asn1::TConstBytes::Oid("1.2.840.113549.1.5.13");
constexpr asn1::TConstBytes Pbkdf2 = asn1::TConstBytes::Oid("1.2.840.113549.1.5.12");

constexpr std::size_t SaltSize = 16;
constexpr std::uint32_t WrittenIterations = 2048;
// Far above what any writer uses; a file asking for more would hold the
// host's thread for minutes.
constexpr std::uint32_t MaxIterations = 10'000'000;

[[noreturn]] void WrongPassphrase() { throw EPublicKeyCryptoError("Invalid passphrase"); }

// The CBC ciphers of both forms, by their identifier and their PEM name.
struct TCipherKind {
  const char* Oid;
  const char* PemName;
  std::size_t KeySize;
  std::size_t BlockSize;
};

constexpr TCipherKind CipherKinds[] = {
    {"2.16.840.1.101.3.4.1.2", "AES-128-CBC", 16, 16},
    {"2.16.840.1.101.3.4.1.22", "AES-192-CBC", 24, 16},
    {"2.16.840.1.101.3.4.1.42", "AES-256-CBC", 32, 16},
    {"1.2.840.113549.3.7", "DES-EDE3-CBC", 24, 8},
    {"1.3.14.3.2.7", "DES-CBC", 8, 8},
};
// An index into the table above, so entry 2 must stay AES-256-CBC; both writers encrypt with it
// and write out its identifier or PEM name.
const TCipherKind& Aes256 = CipherKinds[2];

const TCipherKind* CipherByOid(std::span<const std::uint8_t> oid) {
  const std::string dotted = asn1::OidToText(oid);
  for (const auto& kind : CipherKinds)
    if (dotted == kind.Oid) return &kind;
  return nullptr;
}

const TCipherKind* CipherByPemName(std::string_view name) {
  for (const auto& kind : CipherKinds)
    if (name == kind.PemName) return &kind;
  return nullptr;
}

// One block transform in each direction, in place.
struct TBlockCipher {
  std::function<void(std::uint8_t*)> Encrypt, Decrypt;
};

// The key must have kind.KeySize bytes, which both derivations ensure by cutting their output to
// that length. The cipher sits in a shared_ptr because std::function needs copyable callables, and
// both directions then use the same object.
TBlockCipher MakeCipher(const TCipherKind& kind, std::span<const std::uint8_t> key) {
  // Block size is tested before key size, since AES-192 and triple DES both have 24-byte keys.
  if (kind.BlockSize == 16) {
    auto aes = std::make_shared<::crypto::TAes>(key);
    return {[aes](std::uint8_t* b) { aes->EncryptBlock(b, b); }, [aes](std::uint8_t* b) { aes->DecryptBlock(b, b); }};
  }
  if (kind.KeySize == 24) {
    auto des3 = std::make_shared<::crypto::TTripleDes>(key);
    return {[des3](std::uint8_t* b) { des3->EncryptBlock(std::span<std::uint8_t, 8>(b, 8)); },
            [des3](std::uint8_t* b) { des3->DecryptBlock(std::span<std::uint8_t, 8>(b, 8)); }};
  }
  auto des = std::make_shared<::crypto::TDes>(key.first<8>());
  return {[des](std::uint8_t* b) { des->EncryptBlock(std::span<std::uint8_t, 8>(b, 8)); },
          [des](std::uint8_t* b) { des->DecryptBlock(std::span<std::uint8_t, 8>(b, 8)); }};
}

TBytes CbcEncrypt(const TCipherKind& kind, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                  std::span<const std::uint8_t> plain) {
  const TBlockCipher cipher = MakeCipher(kind, key);
  // Padding is added even to whole blocks, so the reader can remove it without a stored length:
  // with 16-byte blocks, 20 bytes get 12 bytes of value 12, and 16 bytes get 16 of value 16; both
  // become 32.
  const std::size_t block = kind.BlockSize, pad = block - plain.size() % block;
  TBytes data(plain.begin(), plain.end());
  data.insert(data.end(), pad, static_cast<std::uint8_t>(pad));
  TBytes chain(iv.begin(), iv.end());
  for (std::size_t at = 0; at < data.size(); at += block) {
    for (std::size_t i = 0; i < block; ++i) data[at + i] ^= chain[i];
    cipher.Encrypt(&data[at]);
    std::copy_n(&data[at], block, chain.begin());
  }
  return data;
}

// The plaintext, or nullopt when the padding is not PKCS#5's: what a wrong
// key gives nearly always.
std::optional<TBytes> CbcDecrypt(const TCipherKind& kind, std::span<const std::uint8_t> key,
                                 std::span<const std::uint8_t> iv, std::span<const std::uint8_t> sealed) {
  const std::size_t block = kind.BlockSize;
  // Tested before any block is touched: a short IV would be read past its end below, and empty
  // data has no last byte for the padding test.
  if (iv.size() != block || sealed.empty() || sealed.size() % block) return std::nullopt;
  const TBlockCipher cipher = MakeCipher(kind, key);
  TBytes data(sealed.begin(), sealed.end());
  TBytes chain(iv.begin(), iv.end()), next(block);
  for (std::size_t at = 0; at < data.size(); at += block) {
    // Decryption works in place, so the ciphertext block is saved first: it is the chaining value
    // of the next block, handed over by the swap.
    std::copy_n(&data[at], block, next.begin());
    cipher.Decrypt(&data[at]);
    for (std::size_t i = 0; i < block; ++i) data[at + i] ^= chain[i];
    chain.swap(next);
  }
  const std::uint8_t pad = data.back();
  // The range test comes first, because a pad above the block size could point before the start of
  // data.
  if (pad == 0 || pad > block || !std::all_of(data.end() - pad, data.end(), [&](std::uint8_t b) { return b == pad; }))
    return std::nullopt;
  data.resize(data.size() - pad);
  return data;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// PBKDF2 (RFC 8018 section 5.2) over an HMAC code.
TBytes Pbkdf2Derive(std::int32_t hmac, std::string_view passphrase, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::size_t length) {
  // The HMAC is keyed once and cloned for each use, so the passphrase isn't processed again in
  // every round. Nothing may be fed to keyed itself, since each round starts from its state.
  const auto keyed = CreateKeyedHash(hmac, Bytes(passphrase));
  TBytes out;
  // Each pass gives one HMAC output, and the surplus is cut at the end. A 32-byte key over
  // HMAC-SHA1 takes two passes of 20 bytes, 40 in all, of which 32 are kept.
  for (std::uint32_t blockIndex = 1; out.size() < length; ++blockIndex) {
    auto first = keyed->Clone();
    first->Update(salt);
    const std::uint8_t counter[4] = {static_cast<std::uint8_t>(blockIndex >> 24),
                                     static_cast<std::uint8_t>(blockIndex >> 16),
                                     static_cast<std::uint8_t>(blockIndex >> 8), static_cast<std::uint8_t>(blockIndex)};
    first->Update(counter);
    TBytes u = first->Final(), t = u;
    // The first value counts as round one, so the loop adds iterations - 1 more, and t is the XOR
    // of them all.
    for (std::uint32_t round = 1; round < iterations; ++round) {
      auto next = keyed->Clone();
      next->Update(u);
      u = next->Final();
      for (std::size_t i = 0; i < t.size(); ++i) t[i] ^= u[i];
    }
    out.insert(out.end(), t.begin(), t.end());
  }
  out.resize(length);
  return out;
}

// The HMAC code of a PBKDF2 pseudo-random function identifier (RFC 8018
// appendix B.1), 0 when unknown.
std::int32_t HmacOfPrf(std::span<const std::uint8_t> oid) {
  const std::string dotted = asn1::OidToText(oid);
  if (dotted == "1.2.840.113549.2.7") return alg::HMACSHA1;
  if (dotted == "1.2.840.113549.2.8") return alg::HMACSHA224;
  if (dotted == "1.2.840.113549.2.9") return alg::HMACSHA256;
  if (dotted == "1.2.840.113549.2.10") return alg::HMACSHA384;
  if (dotted == "1.2.840.113549.2.11") return alg::HMACSHA512;
  return 0;
}

// Null when the parent is null or the child isn't a SEQUENCE (tag 30 hex). Since a null parent is
// accepted, lookups can be chained and tested once at the end.
const TASN1ConstrainedTag* Sequence(const TASN1ConstrainedTag* parent, std::int32_t index) {
  const TASN1ConstrainedTag* node = parent ? parent->GetConstrained(index) : nullptr;
  return node && node->TagByte == 0x30 ? node : nullptr;
}

const TASN1SimpleTag* Simple(const TASN1ConstrainedTag* parent, std::int32_t index, std::uint8_t tag) {
  const TASN1SimpleTag* node = parent ? parent->GetSimple(index) : nullptr;
  return node && node->TagByte == tag ? node : nullptr;
}

// Reads a non-negative INTEGER of at most 32 bits: content 08 00 gives 8 * 256 + 0 = 2048. A set
// top bit means a negative number in DER and is refused, while 00 80 passes as 128.
std::optional<std::uint32_t> SmallInteger(const TASN1SimpleTag* node) {
  if (!node) return std::nullopt;
  const TBytes& content = node->GetContent();
  if (content.empty() || (content[0] & 0x80)) return std::nullopt;
  std::uint64_t value = 0;
  for (std::uint8_t b : content) {
    value = (value << 8) | b;
    // Tested after each byte, so value can't overflow its 64 bits however long the content is.
    if (value > 0xFFFFFFFF) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm, encryptedData OCTET STRING }.
struct TEncryptedInfo {
  // Both point into the tag tree they were read from, so the root must outlive this struct.
  const TASN1ConstrainedTag* Algorithm;
  const TASN1SimpleTag* Data;
};

std::optional<TEncryptedInfo> ReadEncryptedInfo(const TASN1ConstrainedTag& root) {
  if (root.GetCount() != 1 || !root.IsComplete()) return std::nullopt;
  const TASN1ConstrainedTag* info = Sequence(&root, 0);
  // A plain PrivateKeyInfo fails here, because it begins with an INTEGER version and not with a
  // SEQUENCE.
  if (!info || info->GetCount() != 2) return std::nullopt;
  const TASN1ConstrainedTag* algorithm = Sequence(info, 0);
  const TASN1SimpleTag* data = Simple(info, 1, 0x04);
  if (!algorithm || !data || !Simple(algorithm, 0, 0x06)) return std::nullopt;
  return TEncryptedInfo{algorithm, data};
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// The legacy PEM key: MD5 chained over passphrase and salt until long enough.
TBytes LegacyPemKey(std::string_view passphrase, std::span<const std::uint8_t> salt, std::size_t length) {
  // Each digest takes in the one before it; previous starts empty, so the first covers only
  // passphrase and salt. MD5 gives 16 bytes, so a 24-byte key takes two turns and drops the last 8
  // of 32 bytes.
  TBytes key, previous;
  while (key.size() < length) {
    auto md5 = CreateHash(alg::MD5);
    md5->Update(previous);
    md5->Update(Bytes(passphrase));
    md5->Update(salt);
    previous = md5->Final();
    key.insert(key.end(), previous.begin(), previous.end());
  }
  key.resize(length);
  return key;
}

bool IsOneElement(std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag root;
  return root.LoadFromBuffer(der) && root.GetCount() == 1 && root.IsComplete();
}

}  // namespace

bool IsEncryptedPKCS8(std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag root;
  return root.LoadFromBuffer(der) && ReadEncryptedInfo(root).has_value();
}

std::optional<TBytes> DecryptPKCS8(std::span<const std::uint8_t> der, std::string_view passphrase) {
  TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der)) return std::nullopt;
  const auto info = ReadEncryptedInfo(root);
  if (!info || Simple(info->Algorithm, 0, 0x06)->GetContent() != Pbes2) return std::nullopt;
  // PBES2-params ::= SEQUENCE { keyDerivationFunc, encryptionScheme }
  const TASN1ConstrainedTag* params = Sequence(info->Algorithm, 1);
  const TASN1ConstrainedTag* kdf = Sequence(params, 0);
  const TASN1ConstrainedTag* scheme = Sequence(params, 1);
  const TASN1SimpleTag* kdfOid = Simple(kdf, 0, 0x06);
  const TASN1SimpleTag* schemeOid = Simple(scheme, 0, 0x06);
  if (!kdfOid || kdfOid->GetContent() != Pbkdf2 || !schemeOid) return std::nullopt;
  const TCipherKind* kind = CipherByOid(schemeOid->GetContent());
  const TASN1SimpleTag* iv = Simple(scheme, 1, 0x04);
  if (!kind || !iv) return std::nullopt;
  // PBKDF2-params ::= SEQUENCE { salt OCTET STRING, iterationCount INTEGER,
  //   keyLength INTEGER OPTIONAL, prf AlgorithmIdentifier DEFAULT hmacWithSHA1 }
  const TASN1ConstrainedTag* kdfParams = Sequence(kdf, 1);
  const TASN1SimpleTag* salt = Simple(kdfParams, 0, 0x04);
  const auto iterations = SmallInteger(Simple(kdfParams, 1, 0x02));
  // kdfParams needs no test of its own: if it is null, so is salt, and the function returns before
  // the loop below uses it.
  if (!salt || !iterations || *iterations == 0 || *iterations > MaxIterations) return std::nullopt;
  // This default holds when the file names no function. The optional fields are told apart by tag:
  // INTEGER is the key length, SEQUENCE the function, and anything else is refused.
  std::int32_t hmac = alg::HMACSHA1;
  for (std::int32_t i = 2; i < kdfParams->GetCount(); ++i) {
    if (const TASN1SimpleTag* length = Simple(kdfParams, i, 0x02)) {
      // An unreadable length is an empty optional, which also compares unequal. A stated 16 with
      // AES-256-CBC is refused, as that cipher takes 32.
      if (SmallInteger(length) != kind->KeySize) return std::nullopt;
    } else if (const TASN1ConstrainedTag* prf = Sequence(kdfParams, i)) {
      const TASN1SimpleTag* prfOid = Simple(prf, 0, 0x06);
      hmac = prfOid ? HmacOfPrf(prfOid->GetContent()) : 0;
      if (!hmac) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  const TBytes key = Pbkdf2Derive(hmac, passphrase, salt->GetContent(), *iterations, kind->KeySize);
  auto plain = CbcDecrypt(*kind, key, iv->GetContent(), info->Data->GetContent());
  // A wrong key can still pass the padding test, about once in 256 times, so the plaintext must
  // also read as PKCS#8. An IV or ciphertext of bad length ends here too, as CbcDecrypt gives
  // nullopt for it.
  if (!plain || !ReadPKCS8(*plain)) WrongPassphrase();
  return plain;
}

TBytes EncryptPKCS8(std::span<const std::uint8_t> privateKeyInfo, std::string_view passphrase) {
  using namespace asn1;
  const TBytes salt = platform::RandomBytes(SaltSize), iv = platform::RandomBytes(Aes256.BlockSize);
  const TBytes key = Pbkdf2Derive(alg::HMACSHA256, passphrase, salt, WrittenIterations, Aes256.KeySize);
  // The function has to be written out: when it is absent, readers assume HMAC-SHA1 and would
  // derive another key. The optional key length is left out, since the cipher's identifier fixes
  // it.
  const TBytes hmacWithSha256 =
      EncodeASN1Sequence({EncodeASN1OID(OidFromText("1.2.840.113549.2.9")), GetEncodedNull()});
  const TBytes kdf = EncodeASN1Sequence(
      {EncodeASN1OID(Pbkdf2),
       EncodeASN1Sequence({EncodeASN1OctetString(salt), EncodeASN1Unsigned(WrittenIterations), hmacWithSha256})});
  const TBytes scheme = EncodeASN1Sequence({EncodeASN1OID(OidFromText(Aes256.Oid)), EncodeASN1OctetString(iv)});
  const TBytes algorithm = EncodeASN1Sequence({EncodeASN1OID(Pbes2), EncodeASN1Sequence({kdf, scheme})});
  return EncodeASN1Sequence({algorithm, EncodeASN1OctetString(CbcEncrypt(Aes256, key, iv, privateKeyInfo))});
}

std::optional<TBytes> DecodePEM(std::span<const std::uint8_t> text, std::string_view passphrase) {
  const std::string pem(text.begin(), text.end());
  const auto begin = pem.find("-----BEGIN");
  if (begin == std::string::npos) return std::nullopt;
  const auto labelEnd = pem.find("-----", begin + 10);
  if (labelEnd == std::string::npos) return std::nullopt;
  const auto bodyStart = pem.find('\n', labelEnd);
  const auto end = pem.find("-----END", begin);
  if (bodyStart == std::string::npos || end == std::string::npos || end < bodyStart) return std::nullopt;
  // Headers ("Name: value" lines) come first, then an empty line, then Base64.
  std::string procType, dekInfo, packed;
  std::size_t at = bodyStart + 1;
  while (at < end) {
    std::size_t lineEnd = pem.find('\n', at);
    // The last line stops at the END marker even without a line break before it; at then moves
    // past end and the loop finishes.
    if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
    const std::string line = Trimmed(std::string_view(pem).substr(at, lineEnd - at));
    at = lineEnd + 1;
    // A colon can't occur in Base64, so it alone marks a header. The empty line after the headers
    // merely adds nothing to packed.
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      packed += line;
      continue;
    }
    if (!packed.empty()) return std::nullopt;  // a header after the body
    const std::string name = line.substr(0, colon), value = Trimmed(std::string_view(line).substr(colon + 1));
    if (name == "Proc-Type") procType = value;
    if (name == "DEK-Info") dekInfo = value;
  }
  auto body = base::Base64Decode(packed);
  if (!body) return std::nullopt;
  if (procType.empty()) return body;
  if (procType != "4,ENCRYPTED") return std::nullopt;
  const auto comma = dekInfo.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const TCipherKind* kind = CipherByPemName(dekInfo.substr(0, comma));
  if (!kind) return std::nullopt;
  TBytes iv;
  try {
    iv = base::HexToBytes(dekInfo.substr(comma + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // This also makes first(8) below valid, as the smallest block in the table is 8 bytes.
  if (iv.size() != kind->BlockSize) return std::nullopt;
  const TBytes key = LegacyPemKey(passphrase, std::span(iv).first(8), kind->KeySize);
  auto plain = CbcDecrypt(*kind, key, iv, *body);
  if (!plain || !IsOneElement(*plain)) WrongPassphrase();
  return plain;
}

std::string EncodePEM(std::string_view label, std::span<const std::uint8_t> der, std::string_view passphrase) {
  std::string out = "-----BEGIN " + std::string(label) + "-----\n";
  TBytes body(der.begin(), der.end());
  if (!passphrase.empty()) {
    const TBytes iv = platform::RandomBytes(Aes256.BlockSize);
    // The key uses only the first 8 bytes of the IV, while all 16 go into the cipher and the
    // header, so DecodePEM can rebuild both from DEK-Info.
    body = CbcEncrypt(Aes256, LegacyPemKey(passphrase, std::span(iv).first(8), Aes256.KeySize), iv, der);
    out += "Proc-Type: 4,ENCRYPTED\nDEK-Info: " + std::string(Aes256.PemName) + "," + base::BytesToHex(iv) + "\n\n";
  }
  const std::string base64 = base::Base64Encode(body);
  for (std::size_t i = 0; i < base64.size(); i += 64) out += base64.substr(i, 64) + "\n";
  out += "-----END " + std::string(label) + "-----\n";
  return out;
}

}  // namespace token::crypto
