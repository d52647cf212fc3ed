#include "token/asn1/algorithm_codes.h"

#include <algorithm>
#include <string_view>

#include "token/asn1/oid.h"

namespace token::asn1 {
namespace {

struct TEntry {
  std::int32_t Code;
  TBytes Oid;
};
using TTable = std::vector<TEntry>;

struct TTextEntry {
  std::int32_t Code;
  std::string_view Dotted;
};

TTable MakeTable(std::initializer_list<TTextEntry> entries) {
  TTable table;
  for (const auto& entry : entries) table.push_back({entry.Code, OidFromText(entry.Dotted)});
  return table;
}

bool Same(std::span<const std::uint8_t> a, const TBytes& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::int32_t CodeOf(const TTable& table, std::span<const std::uint8_t> oid) {
  for (const auto& entry : table)
    if (Same(oid, entry.Oid)) return entry.Code;
  return alg::Unknown;
}

TBytes FirstOidOf(const TTable& table, std::int32_t code) {
  for (const auto& entry : table)
    if (entry.Code == code) return entry.Oid;
  return {};
}

const TTable& KeyTable() {
  static const TTable table = MakeTable({
      {0, "1.2.840.113549.1.1.1"},
      {0, "2.5.8.1.1"},
      {0, "1.3.36.3.4.3.2.2"},
      {4, "1.2.840.10040.4.1"},
      {4, "1.3.14.3.2.12"},
      {6, "1.2.840.10046.2.1"},
      {11, "1.2.840.113549.1.1.10"},
      {12, "1.2.840.113549.1.1.7"},
      {21, "1.2.840.10045.2.1"},
      {23, "1.2.643.2.2.20"},
      {24, "1.2.643.2.2.19"},
  });
  return table;
}

struct TSignature {
  std::int32_t Code;
  std::int32_t Hash;
  bool Reverse;  // whether the first OID is answered by the reverse lookup
  bool Lookup;   // whether the OIDs are accepted by the forward lookup
  std::vector<std::string_view> Oids;
};

const std::vector<TSignature>& SignatureRows() {
  static const std::vector<TSignature> rows = {
      {0, alg::Unknown, false, true, {"1.2.840.113549.1.1.1"}},
      {1, alg::MD2, true, true, {"1.2.840.113549.1.1.2"}},
      {2, alg::MD5, true, true, {"1.2.840.113549.1.1.4"}},
      {3, alg::SHA1, true, true, {"1.2.840.113549.1.1.5", "1.3.14.3.2.29"}},
      {4, alg::Unknown, false, true, {"1.2.840.10040.4.1"}},
      {5, alg::SHA1, true, true, {"1.2.840.10040.4.3", "1.3.14.3.2.13"}},
      {7, alg::SHA224, true, true, {"1.2.840.113549.1.1.14"}},
      {8, alg::SHA256, true, true, {"1.2.840.113549.1.1.11"}},
      {9, alg::SHA384, true, true, {"1.2.840.113549.1.1.12"}},
      {10, alg::SHA512, true, true, {"1.2.840.113549.1.1.13"}},
      {11, alg::Unknown, true, true, {"1.2.840.113549.1.1.10"}},
      {12, alg::Unknown, true, false, {"1.2.840.113549.1.1.7"}},
      {13, alg::RIPEMD160, true, true, {"1.3.36.3.3.1.2"}},
      {15, alg::SHA1, true, true, {"1.2.840.10045.4.1"}},
      {16, alg::Unknown, true, true, {"1.2.840.10045.4.2"}},
      {17, alg::SHA224, true, true, {"1.2.840.10045.4.3.1"}},
      {18, alg::SHA256, true, true, {"1.2.840.10045.4.3.2"}},
      {19, alg::SHA384, true, true, {"1.2.840.10045.4.3.3"}},
      {20, alg::SHA512, true, true, {"1.2.840.10045.4.3.4"}},
      {22, alg::Unknown, true, true, {"1.2.840.10045.4.3"}},
      {25, alg::GOST3411, true, true, {"1.2.643.2.2.4", "1.2.643.2.2.20"}},
      {26, alg::GOST3411, true, true, {"1.2.643.2.2.3", "1.2.643.2.2.19"}},
      {27, alg::SHA1, true, true, {"0.4.0.127.0.7.1.1.4.1.1"}},
      {28, alg::SHA224, true, true, {"0.4.0.127.0.7.1.1.4.1.2"}},
      {29, alg::SHA256, true, true, {"0.4.0.127.0.7.1.1.4.1.3"}},
      {30, alg::SHA384, true, true, {"0.4.0.127.0.7.1.1.4.1.4"}},
      {31, alg::SHA512, true, true, {"0.4.0.127.0.7.1.1.4.1.5"}},
      {32, alg::RIPEMD160, true, true, {"0.4.0.127.0.7.1.1.4.1.6"}},
  };
  return rows;
}

const TTable& SignatureLookupTable() {
  static const TTable table = [] {
    TTable t;
    for (const auto& row : SignatureRows())
      if (row.Lookup)
        for (auto dotted : row.Oids) t.push_back({row.Code, OidFromText(dotted)});
    return t;
  }();
  return table;
}

const TTable& HashTable() {
  static const TTable table = MakeTable({
      {alg::SHA1, "1.3.14.3.2.26"},
      {alg::MD5, "1.2.840.113549.2.5"},
      {alg::MD2, "1.2.840.113549.2.2"},
      {alg::SHA256, "2.16.840.1.101.3.4.2.1"},
      {alg::SHA384, "2.16.840.1.101.3.4.2.2"},
      {alg::SHA512, "2.16.840.1.101.3.4.2.3"},
      {alg::SHA224, "2.16.840.1.101.3.4.2.4"},
      {alg::MD4, "1.2.840.113549.2.4"},
      {alg::RIPEMD160, "1.3.36.3.2.1"},
      {alg::GOST3411, "1.2.643.2.2.9"},
  });
  return table;
}

// The general lookup, in the order it is searched.
const TTable& GeneralTable() {
  static const TTable table = [] {
    TTable t = MakeTable({
        {0, "1.2.840.113549.1.1.1"},
        {2, "1.2.840.113549.1.1.4"},
        {3, "1.2.840.113549.1.1.5"},
        {3, "1.3.14.3.2.29"},
        {7, "1.2.840.113549.1.1.14"},
        {8, "1.2.840.113549.1.1.11"},
        {9, "1.2.840.113549.1.1.12"},
        {10, "1.2.840.113549.1.1.13"},
        {13, "1.3.36.3.3.1.2"},
        {13, "1.3.36.3.4.3.2.2"},
        {4, "1.2.840.10040.4.1"},
        {5, "1.2.840.10040.4.3"},
        {15, "1.2.840.10045.4.1"},
        {16, "1.2.840.10045.4.2"},
        {17, "1.2.840.10045.4.3.1"},
        {18, "1.2.840.10045.4.3.2"},
        {19, "1.2.840.10045.4.3.3"},
        {20, "1.2.840.10045.4.3.4"},
        {27, "0.4.0.127.0.7.1.1.4.1.1"},
        {28, "0.4.0.127.0.7.1.1.4.1.2"},
        {29, "0.4.0.127.0.7.1.1.4.1.3"},
        {30, "0.4.0.127.0.7.1.1.4.1.4"},
        {31, "0.4.0.127.0.7.1.1.4.1.5"},
        {32, "0.4.0.127.0.7.1.1.4.1.6"},
        {11, "1.2.840.113549.1.1.10"},
        {6, "1.2.840.10046.2.1"},
        {alg::MGF1, "1.2.840.113549.1.1.8"},
        {alg::RC4, "1.2.840.113549.3.4"},
        {alg::TripleDES, "1.2.840.113549.3.7"},
        {alg::RC2, "1.2.840.113549.3.2"},
        {alg::DES, "1.3.14.3.2.7"},
        {alg::AES128, "2.16.840.1.101.3.4.1.2"},
        {alg::AES192, "2.16.840.1.101.3.4.1.22"},
        {alg::AES256, "2.16.840.1.101.3.4.1.42"},
        {alg::Serpent128, "1.3.6.1.4.1.11591.13.2.2"},
        {alg::Serpent192, "1.3.6.1.4.1.11591.13.2.22"},
        {alg::Serpent256, "1.3.6.1.4.1.11591.13.2.42"},
        {alg::Camellia128, "1.2.392.200011.61.1.1.1.2"},
        {alg::Camellia192, "1.2.392.200011.61.1.1.1.3"},
        {alg::Camellia256, "1.2.392.200011.61.1.1.1.4"},
        {alg::CAST128, "1.2.840.113533.7.66.10"},
        {alg::Blowfish, "1.3.6.1.4.1.3029.1.1.2"},
    });
    t.push_back({alg::Rabbit, RabbitOID});
    t.push_back({alg::SEED, OidFromText("1.2.410.200004.1.4")});
    t.push_back({alg::Identity, IdentityCipherOID});
    for (std::int32_t hash :
         {alg::SHA1, alg::MD2, alg::MD4, alg::MD5, alg::SHA224, alg::SHA256, alg::SHA384, alg::SHA512, alg::RIPEMD160})
      t.push_back({hash, FirstOidOf(HashTable(), hash)});
    const TTable macs = MakeTable({
        {alg::HMACSHA1, "1.3.6.1.5.5.8.1.2"},
        {alg::HMACSHA1, "1.2.840.113549.2.7"},
        {alg::HMACSHA224, "1.3.6.1.5.5.8.1.8"},
        {alg::HMACSHA256, "1.3.6.1.5.5.8.1.9"},
        {alg::HMACSHA384, "1.3.6.1.5.5.8.1.10"},
        {alg::HMACSHA512, "1.3.6.1.5.5.8.1.11"},
    });
    t.insert(t.end(), macs.begin(), macs.end());
    t.push_back({alg::SSLHash, SSLHashPseudoOID});
    t.push_back({alg::UMAC32, UMAC32PseudoOID});
    t.push_back({alg::UMAC64, UMAC64PseudoOID});
    t.push_back({alg::UMAC96, UMAC96PseudoOID});
    t.push_back({alg::UMAC128, UMAC128PseudoOID});
    const TTable gost = MakeTable({
        {alg::GOST28147MAC, "1.2.643.2.2.22"},
        {alg::GOST28147, "1.2.643.2.2.21"},
        {alg::GOST3411, "1.2.643.2.2.9"},
        {23, "1.2.643.2.2.20"},
        {24, "1.2.643.2.2.19"},
        {25, "1.2.643.2.2.4"},
        {26, "1.2.643.2.2.3"},
    });
    t.insert(t.end(), gost.begin(), gost.end());
    return t;
  }();
  return table;
}

const TTable& KeyClassTable() {
  static const TTable table = MakeTable({
      {alg::RSA, "1.2.840.113549.1.1.1"},
      {alg::DSA, "1.2.840.10040.4.1"},
      {alg::GOST3410_94, "1.2.643.2.2.20"},
      {alg::ECDSA, "1.2.840.10045.4.2"},
      {alg::DH, "1.2.840.10046.2.1"},
      {alg::GOST3410_2001, "1.2.643.2.2.19"},
  });
  return table;
}

const TTable& PBETable() {
  static const TTable table = MakeTable({
      {0x7201, "1.2.840.113549.1.12.1.1"},
      {0x7202, "1.2.840.113549.1.12.1.2"},
      {0x7203, "1.2.840.113549.1.12.1.3"},
      {0x7204, "1.2.840.113549.1.12.1.5"},
      {0x7205, "1.2.840.113549.1.12.1.6"},
      {0x7221, "1.2.840.113549.1.5.1"},
      {0x7222, "1.2.840.113549.1.5.4"},
      {0x7223, "1.2.840.113549.1.5.3"},
      {0x7224, "1.2.840.113549.1.5.3"},
      {0x7225, "1.2.840.113549.1.5.10"},
      {0x7226, "1.2.840.113549.1.5.11"},
      {0x7242, "1.2.840.113549.1.5.13"},
      {0x7252, "1.2.840.113549.1.5.12"},
  });
  return table;
}

}  // namespace

std::int32_t PublicKeyAlgorithmByOID(std::span<const std::uint8_t> oid) { return CodeOf(KeyTable(), oid); }

TBytes OIDByPublicKeyAlgorithm(std::int32_t code) {
  switch (code) {
    case alg::RSA:
      code = 0;
      break;
    case alg::DSA:
      code = 4;
      break;
    case alg::DH:
      code = 6;
      break;
    default:
      break;
  }
  return FirstOidOf(KeyTable(), code);
}

std::int32_t SignatureAlgorithmByOID(std::span<const std::uint8_t> oid) { return CodeOf(SignatureLookupTable(), oid); }

TBytes OIDBySignatureAlgorithm(std::int32_t code) {
  for (const auto& row : SignatureRows())
    if (row.Code == code) return row.Reverse ? OidFromText(row.Oids.front()) : TBytes{};
  return {};
}

std::int32_t HashAlgorithmOfSignature(std::int32_t code) {
  for (const auto& row : SignatureRows())
    if (row.Code == code) return row.Hash;
  return alg::Unknown;
}

std::int32_t NormalizePublicKeyAlgorithm(std::int32_t code) {
  if (code == 0 || code == 2 || code == 3 || (code >= 7 && code <= 13)) return alg::RSA;
  if (code == 4 || code == 5) return alg::DSA;
  if (code >= 15 && code <= 22) return alg::EC;
  if (code == 0xFFFF) return alg::Unknown;
  return code;
}

std::int32_t AlgorithmByOID(std::span<const std::uint8_t> oid, bool normalize) {
  const std::int32_t code = CodeOf(GeneralTable(), oid);
  return normalize ? NormalizePublicKeyAlgorithm(code) : code;
}

TBytes OIDByAlgorithm(std::int32_t code) {
  if (code == 23 || code == 24) return {};
  if (TBytes oid = FirstOidOf(KeyClassTable(), code); !oid.empty()) return oid;
  if (TBytes oid = FirstOidOf(GeneralTable(), code); !oid.empty()) return oid;
  return OIDBySignatureAlgorithm(code);
}

std::int32_t HashAlgorithmByOID(std::span<const std::uint8_t> oid) { return CodeOf(HashTable(), oid); }

TBytes OIDByHashAlgorithm(std::int32_t code) { return FirstOidOf(HashTable(), code); }

std::int32_t HashAlgorithmOfMAC(std::int32_t code) {
  switch (code) {
    case alg::HMACSHA1:
      return alg::SHA1;
    case alg::HMACSHA224:
      return alg::SHA224;
    case alg::HMACSHA256:
      return alg::SHA256;
    case alg::HMACSHA384:
      return alg::SHA384;
    case alg::HMACSHA512:
      return alg::SHA512;
    case alg::HMACMD5:
      return alg::MD5;
    case alg::HMACRIPEMD160:
      return alg::RIPEMD160;
    default:
      return alg::Unknown;
  }
}

std::int32_t HashAlgorithmDigestBits(std::int32_t code) {
  if (IsMACAlgorithm(code)) {
    switch (code) {
      case alg::UMAC32:
        return 32;
      case alg::UMAC64:
        return 64;
      case alg::UMAC96:
        return 96;
      case alg::UMAC128:
        return 128;
      case alg::GOST28147MAC:
        return 32;
      default:
        code = HashAlgorithmOfMAC(code);
    }
  }
  switch (code) {
    case alg::MD2:
    case alg::MD4:
    case alg::MD5:
      return 128;
    case alg::SHA1:
    case alg::RIPEMD160:
      return 160;
    case alg::SHA224:
      return 224;
    case alg::SHA256:
    case alg::GOST3411:
      return 256;
    case alg::SSLHash:
      return 288;  // MD5 and SHA-1 side by side
    case alg::SHA384:
      return 384;
    case alg::SHA512:
      return 512;
    default:
      return -1;
  }
}

std::int32_t PBEAlgorithmByOID(std::span<const std::uint8_t> oid) { return CodeOf(PBETable(), oid); }

TBytes OIDByPBEAlgorithm(std::int32_t code) { return FirstOidOf(PBETable(), code); }

}  // namespace token::asn1
