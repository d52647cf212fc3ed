/*
 * Turns the bytes of an X.509 certificate, raw or Base64, into parsed fields and a usable public
 * key, and answers questions from them. Loading runs in a fixed order: the input is decoded, the
 * old state is cleared, the DER is parsed, and key material is built from the public key info that
 * parsing left behind. The DER itself stays as the shared source for saving, hashing, cloning and
 * signature checks, and the signed part is kept as an offset and length into it. Malformed
 * structure raises an exception, while a key the provider refuses leaves the certificate loaded
 * without key material.
 */
#include "token/pki/x509_certificate.h"

#include <array>
#include <algorithm>
#include <ostream>

#include "base/base64.h"
#include "crypto/md5.h"
#include "crypto/sha1.h"
#include "base/error.h"
#include "token/asn1/der_encoding.h"
#include "platform/code_page.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/algorithm_identifier.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/rsa_key_blobs.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/public_key_material.h"

namespace token::pki {
namespace {

const char* const kInvalid = "Invalid certificate data";

// Being noreturn, it lets a reader test a node pointer once and dereference it on the following
// lines.
[[noreturn]] void Invalid() { throw ECertificateError(kInvalid); }

// Object identifiers of the named Name attributes, as content bytes.
constexpr auto kOidCountry = std::to_array<std::uint8_t>({0x55, 0x04, 0x06});
constexpr auto kOidState = std::to_array<std::uint8_t>({0x55, 0x04, 0x08});
constexpr auto kOidLocality = std::to_array<std::uint8_t>({0x55, 0x04, 0x07});
constexpr auto kOidOrganization = std::to_array<std::uint8_t>({0x55, 0x04, 0x0A});
constexpr auto kOidUnit = std::to_array<std::uint8_t>({0x55, 0x04, 0x0B});
constexpr auto kOidCommonName = std::to_array<std::uint8_t>({0x55, 0x04, 0x03});
constexpr auto kOidEmail = std::to_array<std::uint8_t>({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01});
constexpr auto kOidRsaEncryption = std::to_array<std::uint8_t>({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01});
constexpr auto kOidRsaOaep = std::to_array<std::uint8_t>({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x07});
constexpr auto kOidRsaPss = std::to_array<std::uint8_t>({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A});
// X.500's rsa (2.5.8.1.1) and TeleTrusT's rsaSignatureWithripemd160
// (1.3.36.3.4.3.2.2), which some issuers give as the key's algorithm.
constexpr auto kOidRsaX500 = std::to_array<std::uint8_t>({0x55, 0x08, 0x01, 0x01});
constexpr auto kOidRsaTeleTrust = std::to_array<std::uint8_t>({0x2B, 0x24, 0x03, 0x04, 0x03, 0x02, 0x02});

// Key algorithm codes of public key infos.
constexpr std::int32_t kKeyRsa = 0, kKeyDsa = 4, kKeyDh = 6, kKeyRsaPss = 11, kKeyRsaOaep = 12, kKeyEc = 21,
                       kKeyGost94 = 23, kKeyGost2001 = 24;
// Signature algorithm codes of the two GOST schemes.
constexpr std::int32_t kSignatureGost94 = 25, kSignatureGost2001 = 26;

// A certificate's Diffie-Hellman key has X9.42 domain parameters (p, g, q)
// and one INTEGER y as its public key; the key material reads the PKCS#3
// form, which takes the same p, g and y.
TBytes DhPublicKeyInfo(const TSubjectPublicKeyInfo& info) {
  // The cast gives null both when there is no identifier and when it is of another type, so the
  // check below covers both.
  const auto* domain = dynamic_cast<const asn1::TDHAlgorithmIdentifier*>(info.Algorithm.get());
  const asn1::TDecodedElement y = asn1::DecodeASN1SingleElement(info.PublicKey());
  if (!domain || y.Tag != 0x02) throw ECertificateError(kInvalid);
  // Q stays unset, since the PKCS#3 form has no place for it.
  crypto::TDLKeyValues values;
  values.P = domain->PrimeP;
  values.G = domain->BaseG;
  // An INTEGER whose top bit is set carries a zero byte in front to stay positive, so content 00
  // 9A 01 becomes the magnitude 9A 01.
  values.Y = crypto::StripLeadingZeros(y.Content);
  return crypto::EncodeDLPublicKey(asn1::alg::DH, values);
}

// A certificate's DSA key is one INTEGER y with the domain in the
// identifier's parameters, or a SEQUENCE of p, q, g and y; the key material
// reads a SubjectPublicKeyInfo with the domain in its parameters. A key
// whose identifier has no parameters (or NULL) leaves the domain to its
// issuer's key: its material holds y alone.
TBytes DsaPublicKeyInfo(const TSubjectPublicKeyInfo& info) {
  crypto::TDLKeyValues values;
  const asn1::TDecodedElement y = asn1::DecodeASN1SingleElement(info.PublicKey());
  // The tag of the key's own element tells the two forms apart: an INTEGER is y alone, and
  // anything else must prove to be the SEQUENCE of four.
  if (y.Tag == 0x02) {
    const auto* domain = dynamic_cast<const asn1::TDSAAlgorithmIdentifier*>(info.Algorithm.get());
    if (!domain) throw ECertificateError(kInvalid);
    values.P = domain->PrimeP;
    values.Q = domain->SubprimeQ;
    values.G = domain->BaseG;
    values.Y = y.Content;
  } else {
    // The sequence pointer below refers to a node owned by this tree, so the tree has to live
    // until the numbers are copied out.
    TASN1ConstrainedTag root;
    const TASN1ConstrainedTag* sequence = nullptr;
    if (root.LoadFromBuffer(info.PublicKey()) && root.GetCount() == 1 && root.IsComplete())
      sequence = root.GetConstrained(0);
    if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() != 4) throw ECertificateError(kInvalid);
    // The slots stand in the order of the encoding, p, q, g, y, so child i of the SEQUENCE fills
    // slot i.
    TBytes* slots[] = {&values.P, &values.Q, &values.G, &values.Y};
    for (std::int32_t i = 0; i < 4; ++i) {
      const asn1::TASN1SimpleTag* number = sequence->GetSimple(i);
      if (!number || number->TagByte != 0x02) throw ECertificateError(kInvalid);
      *slots[i] = number->GetContent();
    }
  }
  // Both forms meet here, so the encoder gets bare magnitudes whichever way the numbers were read.
  for (TBytes* value : {&values.P, &values.Q, &values.G, &values.Y}) *value = crypto::StripLeadingZeros(*value);
  return crypto::EncodeDLPublicKey(asn1::alg::DSA, values);
}

// The padding sign is left out on purpose: IsBase64Text counts it separately and allows nothing of
// the alphabet after it.
bool IsBase64Character(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '\r' || c == '\n';
}

// Base64 text as certificates arrive in it: the alphabet with CR and LF, at
// most two "=", after which only "=", CR, LF and NUL may follow.
bool IsBase64Text(std::span<const std::uint8_t> text) {
  // The first loop stops at the first byte outside the alphabet, and from there on only the tail
  // rules apply. "QUI=" followed by CR, LF and NUL passes, while "QUI" followed directly by NUL
  // does not.
  std::size_t i = 0;
  while (i < text.size() && IsBase64Character(text[i])) ++i;
  int padding = 0;
  for (; i < text.size(); ++i) {
    std::uint8_t c = text[i];
    if (c == '=') {
      if (++padding > 2) return false;
    } else if ((c != '\r' && c != '\n' && c != '\0') || (padding == 0 && c == '\0')) {
      // NUL ends the text only after the padding; before it, it is no Base64.
      return false;
    }
  }
  // Empty input also arrives here and counts as Base64 text.
  return true;
}

// Text that cannot be decoded gives an empty result instead of an exception, so the failure shows
// up when the caller parses the result.
TBytes DecodeBase64Text(std::span<const std::uint8_t> text) {
  std::string clean;
  for (std::uint8_t c : text)
    if (c != '\r' && c != '\n' && c != '\0') clean.push_back(static_cast<char>(c));
  // The length is tested after line breaks and NULs are gone, because they do not count towards
  // the groups of four characters; the padding signs do.
  if (clean.size() % 4 != 0) return {};
  std::optional<TBytes> decoded = base::Base64Decode(clean);
  return decoded ? *decoded : TBytes{};
}

// Pairs the bytes high byte first, as a BMPString stores them: 00 41 becomes the letter A.
std::string Utf16BigEndianToUtf8(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  // The bound i + 1 leaves out an unpaired last byte instead of reading past the end.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
  return platform::Utf16ToUtf8(text);
}

}  // namespace

namespace {

// Fills two views of one name: the entries keep what ReadName collected, and the fields hold text
// for the seven attributes known here. If an attribute occurs twice, the later one overwrites the
// field, so of two organization units the fields show the second.
void ReadNameInto(const TASN1ConstrainedTag* name, std::span<const std::uint8_t> der,
                  asn1::TRelativeDistinguishedName& entries, TNameFields& fields) {
  if (!name || !ReadName(*name, der, entries)) Invalid();
  fields = {};
  for (const asn1::TRelativeDistinguishedName::TEntry& entry : entries.Entries()) {
    // BMPString values are converted to UTF-8; values with other tags are taken over byte for
    // byte.
    std::string text = entry.Tag == kTagBmpString ? Utf16BigEndianToUtf8(entry.Value)
                                                  : std::string(entry.Value.begin(), entry.Value.end());
    if (SameOid(entry.OID, kOidCountry))
      fields.Country = text;
    else if (SameOid(entry.OID, kOidState))
      fields.StateOrProvince = text;
    else if (SameOid(entry.OID, kOidLocality))
      fields.Locality = text;
    else if (SameOid(entry.OID, kOidOrganization))
      fields.Organization = text;
    else if (SameOid(entry.OID, kOidUnit))
      fields.OrganizationUnit = text;
    else if (SameOid(entry.OID, kOidCommonName))
      fields.CommonName = text;
    else if (SameOid(entry.OID, kOidEmail))
      fields.EMail = text;
  }
}

// Rebuilds a Name from its entries, wrapping each entry in a SET of its own. The caller supplies
// the message for an empty name, so the error can tell issuer from subject.
TBytes WriteName(const asn1::TRelativeDistinguishedName& entries, const char* emptyMessage) {
  if (entries.GetCount() == 0) throw ECertificateError(emptyMessage);
  std::vector<TBytes> sets;
  for (const asn1::TRelativeDistinguishedName::TEntry& entry : entries.Entries()) {
    // The tag that was read is kept; tag 0 means none is known. The e-mail address then becomes an
    // IA5String, because PrintableString has no "@" character.
    std::uint8_t tag = entry.Tag != 0 ? entry.Tag : SameOid(entry.OID, kOidEmail) ? kTagIA5String : kTagPrintableString;
    sets.push_back(asn1::EncodeASN1Set(
        {asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(entry.OID), asn1::EncodeASN1Element(tag, entry.Value)})}));
  }
  return asn1::EncodeASN1Sequence(sets);
}

// An identifier read from an AlgorithmIdentifier SEQUENCE.
std::unique_ptr<asn1::TAlgorithmIdentifier> ReadIdentifier(const TASN1ConstrainedTag* node) {
  if (!node) Invalid();
  return asn1::TAlgorithmIdentifier::NewFromTag(*node);
}

// Days from 1899-12-30 to a civil date.
long long DaysFromCivil(int year, int month, int day) {
  // The calculation lets a year begin in March, so January and February belong to the year before
  // and a leap day falls at the year's end.
  year -= month <= 2;
  // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment by 399
  // rounds down for negative years, where plain division would round towards zero.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yoe = year - era * 400;
  // The day of the year counted from 1 March as 0: 1 January has shifted month 10, and (153 * 10 +
  // 2) / 5 + 1 - 1 gives 306.
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and the day of the era 135080, so 584388 + 135080 - 719468 is 0,
  // and adding 25569 gives the result.
  return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
}

// The month must already be within 1 to 12, as it indexes the table. The century rule makes 2000 a
// leap year and 1900 not.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// Reads both time types by character position and returns days since 1899-12-30, with the time of
// day as the fraction. Text shorter than six characters gives 0, while a date or time out of range
// raises.
double DecodeAsn1Time(std::uint8_t tag, std::span<const std::uint8_t> text) {
  std::string s(text.begin(), text.end());
  // Returns the fallback when the digits would run past the end of the text or one of them is no
  // digit. Left-out seconds therefore read as 0, and an unreadable month or day as 1.
  auto number = [&](std::size_t at, std::size_t width, int fallback) {
    if (at + width > s.size()) return fallback;
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
      if (s[i] < '0' || s[i] > '9') return fallback;
      value = value * 10 + (s[i] - '0');
    }
    return value;
  };
  if (s.size() < 6) return 0;
  std::size_t at = 0;
  int year;
  if (tag == kTagUtcTime) {
    year = number(0, 2, 0);
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    year += year < 50 ? 2000 : 1900;
    at = 2;
  } else {
    year = number(0, 4, 0);
    at = 4;
  }
  int month = number(at, 2, 1), day = number(at + 2, 2, 1);
  int hour = number(at + 4, 2, 0), minute = number(at + 6, 2, 0), second = number(at + 8, 2, 0);
  int milliseconds = 0;
  // The 14 digits of date and time put the point at index 14 and the milliseconds at 15 to 17, so
  // the text needs at least 18 characters. In 20240102030405.250Z this reads 250.
  if (tag == kTagGeneralizedTime && s.size() > 17 && s[14] == '.') milliseconds = number(15, 3, 0);
  // The month is tested before DaysInMonth is called, and the order of the conditions keeps its
  // table index within range.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    throw ECertificateError(kInvalid);
  // Noon on 1970-01-01 gives 25569 + 43200000 / 86400000, which is 25569.5.
  return static_cast<double>(DaysFromCivil(year, month, day)) +
         (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + milliseconds) / 86400000.0;
}

// Accepts Base64 in single bytes, Base64 in UTF-16 with the low byte first, or raw bytes, which
// are returned unchanged. Certificates and private keys both pass through here.
TBytes DecodeCertificateInput(std::span<const std::uint8_t> buffer) {
  bool utf16 = buffer.size() % 2 == 0;
  std::vector<std::uint8_t> narrow;
  for (std::size_t i = 0; utf16 && i < buffer.size(); i += 2) {
    // ASCII characters in this UTF-16 order have zero at every odd position; one other value there
    // rules the form out and ends the loop.
    if (buffer[i + 1] != 0) utf16 = false;
    narrow.push_back(buffer[i]);
  }
  if (utf16 && IsBase64Text(narrow)) return DecodeBase64Text(narrow);
  // DER of a certificate begins with 0x30, which is also the character "0", so the first byte
  // decides nothing and the whole buffer is tested.
  if (IsBase64Text(buffer)) return DecodeBase64Text(buffer);
  return TBytes(buffer.begin(), buffer.end());
}

TX509Certificate::TX509Certificate() = default;
TX509Certificate::~TX509Certificate() = default;
TX509Certificate::TX509Certificate(TX509Certificate&&) noexcept = default;
TX509Certificate& TX509Certificate::operator=(TX509Certificate&&) noexcept = default;

// Drops what was read from a certificate along with its keys. The storage description and the key
// location are not touched here.
void TX509Certificate::Clear() {
  FDer.clear();
  // The offsets describe a range of FDer and must go back to zero with it, so that TbsBytes gives
  // an empty range afterwards.
  FTbsOffset = FTbsLength = 0;
  FTbs.Reset();
  FSerialPadded = false;
  FIssuer.Clear();
  FSubject.Clear();
  FIssuerFields = {};
  FSubjectFields = {};
  FExtensions.clear();
  FKnown.Clear();
  FSignatureAlgorithm.clear();
  FSignatureValue.clear();
  FSignatureIdentifier.reset();
  FKeyLink.reset();
  FKeyMaterial.reset();
}

void TX509Certificate::LoadFromBuffer(std::span<const std::uint8_t> buffer) {
  // Decoding makes a copy before Clear runs, so the buffer may even be a view of this object's own
  // DER.
  TBytes der = DecodeCertificateInput(buffer);
  Clear();
  // The size limit applies to the decoded bytes, not to the longer Base64 text. The object is
  // already cleared at this point, so a refused input leaves it empty.
  if (der.size() > kMaxSize) throw EX509Error("Certificate is too long");
  FDer = std::move(der);
  Parse();
  BuildKeyMaterial();
}

// Relies on Parse having filled the public key info. An algorithm that is not in the table ends
// the loop without key material, which is no error.
void TX509Certificate::BuildKeyMaterial() {
  FKeyMaterial.reset();
  const std::int32_t key = PublicKeyAlgorithm();
  // Key algorithm codes to the provider layer's key kinds.
  const std::pair<std::int32_t, std::int32_t> kinds[] = {{kKeyRsa, asn1::alg::RSA},
                                                         {kKeyRsaPss, asn1::alg::RSA},
                                                         {kKeyRsaOaep, asn1::alg::RSA},
                                                         {kKeyDsa, asn1::alg::DSA},
                                                         {kKeyDh, asn1::alg::DH},
                                                         {kKeyEc, asn1::alg::EC},
                                                         {kKeyGost94, asn1::alg::GOST3410_94},
                                                         {kKeyGost2001, asn1::alg::GOST3410_2001}};
  for (const auto& [code, kind] : kinds) {
    if (code != key) continue;
    // A key the provider refuses leaves the certificate without key material.
    try {
      std::unique_ptr<crypto::TPublicKeyMaterial> material;
      if (kind == asn1::alg::RSA) {
        // The bare RSAPublicKey, with the identifier's parameters (those of
        // an RSA-PSS or RSA-OAEP key), whatever the identifier's OID.
        auto rsa = std::make_unique<crypto::TRSAKeyMaterial>(CryptoProviderManager, CryptoProvider);
        // Set before LoadPublic, because PublicKey() hands over the bare key without the
        // SubjectPublicKeyInfo around it.
        rsa->SetRawKey(true);
        rsa->LoadPublic(PublicKey());
        // The identifier cannot be null here: without one the algorithm code is 0x7FFF, which
        // matches no row of the table.
        rsa->LoadParameters(*FTbs.SubjectPublicKeyInfo.Algorithm);
        // Stored only after both loads have succeeded, so an exception on the way leaves the
        // member empty and not half loaded.
        FKeyMaterial = std::move(rsa);
        return;
      }
      material = crypto::TPublicKeyCryptoFactory(CryptoProvider, CryptoProviderManager).CreateKeyMaterial(kind);
      if (!material) return;
      // DH and DSA keys are rewritten into the form the key material reads; the other kinds take
      // the public key info as it stood in the certificate.
      material->LoadPublic(kind == asn1::alg::DH    ? DhPublicKeyInfo(FTbs.SubjectPublicKeyInfo)
                           : kind == asn1::alg::DSA ? DsaPublicKeyInfo(FTbs.SubjectPublicKeyInfo)
                                                    : FTbs.SubjectPublicKeyInfo.Der);
      FKeyMaterial = std::move(material);
    } catch (const std::exception&) {
    }
    return;
  }
}

// Attaches a private key to the material built from the certificate, and does nothing when there
// is none. An exception from LoadSecret reaches the caller.
void TX509Certificate::LoadKeyFromBuffer(std::span<const std::uint8_t> buffer) {
  if (!FKeyMaterial) return;
  // The old secret goes first, so an empty buffer serves to remove the private key while the
  // public part stays.
  FKeyMaterial->ClearSecret();
  if (buffer.empty()) return;
  FKeyMaterial->LoadSecret(DecodeCertificateInput(buffer));
}

bool TX509Certificate::GetPrivateKeyExtractable() const { return FKeyMaterial && FKeyMaterial->GetExportable(); }

// A private key counts as present either through a link marked private or as a secret held in the
// key material.
bool TX509Certificate::PrivateKeyExists() const {
  return (FKeyLink && FKeyLink->IsPrivate) || (FKeyMaterial && FKeyMaterial->GetIsSecret());
}

void TX509Certificate::Parse() {
  TASN1ConstrainedTag root;
  // Reads the first element and gives its length, which is used below to cut off what follows it.
  // The cut removes bytes at the end only, so the node offsets into FDer remain valid.
  const std::int32_t length = root.ReadFirstElement(FDer);
  if (length <= 0 || root.GetCount() != 1 || !root.IsComplete()) Invalid();
  // Bytes after the first element are not part of the certificate.
  FDer.resize(static_cast<std::size_t>(length));
  const TASN1ConstrainedTag* outer = ConstructedAt(root, 0, kTagSequence);
  // The three children are the signed part, the signature algorithm and the signature value, in
  // that order.
  if (!outer || outer->Indefinite || outer->GetCount() != 3) Invalid();
  const TASN1ConstrainedTag* tbs = ConstructedAt(*outer, 0, kTagSequence);
  const TASN1ConstrainedTag* algorithm = ConstructedAt(*outer, 1, kTagSequence);
  const TASN1SimpleTag* signature = SimpleAt(*outer, 2, kTagBitString);
  if (!tbs || !algorithm || !signature) Invalid();
  ReadTbs(*tbs);
  FSignatureIdentifier = ReadIdentifier(algorithm);
  FSignatureAlgorithm = FSignatureIdentifier->OIDBytes;
  const TBytes& bits = signature->GetContent();
  FSignatureValue.assign(bits.begin() + 1, bits.end());
}

// Walks the fields in their fixed order with i as the cursor. An optional field moves it only when
// present, so each later check sees the next unread child.
void TX509Certificate::ReadTbs(const TASN1ConstrainedTag& tbs) {
  FTbsOffset = static_cast<std::size_t>(tbs.HeaderOffset);
  FTbsLength = static_cast<std::size_t>(tbs.EncodedSize);
  // The signature covers the exact input bytes, so the signed part needs a definite length and has
  // to lie within FDer.
  if (tbs.Indefinite || FTbsOffset + FTbsLength > FDer.size()) Invalid();
  std::int32_t i = 0;
  FTbs.Version = 1;
  // The version wrapper is optional and its absence means version 1. If it is present but
  // malformed, i stays 0, the serial number check then meets the wrapper, and loading fails.
  if (const TASN1ConstrainedTag* version = ConstructedAt(tbs, 0, 0xA0)) {
    if (version->GetCount() == 1 && SimpleAt(*version, 0, kTagInteger)) {
      const TASN1SimpleTag& number = *version->GetSimple(0);
      // The encoded number is one less than the version: 2 stands for version 3. An INTEGER
      // without content counts as version 1.
      FTbs.Version = HadNoContent(number) ? 1 : number.GetContent()[0] + 1;
      i = 1;
    }
  }
  const TASN1SimpleTag* serial = SimpleAt(tbs, i++, kTagInteger);
  if (!serial) Invalid();
  // The tree reads an INTEGER without content as a zero byte.
  TBytes& kept = FTbs.SerialNumber;
  kept = serial->GetContent();
  // A serial number encoded with its top bit set, such as 9A 01, is kept as 00 9A 01 so that it
  // reads as positive. The flag records the added byte for SerialNumberEquals.
  FSerialPadded = kept[0] >= 0x80;
  if (FSerialPadded) kept.insert(kept.begin(), 0);
  FTbs.Signature = ReadIdentifier(ConstructedAt(tbs, i++, kTagSequence));
  ReadNameInto(ConstructedAt(tbs, i++, kTagSequence), FDer, FIssuer, FIssuerFields);
  const TASN1ConstrainedTag* validity = ConstructedAt(tbs, i++, kTagSequence);
  if (!validity || validity->GetCount() != 2) Invalid();
  double* times[] = {&FTbs.NotBefore, &FTbs.NotAfter};
  for (std::int32_t k = 0; k < 2; ++k) {
    const TASN1SimpleTag* time = validity->GetSimple(k);
    if (!time || (time->TagByte != kTagUtcTime && time->TagByte != kTagGeneralizedTime)) Invalid();
    *times[k] = DecodeAsn1Time(time->TagByte, time->GetContent());
  }
  ReadNameInto(ConstructedAt(tbs, i++, kTagSequence), FDer, FSubject, FSubjectFields);
  const TASN1ConstrainedTag* info = ConstructedAt(tbs, i++, kTagSequence);
  if (!info) Invalid();
  FTbs.SubjectPublicKeyInfo.Read(*info, FDer);

  const std::int32_t count = tbs.GetCount();
  // Version 1 ends with the public key; unique identifiers and extensions came with later
  // versions.
  if (FTbs.Version == 1 && i < count) Invalid();
  // Both identifiers are optional, so i advances only on a match, and the same position is then
  // tried for the next field.
  auto uniqueId = [&](std::uint8_t tag, TBytes& target) {
    if (const TASN1SimpleTag* id = SimpleAt(tbs, i, tag)) {
      target = id->GetContent();
      // The first content byte of a BIT STRING counts the unused bits; when it is zero it is
      // dropped and the identifier's own bytes remain.
      if (!target.empty() && target[0] == 0) target.erase(target.begin());
      ++i;
    }
  };
  uniqueId(0x81, FTbs.IssuerUniqueID);
  uniqueId(0x82, FTbs.SubjectUniqueID);
  // Version 2 knows the unique identifiers but no extensions, so nothing may follow them.
  if (FTbs.Version <= 2) {
    if (i < count) Invalid();
    return;
  }
  if (i == count) return;
  // The extensions wrapper has to be the last child; anything else at this position, or anything
  // after it, is refused.
  const TASN1ConstrainedTag* wrapper = ConstructedAt(tbs, i++, 0xA3);
  if (!wrapper || i != count) Invalid();
  ReadExtensions(*wrapper);
}

// Keeps every extension as raw bytes in the order read, and passes each to the reader, which was
// given FKnown to fill.
void TX509Certificate::ReadExtensions(const TASN1ConstrainedTag& wrapper) {
  const TASN1ConstrainedTag* list = wrapper.GetCount() == 1 ? ConstructedAt(wrapper, 0, kTagSequence) : nullptr;
  if (!list) Invalid();
  TExtensionReader reader(FKnown, false);
  for (std::int32_t e = 0; e < list->GetCount(); ++e) {
    const TASN1ConstrainedTag* extension = ConstructedAt(*list, e, kTagSequence);
    const TASN1SimpleTag* oid = extension ? SimpleAt(*extension, 0, kTagOid) : nullptr;
    if (!oid) Invalid();
    TExtension entry;
    entry.Oid = oid->GetContent();
    // The critical flag is optional and false by default, so the value sits at index 1 without the
    // flag and at index 2 with it.
    std::int32_t valueIndex = 1;
    if (const TASN1SimpleTag* critical = SimpleAt(*extension, 1, kTagBoolean)) {
      // DER encodes true as FF; other contents leave the extension not critical.
      entry.Critical = critical->GetContent() == TBytes{0xFF};
      valueIndex = 2;
    }
    const TASN1SimpleTag* value = SimpleAt(*extension, valueIndex, kTagOctetString);
    if (!value) Invalid();
    entry.Value = value->GetContent();
    // The reader has to run before the entry is moved into the list, since the move leaves its
    // contents unspecified.
    reader.ReadExtension(entry.Oid, entry.Critical, entry.Value);
    FExtensions.push_back(std::move(entry));
  }
}

void TSubjectPublicKeyInfo::Clear() {
  Algorithm.reset();
  PublicKeyBits.clear();
  Der.clear();
  Parameters.clear();
}

// Replaces the earlier contents with the algorithm, its parameters and the key bits, keeping the
// encoded parts as they stood in the input where possible. It requires exactly two children.
void TSubjectPublicKeyInfo::Read(const TASN1ConstrainedTag& info, std::span<const std::uint8_t> der) {
  Clear();
  const TASN1ConstrainedTag* algorithm = info.GetCount() == 2 ? ConstructedAt(info, 0, kTagSequence) : nullptr;
  const TASN1SimpleTag* key = info.GetCount() == 2 ? SimpleAt(info, 1, kTagBitString) : nullptr;
  if (!algorithm || !key) Invalid();
  try {
    Algorithm = asn1::TAlgorithmIdentifier::NewFromTag(*algorithm);
  } catch (const asn1::EBaseError&) {
    // An identifier that cannot be read is reported as a certificate error, like the other
    // malformed parts.
    Invalid();
  }
  if (algorithm->GetCount() == 2) Parameters = WholeBytes(der, *algorithm->GetField(1));
  Der = WholeBytes(der, info);
  PublicKeyBits = key->GetContent();
  // The first byte counts unused bits, and a key has to fill whole bytes. PublicKey() relies on
  // this byte when it skips it.
  if (PublicKeyBits.empty() || PublicKeyBits[0] != 0) Invalid();
  // An EC key is a bare point and no DER element, so it is exempt; the other keys have to hold
  // exactly one complete element.
  if (Algorithm->AlgorithmCode != kKeyEc) {
    TASN1ConstrainedTag parsed;
    if (!LoadSingle(parsed, PublicKey())) Invalid();
  }
}

// Without an identifier the answer is 0x7FFF, which equals none of the key codes used here.
std::int32_t TSubjectPublicKeyInfo::AlgorithmCode() const { return Algorithm ? Algorithm->AlgorithmCode : 0x7FFF; }

std::span<const std::uint8_t> TSubjectPublicKeyInfo::PublicKey() const {
  // Skips the unused-bits byte. The empty case is handled apart, because taking a subspan from 1
  // would be out of range there.
  return PublicKeyBits.empty() ? std::span<const std::uint8_t>() : std::span(PublicKeyBits).subspan(1);
}

void TTBSCertificate::Reset() {
  // A reset object stands at version 3, but ReadTbs sets 1 before it looks for the optional
  // version field.
  Version = 3;
  SerialNumber.clear();
  Signature.reset();
  NotBefore = NotAfter = 0;
  SubjectPublicKeyInfo.Clear();
  IssuerUniqueID.clear();
  SubjectUniqueID.clear();
}

// Compares object identifiers and not algorithm codes, so the two less usual identifiers for RSA
// keys are recognised too.
bool TX509Certificate::IsRsaKey() const {
  const TBytes* oid = FTbs.SubjectPublicKeyInfo.Algorithm ? &FTbs.SubjectPublicKeyInfo.Algorithm->OIDBytes : nullptr;
  if (!oid) return false;
  for (std::span<const std::uint8_t> rsa :
       {std::span<const std::uint8_t>(kOidRsaEncryption), std::span<const std::uint8_t>(kOidRsaOaep),
        std::span<const std::uint8_t>(kOidRsaPss), std::span<const std::uint8_t>(kOidRsaX500),
        std::span<const std::uint8_t>(kOidRsaTeleTrust)})
    if (SameOid(*oid, rsa)) return true;
  return false;
}

// The size is set to the needed length whether or not the copy was made. A caller can pass a null
// buffer first, get false and the length, then call again with enough room.
bool TX509Certificate::SaveToBuffer(std::uint8_t* buffer, std::size_t& size) const {
  const bool fits = buffer && size >= FDer.size();
  if (fits) std::copy(FDer.begin(), FDer.end(), buffer);
  size = FDer.size();
  return fits;
}

void TX509Certificate::SaveToStream(std::ostream& stream) const {
  stream.write(reinterpret_cast<const char*>(FDer.data()), static_cast<std::streamsize>(FDer.size()));
}

// A view into FDer, not a copy: it is valid only until the certificate is loaded again, cleared or
// destroyed.
std::span<const std::uint8_t> TX509Certificate::TbsBytes() const {
  return std::span<const std::uint8_t>(FDer).subspan(FTbsOffset, FTbsLength);
}

// Copies by parsing the DER again in the destination and then carrying over what the DER does not
// hold. An empty source, or the certificate itself as destination, changes nothing.
void TX509Certificate::CloneTo(TX509Certificate& destination, bool copyPrivateKey) const {
  if (FDer.empty() || &destination == this) return;
  destination.LoadFromBuffer(FDer);
  destination.StorageDescription = StorageDescription;
  destination.KeyLocation = copyPrivateKey ? KeyLocation : 0;
  destination.FKeyLink = copyPrivateKey ? FKeyLink : std::nullopt;
  // The copy's key is a clone of this one's, on the same provider, with its
  // secret part dropped unless asked for; should the provider refuse the
  // clone, the copy keeps the public key its DER gave it.
  if (!FKeyMaterial) {
    // Loading may have given the copy key material from its DER; it is dropped so that both
    // certificates agree on having none.
    destination.FKeyMaterial.reset();
    return;
  }
  try {
    std::unique_ptr<crypto::TKeyMaterial> clone = FKeyMaterial->Clone();
    if (auto* material = dynamic_cast<crypto::TPublicKeyMaterial*>(clone.get())) {
      // Runs while the clone still owns the object, so an exception here frees it and leaves the
      // destination's key as loaded.
      if (!copyPrivateKey) material->ClearSecret();
      clone.release();
      destination.FKeyMaterial.reset(material);
    }
  } catch (const std::exception&) {
  }
}

bool TX509Certificate::SerialNumberEquals(std::span<const std::uint8_t> bytes) const {
  TBytes given(bytes.begin(), bytes.end());
  // Gives the caller's bytes the same zero that ReadTbs added: for a certificate that encodes 9A
  // 01, the given 9A 01 becomes 00 9A 01 and matches.
  if (FSerialPadded) given.insert(given.begin(), 0);
  return given == FTbs.SerialNumber;
}

// Rebuilds the shortest positive INTEGER: leading zeros go, then one comes back if the top bit is
// set or nothing is left. 00 00 9A becomes 00 9A, and a serial number of zeros becomes a single
// 00.
TBytes TX509Certificate::EncodeSerialNumber() const {
  const TBytes& serial = FTbs.SerialNumber;
  TBytes value(std::find_if(serial.begin(), serial.end(), [](std::uint8_t b) { return b != 0; }), serial.end());
  if (value.empty() || value[0] >= 0x80) value.insert(value.begin(), 0);
  return asn1::EncodeASN1Element(kTagInteger, value);
}

// The hash covers the whole certificate with its signature, not just the signed part.
TBytes TX509Certificate::GetHashSHA1() const {
  ::crypto::TSha1::TDigest digest = ::crypto::Sha1(FDer);
  return TBytes(digest.begin(), digest.end());
}

TBytes TX509Certificate::GetHashMD5() const {
  auto digest = ::crypto::Md5(FDer);
  return TBytes(digest.begin(), digest.end());
}

bool TX509Certificate::Equals(const TX509Certificate& other) const {
  // Length, serial number and dates are compared first, so most differing certificates are told
  // apart before a hash is computed.
  return FDer.size() == other.FDer.size() && FTbs.SerialNumber == other.FTbs.SerialNumber &&
         FTbs.NotBefore == other.FTbs.NotBefore && FTbs.NotAfter == other.FTbs.NotAfter &&
         GetHashSHA1() == other.GetHashSHA1() && asn1::RDNEquals(FIssuer, other.FIssuer) &&
         asn1::RDNEquals(FSubject, other.FSubject);
}

// Judges by names and key identifiers and checks no signature. The identifiers count only when
// both extensions are present; otherwise equal names are enough.
bool TX509Certificate::IsSelfSigned() const {
  if (!asn1::RDNEquals(FIssuer, FSubject)) return false;
  const std::uint32_t both = ceAuthorityKeyIdentifier | ceSubjectKeyIdentifier;
  if ((FKnown.Included & both) == both)
    return FKnown.AuthorityKeyIdentifier.KeyIdentifier == FKnown.SubjectKeyIdentifier.KeyIdentifier;
  return true;
}

TBytes TX509Certificate::WriteIssuerName() const { return WriteName(FIssuer, "Issuer fields are empty"); }
TBytes TX509Certificate::WriteSubjectName() const { return WriteName(FSubject, "Subject fields are empty"); }

std::int32_t TX509Certificate::PublicKeyAlgorithm() const { return FTbs.SubjectPublicKeyInfo.AlgorithmCode(); }

std::int32_t TX509Certificate::SignatureAlgorithm() const {
  return FSignatureIdentifier ? FSignatureIdentifier->AlgorithmCode : 0x7FFF;
}

// Checks this certificate's signature with the key of the given issuer. It answers false for an
// empty certificate, a missing key, a pairing not listed below or an exception on the way, so the
// caller cannot tell these from a wrong signature.
bool TX509Certificate::VerifySignatureWith(const TX509Certificate& ca) const {
  if (FDer.empty() || ca.FDer.empty() || !FSignatureIdentifier) return false;
  const asn1::TAlgorithmIdentifier& signature = *FSignatureIdentifier;
  const std::int32_t key = ca.PublicKeyAlgorithm();
  // Which key may have made which signature; any other pairing fails.
  const bool rsa = dynamic_cast<const asn1::TRSAAlgorithmIdentifier*>(&signature) && key == kKeyRsa;
  // A PSS signature may come from a plain RSA key as well as from one marked for PSS; a plain RSA
  // signature is accepted from a plain RSA key only.
  const bool pss =
      dynamic_cast<const asn1::TRSAPSSAlgorithmIdentifier*>(&signature) && (key == kKeyRsa || key == kKeyRsaPss);
  const bool dsa = dynamic_cast<const asn1::TDSAAlgorithmIdentifier*>(&signature) && key == kKeyDsa;
  const bool ecdsa = dynamic_cast<const asn1::TECDSAAlgorithmIdentifier*>(&signature) && key == kKeyEc;
  // One identifier class serves both GOST schemes, so the codes are compared as well to keep a key
  // of one from answering for the other.
  const bool gost = dynamic_cast<const asn1::TGOST3411WithGOST3410AlgorithmIdentifier*>(&signature) &&
                    ((signature.AlgorithmCode == kSignatureGost94 && key == kKeyGost94) ||
                     (signature.AlgorithmCode == kSignatureGost2001 && key == kKeyGost2001));
  try {
    if (!ca.FKeyMaterial) return false;
    if (rsa || pss) {
      crypto::TRSAPublicKeyCrypto verifier(signature.OIDBytes, CryptoProvider, CryptoProviderManager);
      // The signature's own parameters have to be loaded before Verify, since a PSS check depends
      // on its hash and salt settings.
      verifier.LoadAlgorithmParameters(signature);
      // The verifier gets a plain pointer and ca keeps the ownership; ca outlives the verifier,
      // which ends with this block.
      verifier.SetKeyMaterial(ca.FKeyMaterial.get());
      return verifier.Verify(TbsBytes(), FSignatureValue) == 0;
    }
    if (dsa || ecdsa || gost) {
      // The factory chooses the verifier by the signature's object identifier and may have none
      // for it, which counts as a failed check.
      std::unique_ptr<crypto::TPublicKeyCrypto> verifier =
          crypto::TPublicKeyCryptoFactory(CryptoProvider, CryptoProviderManager).CreateInstance(signature.OIDBytes);
      if (!verifier) return false;
      verifier->SetKeyMaterial(ca.FKeyMaterial.get());
      return verifier->Verify(TbsBytes(), FSignatureValue) == 0;
    }
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace token::pki
