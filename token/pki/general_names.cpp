/*
 * Converts X.509 GeneralName values between parsed ASN.1 trees, TGeneralName records and DER, and
 * compares them. ReadGeneralName picks the kind from the tag byte and fills the fields of that
 * kind; WriteGeneralName goes the other way by Kind. An otherName with the permanent-identifier
 * OID is read a second time by ReadPermanentIdentifier, which turns it into a kind of its own. The
 * list functions apply these to a whole GeneralNames SEQUENCE, dropping what cannot be read or
 * written, and Contains and Equals build on TGeneralName::Equals.
 */
#include "token/pki/general_names.h"

#include <array>
#include <algorithm>

#include "token/asn1/der_encoding.h"

namespace token::pki {
namespace {

// The permanent-identifier type as this library has always stored it; peers
// that wrote names with it rely on it being read back.
constexpr auto kOidPermanentIdentifier =
    std::to_array<std::uint8_t>({0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x00, 0x12, 0x08, 0x03});

TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

std::string DottedDecimal(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) text += (i ? "." : "") + std::to_string(bytes[i]);
  return text;
}

// Four numbers, or sixteen when the text holds sixteen (an IPv6 address is
// written whole); a number that does not parse is 0.
TBytes AddressBytes(const std::string& text) {
  std::vector<std::string> parts;
  // The last part has no dot after it and ends the loop, so even an empty text gives one (empty)
  // part.
  for (std::size_t from = 0;;) {
    std::size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // Any count but sixteen is fitted to four: "1.2.3" becomes 1, 2, 3, 0, and a fifth number is
  // left out.
  std::size_t count = parts.size() == 16 ? 16 : 4;
  TBytes bytes(count, 0);
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // ASCII digits only: a byte of another script is no digit (and the C
    // library's test is undefined for a negative char).
    bool numeric = !part.empty() && part.size() <= 3 &&
                   std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    int value = numeric ? std::stoi(part) : 0;
    bytes[i] = static_cast<std::uint8_t>(value <= 255 ? value : 0);
  }
  return bytes;
}

// Takes the UTF8String and the OID out of the SEQUENCE in OtherName.Value. When the value has
// another shape the name is left as it was, a plain gnOtherName. OtherName stays filled in either
// case, but once Kind has changed it is PermanentIdentifier that WriteGeneralName writes.
void ReadPermanentIdentifier(TGeneralName& name) {
  TASN1ConstrainedTag root;
  if (!LoadSingle(root, name.OtherName.Value)) return;
  const TASN1ConstrainedTag* value = ConstructedAt(root, 0, kTagSequence);
  if (!value) return;
  // Both fields are optional and are found by tag, not by place; of two with the same tag the
  // later one stays.
  for (std::int32_t i = 0; i < value->GetCount(); ++i) {
    if (const TASN1SimpleTag* text = SimpleAt(*value, i, kTagUtf8String))
      name.PermanentIdentifier.IdentifierValue = Text(*text);
    if (const TASN1SimpleTag* oid = SimpleAt(*value, i, kTagOid)) name.PermanentIdentifier.Assigner = oid->GetContent();
  }
  name.Kind = TGeneralName::gnPermanentIdentifier;
}

}  // namespace

// Looks at the fields alone, so a name whose Kind is set but whose value is empty counts as empty.
bool TGeneralName::IsEmpty() const {
  return Rfc822Name.empty() && DnsName.empty() && Uri.empty() && IpAddress.empty() && DirectoryName.GetCount() == 0 &&
         EDIPartyName.NameAssigner.empty() && EDIPartyName.PartyName.empty() && RegisteredId.empty() &&
         OtherName.TypeId.empty() && OtherName.Value.empty() && PermanentIdentifier.IdentifierValue.empty() &&
         PermanentIdentifier.Assigner.empty();
}

bool TGeneralName::Equals(const TGeneralName& other) const {
  // Below, only the fields of the shared Kind are compared; gnNone ends in false, so such a name
  // equals nothing, not even itself.
  if (IsEmpty() != other.IsEmpty() || Kind != other.Kind) return false;
  switch (Kind) {
    case gnRfc822Name:
      return Rfc822Name == other.Rfc822Name;
    case gnDnsName:
      return DnsName == other.DnsName;
    case gnUri:
      return Uri == other.Uri;
    case gnIpAddress:
      return IpAddress == other.IpAddress;
    case gnDirectoryName:
      return asn1::RDNEquals(DirectoryName, other.DirectoryName);
    case gnEdiPartyName:
      return EDIPartyName.NameAssigner == other.EDIPartyName.NameAssigner &&
             EDIPartyName.PartyName == other.EDIPartyName.PartyName;
    case gnRegisteredId:
      return RegisteredId == other.RegisteredId;
    case gnOtherName:
      return OtherName.TypeId == other.OtherName.TypeId && OtherName.Value == other.OtherName.Value;
    case gnPermanentIdentifier:
      return PermanentIdentifier.IdentifierValue == other.PermanentIdentifier.IdentifierValue &&
             PermanentIdentifier.Assigner == other.PermanentIdentifier.Assigner;
    case gnNone:
      break;
  }
  return false;
}

bool ReadGeneralName(const TASN1CustomTag& element, TGeneralName& name) {
  // A reused name must not keep fields of an earlier kind; every return of false below leaves it
  // in this state.
  name = {};
  const TASN1SimpleTag* simple = element.AsSimple();
  const TASN1ConstrainedTag* constructed = element.AsConstrained();
  switch (element.TagByte) {
    case 0x81:
      if (!simple) return false;
      name.Rfc822Name = Text(*simple);
      name.Kind = TGeneralName::gnRfc822Name;
      return true;
    case 0x82:
      if (!simple) return false;
      name.DnsName = Text(*simple);
      name.Kind = TGeneralName::gnDnsName;
      return true;
    case 0xA3:
      // True with Kind still gnNone: ReadGeneralNames then keeps a placeholder and counts it as
      // read, while WriteGeneralNames leaves it out.
      return constructed != nullptr;  // x400Address: not read
    case 0xA4: {
      if (!constructed) return false;
      if (const TASN1ConstrainedTag* directory =
              constructed->GetCount() == 1 ? ConstructedAt(*constructed, 0, kTagSequence) : nullptr) {
        ReadName(*directory, {}, name.DirectoryName);  // what is not a Name is read as far as it goes
      }
      name.Kind = TGeneralName::gnDirectoryName;
      return true;
    }
    case 0xA5: {
      if (!constructed) return false;
      // i moves on only past an assigner, so the party name is looked for at index 1 after one and
      // at index 0 without.
      std::int32_t i = 0;
      if (const TASN1SimpleTag* assigner = SimpleAt(*constructed, i, 0x80)) {
        name.EDIPartyName.NameAssigner = Text(*assigner);
        ++i;
      }
      if (const TASN1SimpleTag* party = SimpleAt(*constructed, i, 0x81)) name.EDIPartyName.PartyName = Text(*party);
      name.Kind = TGeneralName::gnEdiPartyName;
      return true;
    }
    case 0x86:
      if (!simple) return false;
      name.Uri = Text(*simple);
      name.Kind = TGeneralName::gnUri;
      return true;
    case 0x87:
      if (!simple) return false;
      name.IpAddress = DottedDecimal(simple->GetContent());
      name.Kind = TGeneralName::gnIpAddress;
      return true;
    case 0x88:
      if (!simple) return false;
      name.RegisteredId = simple->GetContent();
      name.Kind = TGeneralName::gnRegisteredId;
      return true;
    case 0xA0: {
      // An otherName is exactly an OID and a [0]. type is null unless the count and the first
      // child fit, which also keeps the next line from using a null constructed.
      const TASN1SimpleTag* type =
          constructed && constructed->GetCount() == 2 ? SimpleAt(*constructed, 0, kTagOid) : nullptr;
      const TASN1ConstrainedTag* value = type ? ConstructedAt(*constructed, 1, 0xA0) : nullptr;
      if (!value) return false;
      name.OtherName.TypeId = type->GetContent();
      name.OtherName.Value = JoinedChildren(*value);
      name.Kind = TGeneralName::gnOtherName;
      // Comes last because it parses OtherName.Value and may replace the Kind just set.
      if (SameOid(name.OtherName.TypeId, kOidPermanentIdentifier)) ReadPermanentIdentifier(name);
      return true;
    }
    default:
      return false;
  }
}

std::optional<TBytes> WriteGeneralName(const TGeneralName& name) {
  switch (name.Kind) {
    case TGeneralName::gnRfc822Name:
      return asn1::EncodeASN1Element(0x81, Bytes(name.Rfc822Name));
    case TGeneralName::gnDnsName:
      return asn1::EncodeASN1Element(0x82, Bytes(name.DnsName));
    case TGeneralName::gnDirectoryName: {
      std::vector<TBytes> sets;
      // Each entry becomes a SET of its own; one without a recorded tag is written as a
      // PrintableString.
      for (const asn1::TRelativeDistinguishedName::TEntry& entry : name.DirectoryName.Entries())
        sets.push_back(asn1::EncodeASN1Set({asn1::EncodeASN1Sequence(
            {asn1::EncodeASN1OID(entry.OID),
             asn1::EncodeASN1Element(entry.Tag ? entry.Tag : kTagPrintableString, entry.Value)})}));
      return asn1::EncodeASN1Element(0xA4, asn1::EncodeASN1Sequence(sets));
    }
    case TGeneralName::gnEdiPartyName: {
      std::vector<TBytes> parts;
      if (!name.EDIPartyName.NameAssigner.empty())
        parts.push_back(asn1::EncodeASN1Element(0x80, Bytes(name.EDIPartyName.NameAssigner)));
      parts.push_back(asn1::EncodeASN1Element(0x81, Bytes(name.EDIPartyName.PartyName)));
      return asn1::EncodeASN1List(0xA5, parts);
    }
    case TGeneralName::gnUri:
      return asn1::EncodeASN1Element(0x86, Bytes(name.Uri));
    case TGeneralName::gnIpAddress:
      return asn1::EncodeASN1Element(0x87, AddressBytes(name.IpAddress));
    case TGeneralName::gnRegisteredId:
      return asn1::EncodeASN1Element(0x88, name.RegisteredId);
    case TGeneralName::gnOtherName:
      return asn1::EncodeASN1List(
          0xA0, {asn1::EncodeASN1OID(name.OtherName.TypeId), asn1::EncodeASN1Element(0xA0, name.OtherName.Value)});
    // Built from the two fields, not from OtherName, so a name filled in by hand needs no
    // OtherName value.
    case TGeneralName::gnPermanentIdentifier: {
      std::vector<TBytes> parts;
      if (!name.PermanentIdentifier.IdentifierValue.empty())
        parts.push_back(asn1::EncodeASN1Element(kTagUtf8String, Bytes(name.PermanentIdentifier.IdentifierValue)));
      if (!name.PermanentIdentifier.Assigner.empty())
        parts.push_back(asn1::EncodeASN1OID(name.PermanentIdentifier.Assigner));
      return asn1::EncodeASN1List(0xA0, {asn1::EncodeASN1OID(kOidPermanentIdentifier),
                                         asn1::EncodeASN1Element(0xA0, asn1::EncodeASN1Sequence(parts))});
    }
    case TGeneralName::gnNone:
      break;
  }
  return std::nullopt;
}

bool ReadGeneralNames(const TASN1ConstrainedTag& sequence, TGeneralNames& names, bool acceptBareNames) {
  names.clear();
  bool complete = true;
  for (std::int32_t i = 0; i < sequence.GetCount(); ++i) {
    const TASN1CustomTag& child = *sequence.GetField(i);
    // Fresh for each child, so one that raises halfway leaves nothing behind for the next.
    TGeneralName name;
    try {
      if (ReadGeneralName(child, name)) {
        names.push_back(std::move(name));
        continue;
      }
      const TASN1ConstrainedTag* bare = AsConstructed(&child, kTagSequence);
      if (acceptBareNames && bare && ReadName(*bare, {}, name.DirectoryName)) {
        name.Kind = TGeneralName::gnDirectoryName;
        names.push_back(std::move(name));
        continue;
      }
    } catch (const std::exception&) {
    }
    // Reached by a child that was refused or raised; the names already read stay in the list.
    complete = false;
  }
  return complete;
}

TBytes WriteGeneralNames(const TGeneralNames& names) {
  std::vector<TBytes> written;
  for (const TGeneralName& name : names)
    if (std::optional<TBytes> der = WriteGeneralName(name)) written.push_back(std::move(*der));
  return asn1::EncodeASN1Sequence(written);
}

bool Contains(const TGeneralNames& names, const TGeneralNames& other) {
  return std::all_of(other.begin(), other.end(), [&](const TGeneralName& wanted) {
    return std::any_of(names.begin(), names.end(), [&](const TGeneralName& name) { return name.Equals(wanted); });
  });
}

bool Equals(const TGeneralNames& a, const TGeneralNames& b) {
  // Order does not count: the lists must have the same size and each must contain the other.
  return a.size() == b.size() && Contains(a, b) && Contains(b, a);
}

}  // namespace token::pki
