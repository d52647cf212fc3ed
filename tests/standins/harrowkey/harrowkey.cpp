// Harrowkey: a software PKCS#11 token for tests and the demo. It is built
// against the system's PKCS#11 header, not the library's own declarations, so
// that a layout or calling-convention slip on our side shows up as a failure.
//
// One slot with one token that holds a certificate, its public key and its
// private key. Private objects are hidden until the user logs in, and private
// key material is never revealed: private keys only decrypt and sign here,
// public keys encrypt and verify. Objects can be created, copied and
// destroyed, RSA key pairs and generic secrets generated.
//
// Settings, read from the environment at each C_Initialize:
//   HARROWKEY_TRACE    file to which each call appends one line "C_Name rv=0x.."
//   HARROWKEY_FAIL     "C_Login=0xA0,C_GetTokenInfo=0xE0": answer these values
//   HARROWKEY_PROFILE  default | nokey | empty | notoken | pinpad | data:N | v1 |
//                      hiddenkeytype (a private key's CKA_KEY_TYPE is sensitive) |
//                      dlkeys (the slot also names CKM_DSA, CKM_ECDSA and
//                      CKM_DH_PKCS_DERIVE, so that such keys can be written;
//                      C_Sign runs CKM_ECDSA with P-256 keys and CKM_DSA)
//   HARROWKEY_LOCKING  callbacks (default) | os: refuse our mutex callbacks;
//                      none: refuse every locking argument
//   HARROWKEY_CERT, HARROWKEY_KEY  PEM files to hold instead of the built-in pair:
//                      an RSA key (PKCS#1), or a P-256 or DSA key (PKCS#8),
//                      which the slot then signs with through CKM_ECDSA or
//                      CKM_DSA
//   HARROWKEY_PIN      the user PIN (default 12345678)
//   HARROWKEY_ABSENT   a file whose existence means the token was pulled out
// The retry counter and the objects live as long as the module stays loaded
// and these settings stay the same.

#include <gcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#define CRYPTOKI_EXPORTS
#endif

#include <p11-kit/pkcs11.h>

#include "harrowkey_pair.h"
#include "platform/thread_state.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The only slot id the module knows. Calls that take a slot compare with it and answer
// CKR_SLOT_ID_INVALID for any other value.
constexpr CK_SLOT_ID kSlot = 1;
// RSA with PKCS#1 v1.5 for all four operations, SHA-256 signing in parts,
// SHA-256 digests, RSA key pairs and generic secrets.
constexpr CK_MECHANISM_TYPE kMechanisms[] = {CKM_RSA_PKCS_KEY_PAIR_GEN, CKM_RSA_PKCS, CKM_SHA256_RSA_PKCS, CKM_SHA256,
                                             CKM_GENERIC_SECRET_KEY_GEN};
// Listed after kMechanisms when the profile is "dlkeys" or the pair held is an EC or DSA one,
// which makes 5 + 3 = 8 entries.
constexpr CK_MECHANISM_TYPE kDLMechanisms[] = {CKM_DSA, CKM_ECDSA, CKM_DH_PKCS_DERIVE};
// Wrong PINs in a row until the token locks. C_Login counts PinAttempts down from here; a correct
// PIN or a newly made token sets it back.
constexpr int kMaxPinAttempts = 10;

// Reads a setting from the environment. Unset and empty look the same to the callers, which is
// what lets ReadSettings and MakeObjects fall back to their defaults on an empty string.
std::string Env(const char* name) {
#ifdef _WIN32
  char buffer[4096];
  DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed. A length of 4096 or more therefore means that nothing usable was copied, and the
  // setting reads as empty.
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
#else
  const char* value = std::getenv(name);
  return value ? value : "";
#endif
}

// --- PEM and DER, just enough for a certificate and a PKCS#1 key ----------

Bytes Base64(const std::string& text) {
  // Collects six bits per character and writes a byte as soon as eight are there. "TWFu" starts
  // with 19 and 22: after two digits value is 19 * 64 + 22 = 1238 with 12 bits, and 1238 >> 4 =
  // 0x4D is the first byte, with 4 bits left over for the next.
  Bytes out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    int digit = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
    // Line breaks and the '=' padding are skipped like any other character outside the alphabet.
    // Bits left over at the end, fewer than eight, are dropped.
    if (digit < 0) continue;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // value is not masked after a byte is taken. Bits already written move up and off the top of
      // the unsigned value, and the cast keeps just the low eight.
      out.push_back(static_cast<unsigned char>(value >> bits));
    }
  }
  return out;
}

// Decodes the text between the end of the first header line and the first "-----END", so of
// several PEM blocks in a file just the first counts. Without both markers the result is empty,
// which the DER readers then refuse.
Bytes PemBody(const std::string& pem) {
  std::size_t begin = pem.find("-----\n");
  std::size_t end = pem.find("-----END");
  if (begin == std::string::npos || end == std::string::npos) return {};
  return Base64(pem.substr(begin + 6, end - begin - 6));
}

// One DER element as offsets into the buffer it was read from. It owns no bytes, so it has to be
// used with that same buffer; SplitEcKey and SplitDsaKey read from an inner copy and pass that
// copy along.
struct Tlv {
  unsigned char Tag = 0;
  std::size_t Start = 0;   // of the header
  std::size_t Body = 0;    // of the content
  std::size_t Length = 0;  // of the content
  std::size_t End() const { return Body + Length; }
};

// Reads the header of the element at an offset and checks that its content lies within the buffer.
// Tags are taken as one byte.
std::optional<Tlv> ReadTlv(const Bytes& der, std::size_t at) {
  if (at + 2 > der.size()) return std::nullopt;
  Tlv tlv;
  tlv.Tag = der[at];
  tlv.Start = at;
  std::size_t length = der[at + 1];
  std::size_t pos = at + 2;
  // Long form: the low seven bits count the length bytes that follow. For 30 82 01 0A the count is
  // 2 and the length 0x010A = 266, with the content starting four bytes after the tag. A count of
  // 0, the indefinite form, is refused, and so are more than four bytes.
  if (length & 0x80) {
    std::size_t count = length & 0x7F;
    if (count == 0 || count > 4 || pos + count > der.size()) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | der[pos++];
  }
  // Compared with the bytes left instead of adding length to pos, since that sum could wrap where
  // std::size_t has 32 bits.
  if (length > der.size() - pos) return std::nullopt;
  tlv.Body = pos;
  tlv.Length = length;
  return tlv;
}

// The children of a constructed element.
std::vector<Tlv> Children(const Bytes& der, const Tlv& parent) {
  std::vector<Tlv> children;
  for (std::size_t at = parent.Body; at < parent.End();) {
    std::optional<Tlv> child = ReadTlv(der, at);
    // An element that cannot be read ends the list without an error. Callers notice it by counting
    // the children they need.
    if (!child) break;
    children.push_back(*child);
    at = child->End();
  }
  return children;
}

// The element with its tag and length. Names, serial numbers and object identifiers are kept or
// compared in this form, while Content gives the bare bytes that key numbers are taken from.
Bytes Whole(const Bytes& der, const Tlv& tlv) {
  return Bytes(der.begin() + static_cast<std::ptrdiff_t>(tlv.Start),
               der.begin() + static_cast<std::ptrdiff_t>(tlv.End()));
}
Bytes Content(const Bytes& der, const Tlv& tlv) {
  return Bytes(der.begin() + static_cast<std::ptrdiff_t>(tlv.Body),
               der.begin() + static_cast<std::ptrdiff_t>(tlv.End()));
}

struct CertificateParts {
  Bytes Der, Issuer, Subject, Serial;  // Serial as its whole DER INTEGER
};

// Picks the names and the serial number out of an X.509 certificate by position. Nothing is
// checked beyond the structure: neither the signature nor the dates are looked at.
std::optional<CertificateParts> SplitCertificate(const Bytes& der) {
  std::optional<Tlv> outer = ReadTlv(der, 0);
  if (!outer) return std::nullopt;
  std::vector<Tlv> top = Children(der, *outer);
  if (top.empty()) return std::nullopt;
  std::vector<Tlv> tbs = Children(der, top[0]);
  // The optional version shifts all later fields by one. With it, i is 1 and the serial number,
  // issuer and subject are children 1, 3 and 5; without it they are 0, 2 and 4. The fields between
  // are the signature algorithm and the validity.
  std::size_t i = !tbs.empty() && tbs[0].Tag == 0xA0 ? 1 : 0;  // optional version
  if (tbs.size() < i + 6) return std::nullopt;
  CertificateParts parts;
  // Cut at the end of the outer element, so that bytes after the certificate do not become part of
  // CKA_VALUE.
  parts.Der = Bytes(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(outer->End()));
  parts.Serial = Whole(der, tbs[i]);
  parts.Issuer = Whole(der, tbs[i + 2]);
  parts.Subject = Whole(der, tbs[i + 4]);
  return parts;
}

// A DER INTEGER has a leading zero byte when its top bit would otherwise read as a sign: 00 C1
// becomes C1. The RSA code depends on this, because it takes N.size() as the modulus length. A
// value of nothing but zeros becomes empty.
Bytes StripZeros(Bytes value) {
  auto first = std::find_if(value.begin(), value.end(), [](unsigned char b) { return b != 0; });
  value.erase(value.begin(), first);
  return value;
}

// Unsigned big-endian numbers without leading zeros. For a public key KeyOf may leave D, P and Q
// empty, as the public operations use N and E alone.
struct RsaKey {
  Bytes N, E, D, P, Q;
};

// Reads a PKCS#1 key: child 0 is the version, and n, e, d, p and q follow in that order. The
// remaining CRT values are not kept, since PrivateKeySexp works out the one it needs.
std::optional<RsaKey> SplitKey(const Bytes& der) {
  std::optional<Tlv> outer = ReadTlv(der, 0);
  if (!outer) return std::nullopt;
  std::vector<Tlv> fields = Children(der, *outer);
  // This count also tells the formats apart. A PKCS#8 key normally has three or four children and
  // is refused here, after which MakeObjects tries it as an EC and then as a DSA key.
  if (fields.size() < 6) return std::nullopt;
  return RsaKey{StripZeros(Content(der, fields[1])), StripZeros(Content(der, fields[2])),
                StripZeros(Content(der, fields[3])), StripZeros(Content(der, fields[4])),
                StripZeros(Content(der, fields[5]))};
}

// A P-256 key as PKCS#8: SEQUENCE { 0, { ecPublicKey, prime256v1 },
// OCTET STRING { SEQUENCE { 1, OCTET STRING d, [1] { BIT STRING point } } } }.
struct EcKey {
  Bytes D, Point;  // Point uncompressed, 04 || x || y
};

// The whole object identifier with its tag and length, so it can be compared with what Whole
// returns and stored unchanged as CKA_EC_PARAMS.
const Bytes kP256Params{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

// Accepts just a P-256 key that carries its public point. The point is not derived from d, so a
// key file without it gives no result.
std::optional<EcKey> SplitEcKey(const Bytes& der) {
  static const Bytes kEcPublicKey{0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
  std::optional<Tlv> outer = ReadTlv(der, 0);
  if (!outer) return std::nullopt;
  std::vector<Tlv> fields = Children(der, *outer);
  if (fields.size() < 3 || fields[2].Tag != 0x04) return std::nullopt;
  std::vector<Tlv> algorithm = Children(der, fields[1]);
  if (algorithm.size() != 2 || Whole(der, algorithm[0]) != kEcPublicKey || Whole(der, algorithm[1]) != kP256Params)
    return std::nullopt;
  // The OCTET STRING wraps a DER structure of its own. It is copied out, and the offsets read from
  // here on count from the start of that copy.
  const Bytes inner = Content(der, fields[2]);
  std::optional<Tlv> key = ReadTlv(inner, 0);
  if (!key) return std::nullopt;
  EcKey ec;
  for (const Tlv& field : Children(inner, *key)) {
    if (field.Tag == 0x04) ec.D = Content(inner, field);
    if (field.Tag == 0xA1) {
      std::optional<Tlv> bits = ReadTlv(inner, field.Body);
      // The first content byte of a BIT STRING counts its unused bits and does not belong to the
      // point, hence the + 1 and the demand for more than one byte.
      if (bits && bits->Tag == 0x03 && bits->Length > 1)
        ec.Point = Bytes(inner.begin() + bits->Body + 1, inner.begin() + bits->End());
    }
  }
  // 65 bytes are the 04 marker and two coordinates of 32 bytes. A compressed point would have 33
  // and is refused.
  if (ec.D.empty() || ec.Point.size() != 65) return std::nullopt;
  return ec;
}

// Declared early because SplitDsaKey needs both before their definitions among the token's
// helpers.
gcry_mpi_t Mpi(const Bytes& bytes);
Bytes MpiBytes(gcry_mpi_t value);

// A DSA key as PKCS#8: SEQUENCE { 0, { id-dsa, { p, q, g } },
// OCTET STRING { INTEGER x } }; y is worked out.
struct DsaKey {
  Bytes P, Q, G, X, Y;
};

// Reads p, q and g from the algorithm parameters and x from the inner INTEGER. The file holds no
// public value, so y is computed as g^x mod p for the public key object.
std::optional<DsaKey> SplitDsaKey(const Bytes& der) {
  static const Bytes kIdDsa{0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x01};
  std::optional<Tlv> outer = ReadTlv(der, 0);
  if (!outer) return std::nullopt;
  std::vector<Tlv> fields = Children(der, *outer);
  if (fields.size() < 3 || fields[2].Tag != 0x04) return std::nullopt;
  std::vector<Tlv> algorithm = Children(der, fields[1]);
  if (algorithm.size() != 2 || Whole(der, algorithm[0]) != kIdDsa) return std::nullopt;
  std::vector<Tlv> domain = Children(der, algorithm[1]);
  const Bytes inner = Content(der, fields[2]);
  std::optional<Tlv> x = ReadTlv(inner, 0);
  if (domain.size() != 3 || !x || x->Tag != 0x02) return std::nullopt;
  DsaKey dsa{StripZeros(Content(der, domain[0])),
             StripZeros(Content(der, domain[1])),
             StripZeros(Content(der, domain[2])),
             StripZeros(Content(inner, *x)),
             {}};
  if (dsa.P.empty() || dsa.Q.empty() || dsa.G.empty() || dsa.X.empty()) return std::nullopt;
  gcry_mpi_t p = Mpi(dsa.P), g = Mpi(dsa.G), xValue = Mpi(dsa.X), y = gcry_mpi_new(0);
  gcry_mpi_powm(y, g, xValue, p);
  dsa.Y = MpiBytes(y);
  // libgcrypt numbers are released by hand. dsa.Y is a copy of the bytes and does not depend on
  // them.
  for (gcry_mpi_t value : {p, g, xValue, y}) gcry_mpi_release(value);
  return dsa;
}

// --- the token -------------------------------------------------------------

struct Object {
  CK_OBJECT_HANDLE Handle;
  std::map<CK_ATTRIBUTE_TYPE, Bytes> Attributes;
  CK_SESSION_HANDLE Owner = 0;  // a session object lives as long as its session; 0 for token objects
  // An object without CKA_PRIVATE counts as public. This answer, together with Token::LoggedIn,
  // decides in FindObject and C_FindObjectsInit whether the object can be seen.
  bool IsPrivate() const {
    auto found = Attributes.find(CKA_PRIVATE);
    return found != Attributes.end() && !found->second.empty() && found->second[0] != 0;
  }
  // A missing value or one of the wrong size yields 0, which is also the number of CKO_DATA. Such
  // an object is therefore taken for neither a private nor a public key.
  CK_ULONG Class() const {
    auto found = Attributes.find(CKA_CLASS);
    CK_ULONG value = 0;
    if (found != Attributes.end() && found->second.size() == sizeof value)
      std::memcpy(&value, found->second.data(), sizeof value);
    return value;
  }
};

// What one open session has in progress. Each kind of operation has its own slot, so a search, a
// digest, a signature and a decryption can run side by side, but no two of the same kind.
struct Session {
  CK_SLOT_ID Slot;
  CK_FLAGS Flags;
  // Handles the running search has still to give out; C_FindObjects takes them from the front.
  std::vector<CK_OBJECT_HANDLE> Found;
  bool Finding = false;
  // Keys are remembered by handle and looked up again at the final step. A pointer would not do,
  // since Token::Objects may move its elements or lose the key between the two calls.
  std::optional<CK_OBJECT_HANDLE> DecryptKey, SignKey, EncryptKey, VerifyKey;
  // A SHA-256 signature in parts: the data so far, hashed at the final step.
  bool HashSigning = false;
  Bytes SignData;
  bool Digesting = false;
  Bytes DigestData;
  CK_MECHANISM_TYPE DLSigning = 0;  // the one-part CKM_ECDSA or CKM_DSA, 0 for none
};

// The whole state of the module. Every entry point works on it with Lock held, and the sessions
// share one login state, one retry counter and one set of objects.
struct Token {
  std::mutex Lock;
  bool Initialised = false;
  std::string TracePath;
  // An injected answer, for every call or for the next few.
  struct Failure {
    CK_RV Value;
    int Remaining;  // -1: always
  };
  std::map<std::string, Failure> Failures;
  // Set by a call's body, for instance " pin=given" in C_Login, and taken away by Trace at the end
  // of that same call.
  std::string Detail;  // appended to the next trace line
  std::string Profile;
  std::string Locking;
  std::string Pin = "12345678";
  bool Present = true;
  std::string AbsentFile;
  // Presence has two sources: Present is fixed by the profile when the settings are read, while
  // the marker file is looked for at each call, so a test can pull out and put back the token
  // while the library stays initialised.
  bool TokenPresent() const {
    if (!Present) return false;
    if (AbsentFile.empty()) return true;
    std::ifstream marker(AbsentFile);
    return !marker.good();
  }
  bool PinPad = false;
  int PinAttempts = kMaxPinAttempts;
  bool LoggedIn = false;
  std::string ObjectsMadeFor;  // the settings the objects were made for
  std::vector<Object> Objects;
  // Counts up and is not set back when the objects are made anew, so the handle of a removed
  // object does not come to name another one.
  CK_OBJECT_HANDLE NextObject = 0x100;
  std::map<CK_SESSION_HANDLE, Session> Sessions;
  // Starts at 1 because 0 must never be a session: Object::Owner uses 0 to say that an object
  // belongs to the token.
  CK_SESSION_HANDLE NextSession = 1;
  // The RSA pair read from the settings, left empty for an EC or DSA one. KeyOf falls back on it
  // for a private key object whose own private exponent is empty.
  RsaKey Key;
  bool HoldsEcKey = false;   // the pair held is a P-256 one
  bool HoldsDsaKey = false;  // or a DSA one
};

// One token per loaded module, built on first use. That is why objects and the retry counter
// outlast C_Finalize.
Token& TheToken() {
  static Token token;
  return token;
}

// Attribute numbers are stored as the raw bytes of a CK_ULONG, in the platform's size and byte
// order, exactly as a caller's template holds them. Matches can then compare bytes without knowing
// the type.
Bytes Ulong(CK_ULONG value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}
Bytes Bool(bool value) { return Bytes{static_cast<unsigned char>(value ? 1 : 0)}; }
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened reads as an empty string, which in the end leaves the token without
// objects.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stores an object under a fresh handle at the end of the list. Callers read the new handle from
// Objects.back() while still holding the lock. The vector may move, so pointers from FindObject
// must not be used after this call.
void AddObject(Token& token, std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes, CK_SESSION_HANDLE owner = 0) {
  auto onToken = attributes.find(CKA_TOKEN);
  // Callers pass their session as owner without looking at CKA_TOKEN. A token object gives that
  // owner up here, so closing the session does not remove it.
  if (onToken != attributes.end() && !onToken->second.empty() && onToken->second[0]) owner = 0;
  token.Objects.push_back({token.NextObject++, std::move(attributes), owner});
}

// Session objects go with their session.
void DropSessionObjects(Token& token, std::optional<CK_SESSION_HANDLE> session) {
  // With a session given, just that session's objects go; with none given, those of all sessions.
  // Objects with owner 0 stay in both cases.
  token.Objects.erase(
      std::remove_if(token.Objects.begin(), token.Objects.end(),
                     [&](const Object& o) { return o.Owner != 0 && (!session || o.Owner == *session); }),
      token.Objects.end());
}

// Fills an emptied token from the settings: perhaps data objects, then the certificate, the public
// key and the private key. The order shows in searches, because C_FindObjectsInit walks the list
// from the front.
void MakeObjects(Token& token) {
  std::string certPem = Env("HARROWKEY_CERT");
  std::string keyPem = Env("HARROWKEY_KEY");
  std::optional<CertificateParts> parts =
      SplitCertificate(PemBody(certPem.empty() ? std::string(kBuiltInCertificate) : ReadFile(certPem)));
  const Bytes keyDer = PemBody(keyPem.empty() ? std::string(kBuiltInKey) : ReadFile(keyPem));
  // The key format is found by trying: PKCS#1 RSA first, then EC, then DSA, each one just when
  // those before it did not fit.
  std::optional<RsaKey> rsa = SplitKey(keyDer);
  std::optional<EcKey> ec = rsa ? std::nullopt : SplitEcKey(keyDer);
  std::optional<DsaKey> dsa = rsa || ec ? std::nullopt : SplitDsaKey(keyDer);
  // Set ahead of the early returns below, since the mechanism list and C_SignInit go by these
  // flags even when the profile leaves the token empty.
  token.HoldsEcKey = ec.has_value();
  token.HoldsDsaKey = dsa.has_value();
  // A certificate or key that cannot be read leaves the token without objects; C_Initialize does
  // not report it.
  if (!parts || (!rsa && !ec && !dsa)) return;
  token.Key = rsa ? *rsa : RsaKey{};
  const Bytes id = Text("harrowkey-1");
  if (token.Profile == "empty") return;
  if (token.Profile.rfind("data:", 0) == 0) {
    // "data:3" adds "data 0", "data 1" and "data 2" and then goes on to the certificate and the
    // pair. Large counts make a caller fetch search results in several rounds.
    int count = std::atoi(token.Profile.c_str() + 5);
    for (int i = 0; i < count; ++i)
      AddObject(token, {{CKA_CLASS, Ulong(CKO_DATA)},
                        {CKA_TOKEN, Bool(true)},
                        {CKA_PRIVATE, Bool(false)},
                        {CKA_LABEL, Text("data " + std::to_string(i))},
                        {CKA_VALUE, Ulong(static_cast<CK_ULONG>(i))}});
  }
  AddObject(token, {{CKA_CLASS, Ulong(CKO_CERTIFICATE)},
                    {CKA_CERTIFICATE_TYPE, Ulong(CKC_X_509)},
                    {CKA_TOKEN, Bool(true)},
                    {CKA_PRIVATE, Bool(false)},
                    {CKA_MODIFIABLE, Bool(true)},
                    {CKA_LABEL, Text("Harrowkey certificate")},
                    {CKA_ID, id},
                    {CKA_SUBJECT, parts->Subject},
                    {CKA_ISSUER, parts->Issuer},
                    {CKA_SERIAL_NUMBER, parts->Serial},
                    {CKA_VALUE, parts->Der}});
  // The pair as two token objects with the certificate's id and subject,
  // each with the attributes of its kind and algorithm; the "nokey" profile
  // leaves out the private one.
  using Attributes = std::map<CK_ATTRIBUTE_TYPE, Bytes>;
  auto addPair = [&](CK_KEY_TYPE type, Attributes publicKey, Attributes privateKey) {
    const Attributes common{
        {CKA_KEY_TYPE, Ulong(type)}, {CKA_TOKEN, Bool(true)}, {CKA_ID, id}, {CKA_SUBJECT, parts->Subject}};
    // insert leaves entries that are already there alone, so whatever a caller of addPair sets
    // itself would win over the common values.
    publicKey.insert(common.begin(), common.end());
    publicKey.insert({{CKA_CLASS, Ulong(CKO_PUBLIC_KEY)}, {CKA_PRIVATE, Bool(false)}, {CKA_VERIFY, Bool(true)}});
    AddObject(token, std::move(publicKey));
    if (token.Profile == "nokey") return;
    privateKey.insert(common.begin(), common.end());
    privateKey.insert({{CKA_CLASS, Ulong(CKO_PRIVATE_KEY)},
                       {CKA_PRIVATE, Bool(true)},
                       {CKA_SENSITIVE, Bool(true)},
                       {CKA_EXTRACTABLE, Bool(false)},
                       {CKA_SIGN, Bool(true)}});
    AddObject(token, std::move(privateKey));
  };
  if (ec) {
    // The point as CKA_EC_POINT holds it: a DER OCTET STRING.
    Bytes point{0x04, static_cast<unsigned char>(ec->Point.size())};
    // 65 bytes fit the one-byte length form, so the value is 04 41 followed by the point, 67 bytes
    // in all. The first 04 is the OCTET STRING tag and the next one the marker of an uncompressed
    // point.
    point.insert(point.end(), ec->Point.begin(), ec->Point.end());
    addPair(CKK_EC, {{CKA_EC_PARAMS, kP256Params}, {CKA_EC_POINT, point}},
            {{CKA_DERIVE, Bool(true)}, {CKA_EC_PARAMS, kP256Params}, {CKA_VALUE, ec->D}});
  } else if (dsa) {
    const Attributes domain{{CKA_PRIME, dsa->P}, {CKA_SUBPRIME, dsa->Q}, {CKA_BASE, dsa->G}};
    Attributes publicKey = domain, privateKey = domain;
    publicKey[CKA_VALUE] = dsa->Y;
    privateKey[CKA_VALUE] = dsa->X;
    addPair(CKK_DSA, publicKey, privateKey);
  } else {
    // The private key's modulus and exponent are public; the rest stays inside.
    addPair(CKK_RSA, {{CKA_ENCRYPT, Bool(true)}, {CKA_MODULUS, rsa->N}, {CKA_PUBLIC_EXPONENT, rsa->E}},
            {{CKA_DECRYPT, Bool(true)},
             {CKA_UNWRAP, Bool(true)},
             {CKA_MODULUS, rsa->N},
             {CKA_PUBLIC_EXPONENT, rsa->E},
             {CKA_PRIVATE_EXPONENT, {}},
             {CKA_PRIME_1, {}},
             {CKA_PRIME_2, {}}});
  }
}

// The secret numbers of an RSA private key, including the CRT values the token does not store.
// C_GetAttributeValue asks this just for private key objects and refuses these types before
// checking whether they are there.
bool IsSecretAttribute(CK_ATTRIBUTE_TYPE type) {
  return type == CKA_PRIVATE_EXPONENT || type == CKA_PRIME_1 || type == CKA_PRIME_2 || type == CKA_EXPONENT_1 ||
         type == CKA_EXPONENT_2 || type == CKA_COEFFICIENT;
}

void Trace(Token& token, const char* name, CK_RV rv) {
  std::string detail;
  // Taken away even when tracing is off, so that the detail of one call cannot turn up in the line
  // of a later one.
  detail.swap(token.Detail);
  if (token.TracePath.empty()) return;
  // Opened in append mode and closed again for each line, so a test can read the file between two
  // calls. A file that cannot be opened is ignored and does not change the call's result.
  std::ofstream file(token.TracePath, std::ios::binary | std::ios::app);
  if (file) file << name << " rv=0x" << std::uppercase << std::hex << static_cast<unsigned long>(rv) << detail << '\n';
}

// The injected answer for this call, if any.
std::optional<CK_RV> InjectedFailure(Token& token, const std::string& name) {
  auto found = token.Failures.find(name);
  // With "C_Login=0xA0@2" Remaining goes 2, 1, 0: two calls get the injected answer and the third
  // runs normally. A value of -1 is not counted down and goes on for good.
  if (found == token.Failures.end() || found->second.Remaining == 0) return std::nullopt;
  if (found->second.Remaining > 0) --found->second.Remaining;
  return found->second.Value;
}

// Runs one entry point: injected failures first, then the body, then the trace.
template <typename F>
CK_RV Run(const char* name, F&& body) {
  Token& token = TheToken();
  // The lock is held through the body and the trace. std::mutex is not recursive, so a body must
  // not call another C_ function of this module.
  std::lock_guard lock(token.Lock);
  std::optional<CK_RV> failure = InjectedFailure(token, name);
  // An injected answer replaces the body altogether: no state changes and no output parameter is
  // written, even where the call would have been refused for another reason.
  CK_RV rv = failure ? *failure : body(token);
  Trace(token, name, rv);
  return rv;
}

// Needs the token's lock held by the caller. Every value is replaced, so a variable that was
// removed goes back to its default, and the countdowns of injected failures start again.
void ReadSettings(Token& token) {
  token.TracePath = Env("HARROWKEY_TRACE");
  token.Profile = Env("HARROWKEY_PROFILE");
  token.Locking = Env("HARROWKEY_LOCKING");
  std::string pin = Env("HARROWKEY_PIN");
  token.Pin = pin.empty() ? "12345678" : pin;
  token.Present = token.Profile != "notoken";
  token.AbsentFile = Env("HARROWKEY_ABSENT");
  token.PinPad = token.Profile == "pinpad";
  token.Failures.clear();
  std::stringstream list(Env("HARROWKEY_FAIL"));
  std::string item;
  while (std::getline(list, item, ',')) {
    std::size_t equals = item.find('=');
    // An item without '=' is skipped and does not disturb the others in the list.
    if (equals == std::string::npos) continue;
    // "C_CreateObject=0x6@1" fails only the first call.
    std::size_t at = item.find('@');
    int remaining = at == std::string::npos ? -1 : std::atoi(item.c_str() + at + 1);
    // Base 0 lets strtoul take "0xA0" as well as "160", and it stops at the '@' by itself. A name
    // given twice keeps its last entry.
    token.Failures[item.substr(0, equals)] = {std::strtoul(item.c_str() + equals + 1, nullptr, 0), remaining};
  }
}

// PKCS#11 text fields have a fixed width, are filled with blanks and have no terminating zero.
// Longer text is cut to the width.
void Pad(unsigned char* field, std::size_t width, const std::string& text) {
  std::memset(field, ' ', width);
  std::copy_n(text.begin(), std::min(width, text.size()), field);
}

// The pointer stays good while other sessions are opened, as std::map does not move its elements,
// but not once this session is closed.
Session* FindSession(Token& token, CK_SESSION_HANDLE handle) {
  auto found = token.Sessions.find(handle);
  return found == token.Sessions.end() ? nullptr : &found->second;
}

// Runs an entry point on one of the token's sessions: the library must be
// initialised and the handle must name an open session.
template <typename F>
CK_RV RunInSession(const char* name, CK_SESSION_HANDLE handle, F&& body) {
  return Run(name, [&](Token& token) -> CK_RV {
    // Checked ahead of the handle, so a call after C_Finalize reports the missing initialisation
    // and not a bad session.
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    Session* session = FindSession(token, handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    return body(token, *session);
  });
}

// A private object does not exist for a caller who is not logged in, so the handle fails just as
// an unknown one does. The pointer leads into Token::Objects and holds until an object is added or
// removed.
Object* FindObject(Token& token, CK_OBJECT_HANDLE handle) {
  for (Object& object : token.Objects)
    if (object.Handle == handle && (!object.IsPrivate() || token.LoggedIn)) return &object;
  return nullptr;
}

// Reads unsigned big-endian bytes into a new libgcrypt number, which the caller must release.
// MpiBytes is the way back.
gcry_mpi_t Mpi(const Bytes& bytes) {
  gcry_mpi_t value = nullptr;
  gcry_mpi_scan(&value, GCRYMPI_FMT_USG, bytes.data(), bytes.size(), nullptr);
  return value;
}

// Builds the private key expression libgcrypt works with. The caller releases it; the numbers are
// released here, since the expression holds its own copies.
gcry_sexp_t PrivateKeySexp(const RsaKey& key) {
  gcry_mpi_t n = Mpi(key.N), e = Mpi(key.E), d = Mpi(key.D), p = Mpi(key.P), q = Mpi(key.Q);
  // PKCS#1 files usually list the larger prime first, so the swap is the common case. It has to
  // come before u is worked out, because u depends on which prime is p.
  if (gcry_mpi_cmp(p, q) > 0) gcry_mpi_swap(p, q);  // the library wants p < q and u = p^-1 mod q
  gcry_mpi_t u = gcry_mpi_new(0);
  gcry_mpi_invm(u, p, q);
  gcry_sexp_t sexp = nullptr;
  gcry_sexp_build(&sexp, nullptr, "(private-key(rsa(n%m)(e%m)(d%m)(p%m)(q%m)(u%m)))", n, e, d, p, q, u);
  for (gcry_mpi_t value : {n, e, d, p, q, u}) gcry_mpi_release(value);
  return sexp;
}

// Gives the shortest form, without leading zeros. Wherever a fixed width matters, as with RSA
// blocks and the halves of a signature, the caller pads on the left. The buffer comes from
// libgcrypt's allocator and goes back through gcry_free.
Bytes MpiBytes(gcry_mpi_t value) {
  unsigned char* buffer = nullptr;
  size_t length = 0;
  if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value) != 0) return {};
  Bytes bytes(buffer, buffer + length);
  gcry_free(buffer);
  return bytes;
}

// The PKCS#11 way of returning bytes. Without a buffer it tells the size and answers CKR_OK; with
// one that is too small it tells the size and answers CKR_BUFFER_TOO_SMALL, writing no data.
// Callers who end an operation on success must tell the size query apart themselves.
CK_RV Output(const Bytes& result, CK_BYTE_PTR out, CK_ULONG_PTR outLength) {
  if (!out) {
    *outLength = result.size();
    return CKR_OK;
  }
  if (*outLength < result.size()) {
    *outLength = result.size();
    return CKR_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, result.data(), result.size());
  *outLength = result.size();
  return CKR_OK;
}

// PKCS#1 v1.5 decryption on the token's key: the block type 2 padding is
// checked here, in full, so that a wrong key is an error and not garbage.
CK_RV RsaDecrypt(const RsaKey& key, const Bytes& input, Bytes& plain) {
  std::size_t modulusLength = key.N.size();
  // An RSA ciphertext is exactly as long as the modulus, 256 bytes for a 2048-bit key. Anything
  // else is refused before the key is used.
  if (input.size() != modulusLength) return CKR_ENCRYPTED_DATA_LEN_RANGE;
  gcry_sexp_t secret = PrivateKeySexp(key);
  gcry_mpi_t c = Mpi(input);
  gcry_sexp_t data = nullptr, result = nullptr;
  // No blinding: a stand-in needs no shield against timing, and so it never
  // starts the library's random pool, which is not given back when the
  // module is unloaded.
  gcry_sexp_build(&data, nullptr, "(enc-val(flags raw no-blinding)(rsa(a%m)))", c);
  gcry_error_t error = gcry_pk_decrypt(&result, data, secret);
  CK_RV rv = CKR_ENCRYPTED_DATA_INVALID;
  if (!error) {
    // The answer is "(value m)", or a bare m from older versions.
    gcry_sexp_t value = gcry_sexp_find_token(result, "value", 0);
    gcry_mpi_t m = value ? gcry_sexp_nth_mpi(value, 1, GCRYMPI_FMT_USG) : gcry_sexp_nth_mpi(result, 0, GCRYMPI_FMT_USG);
    gcry_sexp_release(value);
    Bytes block = MpiBytes(m);
    gcry_mpi_release(m);
    // The number has lost the block's leading zero: for a 256-byte modulus a good block comes back
    // as 255 bytes starting with 02. The zero is put back so that the positions below are right.
    // Taking the minimum keeps the count from going below zero.
    block.insert(block.begin(), modulusLength - std::min(modulusLength, block.size()), 0);
    if (block.size() == modulusLength && block[0] == 0 && block[1] == 2) {
      // The padding holds no zero byte, so the first one after the 00 02 header ends it. The
      // message may have zeros of its own.
      auto zero = std::find(block.begin() + 2, block.end(), 0);
      // Eight bytes of padding are the least allowed. They fill positions 2 to 9, so the separator
      // can be at 10 at the earliest. An empty message is accepted and gives an empty result.
      if (zero != block.end() && zero - block.begin() >= 10) {
        plain.assign(zero + 1, block.end());
        rv = CKR_OK;
      }
    }
  }
  gcry_sexp_release(result);
  gcry_sexp_release(data);
  gcry_mpi_release(c);
  gcry_sexp_release(secret);
  return rv;
}

CK_RV RsaSign(const RsaKey& key, const Bytes& input, Bytes& signature) {
  std::size_t modulusLength = key.N.size();
  // The 11 bytes are 00 01, at least eight FF and the 00 before the data. A 256-byte modulus
  // therefore signs up to 245 bytes.
  if (input.size() + 11 > modulusLength) return CKR_DATA_LEN_RANGE;
  Bytes block(modulusLength, 0xFF);
  block[0] = 0;
  block[1] = 1;
  // Everything between the header and this zero keeps the FF it was filled with. With 51 bytes of
  // data in a 256-byte block the zero lands at 256 - 51 - 1 = 204, leaving 202 bytes of FF.
  block[modulusLength - input.size() - 1] = 0;
  std::copy(input.begin(), input.end(), block.end() - static_cast<std::ptrdiff_t>(input.size()));
  gcry_sexp_t secret = PrivateKeySexp(key);
  gcry_mpi_t m = Mpi(block);
  gcry_sexp_t data = nullptr, result = nullptr;
  gcry_sexp_build(&data, nullptr, "(data(flags raw)(value%m))", m);
  CK_RV rv = CKR_FUNCTION_FAILED;
  if (gcry_pk_sign(&result, data, secret) == 0) {
    gcry_sexp_t s = gcry_sexp_find_token(result, "s", 0);
    gcry_mpi_t value = gcry_sexp_nth_mpi(s, 1, GCRYMPI_FMT_USG);
    signature = MpiBytes(value);
    // A signature that happens to start with zero bytes comes back shorter as a number. Verifiers
    // expect the full modulus length, so the zeros are restored.
    signature.insert(signature.begin(), modulusLength - std::min(modulusLength, signature.size()), 0);
    gcry_mpi_release(value);
    gcry_sexp_release(s);
    rv = CKR_OK;
  }
  gcry_sexp_release(result);
  gcry_sexp_release(data);
  gcry_mpi_release(m);
  gcry_sexp_release(secret);
  return rv;
}

// The RSA values behind a key object: the built-in private key keeps its
// secret parts inside the token, objects made or generated later carry them
// as hidden attributes.
RsaKey KeyOf(const Token& token, const Object& object) {
  // Leading zeros are removed here too, since a modulus from a caller's template may have them and
  // its size is used as the block length.
  auto value = [&](CK_ATTRIBUTE_TYPE type) {
    auto found = object.Attributes.find(type);
    return found == object.Attributes.end() ? Bytes{} : StripZeros(found->second);
  };
  // Just the pair read from the settings, and copies of it, normally get here with an empty
  // private exponent. Public keys are built from their own attributes.
  if (object.Class() == CKO_PRIVATE_KEY && value(CKA_PRIVATE_EXPONENT).empty()) return token.Key;
  return RsaKey{value(CKA_MODULUS), value(CKA_PUBLIC_EXPONENT), value(CKA_PRIVATE_EXPONENT), value(CKA_PRIME_1),
                value(CKA_PRIME_2)};
}

// The public RSA operation m^e mod n, as many bytes as the modulus.
Bytes RsaPublic(const RsaKey& key, const Bytes& input) {
  // The arithmetic shared by RsaEncrypt and RsaVerify. It looks at no padding; both callers deal
  // with the block themselves.
  gcry_mpi_t n = Mpi(key.N), e = Mpi(key.E), m = Mpi(input), c = gcry_mpi_new(0);
  gcry_mpi_powm(c, m, e, n);
  Bytes out = MpiBytes(c);
  for (gcry_mpi_t value : {n, e, m, c}) gcry_mpi_release(value);
  out.insert(out.begin(), key.N.size() - std::min(key.N.size(), out.size()), 0);
  return out;
}

CK_RV RsaEncrypt(const RsaKey& key, const Bytes& input, Bytes& cipher) {
  const std::size_t k = key.N.size();
  if (input.size() + 11 > k) return CKR_DATA_LEN_RANGE;
  Bytes block(k, 0);
  block[1] = 2;
  // Three bytes are not padding: 00 02 in front and the 00 before the data. With k = 256 and 32
  // bytes of input there are 221 padding bytes at positions 2 to 222, the zero stays at 223 and
  // the data starts at 224.
  const std::size_t padding = k - input.size() - 3;
  gcry_randomize(block.data() + 2, padding, GCRY_STRONG_RANDOM);
  // A zero within the padding would be taken for the separator when decrypting and cut the message
  // in the wrong place, so each one is drawn again until it is not zero.
  for (std::size_t i = 2; i < 2 + padding; ++i)
    while (block[i] == 0) gcry_randomize(&block[i], 1, GCRY_STRONG_RANDOM);
  std::copy(input.begin(), input.end(), block.end() - static_cast<std::ptrdiff_t>(input.size()));
  cipher = RsaPublic(key, block);
  return CKR_OK;
}

// A PKCS#1 v1.5 signature block of type 1 around exactly the data.
CK_RV RsaVerify(const RsaKey& key, const Bytes& data, const Bytes& signature) {
  const std::size_t k = key.N.size();
  // Checked first, so that a signature of the wrong length has its own error code and not the
  // general one.
  if (signature.size() != k) return CKR_SIGNATURE_LEN_RANGE;
  Bytes block = RsaPublic(key, signature);
  if (block.size() != k || block[0] != 0 || block[1] != 1) return CKR_SIGNATURE_INVALID;
  std::size_t at = 2;
  while (at < k && block[at] == 0xFF) ++at;
  // at is the position after the run of FF that starts at 2, so 10 or more means at least eight of
  // them. A block of FF up to its end has no separator and is refused as well.
  if (at < 10 || at >= k || block[at] != 0) return CKR_SIGNATURE_INVALID;
  // Everything after the separator has to equal the data, so extra bytes are not overlooked. No
  // hash is applied: to check a CKM_SHA256_RSA_PKCS signature the caller passes the DigestInfo as
  // data.
  return Bytes(block.begin() + static_cast<std::ptrdiff_t>(at) + 1, block.end()) == data ? CKR_OK
                                                                                         : CKR_SIGNATURE_INVALID;
}

// Sets each attribute of the template, replacing a value already there.
void ApplyTemplate(CK_ATTRIBUTE_PTR templ, CK_ULONG count, std::map<CK_ATTRIBUTE_TYPE, Bytes>& attributes) {
  for (CK_ULONG i = 0; i < count; ++i) {
    const auto* value = static_cast<const unsigned char*>(templ[i].pValue);
    // A null pValue gives an empty value whatever length stands beside it. The bytes are copied,
    // so the caller's template need not live on. A type listed twice keeps its last value.
    attributes[templ[i].type] = Bytes(value, value + (value ? templ[i].ulValueLen : 0));
  }
}

std::map<CK_ATTRIBUTE_TYPE, Bytes> ReadTemplate(CK_ATTRIBUTE_PTR templ, CK_ULONG count) {
  std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes;
  ApplyTemplate(templ, count, attributes);
  return attributes;
}

bool Flag(const std::map<CK_ATTRIBUTE_TYPE, Bytes>& attributes, CK_ATTRIBUTE_TYPE type) {
  auto found = attributes.find(type);
  return found != attributes.end() && !found->second.empty() && found->second[0] != 0;
}

// Every entry has to match in length and in bytes, and an attribute the object lacks is a
// mismatch. An empty template thus matches all objects, which is how a caller lists everything.
bool Matches(const Object& object, CK_ATTRIBUTE_PTR templ, CK_ULONG count) {
  for (CK_ULONG i = 0; i < count; ++i) {
    auto found = object.Attributes.find(templ[i].type);
    if (found == object.Attributes.end() || found->second.size() != templ[i].ulValueLen ||
        (templ[i].ulValueLen && std::memcmp(found->second.data(), templ[i].pValue, templ[i].ulValueLen) != 0))
      return false;
  }
  return true;
}

// Starts an operation with a key object of the token: RSA keys with
// CKM_RSA_PKCS, EC keys with CKM_ECDSA, DSA keys with CKM_DSA (`dl` names
// these two), private keys only after login, and only what the key's
// attributes permit.
CK_RV StartKeyOperation(Token& token, Session& session, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key,
                        CK_ATTRIBUTE_TYPE permission, std::optional<CK_OBJECT_HANDLE> Session::*slot,
                        CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY, bool hashSigning = false,
                        CK_MECHANISM_TYPE dl = 0) {
  if (!mechanism) return CKR_ARGUMENTS_BAD;
  // Exactly one mechanism is right for each call. C_SignInit has already looked at the caller's
  // mechanism to set hashSigning and dl; Decrypt, Encrypt and Verify leave both out and so accept
  // CKM_RSA_PKCS alone.
  const CK_MECHANISM_TYPE wanted = dl ? dl : hashSigning ? CKM_SHA256_RSA_PKCS : CKM_RSA_PKCS;
  if (mechanism->mechanism != wanted || mechanism->ulParameterLen != 0) return CKR_MECHANISM_INVALID;
  // An operation already started is left as it is, including one that waits for its result after a
  // size query.
  if ((session.*slot).has_value()) return CKR_OPERATION_ACTIVE;
  Object* object = FindObject(token, key);
  // FindObject does not say whether a handle is unknown or hidden. Before login the answer is
  // therefore that a login is needed, which gives the caller a chance to try again.
  if (!object) return token.LoggedIn ? CKR_KEY_HANDLE_INVALID : CKR_USER_NOT_LOGGED_IN;
  if (object->Class() != keyClass) return CKR_KEY_TYPE_INCONSISTENT;
  auto type = object->Attributes.find(CKA_KEY_TYPE);
  auto isType = [&](CK_KEY_TYPE wanted) { return type != object->Attributes.end() && type->second == Ulong(wanted); };
  // An object without a CKA_KEY_TYPE passes as an RSA key, since the RSA case just rules out the
  // other two types.
  const bool fits = dl == CKM_ECDSA ? isType(CKK_EC)
                    : dl == CKM_DSA ? isType(CKK_DSA)
                                    : !isType(CKK_EC) && !isType(CKK_DSA);
  if (!fits) return CKR_KEY_TYPE_INCONSISTENT;
  // A permission that is missing counts as refused. Keys created or generated by a caller need
  // CKA_SIGN, CKA_DECRYPT and the like in their template, as nothing adds them later.
  auto allowed = object->Attributes.find(permission);
  if (allowed == object->Attributes.end() || allowed->second.empty() || !allowed->second[0])
    return CKR_KEY_FUNCTION_NOT_PERMITTED;
  session.*slot = key;
  return CKR_OK;
}

// The one-part step of an RSA operation that its Init started on the key:
// a size query answers the modulus length and keeps the operation, and so
// does a buffer that is too small; a result or any other error ends it.
template <typename F>
CK_RV FinishRsaOperation(Token& token, std::optional<CK_OBJECT_HANDLE>& operation, CK_BYTE_PTR out,
                         CK_ULONG_PTR outLength, F&& compute) {
  if (!operation) return CKR_OPERATION_NOT_INITIALIZED;
  if (!outLength) return CKR_ARGUMENTS_BAD;
  // Looked up again because the object may have been destroyed, or hidden by a logout, since the
  // Init call.
  Object* key = FindObject(token, *operation);
  if (!key) return CKR_KEY_HANDLE_INVALID;
  const RsaKey rsa = KeyOf(token, *key);
  if (!out) {
    *outLength = rsa.N.size();
    return CKR_OK;
  }
  Bytes result;
  CK_RV rv = compute(rsa, result);
  if (rv == CKR_OK) {
    rv = Output(result, out, outLength);
    // The result is not kept for the next call. The caller passes its input again and the
    // operation is computed anew.
    if (rv == CKR_BUFFER_TOO_SMALL) return rv;
  }
  operation.reset();
  return rv;
}

// r || s of a libgcrypt signature, each left-padded to `half` bytes.
CK_RV SignatureHalves(gcry_sexp_t result, std::size_t half, Bytes& signature) {
  // PKCS#11 wants r and s side by side at a fixed width, while libgcrypt gives them as two numbers
  // without leading zeros. For P-256, an r of 31 bytes gets one zero in front, and the whole is 64
  // bytes.
  signature.clear();
  for (const char* name : {"r", "s"}) {
    gcry_sexp_t part = gcry_sexp_find_token(result, name, 0);
    gcry_mpi_t number = part ? gcry_sexp_nth_mpi(part, 1, GCRYMPI_FMT_USG) : nullptr;
    Bytes bytes = MpiBytes(number);
    bytes.insert(bytes.begin(), half - std::min(half, bytes.size()), 0);
    signature.insert(signature.end(), bytes.begin(), bytes.end());
    gcry_mpi_release(number);
    gcry_sexp_release(part);
  }
  // Padding cannot shorten a part, so a value longer than half shows up here as a wrong total.
  return signature.size() == 2 * half ? CKR_OK : CKR_FUNCTION_FAILED;
}

// CKM_ECDSA with a P-256 private key: the input is the hash, the answer
// r || s of 32 bytes each. The nonce follows RFC 6979, so the signature of
// a hash is always the same.
CK_RV EcSign(const Object& key, const Bytes& hash, Bytes& signature) {
  // The same bytes as kP256Params, which MakeObjects stores in the key. A caller's own EC key for
  // another curve is refused by this comparison.
  static const Bytes kP256{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
  auto params = key.Attributes.find(CKA_EC_PARAMS);
  auto value = key.Attributes.find(CKA_VALUE);
  if (params == key.Attributes.end() || params->second != kP256 || value == key.Attributes.end())
    return CKR_KEY_TYPE_INCONSISTENT;
  // The hash comes ready made, and 32 bytes is the one length accepted, as the data expression
  // below names SHA-256.
  if (hash.size() != 32) return CKR_DATA_LEN_RANGE;
  gcry_mpi_t d = Mpi(value->second);
  gcry_sexp_t secret = nullptr, data = nullptr, result = nullptr;
  gcry_sexp_build(&secret, nullptr, "(private-key(ecc(curve \"NIST P-256\")(d%m)))", d);
  gcry_sexp_build(&data, nullptr, "(data(flags rfc6979)(hash sha256 %b))", static_cast<int>(hash.size()), hash.data());
  CK_RV rv = CKR_FUNCTION_FAILED;
  if (gcry_pk_sign(&result, data, secret) == 0) rv = SignatureHalves(result, 32, signature);
  gcry_sexp_release(result);
  gcry_sexp_release(data);
  gcry_sexp_release(secret);
  gcry_mpi_release(d);
  return rv;
}

// CKM_DSA: the input is the hash, cut to q's bits; the answer r || s, each
// as long as q.
CK_RV DsaSign(const Object& key, const Bytes& hash, Bytes& signature) {
  auto value = [&](CK_ATTRIBUTE_TYPE type) {
    auto found = key.Attributes.find(type);
    return found == key.Attributes.end() ? Bytes{} : found->second;
  };
  const Bytes pBytes = value(CKA_PRIME), qBytes = value(CKA_SUBPRIME), gBytes = value(CKA_BASE), x = value(CKA_VALUE);
  if (pBytes.empty() || qBytes.empty() || gBytes.empty() || x.empty()) return CKR_KEY_TYPE_INCONSISTENT;
  gcry_mpi_t p = Mpi(pBytes), q = Mpi(qBytes), g = Mpi(gBytes), secretX = Mpi(x), y = gcry_mpi_new(0);
  // A private key object has x in CKA_VALUE and no public value, while libgcrypt's DSA key
  // expression wants y too, so it is computed for each signature.
  gcry_mpi_powm(y, g, secretX, p);
  const std::size_t half = qBytes.size();
  // Keeps the leftmost bytes. With a q of 20 bytes a 32-byte SHA-256 hash is cut to its first 20
  // and the signature has 40 bytes; with a q of 32 bytes it stays whole.
  const Bytes cut(hash.begin(), hash.begin() + static_cast<std::ptrdiff_t>(std::min(hash.size(), half)));
  gcry_sexp_t secret = nullptr, data = nullptr, result = nullptr;
  gcry_sexp_build(&secret, nullptr, "(private-key(dsa(p%m)(q%m)(g%m)(y%m)(x%m)))", p, q, g, y, secretX);
  gcry_sexp_build(&data, nullptr, "(data(flags raw)(value %b))", static_cast<int>(cut.size()), cut.data());
  CK_RV rv = CKR_FUNCTION_FAILED;
  if (gcry_pk_sign(&result, data, secret) == 0) rv = SignatureHalves(result, half, signature);
  gcry_sexp_release(result);
  gcry_sexp_release(data);
  gcry_sexp_release(secret);
  for (gcry_mpi_t number : {p, q, g, secretX, y}) gcry_mpi_release(number);
  return rv;
}

// Has static storage because callers keep the pointer C_GetFunctionList gives them and call
// through it for as long as the module is loaded.
CK_FUNCTION_LIST gFunctions;

}  // namespace

extern "C" {

// Does the work of Run by hand, since the settings have to be read before an injected failure or a
// trace path can be known. Only a successful call sets Initialised; after a refused one the caller
// may try again.
CK_RV C_Initialize(CK_VOID_PTR initArgs) {
  Token& token = TheToken();
  std::lock_guard lock(token.Lock);
  // Comes before ReadSettings, so a second call changes no setting of a library that is already
  // running.
  if (token.Initialised) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
  ReadSettings(token);
  CK_RV rv = CKR_OK;
  if (std::optional<CK_RV> failure = InjectedFailure(token, "C_Initialize")) {
    rv = *failure;
  } else if (initArgs) {
    auto* args = static_cast<CK_C_INITIALIZE_ARGS*>(initArgs);
    // A single callback is enough to count as using them, and partialCallbacks then catches an
    // incomplete set. Accepted callbacks are not called: the module locks with its own std::mutex.
    bool callbacks = args->CreateMutex || args->DestroyMutex || args->LockMutex || args->UnlockMutex;
    const bool partialCallbacks =
        callbacks && !(args->CreateMutex && args->DestroyMutex && args->LockMutex && args->UnlockMutex);
    // With "os" any callback is refused, with "none" the flag for the system's own locking as
    // well. An incomplete set under either answers CKR_CANT_LOCK and not CKR_ARGUMENTS_BAD.
    // Arguments that ask for no locking pass in every mode.
    const bool cantLock = (callbacks && token.Locking == "os") ||
                          (token.Locking == "none" && (callbacks || (args->flags & CKF_OS_LOCKING_OK)));
    // A reserved pointer is refused first, a locking the profile lacks next.
    if (args->pReserved || (partialCallbacks && !cantLock))
      rv = CKR_ARGUMENTS_BAD;
    else if (cantLock)
      rv = CKR_CANT_LOCK;
  }
  if (rv == CKR_OK) {
    // A token module prints nothing on its host's console (the crypto
    // library's entropy gatherer leaves a note there under Windows).
    gcry_set_log_handler([](void*, int, const char*, va_list) {}, nullptr);
    // This call also sets up libgcrypt itself, so it has to come before the control calls and any
    // arithmetic. The log handler is in place earlier, to catch messages from the setup.
    gcry_check_version(nullptr);
    // No locked pool: key generation keeps its working memory on the
    // ordinary heap, where leak checks can follow it.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    // Declares the setup complete; the secure memory setting above has to be made before this.
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    token.Initialised = true;
    // New settings make a new token; the same ones keep the objects and the
    // retry counter, as a real token keeps them between initialisations.
    std::string made = token.Profile + "|" + Env("HARROWKEY_CERT") + "|" + Env("HARROWKEY_KEY") + "|" + token.Pin;
    // The certificate and key settings are compared as paths, not by content. TracePath, Failures,
    // Locking and AbsentFile are left out, so a test can change them between two initialisations
    // and find its objects still there. Changing the PIN makes a new token and so lifts a lock.
    if (made != token.ObjectsMadeFor) {
      token.Objects.clear();
      token.PinAttempts = kMaxPinAttempts;
      MakeObjects(token);
      token.ObjectsMadeFor = made;
    }
  }
  // The trace tells a call without arguments from one with them, as callers state their locking
  // wishes through these. The name looked up for injected failures is "C_Initialize" in both
  // cases.
  Trace(token, initArgs ? "C_Initialize" : "C_Initialize(null)", rv);
  return rv;
}

// Ends sessions, their objects and the login. Token objects and PinAttempts are kept for the next
// C_Initialize, so finalising does not win back PIN attempts.
CK_RV C_Finalize(CK_VOID_PTR) {
  return Run("C_Finalize", [](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    token.Initialised = false;
    token.Sessions.clear();
    DropSessionObjects(token, std::nullopt);
    token.LoggedIn = false;
    return CKR_OK;
  });
}

CK_RV C_GetInfo(CK_INFO_PTR info) {
  return Run("C_GetInfo", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!info) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof *info);
    // The "v1" profile answers 1.40 in place of 2.40, so that a caller's version check can be
    // tried. The function list keeps saying 2.40.
    info->cryptokiVersion = {static_cast<unsigned char>(token.Profile == "v1" ? 1 : 2), 40};
    Pad(info->manufacturerID, sizeof info->manufacturerID, "Harrowkey");
    Pad(info->libraryDescription, sizeof info->libraryDescription, "Harrowkey software token");
    info->libraryVersion = {1, 0};
    return CKR_OK;
  });
}

CK_RV C_GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
  return Run("C_GetSlotList", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!count) return CKR_ARGUMENTS_BAD;
    // A removed token hides the slot just from callers who ask for slots with a token in them.
    // With the "notoken" profile, tokenPresent true gives 0 slots and false gives 1.
    CK_ULONG slots = tokenPresent && !token.TokenPresent() ? 0 : 1;
    if (!list) {
      *count = slots;
      return CKR_OK;
    }
    if (*count < slots) {
      *count = slots;
      return CKR_BUFFER_TOO_SMALL;
    }
    if (slots) list[0] = kSlot;
    *count = slots;
    return CKR_OK;
  });
}

CK_RV C_GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info) {
  return Run("C_GetSlotInfo", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    std::memset(info, 0, sizeof *info);
    Pad(info->slotDescription, sizeof info->slotDescription, "Harrowkey slot");
    Pad(info->manufacturerID, sizeof info->manufacturerID, "Harrowkey");
    // The slot itself stays when the token is gone; just the presence flag follows TokenPresent at
    // each call.
    info->flags = CKF_REMOVABLE_DEVICE | (token.TokenPresent() ? CKF_TOKEN_PRESENT : 0);
    info->hardwareVersion = {1, 0};
    info->firmwareVersion = {1, 0};
    return CKR_OK;
  });
}

CK_RV C_GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
  return Run("C_GetTokenInfo", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    if (!token.TokenPresent()) return CKR_TOKEN_NOT_PRESENT;
    std::memset(info, 0, sizeof *info);
    Pad(info->label, sizeof info->label, "Harrowkey token");
    Pad(info->manufacturerID, sizeof info->manufacturerID, "Harrowkey");
    Pad(info->model, sizeof info->model, "Harrowkey HK-1");
    Pad(info->serialNumber, sizeof info->serialNumber, "HK0001");
    // The last two flags follow the state of the token. The protected path tells a caller to pass
    // a null PIN to C_Login, and the locked flag appears as soon as C_Login has used up the
    // attempts.
    info->flags = CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED |
                  (token.PinPad ? CKF_PROTECTED_AUTHENTICATION_PATH : 0) |
                  (token.PinAttempts == 0 ? CKF_USER_PIN_LOCKED : 0);
    info->ulMaxSessionCount = CK_EFFECTIVELY_INFINITE;
    info->ulMaxRwSessionCount = CK_EFFECTIVELY_INFINITE;
    info->ulSessionCount = token.Sessions.size();
    info->ulMaxPinLen = 32;
    info->ulMinPinLen = 4;
    info->ulTotalPublicMemory = info->ulFreePublicMemory = CK_UNAVAILABLE_INFORMATION;
    info->ulTotalPrivateMemory = info->ulFreePrivateMemory = CK_UNAVAILABLE_INFORMATION;
    info->hardwareVersion = {1, 0};
    info->firmwareVersion = {1, 0};
    return CKR_OK;
  });
}

CK_RV C_GetMechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE_PTR list, CK_ULONG_PTR count) {
  return Run("C_GetMechanismList", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    // The list is built for each call, as the profile and the pair held may differ after the next
    // C_Initialize.
    std::vector<CK_MECHANISM_TYPE> mechanisms(std::begin(kMechanisms), std::end(kMechanisms));
    if (token.Profile == "dlkeys" || token.HoldsEcKey || token.HoldsDsaKey)
      mechanisms.insert(mechanisms.end(), std::begin(kDLMechanisms), std::end(kDLMechanisms));
    const CK_ULONG total = static_cast<CK_ULONG>(mechanisms.size());
    if (!list) {
      *count = total;
      return CKR_OK;
    }
    if (*count < total) return CKR_BUFFER_TOO_SMALL;
    std::copy(mechanisms.begin(), mechanisms.end(), list);
    *count = total;
    return CKR_OK;
  });
}

CK_RV C_GetMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR info) {
  return Run("C_GetMechanismInfo", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    if (type == CKM_RSA_PKCS || type == CKM_SHA256_RSA_PKCS) {
      // RSA sizes are in bits, and C_GenerateKeyPair enforces the same range of 512 to 4096.
      info->ulMinKeySize = 512;
      info->ulMaxKeySize = 4096;
      info->flags = CKF_HW | CKF_ENCRYPT | CKF_DECRYPT | CKF_SIGN | CKF_VERIFY;
    } else if (type == CKM_RSA_PKCS_KEY_PAIR_GEN) {
      info->ulMinKeySize = 512;
      info->ulMaxKeySize = 4096;
      info->flags = CKF_HW | CKF_GENERATE_KEY_PAIR;
    } else if (type == CKM_SHA256) {
      info->ulMinKeySize = info->ulMaxKeySize = 0;
      info->flags = CKF_HW | CKF_DIGEST;
    } else if (type == CKM_GENERIC_SECRET_KEY_GEN) {
      info->ulMinKeySize = 1;
      // In bits: 512 is the 64 bytes that C_GenerateKey allows at most.
      info->ulMaxKeySize = 512;
      info->flags = CKF_HW | CKF_GENERATE;
    } else {
      return CKR_MECHANISM_INVALID;
    }
    return CKR_OK;
  });
}

CK_RV C_OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR session) {
  return Run("C_OpenSession", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    if (!token.Present) return CKR_TOKEN_NOT_PRESENT;
    // PKCS#11 keeps this flag for old callers and requires it to be set; a call without it has an
    // error code of its own.
    if (!(flags & CKF_SERIAL_SESSION)) return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    if (!session) return CKR_ARGUMENTS_BAD;
    // The flags go into the trace, so a test can see whether a session was opened for reading
    // alone or for writing.
    char detail[32];
    std::snprintf(detail, sizeof detail, " flags=0x%lX", static_cast<unsigned long>(flags));
    token.Detail = detail;
    *session = token.NextSession++;
    // The values follow the order of Session's members. DLSigning comes last and is not listed, so
    // it takes its default of 0; a new member put further up needs its value in this list. A
    // session opened after a login is logged in from the start, as that state is the token's.
    token.Sessions[*session] =
        Session{slot, flags, {}, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, {}, false, {}};
    return CKR_OK;
  });
}

CK_RV C_CloseSession(CK_SESSION_HANDLE handle) {
  return Run("C_CloseSession", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    // erase tells how many entries it removed, so 0 means an unknown handle. The session has to be
    // gone before the check for the last one below.
    if (!token.Sessions.erase(handle)) return CKR_SESSION_HANDLE_INVALID;
    DropSessionObjects(token, handle);
    // Login state belongs to the token and ends with its last session.
    if (token.Sessions.empty()) token.LoggedIn = false;
    return CKR_OK;
  });
}

CK_RV C_CloseAllSessions(CK_SLOT_ID slot) {
  return Run("C_CloseAllSessions", [&](Token& token) -> CK_RV {
    if (!token.Initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    // Does for all sessions at once what C_CloseSession does for one, including the end of the
    // login.
    token.Sessions.clear();
    DropSessionObjects(token, std::nullopt);
    token.LoggedIn = false;
    return CKR_OK;
  });
}

CK_RV C_GetSessionInfo(CK_SESSION_HANDLE handle, CK_SESSION_INFO_PTR info) {
  return RunInSession("C_GetSessionInfo", handle, [&](Token& token, Session& session) -> CK_RV {
    bool rw = session.Flags & CKF_RW_SESSION;
    info->slotID = session.Slot;
    info->flags = session.Flags;
    // Read or write comes from this session's flags, the login from the token. After one session
    // logs in, the others report a user state too.
    info->state = token.LoggedIn ? (rw ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS)
                                 : (rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION);
    info->ulDeviceError = 0;
    return CKR_OK;
  });
}

CK_RV C_Login(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength) {
  return RunInSession("C_Login", handle, [&](Token& token, Session&) -> CK_RV {
    if (user != CKU_USER) return CKR_USER_TYPE_INVALID;
    if (token.LoggedIn) return CKR_USER_ALREADY_LOGGED_IN;
    // The trace notes whether a PIN was passed, not the PIN. It is set ahead of the lock check, so
    // refused attempts show it as well.
    token.Detail = pin ? " pin=given" : " pin=null";
    // Once locked, the correct PIN is refused too. The counter returns to ten when a changed
    // profile, certificate, key or PIN setting makes a new token at C_Initialize.
    if (token.PinAttempts == 0) return CKR_PIN_LOCKED;
    std::string given;
    if (pin)
      given.assign(reinterpret_cast<const char*>(pin), pinLength);
    else if (token.PinPad)
      given = token.Pin;  // the pad "asks" the holder
    else
      return CKR_ARGUMENTS_BAD;
    if (given != token.Pin) {
      // Starting at 10, nine wrong PINs answer CKR_PIN_INCORRECT and the tenth CKR_PIN_LOCKED. A
      // correct one in between starts the count again.
      --token.PinAttempts;
      return token.PinAttempts == 0 ? CKR_PIN_LOCKED : CKR_PIN_INCORRECT;
    }
    token.PinAttempts = kMaxPinAttempts;
    token.LoggedIn = true;
    return CKR_OK;
  });
}

CK_RV C_Logout(CK_SESSION_HANDLE handle) {
  return RunInSession("C_Logout", handle, [&](Token& token, Session&) -> CK_RV {
    if (!token.LoggedIn) return CKR_USER_NOT_LOGGED_IN;
    // Holds for all sessions at once. Their private objects are hidden again, and a key operation
    // already started no longer finds its key.
    token.LoggedIn = false;
    return CKR_OK;
  });
}

CK_RV C_CreateObject(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR object) {
  return RunInSession("C_CreateObject", handle, [&](Token& token, Session& session) -> CK_RV {
    // Works on a copy of the template, so nothing is stored until all the checks have passed.
    std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes = ReadTemplate(templ, count);
    if (!attributes.count(CKA_CLASS)) return CKR_TEMPLATE_INCOMPLETE;
    bool onToken = attributes.count(CKA_TOKEN) && !attributes[CKA_TOKEN].empty() && attributes[CKA_TOKEN][0];
    // A read-only session may still create session objects; just those meant for the token need a
    // session opened for writing.
    if (onToken && !(session.Flags & CKF_RW_SESSION)) return CKR_SESSION_READ_ONLY;
    if (Flag(attributes, CKA_PRIVATE) && !token.LoggedIn) return CKR_USER_NOT_LOGGED_IN;
    AddObject(token, std::move(attributes), handle);
    *object = token.Objects.back().Handle;
    return CKR_OK;
  });
}

CK_RV C_CopyObject(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE source, CK_ATTRIBUTE_PTR templ, CK_ULONG count,
                   CK_OBJECT_HANDLE_PTR object) {
  return RunInSession("C_CopyObject", handle, [&](Token& token, Session&) -> CK_RV {
    Object* original = FindObject(token, source);
    if (!original) return CKR_OBJECT_HANDLE_INVALID;
    // The attributes are copied before AddObject runs, since that call may move the vector
    // original points into. Values in the template replace the copied ones, so a copy may become a
    // token object or a session object on its own.
    std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes = original->Attributes;
    ApplyTemplate(templ, count, attributes);
    AddObject(token, std::move(attributes), handle);
    *object = token.Objects.back().Handle;
    return CKR_OK;
  });
}

CK_RV C_DestroyObject(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object) {
  return RunInSession("C_DestroyObject", handle, [&](Token& token, Session&) -> CK_RV {
    // Asking FindObject first means that a private object cannot be removed, or even noticed,
    // without a login.
    if (!FindObject(token, object)) return CKR_OBJECT_HANDLE_INVALID;
    token.Objects.erase(
        std::remove_if(token.Objects.begin(), token.Objects.end(), [&](const Object& o) { return o.Handle == object; }),
        token.Objects.end());
    return CKR_OK;
  });
}

CK_RV C_GetObjectSize(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ULONG_PTR size) {
  return RunInSession("C_GetObjectSize", handle, [&](Token& token, Session&) -> CK_RV {
    Object* found = FindObject(token, object);
    if (!found) return CKR_OBJECT_HANDLE_INVALID;
    CK_ULONG total = 0;
    // The size is the sum of the attribute values' bytes, without their types or any overhead.
    for (const auto& [type, value] : found->Attributes) total += value.size();
    *size = total;
    return CKR_OK;
  });
}

CK_RV C_GetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count) {
  return RunInSession("C_GetAttributeValue", handle, [&](Token& token, Session&) -> CK_RV {
    Object* found = FindObject(token, object);
    if (!found) return CKR_OBJECT_HANDLE_INVALID;
    CK_RV rv = CKR_OK;
    // Every entry is answered even after one has failed, as PKCS#11 asks. If the second of three
    // is missing, the first and third are still filled in, and the result is
    // CKR_ATTRIBUTE_TYPE_INVALID. With several failures the last one is returned.
    for (CK_ULONG i = 0; i < count; ++i) {
      CK_ATTRIBUTE& entry = templ[i];
      auto value = found->Attributes.find(entry.type);
      // The "hiddenkeytype" profile will not tell a private key's type either.
      const bool hidden = entry.type == CKA_KEY_TYPE && token.Profile == "hiddenkeytype";
      // Checked first, so a secret attribute is reported as sensitive whether or not the object
      // holds it.
      if (found->Class() == CKO_PRIVATE_KEY && (IsSecretAttribute(entry.type) || hidden)) {
        entry.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        rv = CKR_ATTRIBUTE_SENSITIVE;
      } else if (value == found->Attributes.end()) {
        entry.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        rv = CKR_ATTRIBUTE_TYPE_INVALID;
      } else if (!entry.pValue) {
        // A null pValue asks for the length alone. Callers usually make this call first, allocate,
        // and then call again.
        entry.ulValueLen = value->second.size();
      } else if (entry.ulValueLen < value->second.size()) {
        entry.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        rv = CKR_BUFFER_TOO_SMALL;
      } else {
        // memcpy is left out for an empty value, whose data() may be null.
        if (!value->second.empty()) std::memcpy(entry.pValue, value->second.data(), value->second.size());
        entry.ulValueLen = value->second.size();
      }
    }
    return rv;
  });
}

CK_RV C_SetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count) {
  return RunInSession("C_SetAttributeValue", handle, [&](Token& token, Session&) -> CK_RV {
    Object* found = FindObject(token, object);
    if (!found) return CKR_OBJECT_HANDLE_INVALID;
    // Changes the stored attributes directly: types already there are replaced and new ones added.
    ApplyTemplate(templ, count, found->Attributes);
    return CKR_OK;
  });
}

CK_RV C_FindObjectsInit(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR templ, CK_ULONG count) {
  return RunInSession("C_FindObjectsInit", handle, [&](Token& token, Session& session) -> CK_RV {
    // A search has to be ended with C_FindObjectsFinal before the next one starts, even when all
    // its results were fetched.
    if (session.Finding) return CKR_OPERATION_ACTIVE;
    session.Found.clear();
    // The result is fixed here. Objects added later do not appear in the running search, and the
    // handle of one destroyed meanwhile is still given out.
    for (const Object& object : token.Objects)
      if ((!object.IsPrivate() || token.LoggedIn) && Matches(object, templ, count))
        session.Found.push_back(object.Handle);
    session.Finding = true;
    return CKR_OK;
  });
}

CK_RV C_FindObjects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR objects, CK_ULONG maxCount, CK_ULONG_PTR count) {
  return RunInSession("C_FindObjects", handle, [&](Token&, Session& session) -> CK_RV {
    if (!session.Finding) return CKR_OPERATION_NOT_INITIALIZED;
    // With five objects found and room for two, successive calls return 2, 2, 1 and then 0. A
    // count of 0 tells the caller that the search is through.
    CK_ULONG n = std::min<CK_ULONG>(maxCount, session.Found.size());
    std::copy(session.Found.begin(), session.Found.begin() + static_cast<std::ptrdiff_t>(n), objects);
    session.Found.erase(session.Found.begin(), session.Found.begin() + static_cast<std::ptrdiff_t>(n));
    *count = n;
    return CKR_OK;
  });
}

CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE handle) {
  return RunInSession("C_FindObjectsFinal", handle, [&](Token&, Session& session) -> CK_RV {
    session.Finding = false;
    session.Found.clear();
    return CKR_OK;
  });
}

CK_RV C_DecryptInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key) {
  return RunInSession("C_DecryptInit", handle, [&](Token& token, Session& session) {
    // The member pointer selects which of the session's operations is started. The key class is
    // left at its default, the private key.
    return StartKeyOperation(token, session, mechanism, key, CKA_DECRYPT, &Session::DecryptKey);
  });
}

CK_RV C_Decrypt(CK_SESSION_HANDLE handle, CK_BYTE_PTR input, CK_ULONG inputLength, CK_BYTE_PTR output,
                CK_ULONG_PTR outputLength) {
  return RunInSession("C_Decrypt", handle, [&](Token& token, Session& session) -> CK_RV {
    return FinishRsaOperation(token, session.DecryptKey, output, outputLength, [&](const RsaKey& rsa, Bytes& plain) {
      // The input is copied inside the step that computes, so a size query does not touch it.
      return RsaDecrypt(rsa, Bytes(input, input + inputLength), plain);
    });
  });
}

CK_RV C_SignInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key) {
  return RunInSession("C_SignInit", handle, [&](Token& token, Session& session) {
    // The mechanism is looked at before StartKeyOperation has checked it, hence the test for null
    // here and below.
    const bool hashSigning = mechanism && mechanism->mechanism == CKM_SHA256_RSA_PKCS;
    const bool dlKeys = token.Profile == "dlkeys" || token.HoldsEcKey || token.HoldsDsaKey;
    // Stays 0 when the token does not offer these mechanisms. StartKeyOperation then expects
    // CKM_RSA_PKCS and refuses the call with CKR_MECHANISM_INVALID.
    const CK_MECHANISM_TYPE dl =
        mechanism && dlKeys && (mechanism->mechanism == CKM_ECDSA || mechanism->mechanism == CKM_DSA)
            ? mechanism->mechanism
            : 0;
    CK_RV rv = StartKeyOperation(token, session, mechanism, key, CKA_SIGN, &Session::SignKey, CKO_PRIVATE_KEY,
                                 hashSigning, dl);
    // The session changes just on success. A refused Init thus leaves the data and the kind of a
    // signature already in progress alone.
    if (rv == CKR_OK) {
      session.HashSigning = hashSigning;
      session.DLSigning = dl;
      session.SignData.clear();
    }
    return rv;
  });
}

CK_RV C_SignUpdate(CK_SESSION_HANDLE handle, CK_BYTE_PTR part, CK_ULONG partLength) {
  return RunInSession("C_SignUpdate", handle, [&](Token&, Session& session) -> CK_RV {
    // Just CKM_SHA256_RSA_PKCS signs in parts. The parts are collected here and hashed in
    // C_SignFinal.
    if (!session.SignKey || !session.HashSigning) return CKR_OPERATION_NOT_INITIALIZED;
    session.SignData.insert(session.SignData.end(), part, part + partLength);
    return CKR_OK;
  });
}

CK_RV C_SignFinal(CK_SESSION_HANDLE handle, CK_BYTE_PTR signature, CK_ULONG_PTR signatureLength) {
  return RunInSession("C_SignFinal", handle, [&](Token& token, Session& session) -> CK_RV {
    // A signature started for C_Sign is turned away without ending it. When none was started,
    // FinishRsaOperation gives the same answer.
    if (session.SignKey && !session.HashSigning) return CKR_OPERATION_NOT_INITIALIZED;
    CK_RV rv =
        FinishRsaOperation(token, session.SignKey, signature, signatureLength, [&](const RsaKey& rsa, Bytes& result) {
          // DigestInfo of SHA-256 (RFC 8017), then the plain PKCS#1 v1.5 block.
          Bytes info = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                        0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
          Bytes digest(32);
          gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), session.SignData.data(), session.SignData.size());
          // 19 bytes of prefix and 32 of hash make 51, and with the 11 bytes RsaSign needs that is
          // 62. The smallest key allowed, 512 bits or 64 bytes, just has room for it.
          info.insert(info.end(), digest.begin(), digest.end());
          return RsaSign(rsa, info, result);
        });
    // FinishRsaOperation clears SignKey when the operation has ended. After a size query or a
    // buffer too small it is still set, and the collected data has to stay for the next call.
    if (!session.SignKey) {
      session.HashSigning = false;
      session.SignData.clear();
    }
    return rv;
  });
}

CK_RV C_Sign(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG dataLength, CK_BYTE_PTR signature,
             CK_ULONG_PTR signatureLength) {
  return RunInSession("C_Sign", handle, [&](Token& token, Session& session) -> CK_RV {
    // CKM_SHA256_RSA_PKCS is finished through C_SignUpdate and C_SignFinal. Here it is refused and
    // stays open.
    if (session.SignKey && session.HashSigning) return CKR_OPERATION_NOT_INITIALIZED;
    if (session.SignKey && session.DLSigning) {
      if (!signatureLength) return CKR_ARGUMENTS_BAD;
      Object* key = FindObject(token, *session.SignKey);
      if (!key) return CKR_KEY_HANDLE_INVALID;
      const bool dsa = session.DLSigning == CKM_DSA;
      if (!signature) {
        auto q = key->Attributes.find(CKA_SUBPRIME);
        *signatureLength = dsa ? 2 * (q == key->Attributes.end() ? 20 : q->second.size()) : 64;
        return CKR_OK;
      }
      Bytes result;
      const Bytes hash(data, data + dataLength);
      CK_RV rv = dsa ? DsaSign(*key, hash, result) : EcSign(*key, hash, result);
      if (rv == CKR_OK) {
        rv = Output(result, signature, signatureLength);
        // Keeps the key and DLSigning, so the caller can repeat the call with a larger buffer. Any
        // other outcome ends the operation below.
        if (rv == CKR_BUFFER_TOO_SMALL) return rv;
      }
      session.SignKey.reset();
      session.DLSigning = 0;
      return rv;
    }
    return FinishRsaOperation(
        token, session.SignKey, signature, signatureLength,
        [&](const RsaKey& rsa, Bytes& result) { return RsaSign(rsa, Bytes(data, data + dataLength), result); });
  });
}

CK_RV C_EncryptInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key) {
  return RunInSession("C_EncryptInit", handle, [&](Token& token, Session& session) {
    // Encryption needs a public key object, which can be used without a login as long as it is not
    // marked private.
    return StartKeyOperation(token, session, mechanism, key, CKA_ENCRYPT, &Session::EncryptKey, CKO_PUBLIC_KEY);
  });
}

CK_RV C_Encrypt(CK_SESSION_HANDLE handle, CK_BYTE_PTR input, CK_ULONG inputLength, CK_BYTE_PTR output,
                CK_ULONG_PTR outputLength) {
  return RunInSession("C_Encrypt", handle, [&](Token& token, Session& session) -> CK_RV {
    return FinishRsaOperation(token, session.EncryptKey, output, outputLength, [&](const RsaKey& rsa, Bytes& cipher) {
      return RsaEncrypt(rsa, Bytes(input, input + inputLength), cipher);
    });
  });
}

CK_RV C_VerifyInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key) {
  return RunInSession("C_VerifyInit", handle, [&](Token& token, Session& session) {
    return StartKeyOperation(token, session, mechanism, key, CKA_VERIFY, &Session::VerifyKey, CKO_PUBLIC_KEY);
  });
}

CK_RV C_Verify(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG dataLength, CK_BYTE_PTR signature,
               CK_ULONG signatureLength) {
  return RunInSession("C_Verify", handle, [&](Token& token, Session& session) -> CK_RV {
    if (!session.VerifyKey) return CKR_OPERATION_NOT_INITIALIZED;
    Object* key = FindObject(token, *session.VerifyKey);
    // Ended before anything can fail: a verification is over after one call, whether the signature
    // is right, wrong or the key has gone. There is no size query that would need it kept.
    session.VerifyKey.reset();
    if (!key) return CKR_KEY_HANDLE_INVALID;
    return RsaVerify(KeyOf(token, *key), Bytes(data, data + dataLength), Bytes(signature, signature + signatureLength));
  });
}

CK_RV C_GenerateKeyPair(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR publicTemplate,
                        CK_ULONG publicCount, CK_ATTRIBUTE_PTR privateTemplate, CK_ULONG privateCount,
                        CK_OBJECT_HANDLE_PTR publicKey, CK_OBJECT_HANDLE_PTR privateKey) {
  return RunInSession("C_GenerateKeyPair", handle, [&](Token& token, Session& session) -> CK_RV {
    if (!mechanism || !publicKey || !privateKey) return CKR_ARGUMENTS_BAD;
    if (mechanism->mechanism != CKM_RSA_PKCS_KEY_PAIR_GEN) return CKR_MECHANISM_INVALID;
    std::map<CK_ATTRIBUTE_TYPE, Bytes> pub = ReadTemplate(publicTemplate, publicCount);
    std::map<CK_ATTRIBUTE_TYPE, Bytes> priv = ReadTemplate(privateTemplate, privateCount);
    // One of the pair on the token is enough to need a session opened for writing.
    if ((Flag(pub, CKA_TOKEN) || Flag(priv, CKA_TOKEN)) && !(session.Flags & CKF_RW_SESSION))
      return CKR_SESSION_READ_ONLY;
    if (!token.LoggedIn) return CKR_USER_NOT_LOGGED_IN;
    CK_ULONG bits = 0;
    if (pub.count(CKA_MODULUS_BITS) && pub[CKA_MODULUS_BITS].size() == sizeof bits)
      std::memcpy(&bits, pub[CKA_MODULUS_BITS].data(), sizeof bits);
    // bits is still 0 when CKA_MODULUS_BITS is missing or not the size of a CK_ULONG, so that case
    // is refused here too.
    if (bits < 512 || bits > 4096) return CKR_TEMPLATE_INCONSISTENT;
    gcry_sexp_t spec = nullptr, pair = nullptr;
    // The library's default public exponent is 65537.
    gcry_sexp_build(&spec, nullptr, "(genkey(rsa(nbits %d)))", static_cast<int>(bits));
    gcry_error_t error = gcry_pk_genkey(&pair, spec);
    gcry_sexp_release(spec);
    if (error) return CKR_FUNCTION_FAILED;
    // Reads one number out of whatever pair points to at the time; it captures the variable by
    // reference, and the switch below relies on that. A number that is not found gives an empty
    // value.
    auto part = [&](const char* name) {
      gcry_sexp_t found = gcry_sexp_find_token(pair, name, 0);
      gcry_mpi_t value = found ? gcry_sexp_nth_mpi(found, 1, GCRYMPI_FMT_USG) : nullptr;
      Bytes bytes = value ? MpiBytes(value) : Bytes{};
      gcry_mpi_release(value);
      gcry_sexp_release(found);
      return bytes;
    };
    // The generated expression holds a public and a private part, and both contain n and e. pair
    // is pointed at the private part, which has all five numbers, while saved keeps the whole so
    // that it can be released.
    gcry_sexp_t secret = gcry_sexp_find_token(pair, "private-key", 0);
    gcry_sexp_t saved = pair;
    pair = secret;
    const Bytes n = part("n"), e = part("e"), d = part("d"), p = part("p"), q = part("q");
    gcry_sexp_release(secret);
    gcry_sexp_release(saved);
    // Set after the templates were read, so a caller cannot give the new objects another class,
    // type or modulus.
    pub[CKA_CLASS] = Ulong(CKO_PUBLIC_KEY);
    priv[CKA_CLASS] = Ulong(CKO_PRIVATE_KEY);
    for (auto* attributes : {&pub, &priv}) {
      (*attributes)[CKA_KEY_TYPE] = Ulong(CKK_RSA);
      (*attributes)[CKA_MODULUS] = n;
      (*attributes)[CKA_PUBLIC_EXPONENT] = e;
      (*attributes)[CKA_LOCAL] = Bool(true);
    }
    // Unlike the pair from the settings, a generated key carries its secret numbers in the object.
    // KeyOf finds the exponent filled and uses them.
    priv[CKA_PRIVATE_EXPONENT] = d;
    priv[CKA_PRIME_1] = p;
    priv[CKA_PRIME_2] = q;
    // The caller may choose CKA_SENSITIVE, but C_GetAttributeValue withholds the private exponent
    // and primes of a private key whatever it says. CKA_EXTRACTABLE is false in every case.
    if (!priv.count(CKA_SENSITIVE)) priv[CKA_SENSITIVE] = Bool(true);
    priv[CKA_EXTRACTABLE] = Bool(false);
    AddObject(token, std::move(pub), handle);
    *publicKey = token.Objects.back().Handle;
    AddObject(token, std::move(priv), handle);
    *privateKey = token.Objects.back().Handle;
    return CKR_OK;
  });
}

CK_RV C_GenerateKey(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR templ, CK_ULONG count,
                    CK_OBJECT_HANDLE_PTR key) {
  return RunInSession("C_GenerateKey", handle, [&](Token& token, Session& session) -> CK_RV {
    if (!mechanism || !key) return CKR_ARGUMENTS_BAD;
    if (mechanism->mechanism != CKM_GENERIC_SECRET_KEY_GEN) return CKR_MECHANISM_INVALID;
    std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes = ReadTemplate(templ, count);
    if (Flag(attributes, CKA_TOKEN) && !(session.Flags & CKF_RW_SESSION)) return CKR_SESSION_READ_ONLY;
    CK_ULONG length = 0;
    if (attributes.count(CKA_VALUE_LEN) && attributes[CKA_VALUE_LEN].size() == sizeof length)
      std::memcpy(&length, attributes[CKA_VALUE_LEN].data(), sizeof length);
    // The length is in bytes, 1 to 64. A missing or badly sized CKA_VALUE_LEN leaves it 0 and is
    // refused.
    if (length == 0 || length > 64) return CKR_TEMPLATE_INCONSISTENT;
    Bytes value(length);
    gcry_randomize(value.data(), value.size(), GCRY_STRONG_RANDOM);
    attributes[CKA_CLASS] = Ulong(CKO_SECRET_KEY);
    attributes[CKA_KEY_TYPE] = Ulong(CKK_GENERIC_SECRET);
    // Replaces any CKA_VALUE from the template, so the secret is the generated one.
    attributes[CKA_VALUE] = value;
    AddObject(token, std::move(attributes), handle);
    *key = token.Objects.back().Handle;
    return CKR_OK;
  });
}

CK_RV C_DigestInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism) {
  return RunInSession("C_DigestInit", handle, [&](Token&, Session& session) -> CK_RV {
    if (!mechanism || mechanism->mechanism != CKM_SHA256) return CKR_MECHANISM_INVALID;
    if (session.Digesting) return CKR_OPERATION_ACTIVE;
    // Parts are collected in DigestData and hashed in one go at the end. A session has one digest
    // at a time, apart from any signature it is making.
    session.Digesting = true;
    session.DigestData.clear();
    return CKR_OK;
  });
}

CK_RV C_DigestUpdate(CK_SESSION_HANDLE handle, CK_BYTE_PTR part, CK_ULONG partLength) {
  return RunInSession("C_DigestUpdate", handle, [&](Token&, Session& session) -> CK_RV {
    if (!session.Digesting) return CKR_OPERATION_NOT_INITIALIZED;
    session.DigestData.insert(session.DigestData.end(), part, part + partLength);
    return CKR_OK;
  });
}

CK_RV C_DigestFinal(CK_SESSION_HANDLE handle, CK_BYTE_PTR digest, CK_ULONG_PTR digestLength) {
  return RunInSession("C_DigestFinal", handle, [&](Token&, Session& session) -> CK_RV {
    if (!session.Digesting) return CKR_OPERATION_NOT_INITIALIZED;
    if (!digestLength) return CKR_ARGUMENTS_BAD;
    Bytes result(32);
    gcry_md_hash_buffer(GCRY_MD_SHA256, result.data(), session.DigestData.data(), session.DigestData.size());
    CK_RV rv = Output(result, digest, digestLength);
    // Output answers CKR_OK to a size query as well, so the buffer is checked too. Otherwise
    // asking for the length would end the digest and lose its data.
    if (digest && rv == CKR_OK) {
      session.Digesting = false;
      session.DigestData.clear();
    }
    return rv;
  });
}

CK_RV C_GenerateRandom(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG length) {
  return RunInSession("C_GenerateRandom", handle, [&](Token&, Session&) -> CK_RV {
    // Taken from libgcrypt's generator, so the bytes differ from run to run and a test cannot
    // expect fixed ones.
    gcry_randomize(data, length, GCRY_STRONG_RANDOM);
    return CKR_OK;
  });
}

// Defines an entry point that does nothing but answer CKR_FUNCTION_NOT_SUPPORTED. It still goes
// through Run under its own name, so the call is traced and HARROWKEY_FAIL can give it another
// answer. Initialisation is not checked.
#define HARROWKEY_UNSUPPORTED(name, args)                                          \
  CK_RV name args {                                                                \
    return Run(#name, [](Token&) -> CK_RV { return CKR_FUNCTION_NOT_SUPPORTED; }); \
  }

// Each of these fills a place in the function list, so a caller that goes through the list finds a
// real function there and not a null pointer.
HARROWKEY_UNSUPPORTED(C_InitToken, (CK_SLOT_ID, CK_UTF8CHAR_PTR, CK_ULONG, CK_UTF8CHAR_PTR))
HARROWKEY_UNSUPPORTED(C_InitPIN, (CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG))
HARROWKEY_UNSUPPORTED(C_SetPIN, (CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG, CK_UTF8CHAR_PTR, CK_ULONG))
HARROWKEY_UNSUPPORTED(C_GetOperationState, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_SetOperationState,
                      (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_OBJECT_HANDLE, CK_OBJECT_HANDLE))
HARROWKEY_UNSUPPORTED(C_EncryptUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_EncryptFinal, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_DecryptUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_DecryptFinal, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_Digest, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_DigestKey, (CK_SESSION_HANDLE, CK_OBJECT_HANDLE))
HARROWKEY_UNSUPPORTED(C_SignRecoverInit, (CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE))
HARROWKEY_UNSUPPORTED(C_SignRecover, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_VerifyUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG))
HARROWKEY_UNSUPPORTED(C_VerifyFinal, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG))
HARROWKEY_UNSUPPORTED(C_VerifyRecoverInit, (CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE))
HARROWKEY_UNSUPPORTED(C_VerifyRecover, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_DigestEncryptUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_DecryptDigestUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_SignEncryptUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_DecryptVerifyUpdate, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_WrapKey, (CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE, CK_OBJECT_HANDLE, CK_BYTE_PTR,
                                  CK_ULONG_PTR))
HARROWKEY_UNSUPPORTED(C_UnwrapKey, (CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE, CK_BYTE_PTR, CK_ULONG,
                                    CK_ATTRIBUTE_PTR, CK_ULONG, CK_OBJECT_HANDLE_PTR))
HARROWKEY_UNSUPPORTED(C_DeriveKey, (CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG,
                                    CK_OBJECT_HANDLE_PTR))
HARROWKEY_UNSUPPORTED(C_SeedRandom, (CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG))
HARROWKEY_UNSUPPORTED(C_GetFunctionStatus, (CK_SESSION_HANDLE))
HARROWKEY_UNSUPPORTED(C_CancelFunction, (CK_SESSION_HANDLE))
HARROWKEY_UNSUPPORTED(C_WaitForSlotEvent, (CK_FLAGS, CK_SLOT_ID_PTR, CK_VOID_PTR))

CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
  {
    // This is normally a caller's first call, ahead of C_Initialize, so the settings are read here
    // for the trace path and injected failures to work already. The block gives the lock back
    // before Run takes it again, as the mutex cannot be locked twice by one thread. Once
    // initialised, the settings are left alone and failure countdowns go on.
    Token& token = TheToken();
    std::lock_guard lock(token.Lock);
    if (!token.Initialised) ReadSettings(token);
  }
  return Run("C_GetFunctionList", [&](Token&) -> CK_RV {
    if (!list) return CKR_ARGUMENTS_BAD;
    // The entries are matched by position and must follow the member order of CK_FUNCTION_LIST in
    // the system's header. Many have the same signature, so the compiler would not notice two of
    // them swapped.
    gFunctions = CK_FUNCTION_LIST{{2, 40},
                                  C_Initialize,
                                  C_Finalize,
                                  C_GetInfo,
                                  C_GetFunctionList,
                                  C_GetSlotList,
                                  C_GetSlotInfo,
                                  C_GetTokenInfo,
                                  C_GetMechanismList,
                                  C_GetMechanismInfo,
                                  C_InitToken,
                                  C_InitPIN,
                                  C_SetPIN,
                                  C_OpenSession,
                                  C_CloseSession,
                                  C_CloseAllSessions,
                                  C_GetSessionInfo,
                                  C_GetOperationState,
                                  C_SetOperationState,
                                  C_Login,
                                  C_Logout,
                                  C_CreateObject,
                                  C_CopyObject,
                                  C_DestroyObject,
                                  C_GetObjectSize,
                                  C_GetAttributeValue,
                                  C_SetAttributeValue,
                                  C_FindObjectsInit,
                                  C_FindObjects,
                                  C_FindObjectsFinal,
                                  C_EncryptInit,
                                  C_Encrypt,
                                  C_EncryptUpdate,
                                  C_EncryptFinal,
                                  C_DecryptInit,
                                  C_Decrypt,
                                  C_DecryptUpdate,
                                  C_DecryptFinal,
                                  C_DigestInit,
                                  C_Digest,
                                  C_DigestUpdate,
                                  C_DigestKey,
                                  C_DigestFinal,
                                  C_SignInit,
                                  C_Sign,
                                  C_SignUpdate,
                                  C_SignFinal,
                                  C_SignRecoverInit,
                                  C_SignRecover,
                                  C_VerifyInit,
                                  C_Verify,
                                  C_VerifyUpdate,
                                  C_VerifyFinal,
                                  C_VerifyRecoverInit,
                                  C_VerifyRecover,
                                  C_DigestEncryptUpdate,
                                  C_DecryptDigestUpdate,
                                  C_SignEncryptUpdate,
                                  C_DecryptVerifyUpdate,
                                  C_GenerateKey,
                                  C_GenerateKeyPair,
                                  C_WrapKey,
                                  C_UnwrapKey,
                                  C_DeriveKey,
                                  C_SeedRandom,
                                  C_GenerateRandom,
                                  C_GetFunctionStatus,
                                  C_CancelFunction,
                                  C_WaitForSlotEvent};
    *list = &gFunctions;
    return CKR_OK;
  });
}

}  // extern "C"

#ifdef _WIN32
// Unloaded, the token gives back the threads library's state of the thread,
// as the products do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // reserved is null when the module is unloaded by FreeLibrary and not null when the process is
  // ending. In the second case the release is left out, since the process takes its memory with it
  // and other threads are already gone.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}
#endif
