// Feeds arbitrary bytes to every reader of outside key data in the crypto
// layer: RSA public and private keys (raw, SubjectPublicKeyInfo, PKCS#8,
// plain and under a passphrase, PEM, the XML key form), secret-key blobs,
// algorithm parameters that carry an IV, and the RC2 parameters.
#include <cstdint>
#include <span>
#include <string_view>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/base_error.h"
#include "token/crypto/builtin_key.h"
#include "token/crypto/private_key_protection.h"
#include "token/crypto/public_key_material.h"
#include "token/crypto/rc2.h"
#include "token/crypto/rsa_key_blobs.h"
#include "token/crypto/secret_key_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace token::crypto;
  const std::span<const std::uint8_t> input(data, size);
  (void)DecodeRSAPublicKey(input, true);
  (void)DecodeRSAPublicKey(input, false);
  (void)DecodeRSAPrivateKey(input);
  (void)ReadPKCS8(input);
  // A passphrase that doesn't fit is the one error these readers raise.
  try {
    (void)DecodePEM(input, "passphrase");
  } catch (const token::asn1::EBaseError&) {
  }
  try {
    if (IsEncryptedPKCS8(input)) (void)DecryptPKCS8(input, "passphrase");
  } catch (const token::asn1::EBaseError&) {
  }
  (void)RC2ReadParameters(input);
  for (std::int32_t algorithm : {token::asn1::alg::RC2, token::asn1::alg::AES128, token::asn1::alg::CAST128})
    (void)ReadParametersIV(algorithm, input);
  try {
    (void)ReadSecretKeyBlob(input);
  } catch (const token::asn1::EBaseError&) {
  }
  TRSAKeyMaterial material;
  material.Passphrase = "passphrase";
  try {
    material.LoadSecret(input);
  } catch (const token::asn1::EBaseError&) {
  }
  try {
    material.LoadPublic(input);
  } catch (const token::asn1::EBaseError&) {
  }
  try {
    material.LoadFromXML(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const token::asn1::EBaseError&) {
  }
  return 0;
}
