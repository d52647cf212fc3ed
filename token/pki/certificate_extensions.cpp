/*
 * Turns the DER value of an X.509 certificate extension into typed fields, and encodes some of
 * those fields back to DER. The reader matches an extension's OID against a table, marks the
 * matching member as present, sets its critical flag and hands it the value; an extension with an
 * unknown OID is kept in a list of others. A known member loads the value into an ASN.1 tree and
 * walks it by tag, sharing small helpers for the common shapes. Structural errors travel as one
 * exception type up to a single catch, where the critical flag decides whether they matter, and
 * the reader's strict setting then decides whether the caller sees them. The order is therefore
 * fixed: critical flag first, then value, then OID.
 */
#include "token/pki/certificate_extensions.h"

#include <array>
#include <algorithm>

#include "token/asn1/der_encoding.h"

#include "platform/code_page.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {
namespace {

// These arrays hold the content octets of each OID, without tag and length. That is the form the
// reader compares with SameOid and the form WriteExtension is given.
constexpr auto kOidBasicConstraints = std::to_array<std::uint8_t>({0x55, 0x1D, 0x13});
// The reader accepts this OID for the same member as kOidBasicConstraints, but the member's GetOID
// returns the newer one, so the older form is not reproduced from GetOID.
constexpr auto kOidBasicConstraintsOld = std::to_array<std::uint8_t>({0x55, 0x1D, 0x0A});
constexpr auto kOidAuthorityKeyIdentifier = std::to_array<std::uint8_t>({0x55, 0x1D, 0x23});
// Accepted when reading only, like the older basic constraints OID; GetOID answers with
// kOidAuthorityKeyIdentifier.
constexpr auto kOidAuthorityKeyIdentifierOld = std::to_array<std::uint8_t>({0x55, 0x1D, 0x01});
constexpr auto kOidSubjectKeyIdentifier = std::to_array<std::uint8_t>({0x55, 0x1D, 0x0E});
constexpr auto kOidKeyUsage = std::to_array<std::uint8_t>({0x55, 0x1D, 0x0F});
constexpr auto kOidSubjectAlternativeName = std::to_array<std::uint8_t>({0x55, 0x1D, 0x11});
constexpr auto kOidIssuerAlternativeName = std::to_array<std::uint8_t>({0x55, 0x1D, 0x12});
constexpr auto kOidExtendedKeyUsage = std::to_array<std::uint8_t>({0x55, 0x1D, 0x25});
// Equals kOidNetscape followed by 1. The reader recognises this extension by that last byte, so
// this constant serves GetOID alone, and the two must stay in step.
constexpr auto kOidNetscapeCertType =
    std::to_array<std::uint8_t>({0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, 0x01});
constexpr auto kOidPrivateKeyUsagePeriod = std::to_array<std::uint8_t>({0x55, 0x1D, 0x10});
constexpr auto kOidCertificatePolicies = std::to_array<std::uint8_t>({0x55, 0x1D, 0x20});
constexpr auto kOidPolicyMappings = std::to_array<std::uint8_t>({0x55, 0x1D, 0x21});
constexpr auto kOidPolicyConstraints = std::to_array<std::uint8_t>({0x55, 0x1D, 0x24});
constexpr auto kOidNameConstraints = std::to_array<std::uint8_t>({0x55, 0x1D, 0x1E});
constexpr auto kOidCrlDistributionPoints = std::to_array<std::uint8_t>({0x55, 0x1D, 0x1F});
constexpr auto kOidSubjectDirectoryAttributes = std::to_array<std::uint8_t>({0x55, 0x1D, 0x09});
constexpr auto kOidAuthorityInformationAccess =
    std::to_array<std::uint8_t>({0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x01});
constexpr auto kOidCommonName = std::to_array<std::uint8_t>({0x55, 0x04, 0x03});
// id-qt-cps and id-qt-unotice
constexpr auto kOidQualifierCps = std::to_array<std::uint8_t>({0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x01});
constexpr auto kOidQualifierNotice = std::to_array<std::uint8_t>({0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02});
// The Netscape extensions: 2.16.840.1.113730.1.n
constexpr auto kOidNetscape = std::to_array<std::uint8_t>({0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01});
// id-kp: 1.3.6.1.5.5.7.3.n
constexpr auto kOidKeyPurpose = std::to_array<std::uint8_t>({0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03});

// A value that is not as its extension expects it; the member that reads it
// judges it by the extension's critical flag.
class EMalformedExtension : public asn1::EBaseError {
 public:
  // Deriving from asn1::EBaseError lets the one catch in TKnownExtension::ReadFrom treat a wrong
  // structure just like an error raised by the ASN.1 code.
  EMalformedExtension() : asn1::EBaseError("Malformed certificate extension") {}
};

// Being noreturn, it can stand as the whole failure branch of a null check, after which the
// callers dereference the pointer.
[[noreturn]] void Malformed() { throw EMalformedExtension(); }

// At most the last four content bytes, most significant first.
std::int32_t SmallInteger(const TASN1SimpleTag& element) { return asn1::ReadASN1Integer(element); }

// Reads big-endian UTF-16 code units, so the bytes 00 41 become U+0041, and converts the result to
// UTF-8.
std::string BmpText(const TASN1SimpleTag& element) {
  const TBytes& content = element.GetContent();
  std::u16string text;
  // Testing i + 1 keeps the pair inside the content: an odd last byte is dropped, and empty
  // content gives an empty text.
  for (std::size_t i = 0; i + 1 < content.size(); i += 2)
    text.push_back(static_cast<char16_t>(content[i] << 8 | content[i + 1]));
  return platform::Utf16ToUtf8(text);
}

// The one SEQUENCE an extension value must be.
const TASN1ConstrainedTag& Sequence(const TASN1ConstrainedTag& root) {
  // The root is only a holder for what was loaded, so the value's own outer element is its child
  // 0.
  const TASN1ConstrainedTag* sequence = ConstructedAt(root, 0, kTagSequence);
  if (!sequence) Malformed();
  return *sequence;
}

// The content after the unused-bits byte of the one BIT STRING of a value.
const TBytes& BitString(const TASN1ConstrainedTag& root) {
  // The returned content still begins with the unused-bits byte, so the callers take their first
  // flags from content[1] and treat fewer than two bytes as no flags.
  const TASN1SimpleTag* bits = SimpleAt(root, 0, kTagBitString);
  if (!bits) Malformed();
  return bits->GetContent();
}

// Each SEQUENCE element of the value's one SEQUENCE, read by the reader; an
// element that is not a SEQUENCE goes to the other handler, or is malformed.
template <typename F, typename G>
void ForEachSequence(const TASN1ConstrainedTag& root, F&& read, G&& other) {
  // Entries are handled in their encoded order. If a handler throws, the loop stops there and
  // whatever the earlier entries have stored stays stored.
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t e = 0; e < value.GetCount(); ++e) {
    if (const TASN1ConstrainedTag* entry = ConstructedAt(value, e, kTagSequence))
      read(*entry);
    else
      other();
  }
}

template <typename F>
void ForEachSequence(const TASN1ConstrainedTag& root, F&& read) {
  // The strict form: one entry that is not a SEQUENCE ends the reading of the whole extension.
  ForEachSequence(root, std::forward<F>(read), [] { Malformed(); });
}

// A SEQUENCE { OID, second } entry: the OID's content, or malformed.
const TBytes& PairOid(const TASN1ConstrainedTag& entry) {
  // Requiring exactly two elements here is what allows callers to use the entry's second element
  // without checking the count again.
  const TASN1SimpleTag* oid = entry.GetCount() == 2 ? SimpleAt(entry, 0, kTagOid) : nullptr;
  if (!oid) Malformed();
  return oid->GetContent();
}

// Reads the two optional parts of a user notice, a reference and then an explicit text. A part of
// an unexpected shape is left out instead of being reported as malformed.
void ReadUserNotice(const TASN1ConstrainedTag& notice, TUserNotice& out) {
  std::int32_t at = 0;
  if (const TASN1ConstrainedTag* reference = ConstructedAt(notice, at, kTagSequence)) {
    // Stepping past the reference happens even if its contents turn out unusable, so the text is
    // still looked for in the right place. Without a reference the text is expected at index 0.
    ++at;
    const TASN1SimpleTag* organization = reference->GetSimple(0);
    const TASN1ConstrainedTag* numbers = ConstructedAt(*reference, 1, kTagSequence);
    // The organization is stored only together with a list of numbers; a reference lacking either
    // one contributes nothing. Inside the list, elements that are not INTEGERs are skipped.
    if (reference->GetCount() == 2 && organization && numbers &&
        (organization->TagByte == kTagUtf8String || organization->TagByte == kTagIA5String ||
         organization->TagByte == kTagVisibleString)) {
      out.Organization = Text(*organization);
      for (std::int32_t i = 0; i < numbers->GetCount(); ++i)
        if (const TASN1SimpleTag* number = SimpleAt(*numbers, i, kTagInteger))
          out.NoticeNumbers.push_back(SmallInteger(*number));
    }
  }
  if (const TASN1SimpleTag* text = notice.GetSimple(at)) {
    // The tag selects the decoding, because a BMPString holds two-byte units while the other two
    // go through Text. Any other string type leaves ExplicitText as it was.
    if (text->TagByte == kTagUtf8String || text->TagByte == kTagVisibleString)
      out.ExplicitText = Text(*text);
    else if (text->TagByte == kTagBmpString)
      out.ExplicitText = BmpText(*text);
  }
}

// Appends one constraint per subtree: a general name first, then the optional minimum and maximum.
void ReadSubtrees(const TASN1ConstrainedTag& subtrees, std::vector<TNameConstraint>& out) {
  for (std::int32_t s = 0; s < subtrees.GetCount(); ++s) {
    const TASN1ConstrainedTag* subtree = ConstructedAt(subtrees, s, kTagSequence);
    if (!subtree || subtree->GetCount() == 0) Malformed();
    // The entry is appended before its name is read, so a name that cannot be read leaves a partly
    // filled last entry in the list when Malformed is thrown.
    TNameConstraint& constraint = out.emplace_back();
    if (!ReadGeneralName(*subtree->GetField(0), constraint.Base)) Malformed();
    for (std::int32_t i = 1; i < subtree->GetCount(); ++i) {
      // The bounds are implicitly tagged [0] and [1], which gives the tag bytes 0x80 and 0x81. A
      // missing bound keeps the value the constraint was created with.
      if (const TASN1SimpleTag* minimum = SimpleAt(*subtree, i, 0x80)) constraint.Minimum = SmallInteger(*minimum);
      if (const TASN1SimpleTag* maximum = SimpleAt(*subtree, i, 0x81)) constraint.Maximum = SmallInteger(*maximum);
    }
  }
}

std::uint16_t ReasonFlags(const TASN1SimpleTag& reasons) {
  const TBytes& content = reasons.GetContent();
  // With at most the unused-bits byte present there is no flag to read, and content[1] would be
  // out of range.
  if (content.size() < 2) return 0;
  const std::uint8_t b1 = content[1];
  const std::uint8_t b2 = content.size() > 2 ? content[2] : 0;
  auto set = static_cast<std::uint16_t>((b1 + 256 * b2) & 0x780);
  const std::pair<std::uint8_t, std::uint16_t> map[] = {{0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                                        {0x08, 0x10}, {0x04, 0x20}, {0x02, 0x40}};
  // The pairs mirror the bit order, so that 0x40 becomes 0x02 and 0x02 becomes 0x40. For the
  // content 05 60, b1 is 0x60, the bits 0x40 and 0x20 match, and the result is 0x02 | 0x04 = 0x06.
  for (auto [bit, flag] : map)
    if (b1 & bit) set |= flag;
  return set;
}

// The number is appended as a single octet, which is a complete OID arc only below 128; a larger
// one would need the multi-byte form.
TBytes NetscapeOid(std::uint8_t number) {
  TBytes oid(kOidNetscape.begin(), kOidNetscape.end());
  oid.push_back(number);
  return oid;
}

TBytes OidBytes(std::span<const std::uint8_t> oid) { return TBytes(oid.begin(), oid.end()); }

}  // namespace

// ---- the base classes ------------------------------------------------------------------

void TCustomExtension::Clear() {
  // The OID goes too, so an OID set before SetValue does not survive a SetValue that runs this
  // Clear.
  FOID.clear();
  FValue.clear();
}

// The base Clear empties FValue before the new bytes are copied in, so the span must not point
// into this object's own FValue.
void TCustomExtension::SetValue(std::span<const std::uint8_t> value) {
  Clear();
  FValue.assign(value.begin(), value.end());
}

// Wraps the current OID, critical flag and value as one extension. For the classes whose GetValue
// falls back on Encode, this also works for fields filled in by hand with no stored value.
TBytes TCustomExtension::SaveToTag() const {
  const TBytes value = GetValue();
  return TExtensionWriter::WriteExtension(GetOID(), Critical, value);
}

// The single point where unreadable content becomes an error. It depends on Critical being set
// already; for a non-critical extension it returns and the caller carries on.
void TCustomExtension::RaiseIfCritical() const {
  if (Critical) throw ECertificateError("Unrecognized critical certificate extension");
}

void TKnownExtension::SetValue(std::span<const std::uint8_t> value) {
  // The raw bytes are stored before parsing, so they are kept even if the structure cannot be
  // read.
  TCustomExtension::SetValue(value);
  ReadFrom(value);
}

// Loads the value into a temporary tree and passes it to the class's ReadValue. Results must be
// copied out of the tree, since it is gone on return. After a failure in a non-critical extension,
// the fields that were read before the error keep their values.
void TKnownExtension::ReadFrom(std::span<const std::uint8_t> value) {
  try {
    TASN1ConstrainedTag root;
    if (!LoadSingle(root, value)) Malformed();
    ReadValue(root);
  } catch (const asn1::EBaseError&) {
    // A wrong structure, or a date or a name inside that cannot be read.
    RaiseIfCritical();
  }
}

// ---- the member classes ------------------------------------------------------------------

void TAuthorityKeyIdentifierExtension::Clear() {
  KeyIdentifier.clear();
  AuthorityCertIssuer.clear();
  AuthorityCertSerialNumber.clear();
}

TBytes TAuthorityKeyIdentifierExtension::GetOID() const { return OidBytes(kOidAuthorityKeyIdentifier); }

// A stored raw value wins over the fields: as long as FValue is not empty, changes to
// KeyIdentifier or the other fields do not show in the result. The fields are encoded only when
// there is no raw value.
TBytes TAuthorityKeyIdentifierExtension::GetValue() const { return FValue.empty() ? Encode() : FValue; }

// The key identifier is written even when empty, while the issuer and the serial number appear
// only when they have content. With just the key identifier 01 02 the result is 30 04 80 02 01 02.
// Issuer names that WriteGeneralName cannot write are left out.
TBytes TAuthorityKeyIdentifierExtension::Encode() const {
  std::vector<TBytes> parts = {asn1::EncodeASN1Element(0x80, KeyIdentifier)};
  std::vector<TBytes> issuer;
  for (const TGeneralName& name : AuthorityCertIssuer)
    if (std::optional<TBytes> der = WriteGeneralName(name)) issuer.push_back(std::move(*der));
  if (!issuer.empty()) parts.push_back(asn1::EncodeASN1List(0xA1, issuer));
  if (!AuthorityCertSerialNumber.empty()) parts.push_back(asn1::EncodeASN1Element(0x82, AuthorityCertSerialNumber));
  return asn1::EncodeASN1Sequence(parts);
}

// Elements are told apart by their tag and not by position, so any of them may be missing. Unknown
// ones are ignored.
void TAuthorityKeyIdentifierExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    // The key identifier is accepted in two forms: directly under the primitive tag [0], or as an
    // OCTET STRING inside a constructed [0].
    if (const TASN1SimpleTag* key = SimpleAt(value, i, 0x80)) {
      KeyIdentifier = key->GetContent();
    } else if (const TASN1ConstrainedTag* wrapped = ConstructedAt(value, i, 0xA0)) {
      if (const TASN1SimpleTag* inner = SimpleAt(*wrapped, 0, kTagOctetString)) KeyIdentifier = inner->GetContent();
    } else if (const TASN1ConstrainedTag* issuer = ConstructedAt(value, i, 0xA1)) {
      // The issuer may be written as a bare Name.
      ReadGeneralNames(*issuer, AuthorityCertIssuer, true);
    } else if (const TASN1SimpleTag* serial = SimpleAt(value, i, 0x82)) {
      // The serial number is kept as raw INTEGER content, including a leading zero byte if there
      // is one, so it has to be compared with content in the same form. Encode writes it back
      // unchanged.
      AuthorityCertSerialNumber = serial->GetContent();
    }
  }
}

void TSubjectKeyIdentifierExtension::Clear() { KeyIdentifier.clear(); }

TBytes TSubjectKeyIdentifierExtension::GetOID() const { return OidBytes(kOidSubjectKeyIdentifier); }

// The value is itself a complete OCTET STRING, and only its content is the identifier;
// WriteSubjectKeyIdentifier adds that layer again.
void TSubjectKeyIdentifierExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1SimpleTag* key = SimpleAt(root, 0, kTagOctetString);
  if (!key) Malformed();
  KeyIdentifier = key->GetContent();
}

void TKeyUsageExtension::Clear() {
  DigitalSignature = NonRepudiation = KeyEncipherment = DataEncipherment = KeyAgreement = CertificateSigning =
      CrlSigning = EncipherOnly = DecipherOnly = false;
}

TBytes TKeyUsageExtension::GetOID() const { return OidBytes(kOidKeyUsage); }

void TKeyUsageExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TBytes& content = BitString(root);
  // A BIT STRING with no data byte names no usage, so the flags are left as they are.
  if (content.size() < 2) return;
  bool* flags[] = {&DigitalSignature, &NonRepudiation,     &KeyEncipherment, &DataEncipherment,
                   &KeyAgreement,     &CertificateSigning, &CrlSigning,      &EncipherOnly};
  // Flag 0 is the most significant bit, so the array order must follow the bit order of the
  // standard. For the data byte 0x06, bits 5 and 6 match (0x04 and 0x02), which sets
  // CertificateSigning and CrlSigning.
  for (int bit = 0; bit < 8; ++bit) *flags[bit] = (content[1] & (0x80 >> bit)) != 0;
  // The ninth flag is the top bit of a second data byte, which is present only when it is needed.
  DecipherOnly = content.size() > 2 && (content[2] & 0x80) != 0;
}

// Zero stands for a limit that the extension does not give.
void TPrivateKeyUsagePeriodExtension::Clear() { NotBefore = NotAfter = 0; }

TBytes TPrivateKeyUsagePeriodExtension::GetOID() const { return OidBytes(kOidPrivateKeyUsagePeriod); }

void TPrivateKeyUsagePeriodExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    // The implicit tags [0] and [1] replace the time type's own tag, so the decoder has to be told
    // that the content is a GeneralizedTime.
    if (const TASN1SimpleTag* from = SimpleAt(value, i, 0x80))
      NotBefore = DecodeAsn1Time(kTagGeneralizedTime, from->GetContent());
    if (const TASN1SimpleTag* to = SimpleAt(value, i, 0x81))
      NotAfter = DecodeAsn1Time(kTagGeneralizedTime, to->GetContent());
  }
}

void TCertificatePoliciesExtension::Clear() { Policies.clear(); }

TBytes TCertificatePoliciesExtension::GetOID() const { return OidBytes(kOidCertificatePolicies); }

void TCertificatePoliciesExtension::ReadValue(const TASN1ConstrainedTag& root) {
  // An entry that is not a SEQUENCE is skipped, unless the extension is critical.
  ForEachSequence(
      root, [&](const TASN1ConstrainedTag& entry) { ReadPolicy(entry); }, [&] { RaiseIfCritical(); });
}

void TCertificatePoliciesExtension::ReadPolicy(const TASN1ConstrainedTag& entry) {
  const TASN1SimpleTag* oid = SimpleAt(entry, 0, kTagOid);
  // The check comes before the policy is appended, so an entry that does not start with an OID
  // leaves no empty policy behind.
  if (!oid) return;
  TSinglePolicyInformation& policy = Policies.emplace_back();
  policy.PolicyOid = oid->GetContent();
  const TASN1ConstrainedTag* qualifiers = ConstructedAt(entry, 1, kTagSequence);
  if (!qualifiers) return;
  // Qualifiers of unknown kind or unexpected shape are passed over and the policy itself remains.
  // If several CPS qualifiers occur, the last URI replaces the earlier ones.
  for (std::int32_t q = 0; q < qualifiers->GetCount(); ++q) {
    const TASN1ConstrainedTag* qualifier = ConstructedAt(*qualifiers, q, kTagSequence);
    const TASN1SimpleTag* kind = qualifier ? SimpleAt(*qualifier, 0, kTagOid) : nullptr;
    if (!kind) continue;
    if (SameOid(kind->GetContent(), kOidQualifierCps)) {
      if (const TASN1SimpleTag* uri = SimpleAt(*qualifier, 1, kTagIA5String)) policy.CpsUri = Text(*uri);
    } else if (SameOid(kind->GetContent(), kOidQualifierNotice)) {
      if (const TASN1ConstrainedTag* notice = ConstructedAt(*qualifier, 1, kTagSequence))
        ReadUserNotice(*notice, policy.UserNotice);
    }
  }
}

void TPolicyMappingsExtension::Clear() { Mappings.clear(); }

TBytes TPolicyMappingsExtension::GetOID() const { return OidBytes(kOidPolicyMappings); }

void TPolicyMappingsExtension::ReadValue(const TASN1ConstrainedTag& root) {
  ForEachSequence(root, [&](const TASN1ConstrainedTag& entry) {
    // The reference points into the parsed tree and is copied by push_back. The mapping is stored
    // only after both sides have proved to be OIDs, so a bad entry adds no half mapping.
    const TBytes& issuer = PairOid(entry);
    const TASN1SimpleTag* subject = SimpleAt(entry, 1, kTagOid);
    if (!subject) Malformed();
    Mappings.push_back({issuer, subject->GetContent()});
  });
}

void TAlternativeNameExtension::Clear() { Names.clear(); }

TBytes TAlternativeNameExtension::GetOID() const {
  // A stored OID takes precedence; otherwise FIssuer chooses between the two names, since one
  // class serves both extensions.
  if (!FOID.empty()) return FOID;
  return OidBytes(FIssuer ? std::span<const std::uint8_t>(kOidIssuerAlternativeName) : kOidSubjectAlternativeName);
}

void TAlternativeNameExtension::SetOID(std::span<const std::uint8_t> oid) {
  // Any other OID is ignored without an error, and the current one stays in force.
  if (SameOid(oid, kOidSubjectAlternativeName) || SameOid(oid, kOidIssuerAlternativeName)) StoreOID(oid);
}

// As with the authority key identifier, a stored raw value hides later changes to Names.
TBytes TAlternativeNameExtension::GetValue() const { return FValue.empty() ? Encode() : FValue; }

TBytes TAlternativeNameExtension::Encode() const { return WriteGeneralNames(Names); }

void TAlternativeNameExtension::ReadValue(const TASN1ConstrainedTag& root) { ReadGeneralNames(Sequence(root), Names); }

void TBasicConstraintsExtension::Clear() {
  CA = false;
  // -1 means that no path length is given; 0 could not serve for this because it is a real limit.
  PathLenConstraint = -1;
}

TBytes TBasicConstraintsExtension::GetOID() const { return OidBytes(kOidBasicConstraints); }

void TBasicConstraintsExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag& value = Sequence(root);
  // Both elements are optional and recognised by their tags, so a lone INTEGER is still read as
  // the path length. CA becomes true only for the content byte 0xFF, the DER form of TRUE, and the
  // empty check comes before that byte is read.
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    if (const TASN1SimpleTag* flag = SimpleAt(value, i, kTagBoolean))
      CA = !flag->GetContent().empty() && flag->GetContent()[0] == 0xFF;
    else if (const TASN1SimpleTag* length = SimpleAt(value, i, kTagInteger))
      PathLenConstraint = SmallInteger(*length);
  }
}

void TNameConstraintsExtension::Clear() {
  PermittedSubtrees.clear();
  ExcludedSubtrees.clear();
}

TBytes TNameConstraintsExtension::GetOID() const { return OidBytes(kOidNameConstraints); }

void TNameConstraintsExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    // The constructed tags [0] and [1] separate the permitted from the excluded subtrees; either
    // list may be absent and then stays empty.
    if (const TASN1ConstrainedTag* permitted = ConstructedAt(value, i, 0xA0))
      ReadSubtrees(*permitted, PermittedSubtrees);
    if (const TASN1ConstrainedTag* excluded = ConstructedAt(value, i, 0xA1)) ReadSubtrees(*excluded, ExcludedSubtrees);
  }
}

void TPolicyConstraintsExtension::Clear() { RequireExplicitPolicy = InhibitPolicyMapping = 0; }

TBytes TPolicyConstraintsExtension::GetOID() const { return OidBytes(kOidPolicyConstraints); }

void TPolicyConstraintsExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    // Both numbers are implicitly tagged INTEGERs, told apart as [0] and [1]. One that is absent
    // keeps its current value, which is 0 after Clear.
    if (const TASN1SimpleTag* require = SimpleAt(value, i, 0x80)) RequireExplicitPolicy = SmallInteger(*require);
    if (const TASN1SimpleTag* inhibit = SimpleAt(value, i, 0x81)) InhibitPolicyMapping = SmallInteger(*inhibit);
  }
}

void TExtendedKeyUsageExtension::Clear() {
  ServerAuthentication = ClientAuthentication = CodeSigning = EmailProtection = TimeStamping = OcspSigning = false;
  Others.clear();
}

TBytes TExtendedKeyUsageExtension::GetOID() const { return OidBytes(kOidExtendedKeyUsage); }

void TExtendedKeyUsageExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag& value = Sequence(root);
  // The purposes kept as flags, by the last arc under id-kp.
  const std::pair<std::uint8_t, bool*> flags[] = {{1, &ServerAuthentication}, {2, &ClientAuthentication},
                                                  {3, &CodeSigning},          {4, &EmailProtection},
                                                  {8, &TimeStamping},         {9, &OcspSigning}};
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    const TASN1SimpleTag* purpose = SimpleAt(value, i, kTagOid);
    if (!purpose) continue;
    const TBytes& oid = purpose->GetContent();
    // The length is tested first, so that std::equal stays inside the OID and exactly one octet
    // remains as the last arc.
    const bool standard = oid.size() == kOidKeyPurpose.size() + 1 &&
                          std::equal(kOidKeyPurpose.begin(), kOidKeyPurpose.end(), oid.begin());
    // The standard test also guards back(), which must not be called on an empty OID. An OID
    // ending in 07 03 01 under id-kp sets ServerAuthentication, while one ending in 07 03 05
    // matches no entry and goes to Others in full.
    const auto* flag = std::ranges::find_if(flags, [&](const auto& f) { return standard && f.first == oid.back(); });
    if (flag != std::end(flags))
      *flag->second = true;
    else
      Others.push_back(oid);
  }
}

void TCRLDistributionPointsExtension::Clear() { DistributionPoints.clear(); }

TBytes TCRLDistributionPointsExtension::GetOID() const { return OidBytes(kOidCrlDistributionPoints); }

void TCRLDistributionPointsExtension::ReadValue(const TASN1ConstrainedTag& root) {
  // An entry that is not a SEQUENCE is skipped.
  ForEachSequence(
      root, [&](const TASN1ConstrainedTag& entry) { ReadPoint(entry); }, [] {});
}

void TCRLDistributionPointsExtension::ReadPoint(const TASN1ConstrainedTag& entry) {
  // The point is appended before anything is read, so an empty SEQUENCE still counts as a point
  // with no details.
  TDistributionPoint& point = DistributionPoints.emplace_back();
  std::int32_t at = 0;
  // The outer [0] holds a choice: an inner [0] is a full list of names and an inner [1] is a name
  // relative to the issuer. A choice must contain exactly one element, hence the count checks.
  if (const TASN1ConstrainedTag* name = ConstructedAt(entry, at, 0xA0)) {
    ++at;
    if (const TASN1ConstrainedTag* full = name->GetCount() == 1 ? ConstructedAt(*name, 0, 0xA0) : nullptr) {
      ReadGeneralNames(*full, point.Name);
    } else if (const TASN1ConstrainedTag* relative = name->GetCount() == 1 ? ConstructedAt(*name, 0, 0xA1) : nullptr) {
      // A relative name: one directory name of that single RDN.
      TASN1ConstrainedTag rdn;
      // The relative name carries just the attributes of one RDN. Wrapping them in a SET and then
      // in a SEQUENCE gives the shape of a complete Name, which ReadName can parse.
      TBytes der = asn1::EncodeASN1Sequence({asn1::EncodeASN1Set({JoinedChildren(*relative)})});
      TGeneralName& directory = point.Name.emplace_back();
      directory.Kind = TGeneralName::gnDirectoryName;
      // If the rebuilt bytes do not load, the directory entry remains in the list with its name
      // unfilled.
      if (LoadSingle(rdn, der)) ReadName(*rdn.GetConstrained(0), der, directory.DirectoryName);
    }
  }
  // The loop starts after the name if there was one, and at 0 otherwise. The remaining parts are
  // matched by tag, so either may be missing.
  for (; at < entry.GetCount(); ++at) {
    if (const TASN1SimpleTag* reasons = SimpleAt(entry, at, 0x81)) point.Reasons = ReasonFlags(*reasons);
    if (const TASN1ConstrainedTag* issuer = ConstructedAt(entry, at, 0xA2)) ReadGeneralNames(*issuer, point.CrlIssuer);
  }
}

void TAuthorityInformationAccessExtension::Clear() { Descriptions.clear(); }

TBytes TAuthorityInformationAccessExtension::GetOID() const { return OidBytes(kOidAuthorityInformationAccess); }

void TAuthorityInformationAccessExtension::ReadValue(const TASN1ConstrainedTag& root) {
  ForEachSequence(root, [&](const TASN1ConstrainedTag& entry) {
    TAccessDescription& description = Descriptions.emplace_back();
    description.AccessMethod = PairOid(entry);
    // PairOid has already required two elements, so field 1 exists. The description was appended
    // beforehand, so a bad location leaves it in the list partly filled.
    if (!ReadGeneralName(*entry.GetField(1), description.AccessLocation)) Malformed();
  });
}

void TNetscapeCertTypeExtension::Clear() {
  // The base part is cleared as well, because this override would otherwise leave the stored OID
  // and raw value in place.
  TCustomExtension::Clear();
  Flags = 0;
}

TBytes TNetscapeCertTypeExtension::GetOID() const { return OidBytes(kOidNetscapeCertType); }

void TNetscapeCertTypeExtension::ReadValue(const TASN1ConstrainedTag& root) {
  const TBytes& content = BitString(root);
  if (content.size() < 2) return;
  // Bit 0x08 of the byte is not one of the kept flags.
  const std::pair<std::uint8_t, std::uint8_t> map[] = {{0x80, 0x01}, {0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                                       {0x04, 0x10}, {0x02, 0x20}, {0x01, 0x40}};
  // Flags are added with OR, so Flags must be zero beforehand, which Clear sees to. The data byte
  // 0x05 holds the bits 0x04 and 0x01 and gives 0x10 | 0x40 = 0x50.
  for (auto [bit, flag] : map)
    if (content[1] & bit) Flags |= flag;
}

void TNetscapeString::Clear() {
  TCustomExtension::Clear();
  Text.clear();
}

// Does not go through the base SetValue: only the decoded text is kept, and FValue and FOID are
// not touched here.
void TNetscapeString::SetValue(std::span<const std::uint8_t> value) {
  Text.clear();
  ReadFrom(value);
}

void TNetscapeString::ReadValue(const TASN1ConstrainedTag& root) {
  const TASN1SimpleTag* text = root.GetSimple(0);
  // A missing element or another string type leaves Text empty without raising an error. The call
  // is written pki::Text because the member named Text hides the free function.
  if (text &&
      (text->TagByte == kTagPrintableString || text->TagByte == kTagIA5String || text->TagByte == kTagVisibleString))
    Text = pki::Text(*text);
}

// The numbers passed here and below must agree with the arc values in the reader's table; 2, for
// example, pairs with arc == 2 there.
TNetscapeBaseURL::TNetscapeBaseURL() : TNetscapeString(NetscapeOid(2)) {}
TNetscapeRevokeURL::TNetscapeRevokeURL() : TNetscapeString(NetscapeOid(3)) {}
TNetscapeCARevokeURL::TNetscapeCARevokeURL() : TNetscapeString(NetscapeOid(4)) {}
TNetscapeRenewalURL::TNetscapeRenewalURL() : TNetscapeString(NetscapeOid(7)) {}
TNetscapeCAPolicy::TNetscapeCAPolicy() : TNetscapeString(NetscapeOid(8)) {}
TNetscapeServerName::TNetscapeServerName() : TNetscapeString(NetscapeOid(12)) {}
TNetscapeComment::TNetscapeComment() : TNetscapeString(NetscapeOid(13)) {}
TCommonName::TCommonName() : TNetscapeString(OidBytes(kOidCommonName)) {}

void TSubjectDirectoryAttributesExtension::Clear() {
  TCustomExtension::Clear();
  Attributes.clear();
}

TBytes TSubjectDirectoryAttributesExtension::GetOID() const { return OidBytes(kOidSubjectDirectoryAttributes); }

void TSubjectDirectoryAttributesExtension::ReadValue(const TASN1ConstrainedTag& root) {
  ForEachSequence(root, [&](const TASN1ConstrainedTag& entry) {
    TDirectoryAttribute& attribute = Attributes.emplace_back();
    attribute.Type = PairOid(entry);
    // The values may be of any type, so each is stored as its complete encoding, tag and length
    // included. An empty SET gives an attribute without values.
    const TASN1ConstrainedTag* values = ConstructedAt(entry, 1, kTagSet);
    if (!values) Malformed();
    for (std::int32_t v = 0; v < values->GetCount(); ++v) attribute.Values.push_back(values->GetField(v)->Encode());
  });
}

// ---- the container, the reader and the writer ---------------------------------------------

void TCertificateExtensions::Clear() {
  // Lists each member that the reader can fill. A new member has to be added here as well as to
  // the reader's table, or its old content would survive when the container is reused.
  TCustomExtension* members[] = {&AuthorityKeyIdentifier,
                                 &SubjectKeyIdentifier,
                                 &KeyUsage,
                                 &PrivateKeyUsagePeriod,
                                 &CertificatePolicies,
                                 &PolicyMappings,
                                 &SubjectAlternativeName,
                                 &IssuerAlternativeName,
                                 &BasicConstraints,
                                 &NameConstraints,
                                 &PolicyConstraints,
                                 &ExtendedKeyUsage,
                                 &CRLDistributionPoints,
                                 &AuthorityInformationAccess,
                                 &NetscapeCertType,
                                 &NetscapeBaseURL,
                                 &NetscapeRevokeURL,
                                 &NetscapeCARevokeURL,
                                 &NetscapeRenewalURL,
                                 &NetscapeCAPolicy,
                                 &NetscapeServerName,
                                 &NetscapeComment,
                                 &CommonName,
                                 &SubjectDirectoryAttributes};
  for (TCustomExtension* member : members) member->Clear();
  Others.clear();
  // The reader only ever adds bits, so without this reset members from an earlier certificate
  // would still count as present.
  Included = 0;
}

// Stores one extension. A repeated known OID is read into the same member again, while each
// extension with an unknown OID gets its own entry in Others.
void TExtensionReader::ReadExtension(std::span<const std::uint8_t> oid, bool critical,
                                     std::span<const std::uint8_t> value) {
  TCertificateExtensions& e = FExtensions;
  // The members in the order their OIDs are looked for, with their bit and
  // whether a strict reader refuses them marked critical.
  struct TMember {
    bool Matches;
    TCustomExtension* Extension;
    std::uint32_t Bit;
    bool MustNotBeCritical;
  };
  // The length is compared first to keep std::equal in bounds. An arc of 0 stands for no Netscape
  // extension, and no table row uses it.
  const bool netscape =
      oid.size() == kOidNetscape.size() + 1 && std::equal(kOidNetscape.begin(), kOidNetscape.end(), oid.begin());
  const std::uint8_t arc = netscape ? oid.back() : 0;
  // The table is built anew on each call, because its match results depend on the OID and its
  // pointers on the container.
  const TMember members[] = {
      {SameOid(oid, kOidBasicConstraints) || SameOid(oid, kOidBasicConstraintsOld), &e.BasicConstraints,
       ceBasicConstraints, false},
      {SameOid(oid, kOidAuthorityKeyIdentifier) || SameOid(oid, kOidAuthorityKeyIdentifierOld),
       &e.AuthorityKeyIdentifier, ceAuthorityKeyIdentifier, true},
      {SameOid(oid, kOidSubjectKeyIdentifier), &e.SubjectKeyIdentifier, ceSubjectKeyIdentifier, true},
      {SameOid(oid, kOidKeyUsage), &e.KeyUsage, ceKeyUsage, false},
      {SameOid(oid, kOidPrivateKeyUsagePeriod), &e.PrivateKeyUsagePeriod, cePrivateKeyUsagePeriod, false},
      {SameOid(oid, kOidCertificatePolicies), &e.CertificatePolicies, ceCertificatePolicies, false},
      {SameOid(oid, kOidPolicyMappings), &e.PolicyMappings, cePolicyMappings, true},
      {SameOid(oid, kOidPolicyConstraints), &e.PolicyConstraints, cePolicyConstraints, false},
      {SameOid(oid, kOidExtendedKeyUsage), &e.ExtendedKeyUsage, ceExtendedKeyUsage, false},
      {SameOid(oid, kOidAuthorityInformationAccess), &e.AuthorityInformationAccess, ceAuthorityInformationAccess, true},
      {SameOid(oid, kOidNameConstraints), &e.NameConstraints, ceNameConstraints, false},
      {SameOid(oid, kOidCrlDistributionPoints), &e.CRLDistributionPoints, ceCrlDistributionPoints, false},
      {SameOid(oid, kOidIssuerAlternativeName), &e.IssuerAlternativeName, ceIssuerAlternativeName, false},
      {SameOid(oid, kOidSubjectAlternativeName), &e.SubjectAlternativeName, ceSubjectAlternativeName, false},
      {arc == 1, &e.NetscapeCertType, ceNetscapeCertType, false},
      {arc == 2, &e.NetscapeBaseURL, ceNetscapeBaseUrl, false},
      {arc == 3, &e.NetscapeRevokeURL, ceNetscapeRevokeUrl, false},
      {arc == 4, &e.NetscapeCARevokeURL, ceNetscapeCaRevokeUrl, false},
      {arc == 7, &e.NetscapeRenewalURL, ceNetscapeRenewalUrl, false},
      {arc == 8, &e.NetscapeCAPolicy, ceNetscapeCaPolicy, false},
      {arc == 12, &e.NetscapeServerName, ceNetscapeServerName, false},
      {arc == 13, &e.NetscapeComment, ceNetscapeComment, false},
      {SameOid(oid, kOidCommonName), &e.CommonName, ceCommonName, false},
      {SameOid(oid, kOidSubjectDirectoryAttributes), &e.SubjectDirectoryAttributes, ceSubjectDirectoryAttributes,
       false},
  };
  const auto* member = std::ranges::find_if(members, [](const TMember& m) { return m.Matches; });
  TCustomExtension* extension = nullptr;
  if (member == std::end(members)) {
    // The pointer into Others stays valid because nothing more is appended during this call.
    extension = &e.Others.emplace_back();
  } else {
    // The refusal comes before the presence bit is set, so a rejected extension leaves the
    // container unchanged. A lenient reader goes on and reads it.
    if (FStrict && critical && member->MustNotBeCritical)
      throw ECertificateError("Non-critical extension is marked as critical");
    // The bit records that the extension occurs, not that its value could be read; it stays set
    // even if parsing fails below.
    e.Included |= member->Bit;
    extension = member->Extension;
  }
  // Must precede SetValue, since RaiseIfCritical consults this flag while the value is being
  // parsed.
  extension->Critical = critical;
  try {
    extension->SetValue(value);
  } catch (const ECertificateError&) {
    // Only a strict reader passes on the failure of a critical extension. Otherwise the extension
    // is kept with whatever was read, and its OID is still set below.
    if (critical && FStrict) throw;
  }
  // Set last because the base Clear, run by the base SetValue, empties FOID. For an entry in
  // Others the OID is needed to tell which extension it is.
  extension->SetOID(oid);
}

// The value is the extension's finished DER; this adds the OCTET STRING around it, so callers must
// not add that layer themselves.
TBytes TExtensionWriter::WriteExtension(std::span<const std::uint8_t> oid, bool critical,
                                        std::span<const std::uint8_t> value) {
  return asn1::EncodeASN1Sequence(
      {asn1::EncodeASN1OID(oid), asn1::EncodeASN1Boolean(critical), asn1::EncodeASN1OctetString(value)});
}

TBytes TExtensionWriter::WriteSubjectKeyIdentifier() const {
  // The presence bit decides, not the field: filling in KeyIdentifier without setting the bit
  // writes nothing, and the caller gets an empty result.
  if (!(FExtensions.Included & ceSubjectKeyIdentifier)) return {};
  const TSubjectKeyIdentifierExtension& identifier = FExtensions.SubjectKeyIdentifier;
  // The identifier ends up in two nested OCTET STRINGs, its own and the one WriteExtension adds.
  // An identifier of 20 bytes starts 04 14 on the inside and is wrapped by 04 16, as 20 + 2 = 22.
  return WriteExtension(kOidSubjectKeyIdentifier, identifier.Critical,
                        asn1::EncodeASN1OctetString(identifier.KeyIdentifier));
}

}  // namespace token::pki
