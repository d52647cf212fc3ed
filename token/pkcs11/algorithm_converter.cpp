#include "token/pkcs11/algorithm_converter.h"

#include "token/asn1/algorithm_codes.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
using asn1::IsHashAlgorithm;
using asn1::IsMACAlgorithm;
using asn1::IsPublicKeyAlgorithm;
using asn1::IsSymmetricAlgorithm;

constexpr int kNone = alg::Unknown;
constexpr int kCBC = 2;
constexpr int kECB = 5;

// A block cipher's family: key generation, then ECB, CBC and CBC with padding.
void AddBlockCipher(std::vector<TPKCS11AlgorithmInfo>& rows, CK_MECHANISM_TYPE base, CK_MECHANISM_TYPE keyGen,
                    CK_KEY_TYPE keyType, int algorithm) {
  rows.push_back({keyGen, keyType, algorithm, kNone, 0, 0, muGenerate});
  rows.push_back({base + 1, keyType, algorithm, kNone, 0, kECB, muEncrypt | muWrap});
  rows.push_back({base + 2, keyType, algorithm, kNone, 0, kCBC, muEncrypt | muWrap});
  rows.push_back({base + 5, keyType, algorithm, kNone, 1, kCBC, muEncrypt | muWrap});
}

}  // namespace

TPKCS11AlgorithmConverter::TPKCS11AlgorithmConverter() {
  auto& r = FRows;
  auto add = [&](CK_MECHANISM_TYPE mechanism, CK_KEY_TYPE keyType, int algorithm, int hash, unsigned usage) {
    r.push_back({mechanism, keyType, algorithm, hash, 0, 0, usage});
  };
  add(0x00, CKK_RSA, alg::RSA, kNone, muGenerate);
  add(0x01, CKK_RSA, alg::RSA, kNone, muEncrypt | muSign | muSignRecover | muWrap);
  add(0x03, CKK_RSA, alg::RSA, kNone, muEncrypt | muSign | muSignRecover | muWrap);
  add(0x04, CKK_RSA, alg::RSA, alg::MD2, muSign);
  add(0x05, CKK_RSA, alg::RSA, alg::MD5, muSign);
  add(0x06, CKK_RSA, alg::RSA, alg::SHA1, muSign);
  add(0x07, CKK_RSA, alg::RSA, kNone, muSign);
  add(0x08, CKK_RSA, alg::RSA, alg::RIPEMD160, muSign);
  add(0x40, CKK_RSA, alg::RSA, alg::SHA256, muSign);
  add(0x41, CKK_RSA, alg::RSA, alg::SHA384, muSign);
  add(0x42, CKK_RSA, alg::RSA, alg::SHA512, muSign);
  add(0x09, CKK_RSA, alg::RSA, kNone, muEncrypt | muWrap);
  add(0x0D, CKK_RSA, alg::RSA, kNone, muSign);
  add(0x0E, CKK_RSA, alg::RSA, alg::SHA1, muSign);
  add(0x43, CKK_RSA, alg::RSA, alg::SHA256, muSign);
  add(0x44, CKK_RSA, alg::RSA, alg::SHA384, muSign);
  add(0x45, CKK_RSA, alg::RSA, alg::SHA512, muSign);
  add(0x10, CKK_DSA, alg::DSA, kNone, muGenerate);
  add(0x11, CKK_DSA, alg::DSA, kNone, muSign);
  add(0x12, CKK_DSA, alg::DSA, kNone, muSign);
  add(0x20, CKK_DH, alg::DH, kNone, muGenerate);
  add(0x21, CKK_DH, alg::DH, kNone, muDerive);
  AddBlockCipher(r, 0x100, 0x100, CKK_RC2, alg::RC2);
  add(0x110, CKK_RC4, alg::RC4, kNone, muGenerate);
  add(0x111, CKK_RC4, alg::RC4, kNone, muEncrypt);
  AddBlockCipher(r, 0x120, 0x120, CKK_DES, alg::DES);
  AddBlockCipher(r, 0x131, 0x131, CKK_DES3, alg::TripleDES);
  add(0x200, kNoKeyType, alg::MD2, kNone, muDigest);
  add(0x210, kNoKeyType, alg::MD5, kNone, muDigest);
  add(0x220, kNoKeyType, alg::SHA1, kNone, muDigest);
  add(0x211, kNoKeyType, alg::HMACMD5, kNone, muSign);
  add(0x212, kNoKeyType, alg::HMACMD5, kNone, muSign);
  add(0x221, kNoKeyType, alg::HMACSHA1, kNone, muSign);
  add(0x222, kNoKeyType, alg::HMACSHA1, kNone, muSign);
  add(0x250, kNoKeyType, alg::SHA256, kNone, muDigest);
  add(0x260, kNoKeyType, alg::SHA384, kNone, muDigest);
  add(0x270, kNoKeyType, alg::SHA512, kNone, muDigest);
  add(0x251, kNoKeyType, alg::HMACSHA256, kNone, muSign);
  add(0x252, kNoKeyType, alg::HMACSHA256, kNone, muSign);
  add(0x261, kNoKeyType, alg::HMACSHA384, kNone, muSign);
  add(0x262, kNoKeyType, alg::HMACSHA384, kNone, muSign);
  add(0x271, kNoKeyType, alg::HMACSHA512, kNone, muSign);
  add(0x272, kNoKeyType, alg::HMACSHA512, kNone, muSign);
  add(0x240, kNoKeyType, alg::RIPEMD160, kNone, muDigest);
  AddBlockCipher(r, 0x320, 0x320, CKK_CAST128, alg::CAST128);
  AddBlockCipher(r, 0x340, 0x340, CKK_IDEA, alg::IDEA);
  add(0x350, CKK_GENERIC_SECRET, alg::GenericSecret, kNone, muGenerate);
  for (int algorithm : {alg::ECDSA, alg::EC}) {
    add(0x1040, CKK_EC, algorithm, kNone, muGenerate);
    add(0x1041, CKK_EC, algorithm, kNone, muSign);
    add(0x1042, CKK_EC, algorithm, kNone, muSign);
  }
  AddBlockCipher(r, 0x1080, 0x1080, CKK_AES, alg::AES128);
  add(0x2000, CKK_DSA, alg::DSA, kNone, muGenerate);
  add(0x2001, CKK_DH, alg::DH, kNone, muGenerate);
  add(0x1050, CKK_EC, alg::ECDH, kNone, muDerive);
  add(0x1051, CKK_EC, alg::ECDH, kNone, muDerive);
}

int TPKCS11AlgorithmConverter::FindMechanism(int algorithm, int mode, int padding, int operation) const {
  for (int i = 0; i < Count(); ++i) {
    const TPKCS11AlgorithmInfo& row = FRows[static_cast<std::size_t>(i)];
    if (row.Algorithm != algorithm) continue;
    if (IsSymmetricAlgorithm(algorithm)) {
      if (!(row.Mode == mode || (mode == 0 && row.Mode == kCBC))) continue;
      if ((mode == 0 || mode == kCBC) && row.Padding != padding) continue;
      if ((operation == opEncrypt || operation == opDecrypt) && (row.Usage & muEncrypt)) return i;
      if (operation == opGenerate && (row.Usage & muGenerate)) return i;
    } else if (IsPublicKeyAlgorithm(algorithm)) {
      if ((operation == opEncrypt || operation == opDecrypt) && (row.Usage & muEncrypt)) return i;
      if (operation >= 3 && operation <= 6 && (row.Usage & muSign)) return i;
      if (operation == opGenerate && (row.Usage & muGenerate)) return i;
      if (operation == opDerive && (row.Usage & (muDerive | muWrap | muEncrypt))) return i;
    } else if (IsHashAlgorithm(algorithm) || IsMACAlgorithm(algorithm)) {
      if (operation == opHash) return i;
    }
  }
  return -1;
}

void TPKCS11AlgorithmConverter::ListMechanisms(int algorithm, int mode, std::vector<int>& rows) const {
  for (int i = 0; i < Count(); ++i) {
    const TPKCS11AlgorithmInfo& row = FRows[static_cast<std::size_t>(i)];
    if (row.Algorithm != algorithm) continue;
    if (IsSymmetricAlgorithm(algorithm) && !(row.Mode == mode || (mode == 0 && row.Mode == kCBC))) continue;
    rows.push_back(i);
  }
}

int TPKCS11AlgorithmConverter::FindByHash(int algorithm, int hash) const {
  if (!IsPublicKeyAlgorithm(algorithm)) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TPKCS11AlgorithmInfo& row = FRows[static_cast<std::size_t>(i)];
    if (row.Algorithm == algorithm && (row.Usage & muSign) && row.Hash == hash) return i;
  }
  return -1;
}

const TPKCS11AlgorithmConverter& AlgorithmConverter() {
  static const TPKCS11AlgorithmConverter table;
  return table;
}

}  // namespace token::pkcs11
