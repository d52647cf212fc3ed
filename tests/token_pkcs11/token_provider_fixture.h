#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/pkcs11/cert_storage.h"
#include "token/pkcs11/crypto_key.h"
#include "token/pkcs11/crypto_provider.h"

namespace token::pkcs11::testing_support {

inline int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The text of what the action throws, empty when it throws nothing.
inline std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// A logged-in session on the stand-in token and its own provider, as the
// token storage sets them up.
class TokenProvider : public ::testing::Test {
 protected:
  void Open(bool readOnly = true) {
    Storage.SetDLLName(harrowkey_test::ModulePath());
    Storage.Open();
    Session = &Storage.OpenSession(0, readOnly);
    Session->Login(CKU_USER, "12345678");
    Provider = dynamic_cast<TPKCS11CryptoProvider*>(Session->CryptoProvider());
    ASSERT_NE(Provider, nullptr);
  }
  // A new RSA key of the provider bound to the built-in key's object, the way
  // the storage binds it.
  TPKCS11CryptoKey& BoundKey(CK_OBJECT_HANDLE handle) {
    auto& key = *static_cast<TPKCS11CryptoKey*>(Provider->CreateKey(asn1::alg::RSA, 0, nullptr));
    key.SetKeyProp(crypto::prop::PKCS11KeyHandleProp, crypto::IntegerValue(static_cast<std::int32_t>(handle)));
    return key;
  }
  TPKCS11CryptoKey& PrivateKey() {
    Storage.GetCertificate(0);  // links the certificate's keys
    return BoundKey(Storage.Entry(0).PrivateKeyHandle);
  }
  TPKCS11CryptoKey& PublicKey() {
    Storage.GetCertificate(0);
    return BoundKey(Storage.Entry(0).PublicKeyHandle);
  }
  crypto::TPropertyList Params(std::int32_t hash, bool inputIsHash = false) {
    crypto::TPropertyList list;
    crypto::AddProp(list, crypto::prop::HashAlgorithmProp, asn1::OIDByHashAlgorithm(hash));
    crypto::AddProp(list, crypto::prop::InputIsHashProp, crypto::BooleanValue(inputIsHash));
    crypto::AddProp(list, crypto::prop::UseAlgorithmPrefixProp, crypto::BooleanValue(true));
    return list;
  }

  harrowkey_test::TTokenSettings Settings;
  TPKCS11CertStorage Storage;
  TPKCS11SessionInfo* Session = nullptr;
  TPKCS11CryptoProvider* Provider = nullptr;
};

}  // namespace token::pkcs11::testing_support
