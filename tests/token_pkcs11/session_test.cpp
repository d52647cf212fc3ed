/*
 * Checks the module list, sessions, logins and object wrappers against a PKCS#11 test module,
 * comparing the state the wrappers report with the calls the module traced. A test first
 * constructs its TTokenSettings, then acquires the module through a list, opens sessions on slot 0
 * and works on the objects loaded or created there. The settings come before the module so that
 * they are in force when it is initialised, and they outlive it because locals are destroyed in
 * reverse order. Sessions and objects are handed out as references or pointers that the tests
 * never free.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module_list.h"
#include "token/pkcs11/secret_text.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/slot.h"

namespace token::pkcs11 {
namespace {

using harrowkey_test::ModulePath;
using harrowkey_test::TTokenSettings;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A module acquired for one test and released at its end.
struct TOpenModule {
  // Must stay declared before Module: members are initialised in declaration order, and Module is
  // bound to what this list returns.
  TPKCS11ModuleList List;
  TPKCS11Module& Module;
  explicit TOpenModule(const TModuleOptions& options = {}) : Module(List.AcquireModule(ModulePath(), options)) {}
};

// Returns an empty string when nothing was raised. Exceptions of other types pass through and fail
// the test, and code is written only when an error is caught, so callers set it to zero
// beforehand.
std::string ErrorOf(const std::function<void()>& action, std::int64_t* code = nullptr) {
  try {
    action();
  } catch (const EPKCS11Error& error) {
    if (code) *code = error.Code();
    return error.what();
  }
  return "";
}

// A PIN's copy is overwritten where it lies, not only let go: the buffer
// the text had holds zeros afterwards.
TEST(SecretText, IsOverwrittenInPlace) {
  // Common string implementations keep four characters inside the string object and 64 on the
  // heap, so the two lengths cover both kinds of storage.
  for (std::string pin : {std::string("1234"), std::string(64, '7')}) {
    const char* buffer = pin.data();
    const std::size_t size = pin.size();
    WipeText(pin);
    EXPECT_TRUE(pin.empty());
    // The wipe must keep the same buffer, because the next check reads the old bytes through the
    // old pointer, past the string's new length of zero.
    EXPECT_EQ(pin.data(), buffer);
    EXPECT_EQ(std::string(buffer, size), std::string(size, '\0'));
  }
}

TEST(Slots, AnAbsentTokenStaysListedAndAFailingOneRaises) {
  {
    TTokenSettings settings({{"HARROWKEY_PROFILE", "notoken"}});
    TOpenModule open;
    ASSERT_EQ(open.Module.SlotCount(), 1);
    EXPECT_FALSE(open.Module.GetSlot(0).TokenPresent());
  }
  TTokenSettings settings({{"HARROWKEY_FAIL", "C_GetTokenInfo=0x5"}});
  TPKCS11ModuleList list;
  EXPECT_EQ(ErrorOf([&] { list.AcquireModule(ModulePath(), {}); }),
            "PKCS#11 error CKR_GENERAL_ERROR in function C_GetTokenInfo");
  // An acquisition that fails part way must not leave its module in the list.
  EXPECT_EQ(list.Count(), 0);
}

TEST(Sessions, OpenReadOnlyOrReadWrite) {
  TTokenSettings settings;
  TOpenModule open;
  // The second argument asks for a read-only session. Every session carries the serial flag 0x4; a
  // writable one adds 0x2, which gives the 0x6 expected in the trace below.
  TPKCS11SessionInfo& readOnly = open.Module.OpenSession(0, true, true, nullptr);
  TPKCS11SessionInfo& readWrite = open.Module.OpenSession(0, false, false, nullptr);
  EXPECT_NE(readOnly.Handle(), 0u);
  EXPECT_EQ(open.Module.FindSession(readWrite.Handle()), &readWrite);
  std::vector<std::string> opens;
  // With a start position of 0, rfind tests only for a prefix. Trace lines carry the result and
  // arguments after the function name, unlike the bare names of TracedCalls.
  for (const std::string& line : settings.Trace())
    if (line.rfind("C_OpenSession", 0) == 0) opens.push_back(line);
  EXPECT_EQ(opens, (std::vector<std::string>{"C_OpenSession rv=0x0 flags=0x4", "C_OpenSession rv=0x0 flags=0x6"}));
  EXPECT_EQ(ErrorOf([&] { open.Module.OpenSession(1, true, true, nullptr); }), "Index out of bounds");
  open.Module.CloseSession(readOnly);
  EXPECT_EQ(open.Module.SessionCount(), 1);
  EXPECT_EQ(settings.TracedCalls().back(), "C_CloseSession");
}

TEST(Login, AWrongPinRaisesAndTheLogoutThenCallsNothing) {
  TTokenSettings settings;
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
  std::int64_t code = 0;
  EXPECT_EQ(ErrorOf([&] { session.Login(CKU_USER, "00000000"); }, &code),
            "PKCS#11 error CKR_PIN_INCORRECT in function C_Login");
  EXPECT_EQ(code, 0xA0);
  EXPECT_EQ(session.Slot().LoginCount(), 0);
  EXPECT_FALSE(session.LoggedIn());
  // The refused login left the slot's count at zero, so there is no token login to end and the
  // module is not called.
  session.Logout();
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Login"), 1);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Logout"), 0);
}

// PKCS#11 keeps one login state per token for all sessions of an application, so the slot counts
// logins. Here the count goes 1, 2, 1, 0: only the step from zero calls C_Login, and only the
// return to zero calls C_Logout.
TEST(Login, TwoSessionsShareOneTokenLogin) {
  TTokenSettings settings;
  TOpenModule open;
  TPKCS11SessionInfo& first = open.Module.OpenSession(0, true, true, nullptr);
  TPKCS11SessionInfo& second = open.Module.OpenSession(0, true, true, nullptr);
  first.Login(CKU_USER, "12345678");
  second.Login(CKU_USER, "12345678");
  EXPECT_EQ(first.Slot().LoginCount(), 2);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Login"), 1);
  first.Logout();
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Logout"), 0);
  second.Logout();
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Logout"), 1);
  EXPECT_EQ(first.Slot().LoginCount(), 0);
}

TEST(Login, AlreadyLoggedInCountsAsSuccess) {
  // 0x100 is CKR_USER_ALREADY_LOGGED_IN. The module is made to answer with it whatever the PIN, so
  // the text passed below does not matter.
  TTokenSettings settings({{"HARROWKEY_FAIL", "C_Login=0x100"}});
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
  EXPECT_NO_THROW(session.Login(CKU_USER, "anything"));
  EXPECT_TRUE(session.LoggedIn());
}

TEST(Login, APinPadTokenGetsNoPinWhenNoneIsGiven) {
  TTokenSettings settings({{"HARROWKEY_PROFILE", "pinpad"}});
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
  session.Login(CKU_USER, "");
  // Brings the login count back to zero. Without it the next login would only raise the count, and
  // the trace would show no second C_Login.
  session.Logout();
  session.Login(CKU_USER, "12345678");
  std::vector<std::string> logins;
  for (const std::string& line : settings.Trace())
    if (line.rfind("C_Login", 0) == 0) logins.push_back(line);
  EXPECT_EQ(logins, (std::vector<std::string>{"C_Login rv=0x0 pin=null", "C_Login rv=0x0 pin=given"}));
}

TEST(Objects, PrivateKeysAppearOnlyAfterLogin) {
  TTokenSettings settings;
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
  session.LoadObjects();
  ASSERT_EQ(session.ObjectCount(), 2);
  EXPECT_EQ(session.Object(0).Kind(), TObjectKind::X509Certificate);
  EXPECT_EQ(session.Object(1).Kind(), TObjectKind::PublicKey);
  // The wrapper's class follows the object's class, down the hierarchy.
  EXPECT_NE(dynamic_cast<TPKCS11X509CertificateObject*>(&session.Object(0)), nullptr);
  EXPECT_NE(dynamic_cast<TPKCS11CertificateObject*>(&session.Object(0)), nullptr);
  EXPECT_NE(dynamic_cast<TPKCS11PublicKeyObject*>(&session.Object(1)), nullptr);
  EXPECT_NE(dynamic_cast<TPKCS11KeyObject*>(&session.Object(1)), nullptr);
  EXPECT_EQ(dynamic_cast<TPKCS11CertificateObject*>(&session.Object(1)), nullptr);
  session.Login(CKU_USER, "12345678");
  // The list was read before the login, when the token hid its private key. It has to be emptied
  // and read again for the key to appear, as the third object.
  session.ClearObjects();
  session.LoadObjects();
  ASSERT_EQ(session.ObjectCount(), 3);
  TPKCS11Object& key = session.Object(2);
  EXPECT_EQ(key.Kind(), TObjectKind::PrivateKey);
  EXPECT_NE(dynamic_cast<TPKCS11PrivateKeyObject*>(&key), nullptr);
  EXPECT_EQ(key.ObjectClass(), CKO_PRIVATE_KEY);
  EXPECT_EQ(key.Algorithm(), 0x7401);
  EXPECT_TRUE(key.Private());
  EXPECT_TRUE(key.Bool(CKA_SENSITIVE));
  // The token never lets the secret part out.
  std::int64_t code = 0;
  EXPECT_EQ(
      ErrorOf([&] { TPKCS11Utils::GetAttribute(open.Module, session.Handle(), key.Handle(), CKA_PRIVATE_EXPONENT); },
              &code),
      "PKCS#11 error CKR_ATTRIBUTE_SENSITIVE in function C_GetAttributeValue");
  EXPECT_EQ(code, 0x11);
}

TEST(Objects, ReadsTheCertificateAsTheTokenHoldsIt) {
  TTokenSettings settings;
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
  session.LoadObjects();
  TPKCS11Object& certificate = session.Object(0);
  // The DER that openssl wrote for the PEM file the token holds.
  EXPECT_EQ(certificate.Value(), test_support::ReadTestData("token_cert.der"));
  EXPECT_EQ(certificate.ULong(CKA_CERTIFICATE_TYPE), CKC_X_509);
  EXPECT_TRUE(certificate.Token());
  EXPECT_FALSE(certificate.Private());
  EXPECT_EQ(certificate.Label(), TBytes({'H', 'a', 'r', 'r', 'o', 'w', 'k', 'e', 'y', ' ', 'c',
                                         'e', 'r', 't', 'i', 'f', 'i', 'c', 'a', 't', 'e'}));
  certificate.LoadAttributes();
  EXPECT_TRUE(certificate.Cached());
  EXPECT_EQ(certificate.Id(), TBytes({'h', 'a', 'r', 'r', 'o', 'w', 'k', 'e', 'y', '-', '1'}));
  EXPECT_GT(certificate.ObjectSize(), 854);
  // In compatible mode the attributes of full access read as their defaults.
  EXPECT_FALSE(certificate.ReadsAttribute(CKA_URL));
  EXPECT_TRUE(certificate.Bytes(CKA_URL).empty());
}

// A search goes on until a batch comes back with fewer than 16 handles. Fifteen objects end in one
// call; sixteen fill a batch, so a second call is needed to learn that nothing follows; 32 take
// two full batches and an empty one.
TEST(Objects, ReadsInBatchesOfSixteen) {
  struct TCase {
    const char* Profile;
    int Objects;
    int FindCalls;
  };
  // Two objects besides the data objects: the certificate and its public key.
  for (TCase c : {TCase{"data:13", 15, 1}, TCase{"data:14", 16, 2}, TCase{"data:15", 17, 2}, TCase{"data:30", 32, 3}}) {
    TTokenSettings settings({{"HARROWKEY_PROFILE", c.Profile}});
    TOpenModule open;
    TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
    session.LoadObjects();
    EXPECT_EQ(session.ObjectCount(), c.Objects) << c.Profile;
    EXPECT_EQ(Count(settings.TracedCalls(), "C_FindObjects"), c.FindCalls) << c.Profile;
    EXPECT_EQ(Count(settings.TracedCalls(), "C_FindObjectsFinal"), 1) << c.Profile;
    EXPECT_EQ(session.Object(0).Kind(), TObjectKind::Data);
    EXPECT_NE(dynamic_cast<TPKCS11DataObject*>(&session.Object(0)), nullptr);
  }
}

TEST(Objects, CreateRetriesOnceAfterAFunctionFailure) {
  // The @1 limits the failure to the first call; 0x6 is CKR_FUNCTION_FAILED. The second attempt
  // therefore succeeds, and the trace holds two calls.
  TTokenSettings settings({{"HARROWKEY_FAIL", "C_CreateObject=0x6@1"}});
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, false, true, nullptr);
  TPKCS11AttributeList attributes;
  attributes.Add(CKA_LABEL, {'x'});
  // The first flag asks for a token object; false makes one that lives only in the session.
  // LoadObjects was not called, so the new wrapper is the first in the list, at index 0.
  int index = session.CreateObject(TObjectKind::Data, false, true, false, &attributes);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_CreateObject"), 2);
  TPKCS11Object& object = session.Object(index);
  EXPECT_EQ(object.ObjectClass(), CKO_DATA);
  EXPECT_EQ(object.Label(), TBytes{'x'});
  EXPECT_FALSE(object.Token());
  EXPECT_EQ(ErrorOf([&] { session.CreateObject(TObjectKind::Object, false, true, false, nullptr); }),
            "Unsupported object type");
}

TEST(Objects, CopyAndDestroy) {
  TTokenSettings settings;
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, false, true, nullptr);
  session.LoadObjects();
  int copy = session.CopyObject(session.Object(0), false, false, true, nullptr);
  EXPECT_EQ(session.Object(copy).Kind(), TObjectKind::X509Certificate);
  EXPECT_NE(dynamic_cast<TPKCS11X509CertificateObject*>(&session.Object(copy)), nullptr);
  EXPECT_EQ(session.Object(copy).Value(), session.Object(0).Value());
  EXPECT_FALSE(session.Object(copy).Token());
  // Kept in a variable because the wrapper leaves the session's list with the object, and the
  // lookup below still needs the handle.
  CK_OBJECT_HANDLE handle = session.Object(copy).Handle();
  session.DestroyObjectByHandle(handle);
  EXPECT_EQ(session.FindObjectByHandle(handle), nullptr);
  EXPECT_EQ(session.ObjectCount(), 2);
  TPKCS11SessionInfo& other = open.Module.OpenSession(0, true, true, nullptr);
  other.LoadObjects();
  // The source must be a wrapper from the session's own list. One from another session is refused
  // even though both sessions read the same token.
  EXPECT_EQ(ErrorOf([&] { session.CopyObject(other.Object(0), false, false, true, nullptr); }), "Object not found");
}

// A refresh gives the wrappers their handles again; an object that another
// session added since makes it fail. (A PIN of its own gives the test a
// fresh token and leaves none of its objects behind.)
TEST(Objects, ARefreshFailsWhenTheTokenChangedBehindTheWrappers) {
  TTokenSettings settings({{"HARROWKEY_PIN", "refresh"}});
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, true, true, nullptr);
  session.LoadObjects();
  ASSERT_EQ(session.ObjectCount(), 2);
  const CK_OBJECT_HANDLE handle = session.Object(1).Handle();
  session.RefreshObjects();
  EXPECT_EQ(session.Object(1).Handle(), handle);
  TPKCS11SessionInfo& other = open.Module.OpenSession(0, false, true, nullptr);
  // Adds a token object for which the first session has no wrapper, so its two wrappers no longer
  // account for what the token holds.
  other.CreateObject(TObjectKind::Data, true, true, false, nullptr);
  EXPECT_EQ(ErrorOf([&] { session.RefreshObjects(); }),
            "Update failed (one or more objects have been modified outside the application)");
}

TEST(Objects, FindsKeysBySubjectAndIdentifier) {
  TTokenSettings settings;
  TOpenModule open;
  TPKCS11SessionInfo& session = open.Module.OpenSession(0, false, true, nullptr);
  // Returns the wrapper's address, which the cases compare with the search result. Wrappers must
  // therefore stay where they are while later keys are added to the list.
  auto makeKey = [&](const TBytes& subject, const TBytes& id) {
    TPKCS11AttributeList attributes;
    attributes.Add(CKA_SUBJECT, subject);
    attributes.Add(CKA_ID, id);
    return &session.Object(session.CreateObject(TObjectKind::PrivateKey, false, true, false, &attributes));
  };
  const TBytes subjectA = {0x30, 0x03, 0x01, 0x02, 0x03};
  // Creation order matters: with matchSubject off, identifier 7 fits both this key and the next,
  // and the one made first is expected.
  TPKCS11Object* otherSubject = makeKey({0x30, 0x01, 0x09}, {7});
  TPKCS11Object* emptySubject = makeKey({0x30, 0x00}, {7});
  TPKCS11Object* sameSubject = makeKey(subjectA, {8});
  struct TCase {
    TBytes Subject;
    bool MatchSubject, MatchId;
    TBytes Id;
    TPKCS11Object* Expected;
  };
  // In the first row the oldest key has identifier 7 but another subject and is passed over. The
  // second has the same identifier and the subject 30 00, an empty DER sequence, so it is taken.
  const TCase cases[] = {
      // Equal identifiers with different subjects match strictly only when the key's subject is empty.
      {subjectA, true, true, {7}, emptySubject},
      {subjectA, false, true, {7}, otherSubject},
      // An empty given subject: matchSubject decides.
      {{}, false, true, {7}, otherSubject},
      {{}, true, true, {7}, emptySubject},
      // Equal subjects with a different identifier need matchId off.
      {subjectA, true, true, {8}, sameSubject},
      {subjectA, true, true, {9}, nullptr},
      {subjectA, true, false, {9}, sameSubject},
  };
  // The failure message reads the first identifier byte, so a new case needs an identifier that is
  // not empty.
  for (const TCase& c : cases)
    EXPECT_EQ(session.FindKeyObject(TObjectKind::PrivateKey, c.Subject, c.MatchSubject, c.MatchId, c.Id), c.Expected)
        << int(c.Subject.size()) << c.MatchSubject << c.MatchId << int(c.Id[0]);
  // The kind filters even with both match flags off: the session's list holds only private keys,
  // so a search for a public key finds nothing.
  EXPECT_EQ(session.FindKeyObject(TObjectKind::PublicKey, subjectA, false, false, {8}), nullptr);
}

}  // namespace
}  // namespace token::pkcs11
