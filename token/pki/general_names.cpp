#include "token/pki/general_names.h"

#include <algorithm>

namespace token::pki {
namespace {

// The permanent-identifier type as this library has always stored it; peers
// that wrote names with it rely on it being read back.
const TBytes kOidPermanentIdentifier = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x00, 0x12, 0x08, 0x03};

std::string Text(const TDerElement& element) { return std::string(element.Content.begin(), element.Content.end()); }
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
  for (std::size_t from = 0;;) {
    std::size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  std::size_t count = parts.size() == 16 ? 16 : 4;
  TBytes bytes(count, 0);
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool numeric = !part.empty() && part.size() <= 3 && std::all_of(part.begin(), part.end(), ::isdigit);
    int value = numeric ? std::stoi(part) : 0;
    bytes[i] = static_cast<std::uint8_t>(value <= 255 ? value : 0);
  }
  return bytes;
}

void ReadPermanentIdentifier(TGeneralName& name) {
  try {
    TDerElement value = FirstDerElement(name.OtherNameValue);
    if (!value.Is(kTagSequence)) return;
    for (const TDerElement& part : value.Children()) {
      if (part.Is(kTagUtf8String)) name.PermanentIdentifierValue = Text(part);
      if (part.Is(kTagOid)) name.PermanentIdentifierAssigner = part.ContentBytes();
    }
    name.Kind = TGeneralName::gnPermanentIdentifier;
  } catch (const std::exception&) {
  }
}

}  // namespace

bool TGeneralName::IsEmpty() const {
  return Rfc822Name.empty() && DnsName.empty() && Uri.empty() && IpAddress.empty() && DirectoryName.empty() &&
         NameAssigner.empty() && PartyName.empty() && RegisteredId.empty() && OtherNameType.empty() &&
         OtherNameValue.empty() && PermanentIdentifierValue.empty() && PermanentIdentifierAssigner.empty();
}

bool TGeneralName::Equals(const TGeneralName& other) const {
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
      return RDNEquals(DirectoryName, other.DirectoryName);
    case gnEdiPartyName:
      return NameAssigner == other.NameAssigner && PartyName == other.PartyName;
    case gnRegisteredId:
      return RegisteredId == other.RegisteredId;
    case gnOtherName:
      return OtherNameType == other.OtherNameType && OtherNameValue == other.OtherNameValue;
    case gnPermanentIdentifier:
      return PermanentIdentifierValue == other.PermanentIdentifierValue &&
             PermanentIdentifierAssigner == other.PermanentIdentifierAssigner;
    case gnNone:
      break;
  }
  return false;
}

bool ReadGeneralName(const TDerElement& element, TGeneralName& name) {
  name = {};
  switch (element.Tag) {
    case 0x81:
      name.Rfc822Name = Text(element);
      name.Kind = TGeneralName::gnRfc822Name;
      return true;
    case 0x82:
      name.DnsName = Text(element);
      name.Kind = TGeneralName::gnDnsName;
      return true;
    case 0xA3:
      return true;  // x400Address: not read
    case 0xA4: {
      std::vector<TDerElement> inside = element.Children();
      if (inside.size() == 1 && inside[0].Is(kTagSequence)) name.DirectoryName = ReadNameEntries(inside[0]);
      name.Kind = TGeneralName::gnDirectoryName;
      return true;
    }
    case 0xA5: {
      std::vector<TDerElement> inside = element.Children();
      std::size_t i = 0;
      if (i < inside.size() && inside[i].Is(0x80)) name.NameAssigner = Text(inside[i++]);
      if (i < inside.size() && inside[i].Is(0x81)) name.PartyName = Text(inside[i]);
      name.Kind = TGeneralName::gnEdiPartyName;
      return true;
    }
    case 0x86:
      name.Uri = Text(element);
      name.Kind = TGeneralName::gnUri;
      return true;
    case 0x87:
      name.IpAddress = DottedDecimal(element.Content);
      name.Kind = TGeneralName::gnIpAddress;
      return true;
    case 0x88:
      name.RegisteredId = element.ContentBytes();
      name.Kind = TGeneralName::gnRegisteredId;
      return true;
    case 0xA0: {
      std::vector<TDerElement> inside = element.Children();
      if (inside.size() != 2 || !inside[0].Is(kTagOid) || !inside[1].Is(0xA0)) return false;
      name.OtherNameType = inside[0].ContentBytes();
      name.OtherNameValue = inside[1].ContentBytes();
      name.Kind = TGeneralName::gnOtherName;
      if (name.OtherNameType == kOidPermanentIdentifier) ReadPermanentIdentifier(name);
      return true;
    }
    default:
      return false;
  }
}

std::optional<TBytes> WriteGeneralName(const TGeneralName& name) {
  switch (name.Kind) {
    case TGeneralName::gnRfc822Name:
      return EncodeDer(0x81, Bytes(name.Rfc822Name));
    case TGeneralName::gnDnsName:
      return EncodeDer(0x82, Bytes(name.DnsName));
    case TGeneralName::gnDirectoryName: {
      std::vector<TBytes> sets;
      for (const TNameEntry& entry : name.DirectoryName)
        sets.push_back(EncodeDerSequence(
            {EncodeDerSequence(
                {EncodeDer(kTagOid, entry.Oid), EncodeDer(entry.Tag ? entry.Tag : kTagPrintableString, entry.Value)})},
            kTagSet));
      return EncodeDer(0xA4, EncodeDerSequence(sets));
    }
    case TGeneralName::gnEdiPartyName: {
      std::vector<TBytes> parts;
      if (!name.NameAssigner.empty()) parts.push_back(EncodeDer(0x80, Bytes(name.NameAssigner)));
      parts.push_back(EncodeDer(0x81, Bytes(name.PartyName)));
      return EncodeDerSequence(parts, 0xA5);
    }
    case TGeneralName::gnUri:
      return EncodeDer(0x86, Bytes(name.Uri));
    case TGeneralName::gnIpAddress:
      return EncodeDer(0x87, AddressBytes(name.IpAddress));
    case TGeneralName::gnRegisteredId:
      return EncodeDer(0x88, name.RegisteredId);
    case TGeneralName::gnOtherName:
      return EncodeDerSequence({EncodeDer(kTagOid, name.OtherNameType), EncodeDer(0xA0, name.OtherNameValue)}, 0xA0);
    case TGeneralName::gnPermanentIdentifier: {
      std::vector<TBytes> parts;
      if (!name.PermanentIdentifierValue.empty())
        parts.push_back(EncodeDer(kTagUtf8String, Bytes(name.PermanentIdentifierValue)));
      if (!name.PermanentIdentifierAssigner.empty())
        parts.push_back(EncodeDer(kTagOid, name.PermanentIdentifierAssigner));
      return EncodeDerSequence({EncodeDer(kTagOid, kOidPermanentIdentifier), EncodeDer(0xA0, EncodeDerSequence(parts))},
                               0xA0);
    }
    case TGeneralName::gnNone:
      break;
  }
  return std::nullopt;
}

bool ReadGeneralNames(const TDerElement& sequence, TGeneralNames& names, bool acceptBareNames) {
  names.clear();
  bool complete = true;
  for (const TDerElement& child : sequence.Children()) {
    TGeneralName name;
    try {
      if (ReadGeneralName(child, name)) {
        names.push_back(std::move(name));
        continue;
      }
      if (acceptBareNames && child.Is(kTagSequence)) {
        name.DirectoryName = ReadNameEntries(child);
        name.Kind = TGeneralName::gnDirectoryName;
        names.push_back(std::move(name));
        continue;
      }
    } catch (const std::exception&) {
    }
    complete = false;
  }
  return complete;
}

TBytes WriteGeneralNames(const TGeneralNames& names) {
  std::vector<TBytes> written;
  for (const TGeneralName& name : names)
    if (std::optional<TBytes> der = WriteGeneralName(name)) written.push_back(std::move(*der));
  return EncodeDerSequence(written);
}

bool Contains(const TGeneralNames& names, const TGeneralNames& other) {
  return std::all_of(other.begin(), other.end(), [&](const TGeneralName& wanted) {
    return std::any_of(names.begin(), names.end(), [&](const TGeneralName& name) { return name.Equals(wanted); });
  });
}

bool Equals(const TGeneralNames& a, const TGeneralNames& b) {
  return a.size() == b.size() && Contains(a, b) && Contains(b, a);
}

}  // namespace token::pki
