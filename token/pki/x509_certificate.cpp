#include "token/pki/x509_certificate.h"

#include <algorithm>

#include "base/base64.h"
#include "crypto/md5.h"
#include "crypto/sha1.h"
#include "base/error.h"
#include "platform/code_page.h"
#include "token/asn1/algorithm_codes.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/public_key_material.h"

namespace token::pki {
namespace {

const char* const kInvalid = "Invalid certificate data";

[[noreturn]] void Invalid() { throw ECertificateError(kInvalid); }

// Object identifiers of the named Name attributes, as content bytes.
const TBytes kOidCountry = {0x55, 0x04, 0x06};
const TBytes kOidState = {0x55, 0x04, 0x08};
const TBytes kOidLocality = {0x55, 0x04, 0x07};
const TBytes kOidOrganization = {0x55, 0x04, 0x0A};
const TBytes kOidUnit = {0x55, 0x04, 0x0B};
const TBytes kOidCommonName = {0x55, 0x04, 0x03};
const TBytes kOidEmail = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01};
const TBytes kOidRsaEncryption = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
const TBytes kOidRsaOaep = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x07};
const TBytes kOidRsaPss = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};

bool IsBase64Character(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '\r' || c == '\n';
}

// Base64 text as certificates arrive in it: the alphabet with CR and LF, at
// most two "=", after which only "=", CR, LF and NUL may follow.
bool IsBase64Text(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  while (i < text.size() && IsBase64Character(text[i])) ++i;
  int padding = 0;
  for (; i < text.size(); ++i) {
    std::uint8_t c = text[i];
    if (c == '=') {
      if (++padding > 2) return false;
    } else if (c != '\r' && c != '\n' && c != '\0') {
      return false;
    } else if (padding == 0 && c == '\0') {
      // NUL ends the text only after the padding; before it, it is no Base64.
      return false;
    }
  }
  return true;
}

TBytes DecodeBase64Text(std::span<const std::uint8_t> text) {
  std::string clean;
  for (std::uint8_t c : text)
    if (c != '\r' && c != '\n' && c != '\0') clean.push_back(static_cast<char>(c));
  if (clean.size() % 4 != 0) return {};
  std::optional<TBytes> decoded = base::Base64Decode(clean);
  return decoded ? *decoded : TBytes{};
}

std::string Utf16BigEndianToUtf8(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
  return platform::Utf16ToUtf8(text);
}

}  // namespace

namespace {

std::vector<TNameEntry> ReadName(const TDerElement& name, TNameFields& fields) {
  std::vector<TNameEntry> entries = ReadNameEntries(name);
  fields = {};
  for (const TNameEntry& entry : entries) {
    std::string text = entry.Tag == kTagBmpString ? Utf16BigEndianToUtf8(entry.Value)
                                                  : std::string(entry.Value.begin(), entry.Value.end());
    if (entry.Oid == kOidCountry)
      fields.Country = text;
    else if (entry.Oid == kOidState)
      fields.StateOrProvince = text;
    else if (entry.Oid == kOidLocality)
      fields.Locality = text;
    else if (entry.Oid == kOidOrganization)
      fields.Organization = text;
    else if (entry.Oid == kOidUnit)
      fields.OrganizationUnit = text;
    else if (entry.Oid == kOidCommonName)
      fields.CommonName = text;
    else if (entry.Oid == kOidEmail)
      fields.EMail = text;
  }
  return entries;
}

TBytes WriteName(const std::vector<TNameEntry>& entries, const char* emptyMessage) {
  if (entries.empty()) throw ECertificateError(emptyMessage);
  std::vector<TBytes> sets;
  for (const TNameEntry& entry : entries) {
    std::uint8_t tag = entry.Tag != 0 ? entry.Tag : entry.Oid == kOidEmail ? kTagIA5String : kTagPrintableString;
    sets.push_back(
        EncodeDerSequence({EncodeDerSequence({EncodeDer(kTagOid, entry.Oid), EncodeDer(tag, entry.Value)})}, kTagSet));
  }
  return EncodeDerSequence(sets);
}

// Days from 1899-12-30 to a civil date.
long long DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yoe = year - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

double DecodeAsn1Time(std::uint8_t tag, std::span<const std::uint8_t> text) {
  std::string s(text.begin(), text.end());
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
    year += year < 50 ? 2000 : 1900;
    at = 2;
  } else {
    year = number(0, 4, 0);
    at = 4;
  }
  int month = number(at, 2, 1), day = number(at + 2, 2, 1);
  int hour = number(at + 4, 2, 0), minute = number(at + 6, 2, 0), second = number(at + 8, 2, 0);
  int milliseconds = 0;
  if (tag == kTagGeneralizedTime && s.size() > 17 && s[14] == '.') milliseconds = number(15, 3, 0);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    throw ECertificateError(kInvalid);
  return static_cast<double>(DaysFromCivil(year, month, day)) +
         (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + milliseconds) / 86400000.0;
}

TBytes DecodeCertificateInput(std::span<const std::uint8_t> buffer) {
  bool utf16 = buffer.size() % 2 == 0;
  std::vector<std::uint8_t> narrow;
  for (std::size_t i = 0; utf16 && i < buffer.size(); i += 2) {
    if (buffer[i + 1] != 0) utf16 = false;
    narrow.push_back(buffer[i]);
  }
  if (utf16 && IsBase64Text(narrow)) return DecodeBase64Text(narrow);
  if (IsBase64Text(buffer)) return DecodeBase64Text(buffer);
  return TBytes(buffer.begin(), buffer.end());
}

void TX509Certificate::Clear() {
  FDer.clear();
  FTbsOffset = FTbsLength = 0;
  FVersion = 3;
  FSerial.clear();
  FSerialPadded = false;
  FInnerSignatureAlgorithm.clear();
  FIssuer.clear();
  FSubject.clear();
  FIssuerFields = {};
  FSubjectFields = {};
  FNotBefore = FNotAfter = 0;
  FPublicKeyAlgorithm.clear();
  FPublicKeyParameters.clear();
  FPublicKey.clear();
  FSubjectPublicKeyInfo.clear();
  FIssuerUniqueId.clear();
  FSubjectUniqueId.clear();
  FExtensions.clear();
  FKnown.Clear();
  FSignatureAlgorithm.clear();
  FSignatureValue.clear();
  FKeyLink.reset();
}

void TX509Certificate::LoadFromBuffer(std::span<const std::uint8_t> buffer) {
  TBytes der = DecodeCertificateInput(buffer);
  Clear();
  if (der.size() > kMaxSize) throw EX509Error("Certificate is too long");
  FDer = std::move(der);
  try {
    Parse();
  } catch (const base::EOutOfData&) {
    Invalid();
  } catch (const base::EOverflow&) {
    Invalid();
  }
}

void TX509Certificate::Parse() {
  TDerElement outer = FirstDerElement(FDer);
  // Bytes after the first element are not part of the certificate.
  FDer.resize(outer.Whole.size());
  outer = FirstDerElement(FDer);
  if (!outer.Is(kTagSequence)) Invalid();
  std::vector<TDerElement> parts = outer.Children();
  if (parts.size() != 3 || !parts[0].Is(kTagSequence) || !parts[1].Is(kTagSequence) || !parts[2].Is(kTagBitString))
    Invalid();
  ReadTbs(parts[0]);
  std::vector<TDerElement> algorithm = parts[1].Children();
  if (algorithm.empty() || algorithm.size() > 2 || !algorithm[0].Is(kTagOid)) Invalid();
  FSignatureAlgorithm = algorithm[0].ContentBytes();
  if (parts[2].Content.empty()) Invalid();
  FSignatureValue.assign(parts[2].Content.begin() + 1, parts[2].Content.end());
}

void TX509Certificate::ReadTbs(const TDerElement& tbs) {
  FTbsOffset = static_cast<std::size_t>(tbs.Whole.data() - FDer.data());
  FTbsLength = tbs.Whole.size();
  std::vector<TDerElement> fields = tbs.Children();
  std::size_t i = 0;
  FVersion = 1;
  if (!fields.empty() && fields[0].Is(0xA0)) {
    std::vector<TDerElement> version = fields[0].Children();
    if (version.size() == 1 && version[0].Is(kTagInteger)) {
      FVersion = version[0].Content.empty() ? 1 : version[0].Content[0] + 1;
      i = 1;
    }
  }
  auto next = [&](std::uint8_t tag) -> const TDerElement& {
    if (i >= fields.size() || !fields[i].Is(tag)) Invalid();
    return fields[i++];
  };
  FSerial = next(kTagInteger).ContentBytes();
  if (FSerial.empty()) FSerial.push_back(0);
  FSerialPadded = FSerial[0] >= 0x80;
  if (FSerialPadded) FSerial.insert(FSerial.begin(), 0);
  const TDerElement& inner = next(kTagSequence);
  std::vector<TDerElement> innerParts = inner.Children();
  if (innerParts.empty() || innerParts.size() > 2 || !innerParts[0].Is(kTagOid)) Invalid();
  FInnerSignatureAlgorithm = innerParts[0].ContentBytes();
  FIssuer = ReadName(next(kTagSequence), FIssuerFields);
  std::vector<TDerElement> validity = next(kTagSequence).Children();
  if (validity.size() != 2) Invalid();
  for (const TDerElement& time : validity)
    if (!time.Is(kTagUtcTime) && !time.Is(kTagGeneralizedTime)) Invalid();
  FNotBefore = DecodeAsn1Time(validity[0].Tag, validity[0].Content);
  FNotAfter = DecodeAsn1Time(validity[1].Tag, validity[1].Content);
  FSubject = ReadName(next(kTagSequence), FSubjectFields);
  ReadPublicKeyInfo(next(kTagSequence));

  if (FVersion == 1 && i < fields.size()) Invalid();
  auto uniqueId = [&](std::uint8_t tag, TBytes& target) {
    if (i < fields.size() && fields[i].Is(tag)) {
      target = fields[i++].ContentBytes();
      if (!target.empty() && target[0] == 0) target.erase(target.begin());
    }
  };
  uniqueId(0x81, FIssuerUniqueId);
  uniqueId(0x82, FSubjectUniqueId);
  if (FVersion <= 2) {
    if (i < fields.size()) Invalid();
    return;
  }
  if (i == fields.size()) return;
  const TDerElement& wrapper = next(0xA3);
  if (i != fields.size()) Invalid();
  std::vector<TDerElement> inside = wrapper.Children();
  if (inside.size() != 1 || !inside[0].Is(kTagSequence)) Invalid();
  for (const TDerElement& extension : inside[0].Children()) {
    if (!extension.Is(kTagSequence)) Invalid();
    std::vector<TDerElement> parts = extension.Children();
    if (parts.empty() || !parts[0].Is(kTagOid)) Invalid();
    TExtension entry;
    entry.Oid = parts[0].ContentBytes();
    std::size_t valueIndex = 1;
    if (parts.size() >= 2 && parts[1].Is(kTagBoolean)) {
      entry.Critical = parts[1].Content.size() == 1 && parts[1].Content[0] == 0xFF;
      valueIndex = 2;
    }
    if (valueIndex >= parts.size() || !parts[valueIndex].Is(kTagOctetString)) Invalid();
    entry.Value = parts[valueIndex].ContentBytes();
    FKnown.Read(entry.Oid, entry.Critical, entry.Value);
    FExtensions.push_back(std::move(entry));
  }
}

void TX509Certificate::ReadPublicKeyInfo(const TDerElement& info) {
  std::vector<TDerElement> parts = info.Children();
  if (parts.size() != 2 || !parts[0].Is(kTagSequence) || !parts[1].Is(kTagBitString)) Invalid();
  std::vector<TDerElement> algorithm = parts[0].Children();
  if (algorithm.empty() || algorithm.size() > 2 || !algorithm[0].Is(kTagOid)) Invalid();
  FPublicKeyAlgorithm = algorithm[0].ContentBytes();
  if (algorithm.size() == 2) FPublicKeyParameters = algorithm[1].WholeBytes();
  FSubjectPublicKeyInfo = info.WholeBytes();
  if (parts[1].Content.empty() || parts[1].Content[0] != 0) Invalid();
  FPublicKey.assign(parts[1].Content.begin() + 1, parts[1].Content.end());
  static const TBytes kOidEcPublicKey = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
  if (FPublicKeyAlgorithm != kOidEcPublicKey) {
    TDerElement key = FirstDerElement(FPublicKey);
    if (key.Whole.size() != FPublicKey.size()) Invalid();
  }
}

bool TX509Certificate::IsRsaKey() const {
  return FPublicKeyAlgorithm == kOidRsaEncryption || FPublicKeyAlgorithm == kOidRsaOaep ||
         FPublicKeyAlgorithm == kOidRsaPss;
}

std::span<const std::uint8_t> TX509Certificate::TbsBytes() const {
  return std::span<const std::uint8_t>(FDer).subspan(FTbsOffset, FTbsLength);
}

void TX509Certificate::CloneTo(TX509Certificate& destination, bool copyPrivateKey) const {
  if (FDer.empty() || &destination == this) return;
  destination.LoadFromBuffer(FDer);
  destination.StorageDescription = StorageDescription;
  destination.KeyLocation = copyPrivateKey ? KeyLocation : 0;
  destination.FKeyLink = copyPrivateKey ? FKeyLink : std::nullopt;
}

bool TX509Certificate::SerialNumberEquals(std::span<const std::uint8_t> bytes) const {
  TBytes given(bytes.begin(), bytes.end());
  if (FSerialPadded) given.insert(given.begin(), 0);
  return given == FSerial;
}

TBytes TX509Certificate::EncodeSerialNumber() const {
  TBytes value(std::find_if(FSerial.begin(), FSerial.end(), [](std::uint8_t b) { return b != 0; }), FSerial.end());
  if (value.empty() || value[0] >= 0x80) value.insert(value.begin(), 0);
  return EncodeDer(kTagInteger, value);
}

TBytes TX509Certificate::GetHashSHA1() const {
  ::crypto::TSha1::TDigest digest = ::crypto::Sha1(FDer);
  return TBytes(digest.begin(), digest.end());
}

TBytes TX509Certificate::GetHashMD5() const {
  auto digest = ::crypto::Md5(FDer);
  return TBytes(digest.begin(), digest.end());
}

bool TX509Certificate::Equals(const TX509Certificate& other) const {
  return FDer.size() == other.FDer.size() && FSerial == other.FSerial && FNotBefore == other.FNotBefore &&
         FNotAfter == other.FNotAfter && GetHashSHA1() == other.GetHashSHA1() && RDNEquals(FIssuer, other.FIssuer) &&
         RDNEquals(FSubject, other.FSubject);
}

bool TX509Certificate::IsSelfSigned() const {
  if (!RDNEquals(FIssuer, FSubject)) return false;
  const std::uint32_t both = ceAuthorityKeyIdentifier | ceSubjectKeyIdentifier;
  if ((FKnown.Included & both) == both) return FKnown.AuthorityKeyIdentifier == FKnown.SubjectKeyIdentifier;
  return true;
}

TBytes TX509Certificate::WriteIssuerName() const { return WriteName(FIssuer, "Issuer fields are empty"); }
TBytes TX509Certificate::WriteSubjectName() const { return WriteName(FSubject, "Subject fields are empty"); }

bool TX509Certificate::VerifySignatureWith(const TX509Certificate& ca) const {
  if (FDer.empty() || ca.FDer.empty() || FSignatureAlgorithm.empty()) return false;
  if (asn1::PublicKeyAlgorithmByOID(ca.PublicKeyAlgorithmOid()) != 0) return false;
  try {
    crypto::TRSAKeyMaterial key;
    key.LoadPublic(ca.SubjectPublicKeyInfo());
    crypto::TRSAPublicKeyCrypto verifier(FSignatureAlgorithm, nullptr, nullptr);
    verifier.SetKeyMaterial(&key);
    return verifier.Verify(TbsBytes(), FSignatureValue) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace token::pki
