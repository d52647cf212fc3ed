/*
 * Gives each algorithm a number and sorts the numbers into four classes by masking off the low
 * byte. The four predicates at the end compare that masked value with 0x7000, 0x7100, 0x7300 or
 * 0x7400, so a new code must be numbered inside the block of its class to be recognised.
 */
#pragma once

// The algorithm codes that the token layer maps PKCS#11 mechanisms and key
// types to. They are the codes of the library's algorithm tables; the class
// of a code is (code & 0x7FFFFF00).

namespace token::pkcs11 {

inline constexpr int kAlgRC4 = 0x7001;
inline constexpr int kAlgDES = 0x7002;
inline constexpr int kAlg3DES = 0x7003;
inline constexpr int kAlgRC2 = 0x7004;
inline constexpr int kAlgAES128 = 0x7005;
inline constexpr int kAlgBlowfish = 0x7010;
inline constexpr int kAlgTwofish = 0x7011;
inline constexpr int kAlgCAST128 = 0x7013;
inline constexpr int kAlgIDEA = 0x7014;
inline constexpr int kAlgGenericSecret = 0x7022;
inline constexpr int kAlgSHA1 = 0x7101;
inline constexpr int kAlgMD5 = 0x7102;
inline constexpr int kAlgMD2 = 0x7103;
inline constexpr int kAlgSHA256 = 0x7104;
inline constexpr int kAlgSHA384 = 0x7105;
inline constexpr int kAlgSHA512 = 0x7106;
inline constexpr int kAlgRIPEMD160 = 0x7109;
inline constexpr int kAlgHMACSHA1 = 0x7301;
inline constexpr int kAlgHMACSHA256 = 0x7303;
inline constexpr int kAlgHMACSHA384 = 0x7304;
inline constexpr int kAlgHMACSHA512 = 0x7305;
inline constexpr int kAlgHMACMD5 = 0x7306;
inline constexpr int kAlgRSA = 0x7401;
inline constexpr int kAlgDSA = 0x7402;
inline constexpr int kAlgEC = 0x7405;
inline constexpr int kAlgECDSA = 0x7406;
inline constexpr int kAlgDH = 0x7407;
inline constexpr int kAlgECDH = 0x7409;
// Its class is 0x7F00, which none of the four predicates accepts, so an unknown algorithm counts
// as neither cipher, hash, MAC nor public key.
inline constexpr int kAlgUnknown = 0x7FFF;

// For example, 0x7303 & 0x7FFFFF00 gives 0x7300, so the code counts as a MAC; 0x7022 gives 0x7000
// and counts as symmetric.
inline constexpr int AlgorithmClass(int code) { return code & 0x7FFFFF00; }
inline constexpr bool IsSymmetricAlgorithm(int code) { return AlgorithmClass(code) == 0x7000; }
inline constexpr bool IsHashAlgorithm(int code) { return AlgorithmClass(code) == 0x7100; }
inline constexpr bool IsMACAlgorithm(int code) { return AlgorithmClass(code) == 0x7300; }
inline constexpr bool IsPublicKeyAlgorithm(int code) { return AlgorithmClass(code) == 0x7400; }

}  // namespace token::pkcs11
