/*
 * Builds a fixed table that pairs PKCS#11 mechanisms with algorithm codes, and searches it from
 * the front. The constructor fills the rows once, and the searches return row indexes that Row()
 * turns back into mechanisms. The first fitting row wins, so the order in which rows are added
 * decides which mechanism is used. The class of the algorithm code decides which of mode, padding,
 * usage and hash a search looks at. Callers share one constant table through AlgorithmConverter().
 */
#include "token/pkcs11/algorithm_converter.h"

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_codes.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
using asn1::IsHashAlgorithm;
using asn1::IsMACAlgorithm;
using asn1::IsPublicKeyAlgorithm;
using asn1::IsSymmetricAlgorithm;

// Fills the Hash column of rows that name no digest. FindByHash can be asked for this value too:
// with RSA it stops at CKM_RSA_PKCS, the first signing row without a hash.
constexpr int kNone = alg::Unknown;
// The provider layer's mode codes, with which contexts look rows up.
constexpr int kCBC = crypto::mode::CBC;
constexpr int kECB = crypto::mode::ECB;

// A block cipher's family: key generation, then ECB, CBC and CBC with padding.
void AddBlockCipher(std::vector<TPKCS11AlgorithmInfo>& rows, CK_MECHANISM_TYPE keyGen, CK_MECHANISM_TYPE ecb,
                    CK_MECHANISM_TYPE cbc, CK_MECHANISM_TYPE cbcPad, CK_KEY_TYPE keyType, int algorithm) {
  // The key generation row has mode 0 and padding 0, so FindMechanism reaches it only when it is
  // asked with those two values.
  rows.push_back({keyGen, keyType, algorithm, kNone, 0, 0, muGenerate});
  rows.push_back({ecb, keyType, algorithm, kNone, 0, kECB, muEncrypt | muWrap});
  rows.push_back({cbc, keyType, algorithm, kNone, 0, kCBC, muEncrypt | muWrap});
  // Differs from the row before only in padding 1 and the mechanism; the padding test in
  // FindMechanism is what tells the two CBC rows apart.
  rows.push_back({cbcPad, keyType, algorithm, kNone, 1, kCBC, muEncrypt | muWrap});
}

}  // namespace

TPKCS11AlgorithmConverter::TPKCS11AlgorithmConverter() {
  auto& r = FRows;
  // Rows added this way have padding 0 and mode 0. That suits RC4, which has no block mode, and
  // the public-key, digest and MAC rows, whose searches don't look at these fields.
  auto add = [&](CK_MECHANISM_TYPE mechanism, CK_KEY_TYPE keyType, int algorithm, int hash, unsigned usage) {
    r.push_back({mechanism, keyType, algorithm, hash, 0, 0, usage});
  };
  add(CKM_RSA_PKCS_KEY_PAIR_GEN, CKK_RSA, alg::RSA, kNone, muGenerate);
  add(CKM_RSA_PKCS, CKK_RSA, alg::RSA, kNone, muEncrypt | muSign | muSignRecover | muWrap);
  add(CKM_RSA_X_509, CKK_RSA, alg::RSA, kNone, muEncrypt | muSign | muSignRecover | muWrap);
  add(CKM_MD2_RSA_PKCS, CKK_RSA, alg::RSA, alg::MD2, muSign);
  add(CKM_MD5_RSA_PKCS, CKK_RSA, alg::RSA, alg::MD5, muSign);
  add(CKM_SHA1_RSA_PKCS, CKK_RSA, alg::RSA, alg::SHA1, muSign);
  add(CKM_RIPEMD128_RSA_PKCS, CKK_RSA, alg::RSA, kNone, muSign);
  add(CKM_RIPEMD160_RSA_PKCS, CKK_RSA, alg::RSA, alg::RIPEMD160, muSign);
  add(CKM_SHA256_RSA_PKCS, CKK_RSA, alg::RSA, alg::SHA256, muSign);
  add(CKM_SHA384_RSA_PKCS, CKK_RSA, alg::RSA, alg::SHA384, muSign);
  add(CKM_SHA512_RSA_PKCS, CKK_RSA, alg::RSA, alg::SHA512, muSign);
  add(CKM_RSA_PKCS_OAEP, CKK_RSA, alg::RSA, kNone, muEncrypt | muWrap);
  add(CKM_RSA_PKCS_PSS, CKK_RSA, alg::RSA, kNone, muSign);
  add(CKM_SHA1_RSA_PKCS_PSS, CKK_RSA, alg::RSA, alg::SHA1, muSign);
  add(CKM_SHA256_RSA_PKCS_PSS, CKK_RSA, alg::RSA, alg::SHA256, muSign);
  add(CKM_SHA384_RSA_PKCS_PSS, CKK_RSA, alg::RSA, alg::SHA384, muSign);
  add(CKM_SHA512_RSA_PKCS_PSS, CKK_RSA, alg::RSA, alg::SHA512, muSign);
  add(CKM_DSA_KEY_PAIR_GEN, CKK_DSA, alg::DSA, kNone, muGenerate);
  add(CKM_DSA, CKK_DSA, alg::DSA, kNone, muSign);
  add(CKM_DSA_SHA1, CKK_DSA, alg::DSA, kNone, muSign);
  add(CKM_DH_PKCS_KEY_PAIR_GEN, CKK_DH, alg::DH, kNone, muGenerate);
  add(CKM_DH_PKCS_DERIVE, CKK_DH, alg::DH, kNone, muDerive);
  AddBlockCipher(r, CKM_RC2_KEY_GEN, CKM_RC2_ECB, CKM_RC2_CBC, CKM_RC2_CBC_PAD, CKK_RC2, alg::RC2);
  add(CKM_RC4_KEY_GEN, CKK_RC4, alg::RC4, kNone, muGenerate);
  add(CKM_RC4, CKK_RC4, alg::RC4, kNone, muEncrypt);
  AddBlockCipher(r, CKM_DES_KEY_GEN, CKM_DES_ECB, CKM_DES_CBC, CKM_DES_CBC_PAD, CKK_DES, alg::DES);
  AddBlockCipher(r, CKM_DES3_KEY_GEN, CKM_DES3_ECB, CKM_DES3_CBC, CKM_DES3_CBC_PAD, CKK_DES3, alg::TripleDES);
  add(CKM_MD2, kNoKeyType, alg::MD2, kNone, muDigest);
  add(CKM_MD5, kNoKeyType, alg::MD5, kNone, muDigest);
  add(CKM_SHA_1, kNoKeyType, alg::SHA1, kNone, muDigest);
  add(CKM_MD5_HMAC, kNoKeyType, alg::HMACMD5, kNone, muSign);
  add(CKM_MD5_HMAC_GENERAL, kNoKeyType, alg::HMACMD5, kNone, muSign);
  add(CKM_SHA_1_HMAC, kNoKeyType, alg::HMACSHA1, kNone, muSign);
  add(CKM_SHA_1_HMAC_GENERAL, kNoKeyType, alg::HMACSHA1, kNone, muSign);
  add(CKM_SHA256, kNoKeyType, alg::SHA256, kNone, muDigest);
  add(CKM_SHA384, kNoKeyType, alg::SHA384, kNone, muDigest);
  add(CKM_SHA512, kNoKeyType, alg::SHA512, kNone, muDigest);
  add(CKM_SHA256_HMAC, kNoKeyType, alg::HMACSHA256, kNone, muSign);
  add(CKM_SHA256_HMAC_GENERAL, kNoKeyType, alg::HMACSHA256, kNone, muSign);
  add(CKM_SHA384_HMAC, kNoKeyType, alg::HMACSHA384, kNone, muSign);
  add(CKM_SHA384_HMAC_GENERAL, kNoKeyType, alg::HMACSHA384, kNone, muSign);
  add(CKM_SHA512_HMAC, kNoKeyType, alg::HMACSHA512, kNone, muSign);
  add(CKM_SHA512_HMAC_GENERAL, kNoKeyType, alg::HMACSHA512, kNone, muSign);
  add(CKM_RIPEMD160, kNoKeyType, alg::RIPEMD160, kNone, muDigest);
  AddBlockCipher(r, CKM_CAST128_KEY_GEN, CKM_CAST128_ECB, CKM_CAST128_CBC, CKM_CAST128_CBC_PAD, CKK_CAST128,
                 alg::CAST128);
  AddBlockCipher(r, CKM_IDEA_KEY_GEN, CKM_IDEA_ECB, CKM_IDEA_CBC, CKM_IDEA_CBC_PAD, CKK_IDEA, alg::IDEA);
  add(CKM_GENERIC_SECRET_KEY_GEN, CKK_GENERIC_SECRET, alg::GenericSecret, kNone, muGenerate);
  // Searches compare algorithm codes exactly, so the EC mechanisms are listed once for each of the
  // two codes. A search for either then finds its own rows.
  for (int algorithm : {alg::ECDSA, alg::EC}) {
    add(CKM_EC_KEY_PAIR_GEN, CKK_EC, algorithm, kNone, muGenerate);
    add(CKM_ECDSA, CKK_EC, algorithm, kNone, muSign);
    add(CKM_ECDSA_SHA1, CKK_EC, algorithm, kNone, muSign);
  }
  AddBlockCipher(r, CKM_AES_KEY_GEN, CKM_AES_ECB, CKM_AES_CBC, CKM_AES_CBC_PAD, CKK_AES, alg::AES128);
  add(CKM_DSA_PARAMETER_GEN, CKK_DSA, alg::DSA, kNone, muGenerate);
  add(CKM_DH_PKCS_PARAMETER_GEN, CKK_DH, alg::DH, kNone, muGenerate);
  add(CKM_ECDH1_DERIVE, CKK_EC, alg::ECDH, kNone, muDerive);
  add(CKM_ECDH1_COFACTOR_DERIVE, CKK_EC, alg::ECDH, kNone, muDerive);
}

// Walks the rows in table order and returns the first whose algorithm matches and which passes the
// tests of its class. An algorithm outside the four classes, such as the unknown code, ends at -1.
int TPKCS11AlgorithmConverter::FindMechanism(int algorithm, int mode, int padding, int operation) const {
  for (int i = 0; i < Count(); ++i) {
    const TPKCS11AlgorithmInfo& row = FRows[static_cast<std::size_t>(i)];
    if (row.Algorithm != algorithm) continue;
    if (IsSymmetricAlgorithm(algorithm)) {
      // Mode 0 leaves the choice open and accepts rows of mode 0 or CBC, never ECB. For AES with
      // mode 0, padding 1 and opEncrypt, the generation row and plain CBC fail on padding and ECB
      // fails on mode, so CKM_AES_CBC_PAD is returned.
      if (!(row.Mode == mode || (mode == 0 && row.Mode == kCBC))) continue;
      // With ECB the padding argument is ignored, since the table has one ECB row for each block
      // cipher and it carries padding 0.
      if ((mode == 0 || mode == kCBC) && row.Padding != padding) continue;
      if ((operation == opEncrypt || operation == opDecrypt) && (row.Usage & muEncrypt)) return i;
      if (operation == opGenerate && (row.Usage & muGenerate)) return i;
    } else if (IsPublicKeyAlgorithm(algorithm)) {
      if ((operation == opEncrypt || operation == opDecrypt) && (row.Usage & muEncrypt)) return i;
      // The range takes in opSign (4) and opVerify (6); one muSign flag serves both directions.
      if (operation >= 3 && operation <= 6 && (row.Usage & muSign)) return i;
      if (operation == opGenerate && (row.Usage & muGenerate)) return i;
      // Rows that can wrap or encrypt count for derivation as well. RSA with opDerive therefore
      // gives CKM_RSA_PKCS, while DH gives CKM_DH_PKCS_DERIVE.
      if (operation == opDerive && (row.Usage & (muDerive | muWrap | muEncrypt))) return i;
    } else if (IsHashAlgorithm(algorithm) || IsMACAlgorithm(algorithm)) {
      // Usage isn't looked at here: MAC rows are marked muSign, yet they are found with opHash and
      // not with opSign. For HMAC-SHA1 the plain mechanism comes before its _GENERAL form and is
      // the one returned.
      if (operation == opHash) return i;
    }
  }
  return -1;
}

// Neither usage nor padding narrows the list. AES with mode 0 gives the generation, CBC and
// CBC_PAD rows but not ECB. What the vector already holds is kept.
void TPKCS11AlgorithmConverter::ListMechanisms(int algorithm, int mode, std::vector<int>& rows) const {
  for (int i = 0; i < Count(); ++i) {
    const TPKCS11AlgorithmInfo& row = FRows[static_cast<std::size_t>(i)];
    if (row.Algorithm != algorithm) continue;
    if (IsSymmetricAlgorithm(algorithm) && !(row.Mode == mode || (mode == 0 && row.Mode == kCBC))) continue;
    rows.push_back(i);
  }
}

// For RSA with SHA-256 the answer is CKM_SHA256_RSA_PKCS, because the PKCS#1 rows stand before the
// PSS rows with the same hashes. Moving them would change the signature scheme callers get.
int TPKCS11AlgorithmConverter::FindByHash(int algorithm, int hash) const {
  if (!IsPublicKeyAlgorithm(algorithm)) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TPKCS11AlgorithmInfo& row = FRows[static_cast<std::size_t>(i)];
    if (row.Algorithm == algorithm && (row.Usage & muSign) && row.Hash == hash) return i;
  }
  return -1;
}

const TPKCS11AlgorithmConverter& AlgorithmConverter() {
  // C++ runs the initialiser of a local static once even when several threads arrive together, so
  // readers of the constant table need no lock.
  static const TPKCS11AlgorithmConverter table;
  return table;
}

}  // namespace token::pkcs11
