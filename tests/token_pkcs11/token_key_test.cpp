/*
 * Exercises the provider's key and context objects against a token session, then the conversion of
 * signatures between DER and the token's form. A fixture test calls Open first, makes keys through
 * the provider, and binds them to token objects by handle properties or fills them by import.
 * Results are checked from two sides: what the key object reports, and what the token holds when
 * its attributes are read directly by handle. Refusals are checked by their exact message text.
 * The signature test at the end needs neither token nor fixture.
 */
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "tests/support/test_data.h"
#include "tests/token_pkcs11/token_provider_fixture.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/pkcs11/attribute_list.h"
#include "token/pkcs11/attributes.h"
#include "token/pkcs11/crypto_context.h"
#include "token/pkcs11/crypto_key.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/crypto_signatures.h"
#include "token/pkcs11/ec_curves.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/token_properties.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
namespace prop = crypto::prop;
using crypto::TBytes;
using testing_support::Message;
using testing_support::TokenProvider;

// Handles travel as 32-bit integer properties, so a handle has to fit in 32 bits to arrive
// unchanged.
TBytes HandleValue(CK_ULONG handle) { return crypto::IntegerValue(static_cast<std::int32_t>(handle)); }

TBytes Joined(TBytes head, const TBytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class TokenKeys : public TokenProvider {
 protected:
  // The cast is unchecked and relies on this provider creating TPKCS11CryptoKey objects. Callers
  // get a plain reference and must not delete the key themselves; DeleteKey of the provider does
  // that.
  TPKCS11CryptoKey& NewKey(std::int32_t algorithm) {
    return *static_cast<TPKCS11CryptoKey*>(Provider->CreateKey(algorithm, 0, nullptr));
  }
  // Reads past the key object straight from the token, so a test sees what was stored there and
  // not what the key remembers.
  TBytes Attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
    return TPKCS11Utils::GetAttributeDef(Session->Module(), Session->Handle(), object, type);
  }
  // The default is all ones, which equals none of the classes or key types compared here, so a
  // missing attribute fails the check.
  CK_ULONG Number(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
    return TPKCS11Utils::GetULongAttribute(Session->Module(), Session->Handle(), object, type, ~CK_ULONG{0});
  }
  // Exports in two calls: a null buffer asks for the size, then the blob is written. The final
  // resize follows the size reported by the second call, which may be smaller than the first
  // answer.
  static TBytes Exported(TPKCS11CryptoKey& key) {
    std::int32_t size = 0;
    key.ExportPublic(nullptr, size, nullptr);
    TBytes blob(static_cast<std::size_t>(size));
    key.ExportPublic(blob.data(), size, nullptr);
    blob.resize(static_cast<std::size_t>(size));
    return blob;
  }
};

// The storage binds a key by properties; the key reads the token once it
// knows both its session and its object, and exports what openssl reads.
TEST_F(TokenKeys, ReadTheTokenOnceSessionAndObjectAreKnown) {
  Open();
  Storage.GetCertificate(0);
  const CK_OBJECT_HANDLE privateHandle = Storage.Entry(0).PrivateKeyHandle;
  TPKCS11CryptoKey& key = NewKey(alg::RSA);
  // With zero as the session handle the object handle alone is not enough to read anything, so
  // GetBits answers 0. Setting the real session afterwards completes the pair, and the size
  // becomes 2048.
  key.SetKeyProp(prop::PKCS11SessionHandleProp, HandleValue(0));
  key.SetKeyProp(prop::PKCS11KeyHandleProp, HandleValue(privateHandle));
  EXPECT_EQ(key.GetBits(), 0);
  key.SetKeyProp(prop::PKCS11SessionHandleProp, HandleValue(Session->Handle()));
  EXPECT_EQ(key.GetBits(), 2048);
  EXPECT_EQ(Exported(key), test_support::ReadTestData("token_pkcs11/token_cert_spki.der"));
  // Too short on purpose: the modulus of a 2048-bit key alone takes 256 bytes.
  std::uint8_t room[200];
  std::int32_t size = sizeof room;
  EXPECT_EQ(Message([&] { key.ExportPublic(room, size, nullptr); }), "Buffer is too small");
  const TBytes id = key.GetKeyProp(tokenprop::PKCS11IDProp, {});
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(id, Attribute(privateHandle, CKA_ID));

  // A bare RSAPublicKey is read only with the raw flag on.
  const TBytes bare = Storage.GetCertificate(0).PublicKey();
  TPKCS11CryptoKey& wrongForm = NewKey(alg::RSA);
  wrongForm.ImportPublic(bare, nullptr);
  // The import without the flag does not throw but leaves the key without values. The one-byte
  // default {0} tells the cases apart: an empty answer means the property was answered, not that
  // the default came back.
  EXPECT_TRUE(wrongForm.GetKeyProp(prop::RSAModulusProp, {0}).empty());
  EXPECT_TRUE(wrongForm.GetKeyProp(prop::RSAPublicExponentProp, {0}).empty());
  TPKCS11CryptoKey& imported = NewKey(alg::RSA);
  // The flag has to be set before the import, since it decides how the bytes are parsed.
  imported.SetKeyProp(prop::RSARawKeyProp, crypto::BooleanValue(true));
  imported.ImportPublic(bare, nullptr);
  EXPECT_TRUE(imported.PublicInMemory());
  EXPECT_TRUE(imported.GetIsPublic());
  EXPECT_EQ(imported.GetBits(), 2048);
  EXPECT_EQ(imported.GetKeyProp(prop::RSAModulusProp, {}), key.GetKeyProp(prop::RSAModulusProp, {}));
  // Public keys compare by their values; a token private key cannot be compared.
  EXPECT_TRUE(imported.Equals(PublicKey(), false, nullptr));
  EXPECT_EQ(Message([&] { imported.Equals(key, false, nullptr); }), "Failed to export secret key");
}

TEST_F(TokenKeys, RefuseWhatTheyCannotDo) {
  Open(false);
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  Provider->TokenOptions().UseSymmetricAlgorithms = true;
  Provider->TokenOptions().UseHashAlgorithms = true;
  TPKCS11CryptoKey& rsa = PrivateKey();
  TPKCS11CryptoKey& empty = NewKey(alg::RSA);
  // This key is bound to the certificate object, so asking it for a public key to operate with
  // must fail on the object's class.
  TPKCS11CryptoKey& onCertificate = BoundKey(Storage.Entry(0).Handle);
  // Algorithm and object disagree here: the key claims to be a generic secret while its handle
  // names an RSA private key. GetValue and TypedSecretFor have to notice this from the object.
  TPKCS11CryptoKey& secretOnPrivate = NewKey(alg::GenericSecret);
  secretOnPrivate.SetKeyProp(prop::PKCS11KeyHandleProp, HandleValue(Storage.Entry(0).PrivateKeyHandle));
  // Forces ImportPublic to create a token object where it would otherwise keep the values in
  // memory. A second import into the same key is then refused.
  crypto::TPropertyList forced;
  crypto::AddProp(forced, tokenprop::PKCS11ForceObjectCreationProp, crypto::BooleanValue(true));
  TPKCS11CryptoKey& withObject = NewKey(alg::RSA);
  withObject.SetKeyProp(prop::RSARawKeyProp, crypto::BooleanValue(true));
  withObject.ImportPublic(Storage.GetCertificate(0).PublicKey(), &forced);
  ASSERT_NE(withObject.PublicHandle(), 0u);
  // An EC private key reduced to version 1 (02 01 01) and the one-byte secret 07 (04 01 07),
  // without curve or public point. The RSA key refuses it for already having an object, the ECDSA
  // key for its content.
  const TBytes noPoint = {0x30, 0x06, 0x02, 0x01, 0x01, 0x04, 0x01, 0x07};
  std::uint8_t room[4];
  std::int32_t size = sizeof room;
  // The actions run later, in this order, and share the keys above. A case that changed a key
  // would alter the outcome of the cases after it.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { rsa.GetMode(); }, "Feature not available"},
      {[&] { rsa.ChangeAlgorithm(alg::DSA); }, "Feature not available"},
      {[&] { NewKey(alg::DH).Generate(512, nullptr, {}); }, "Feature not available"},
      {[&] { rsa.PrepareForSigning(false); }, "Unsupported feature"},
      {[&] { rsa.GetValue(); }, "Cannot access value for a non-symmetric key algorithm"},
      {[&] { secretOnPrivate.GetValue(); }, "Object is not a secret key"},
      {[&] { secretOnPrivate.TypedSecretFor(alg::AES128, 2); }, "Object is not a generic secret key"},
      {[&] { NewKey(alg::SHA256).SetValue(TBytes(16, 1)); },
       "Unsupported algorithm (" + std::to_string(alg::SHA256) + ")"},
      {[&] { onCertificate.PublicKeyForOperation(); }, "Object is not a private key"},
      {[&] { withObject.ImportPublic(Storage.GetCertificate(0).PublicKey(), &forced); },
       "Cannot import public key to an existing key object"},
      {[&] { rsa.ImportSecret(noPoint, nullptr); }, "Cannot import secret key to an existing key object"},
      {[&] {
         // The bytes are the DER integer 5, the same form in which a DSA public value is imported
         // further down; for DH it is refused.
         NewKey(alg::DH).ImportPublic(TBytes{2, 1, 5}, &forced);
       },
       "Unsupported public key format"},
      {[&] { NewKey(alg::ECDSA).ImportSecret(noPoint, nullptr); }, "Invalid secret key"},
      {[&] { rsa.ExportPublic(room, size, nullptr); }, "Buffer is too small"},
      {[&] { rsa.MakePersistent(); }, "Object is already persistent"},
      {[&] { empty.MakePersistent(); }, "Key material has not been initialized"},
      {[&] { Provider->SignInit(alg::RSA, nullptr, true, nullptr, {}); }, "Unsupported operation"},
  };
  // Message gives an empty text when nothing is thrown, so an action that succeeds by mistake
  // fails here as well.
  for (const auto& [action, text] : cases) EXPECT_EQ(Message(action), text);
  // Public values and ID stay over a reset; handles and session go.
  rsa.Reset();
  EXPECT_EQ(rsa.PrivateHandle(), 0u);
  EXPECT_EQ(rsa.SessionHandle(), 0u);
  EXPECT_EQ(rsa.GetAlgorithm(), alg::Unknown);
  // The modulus must come from memory now, as the key has neither a session nor a handle to read
  // the token with.
  EXPECT_FALSE(rsa.GetKeyProp(prop::RSAModulusProp, {}).empty());
}

// A DSA or EC public key kept in memory still reports and exports its values,
// and the token object an operation makes of it carries them.
TEST_F(TokenKeys, KeepDsaAndEcPublicValuesInMemory) {
  Open(false);
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  // Values only stored and passed on, so they need not form a group.
  const TBytes p(128, 0xC5), q(20, 0x9B), g(128, 0x27);
  // The public value blob carries y alone, so the group has to come with it as properties.
  crypto::TPropertyList domain;
  crypto::AddProp(domain, tokenprop::DSAPProp, p);
  crypto::AddProp(domain, tokenprop::DSAQProp, q);
  crypto::AddProp(domain, tokenprop::DSAGProp, g);
  // The DER integer 0x81: the zero byte keeps the number positive because 0x81 has its high bit
  // set. The token gets the bare number without it, as the CKA_VALUE check below shows.
  const TBytes y = {0x02, 0x02, 0x00, 0x81};
  TPKCS11CryptoKey& dsa = NewKey(alg::DSA);
  dsa.ImportPublic(y, &domain);
  EXPECT_TRUE(dsa.PublicInMemory());
  // The size follows from the prime, 128 bytes * 8 = 1024, and not from the four-byte public
  // value.
  EXPECT_EQ(dsa.GetBits(), 1024);
  EXPECT_EQ(Exported(dsa), y);
  // A buffer of exactly the needed size must be accepted; only a smaller one is refused.
  std::int32_t exact = static_cast<std::int32_t>(y.size());
  TBytes room(y.size());
  dsa.ExportPublic(room.data(), exact, nullptr);
  EXPECT_EQ(exact, 4);
  // This call creates the token object and returns the key itself. It has to come before the
  // attribute reads, which need the public handle it sets.
  ASSERT_EQ(dsa.PublicKeyForOperation(), &dsa);
  EXPECT_EQ(Attribute(dsa.PublicHandle(), CKA_PRIME), p);
  EXPECT_EQ(Attribute(dsa.PublicHandle(), CKA_VALUE), TBytes{0x81});

  const TBytes curve = asn1::OidFromText("1.2.840.10045.3.1.7");
  const TBytes point = test_support::ReadTestData("token_pkcs11/ec_point.bin");
  crypto::TPropertyList named;
  crypto::AddProp(named, prop::ECCurveProp, curve);
  TPKCS11CryptoKey& ec = NewKey(alg::ECDSA);
  ec.ImportPublic(point, &named);
  EXPECT_EQ(ec.GetBits(), 256);
  EXPECT_EQ(Exported(ec), point);
  ASSERT_EQ(ec.PublicKeyForOperation(), &ec);
  EXPECT_EQ(Attribute(ec.PublicHandle(), CKA_EC_PARAMS), CurveAsDerOid(curve));
  // The token stores the point wrapped in a DER octet string: tag 04, then length 0x41 = 65 for
  // one form byte and two coordinates of 32 bytes. This 04 is separate from the form byte at the
  // start of the point.
  EXPECT_EQ(Attribute(ec.PublicHandle(), CKA_EC_POINT), Joined({0x04, 0x41}, point));
  // A curve outside the directory has no size.
  ec.SetKeyProp(prop::ECCurveProp, asn1::OidFromText("1.2.3.4"));
  // The size is looked up from the current curve property, so the earlier 256 does not linger even
  // though the token object still exists.
  EXPECT_EQ(ec.GetBits(), 0);
}

// openssl writes the curve into an EC private key before its public point.
TEST_F(TokenKeys, ImportAnEcPrivateKeyAsOpenSslWritesIt) {
  Open(false);
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  TPKCS11CryptoKey& key = NewKey(alg::ECDSA);
  key.ImportSecret(test_support::ReadTestData("token_pkcs11/ec_key.der"), nullptr);
  const TBytes point = test_support::ReadTestData("token_pkcs11/ec_point.bin");
  EXPECT_EQ(key.GetBits(), 256);
  EXPECT_EQ(key.GetKeyProp(tokenprop::ECPublicPointProp, {}), point);
  // One import makes two token objects, a private and a public one. Without both handles the
  // attribute reads below would mean nothing, so the test stops here.
  ASSERT_NE(key.PrivateHandle(), 0u);
  ASSERT_NE(key.PublicHandle(), 0u);
  // Tag 06, length 8, then the object identifier 1.2.840.10045.3.1.7, whose first byte 2A packs 1
  // * 40 + 2.
  const TBytes curveOid = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
  EXPECT_EQ(Attribute(key.PrivateHandle(), CKA_EC_PARAMS), curveOid);
  EXPECT_EQ(Attribute(key.PublicHandle(), CKA_EC_PARAMS), curveOid);
  EXPECT_EQ(Attribute(key.PublicHandle(), CKA_EC_POINT), Joined({0x04, 0x41}, point));
  // Without the curve element the parameters name the curve.
  TBytes bare = test_support::ReadTestData("token_pkcs11/ec_key.der");
  // The curve element starts after 39 bytes: sequence header 2, version 3, octet string header 2
  // and secret 32. The check guards the fixed offsets used next.
  ASSERT_EQ(bare[39], 0xA0);
  // The element is 12 bytes long: its own two-byte header and the ten bytes of the identifier.
  bare.erase(bare.begin() + 39, bare.begin() + 51);
  // The outer length must shrink with the content or the parser would run past the end. It counts
  // what follows the two header bytes: 121 - 12 = 109 bytes remain, so it becomes 107, which still
  // fits the one-byte form used below 128.
  bare[1] = static_cast<std::uint8_t>(bare.size() - 2);
  crypto::TPropertyList named;
  crypto::AddProp(named, prop::ECCurveProp, asn1::OidFromText("1.2.840.10045.3.1.7"));
  TPKCS11CryptoKey& other = NewKey(alg::ECDSA);
  other.ImportSecret(bare, &named);
  EXPECT_EQ(other.GetBits(), 256);
  EXPECT_EQ(Attribute(other.PublicHandle(), CKA_EC_POINT), Joined({0x04, 0x41}, point));
}

// Deleting a key takes its objects off the token once: a key that made its
// object destroys it itself, and a key bound to an object of the token has
// that object destroyed for it.
TEST_F(TokenKeys, DeleteKeyDestroysEachObjectOnce) {
  harrowkey_test::TTokenSettings settings;
  Open(false);
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  Provider->TokenOptions().UseSymmetricAlgorithms = true;
  // Held as a base class pointer because DeleteKey takes the pointer itself and sets it to null.
  crypto::TCustomCryptoKey* made = &NewKey(alg::GenericSecret);
  made->SetValue(TBytes(16, 0x11));
  // The handle is noted beforehand, since the key object can no longer be asked for it after the
  // deletion.
  const CK_OBJECT_HANDLE own = static_cast<TPKCS11CryptoKey*>(made)->PrivateHandle();
  ASSERT_TRUE(static_cast<TPKCS11CryptoKey*>(made)->OwnsObject());
  EXPECT_EQ(Message([&] { Provider->DeleteKey(made); }), "");
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(Session->FindObjectByHandle(own), nullptr);

  TPKCS11CryptoKey& other = NewKey(alg::ECDSA);
  other.ImportSecret(test_support::ReadTestData("token_pkcs11/ec_key.der"), nullptr);
  const CK_OBJECT_HANDLE object = other.PrivateHandle();
  crypto::TCustomCryptoKey* bound = &NewKey(alg::ECDSA);
  // Two keys now name the same token object, but only the one that imported it owns it. Deleting
  // the other still removes the object.
  bound->SetKeyProp(prop::PKCS11KeyHandleProp, HandleValue(object));
  ASSERT_FALSE(static_cast<TPKCS11CryptoKey*>(bound)->OwnsObject());
  EXPECT_EQ(Message([&] { Provider->DeleteKey(bound); }), "");
  EXPECT_EQ(Session->FindObjectByHandle(object), nullptr);
  // One call for the generic secret and one for the EC private key. The importing key is still
  // alive at this point, so its public object adds nothing to the count.
  EXPECT_EQ(testing_support::Count(settings.TracedCalls(), "C_DestroyObject"), 2);
}

// A Diffie-Hellman secret becomes a private key and a domain-parameters
// object; the hook sees each template before the token does.
TEST_F(TokenKeys, ImportADiffieHellmanSecretWithItsDomain) {
  Open(false);
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  // Collects the kinds in the order of creation. The hook refers to this vector, so it has to
  // outlive the create calls made while the hook is set.
  std::vector<TPKCS11ObjectCreation> kinds;
  Provider->OnBeforeCreateObject = [&](TPKCS11CryptoProvider&, TPKCS11CryptoKey&, TPKCS11ObjectCreation kind,
                                       TPKCS11AttributeList* first, TPKCS11AttributeList* second) {
    kinds.push_back(kind);
    // The first template slot is for the public side and the second for the private side. A single
    // object fills one slot and leaves the other null; key pair generation fills both.
    EXPECT_TRUE(kind == TPKCS11ObjectCreation::PrivateKey ? !first && second : first && !second);
  };
  const TBytes p(64, 0xE7), g = {2}, x(32, 0x35);
  crypto::TPropertyList params;
  crypto::AddProp(params, tokenprop::DHPProp, p);
  crypto::AddProp(params, tokenprop::DHGProp, g);
  crypto::AddProp(params, tokenprop::PKCS11PrivateProp, crypto::BooleanValue(false));
  TPKCS11CryptoKey& key = NewKey(alg::DH);
  key.ImportSecret(x, &params);
  // The private key is created first and the domain object second. The hook reports the latter as
  // DHPublicKey although its class is domain parameters.
  EXPECT_EQ(kinds, (std::vector{TPKCS11ObjectCreation::PrivateKey, TPKCS11ObjectCreation::DHPublicKey}));
  EXPECT_EQ(Number(key.PrivateHandle(), CKA_CLASS), CKO_PRIVATE_KEY);
  EXPECT_EQ(Attribute(key.PrivateHandle(), CKA_PRIVATE), TBytes{0});
  EXPECT_EQ(Attribute(key.PrivateHandle(), CKA_DERIVE), TBytes{1});
  EXPECT_EQ(Number(key.PublicHandle(), CKA_CLASS), CKO_DOMAIN_PARAMETERS);
  EXPECT_EQ(Number(key.PublicHandle(), CKA_KEY_TYPE), CKK_DH);
  EXPECT_EQ(Attribute(key.PublicHandle(), CKA_PRIME), p);
  EXPECT_EQ(Attribute(key.PublicHandle(), CKA_BASE), g);
  // Domain parameters hold just the prime and the base; no public value is computed from the
  // secret.
  EXPECT_TRUE(Attribute(key.PublicHandle(), CKA_VALUE).empty());
  // Without a public object asked for, only the private key is made.
  crypto::AddProp(params, tokenprop::PKCS11CreatePublicProp, crypto::BooleanValue(false));
  TPKCS11CryptoKey& alone = NewKey(alg::DH);
  alone.ImportSecret(x, &params);
  EXPECT_NE(alone.PrivateHandle(), 0u);
  EXPECT_EQ(alone.PublicHandle(), 0u);
}

// Computes base^exponent mod modulus on unsigned big-endian bytes. The result has no leading
// zeros, so the number one comes back as the single byte 1, which callers compare against. The
// printed buffer is allocated by libgcrypt and goes back through gcry_free.
TBytes Exponentiated(const TBytes& base, const TBytes& exponent, const TBytes& modulus) {
  gcry_mpi_t b = nullptr, e = nullptr, m = nullptr;
  gcry_mpi_scan(&b, GCRYMPI_FMT_USG, base.data(), base.size(), nullptr);
  gcry_mpi_scan(&e, GCRYMPI_FMT_USG, exponent.data(), exponent.size(), nullptr);
  gcry_mpi_scan(&m, GCRYMPI_FMT_USG, modulus.data(), modulus.size(), nullptr);
  gcry_mpi_t r = gcry_mpi_new(0);
  gcry_mpi_powm(r, b, e, m);
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  gcry_mpi_aprint(GCRYMPI_FMT_USG, &bytes, &length, r);
  TBytes result(bytes, bytes + length);
  gcry_free(bytes);
  for (gcry_mpi_t value : {b, e, m, r}) gcry_mpi_release(value);
  return result;
}

bool IsPrime(const TBytes& value) {
  gcry_mpi_t v = nullptr;
  gcry_mpi_scan(&v, GCRYMPI_FMT_USG, value.data(), value.size(), nullptr);
  // gcry_prime_check reports success, which is zero, for a prime.
  const bool prime = gcry_prime_check(v, 0) == 0;
  gcry_mpi_release(v);
  return prime;
}

// The token gets a DSA group made here: p of the asked size, q of 160 bits,
// g of order q. The stand-in has no DSA, so the token refuses the pair.
TEST_F(TokenKeys, GenerateDsaPairsOverAGroupMadeInSoftware) {
  Open(false);
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  TPKCS11CryptoKey& key = NewKey(alg::DSA);
  key.SetKeyProp(tokenprop::PKCS11SubjectProp, TBytes{'s', '1'});
  TBytes p, q, g;
  int calls = 0;
  // The hook copies the group out of the template before the token is asked. That is why p, q and
  // g can be checked although the generation itself fails.
  Provider->OnBeforeCreateObject = [&](TPKCS11CryptoProvider&, TPKCS11CryptoKey& sender, TPKCS11ObjectCreation kind,
                                       TPKCS11AttributeList* publicTemplate, TPKCS11AttributeList* privateTemplate) {
    ++calls;
    EXPECT_EQ(&sender, &key);
    EXPECT_EQ(kind, TPKCS11ObjectCreation::KeyPair);
    // An ASSERT inside the lambda leaves only the lambda, not the test. The call counter is raised
    // before it, so it still shows that the hook ran.
    ASSERT_TRUE(publicTemplate && privateTemplate);
    // An absent attribute reads as empty, so it fails the comparison instead of throwing out of
    // the hook.
    auto value = [](const TPKCS11AttributeList& list, CK_ATTRIBUTE_TYPE type) {
      const int index = list.IndexOf(type);
      return index < 0 ? TBytes{} : list.Value(index);
    };
    p = value(*publicTemplate, CKA_PRIME);
    q = value(*publicTemplate, CKA_SUBPRIME);
    g = value(*publicTemplate, CKA_BASE);
    for (const TPKCS11AttributeList* list : {publicTemplate, privateTemplate})
      EXPECT_EQ(value(*list, CKA_SUBJECT), (TBytes{'s', '1'}));
    EXPECT_EQ(value(*privateTemplate, CKA_SENSITIVE), TBytes{1});
    EXPECT_EQ(value(*privateTemplate, CKA_SIGN), TBytes{1});
  };
  EXPECT_EQ(Message([&] { key.Generate(1024, nullptr, {}); }),
            "PKCS#11 error CKR_MECHANISM_INVALID in function C_GenerateKeyPair");
  // Without a call of the hook the three values would be empty and the arithmetic below pointless.
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(p.size(), 128u);
  EXPECT_EQ(q.size(), 20u);
  EXPECT_TRUE(IsPrime(p));
  EXPECT_TRUE(IsPrime(q));
  // As q is prime, g^q = 1 mod p leaves just 1 and q as possible orders of g. The next check, g^1
  // not being 1, rules out the first, so the order is q.
  EXPECT_EQ(Exponentiated(g, q, p), TBytes{1});
  EXPECT_NE(Exponentiated(g, {1}, p), TBytes{1});
  EXPECT_EQ(key.PrivateHandle(), 0u);
}

TEST_F(TokenKeys, ContextsKeepTheirPropertiesAndRefuseChanges) {
  Open();
  TPKCS11CryptoKey& key = PrivateKey();
  crypto::TPropertyList params;
  crypto::AddProp(params, prop::HashAlgorithmProp, asn1::OIDByHashAlgorithm(alg::SHA256));
  crypto::AddProp(params, prop::AlgorithmSchemeProp, prop::Make("pss"));
  crypto::TCustomCryptoContext* context = Provider->DecryptInit(alg::RSA, 0, &key, &params, {});
  EXPECT_EQ(context->GetKeySize(), 2048);
  // For ten bytes of input the estimate is 257, one more than the 256 bytes of a 2048-bit modulus.
  EXPECT_EQ(context->EstimateOutputSize(10), 257);
  // The parameters did not mention this flag, so true is its starting value.
  EXPECT_EQ(context->GetContextProp(prop::UseAlgorithmPrefixProp, {}), TBytes{1});
  EXPECT_EQ(context->GetContextProp(prop::HashAlgorithmProp, {}), asn1::OIDByHashAlgorithm(alg::SHA256));
  EXPECT_EQ(context->GetContextProp(prop::AlgorithmSchemeProp, {}), prop::Make("pss"));
  // A flag that is not one byte reads as false.
  context->SetContextProp(prop::UseAlgorithmPrefixProp, TBytes{1, 1});
  EXPECT_EQ(context->GetContextProp(prop::UseAlgorithmPrefixProp, {}), TBytes{0});
  context->SetContextProp(prop::AlgorithmSchemeProp, prop::Make("oaep"));
  EXPECT_EQ(context->GetContextProp(prop::AlgorithmSchemeProp, {}), prop::Make("oaep"));
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { context->SetKeySize(1024); }, "Cannot modify read-only property"},
      {[&] { context->SetMode(2); }, "Cannot modify read-only property"},
      {[&] { context->GetBlockSize(); }, "Unsupported feature"},
      {[&] { context->SetDigestSize(20); }, "Unsupported feature"},
      {[&] { context->Clone(); }, "Cannot clone a context"},
      {[&] { context->SetContextProp(prop::AlgorithmSchemeProp, prop::Make("x9.31")); },
       "Unsupported property value (x9.31)"},
  };
  for (const auto& [action, text] : cases) EXPECT_EQ(Message(action), text);
  // The context goes back through the provider once the refused calls are done; it must not be
  // used after this.
  Provider->ReleaseCryptoContext(context);
}

TBytes Hex(const char* text) { return base::HexToBytes(text); }

// Token DSA and ECDSA signatures are r and s of fixed length side by side;
// callers get and give DER. The EC case is a signature of openssl's.
TEST(TokenSignatures, TurnBetweenDerAndTheTokensForm) {
  const TBytes openssl = test_support::ReadTestData("token_pkcs11/signed_text.ecdsa.sig");
  const TBytes openSslRaw =
      Hex("BC03A3AF27888BB7D061CC5C73E4DE09DF38399667DA29D51A83F76352594AF1"
          "232B7BDFCD17615D6A99A1B489421AAF2E8570FE382185ACAB9B23526808B595");
  // DSA: r of 21 bytes in DER (a zero before the high bit), s of one byte.
  const TBytes dsaDer =
      Hex("301A021500801111111111111111111111111111111111111102"
          "0105");
  // Each half is 20 bytes: r loses the zero byte that DER puts before 80, and s = 5 gains 19 zeros
  // in front.
  const TBytes dsaRaw =
      Hex("8011111111111111111111111111111111111111"
          "0000000000000000000000000000000000000005");
  // EC of unknown size: the halves padded to the longer one.
  const TBytes shortDer =
      Hex("300902020102020303040"
          "5");
  // Here r is 01 02 and s is 03 04 05, so both halves become three bytes and r is padded to 00 01
  // 02.
  const TBytes shortRaw = Hex("000102030405");
  // Bits is the curve size for EC and the size of q for DSA; zero means unknown.
  struct TCase {
    std::int32_t Algorithm, Bits;
    TBytes Der, Raw;
  };
  // DSA with a q of 256 bits: halves of 32 bytes, as EC's of P-256.
  const TCase cases[] = {{alg::ECDSA, 256, openssl, openSslRaw}, {alg::EC, 256, openssl, openSslRaw},
                         {alg::DSA, 160, dsaDer, dsaRaw},        {alg::DSA, 0, dsaDer, dsaRaw},
                         {alg::DSA, 256, openssl, openSslRaw},   {alg::ECDSA, 0, shortDer, shortRaw}};
  // Both directions are checked with the same pair, so padding added for the token has to vanish
  // again on the way back to DER.
  for (const TCase& c : cases) {
    EXPECT_EQ(SignatureForToken(c.Algorithm, c.Der, c.Bits), c.Raw) << c.Algorithm << " " << c.Bits;
    EXPECT_EQ(SignatureFromToken(c.Algorithm, c.Raw, c.Bits), c.Der) << c.Algorithm << " " << c.Bits;
  }
  // An EC answer that does not fit the curve, a DSA answer of another
  // length than q's and every RSA signature pass as they are.
  EXPECT_EQ(SignatureFromToken(alg::ECDSA, shortRaw, 256), shortRaw);
  // A q of 160 bits calls for 2 * 20 = 40 bytes, but this answer has 64. The next line is the
  // reverse, 40 bytes where 64 are expected.
  EXPECT_EQ(SignatureFromToken(alg::DSA, openSslRaw, 160), openSslRaw);
  EXPECT_EQ(SignatureFromToken(alg::DSA, dsaRaw, 256), dsaRaw);
  EXPECT_EQ(SignatureForToken(alg::RSA, shortRaw, 2048), shortRaw);
  // The token's n bytes are the last ones of a longer r.
  EXPECT_EQ(SignatureForToken(alg::ECDSA, openssl, 248), Joined(TBytes(openSslRaw.begin() + 1, openSslRaw.begin() + 32),
                                                                TBytes(openSslRaw.begin() + 33, openSslRaw.end())));
  // Three malformed inputs: an s of FF, which DER reads as -1; an octet string instead of a
  // sequence; and a sequence that announces six bytes but holds five, ending before the content of
  // s.
  for (const TBytes& bad : {Hex("30060201010201FF"), Hex("0401AA"), Hex("30060201010201")})
    EXPECT_EQ(Message([&] { SignatureForToken(alg::DSA, bad, 160); }), "Bad signature formatting");
}

}  // namespace
}  // namespace token::pkcs11
