#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace token::asn1 {

using TBytes = std::vector<std::uint8_t>;

// Algorithm codes. The class of a code is (code & 0x7FFFFF00); the small
// codes 0..32 are certificate key and signature algorithms.
namespace alg {
constexpr std::int32_t Unknown = 0x7FFF;
constexpr std::int32_t ClassSymmetric = 0x7000, ClassHash = 0x7100, ClassPBE = 0x7200, ClassMAC = 0x7300,
                       ClassPublicKey = 0x7400;
constexpr std::int32_t RC4 = 0x7001, DES = 0x7002, TripleDES = 0x7003, RC2 = 0x7004, AES128 = 0x7005, AES192 = 0x7006,
                       AES256 = 0x7007, Identity = 0x700A, Blowfish = 0x7010, Twofish = 0x7011, Camellia = 0x7012,
                       Twofish128 = 0x7016, Twofish192 = 0x7017, Twofish256 = 0x7018, CAST128 = 0x7013, IDEA = 0x7014,
                       Serpent = 0x7015, Camellia128 = 0x7019, Camellia192 = 0x701A, Camellia256 = 0x701B,
                       Serpent128 = 0x701C, Serpent192 = 0x701D, Serpent256 = 0x701E, SEED = 0x7020, Rabbit = 0x7021,
                       GenericSecret = 0x7022, GOST28147 = 0x7023;
constexpr std::int32_t SHA1 = 0x7101, MD5 = 0x7102, MD2 = 0x7103, SHA256 = 0x7104, SHA384 = 0x7105, SHA512 = 0x7106,
                       SHA224 = 0x7107, MD4 = 0x7108, RIPEMD160 = 0x7109, SSLHash = 0x710B, GOST3411 = 0x710C;
constexpr std::int32_t HMACSHA1 = 0x7301, HMACSHA224 = 0x7302, HMACSHA256 = 0x7303, HMACSHA384 = 0x7304,
                       HMACSHA512 = 0x7305, HMACMD5 = 0x7306, HMACRIPEMD160 = 0x7307, GenericHMAC = 0x7308,
                       UMAC32 = 0x7310, UMAC64 = 0x7311, UMAC96 = 0x7312, UMAC128 = 0x7313, GOST28147MAC = 0x7314;
constexpr std::int32_t RSA = 0x7401, DSA = 0x7402, ElGamal = 0x7403, GOST3410_94 = 0x7404, EC = 0x7405, ECDSA = 0x7406,
                       DH = 0x7407, ECDH = 0x7409, GOST3410_2001 = 0x740A;
constexpr std::int32_t MGF1 = 0x201;
// Certificate key and signature algorithms.
constexpr std::int32_t CertRSA = 0, CertMD2WithRSA = 1, CertMD5WithRSA = 2, CertSHA1WithRSA = 3, CertDSA = 4,
                       CertDSAWithSHA1 = 5, CertDH = 6, CertSHA224WithRSA = 7, CertSHA256WithRSA = 8,
                       CertSHA384WithRSA = 9, CertSHA512WithRSA = 10, CertRSAPSS = 11, CertRSAOAEP = 12,
                       CertRIPEMD160WithRSA = 13, CertECDSAWithSHA1 = 15, CertECDSARecommended = 16,
                       CertECDSAWithSHA224 = 17, CertECDSAWithSHA256 = 18, CertECDSAWithSHA384 = 19,
                       CertECDSAWithSHA512 = 20, CertEC = 21, CertECDSASpecified = 22, CertGOST3410_94 = 23,
                       CertGOST3410_2001 = 24, CertGOST3411WithGOST3410_94 = 25, CertGOST3411WithGOST3410_2001 = 26;
}  // namespace alg

std::int32_t PublicKeyAlgorithmByOID(std::span<const std::uint8_t> oid);
TBytes OIDByPublicKeyAlgorithm(std::int32_t code);
std::int32_t SignatureAlgorithmByOID(std::span<const std::uint8_t> oid);
TBytes OIDBySignatureAlgorithm(std::int32_t code);
std::int32_t HashAlgorithmOfSignature(std::int32_t code);
std::int32_t NormalizePublicKeyAlgorithm(std::int32_t code);
std::int32_t AlgorithmByOID(std::span<const std::uint8_t> oid, bool normalize = false);
TBytes OIDByAlgorithm(std::int32_t code);
std::int32_t HashAlgorithmByOID(std::span<const std::uint8_t> oid);
TBytes OIDByHashAlgorithm(std::int32_t code);
std::int32_t HashAlgorithmOfMAC(std::int32_t code);
// Output size in bits of a hash or MAC algorithm, -1 when unknown.
std::int32_t HashAlgorithmDigestBits(std::int32_t code);
std::int32_t PBEAlgorithmByOID(std::span<const std::uint8_t> oid);
TBytes OIDByPBEAlgorithm(std::int32_t code);

constexpr bool IsSymmetricAlgorithm(std::int32_t code) { return (code & 0x7FFFFF00) == alg::ClassSymmetric; }
constexpr bool IsHashAlgorithm(std::int32_t code) { return (code & 0x7FFFFF00) == alg::ClassHash; }
constexpr bool IsMACAlgorithm(std::int32_t code) { return (code & 0x7FFFFF00) == alg::ClassMAC; }
constexpr bool IsPublicKeyAlgorithm(std::int32_t code) { return (code & 0x7FFFFF00) == alg::ClassPublicKey; }

}  // namespace token::asn1
