/*
 * Parses an enveloped-data message, wrapped in a ContentInfo or bare, into the recipients,
 * algorithms and content pieces that decryption needs. ReadEnvelopedData is the entry: it reads
 * the outer BER element, checks the type and hands the inner SEQUENCE to ReadEnvelopedContent,
 * which walks the fields in order and calls ReadRecipient and CollectParts. A broken rule raises
 * through Expect and comes out as msUnreadable with an emptied message. Content pieces and
 * parameters are views, so the input must outlive the message.
 */
#include "token/pki/enveloped_data.h"

#include <algorithm>

#include "base/error.h"

namespace token::pki {
namespace {

const TBytes kOidEnvelopedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};

// Thrown by Expect and caught in ReadEnvelopedData, so it does not leave this code.
class EMessageFormat : public asn1::EBaseError {
 public:
  EMessageFormat() : EBaseError("Invalid message") {}
};

void Expect(bool condition) {
  if (!condition) throw EMessageFormat();
}

// The last byte of a version INTEGER, which is what the limits look at.
int VersionByte(const TDerElement& version) {
  Expect(version.Is(kTagInteger));
  // An INTEGER without content counts as version 0.
  return version.Content.empty() ? 0 : version.Content.back();
}

// Only version-0 recipients, named by issuer and serial number, are read; any
// other recipient makes the message unreadable, as hosts have always seen it.
TRecipient ReadRecipient(const TDerElement& info) {
  Expect(info.Is(kTagSequence));
  std::vector<TDerElement> parts = info.Children();
  // Guards the indexes used below; parts after the fourth are ignored.
  Expect(parts.size() >= 4 && VersionByte(parts[0]) == 0);
  TRecipient recipient;
  Expect(parts[1].Is(kTagSequence));
  std::vector<TDerElement> id = parts[1].Children();
  Expect(id.size() >= 2 && id[1].Is(kTagInteger));
  recipient.Issuer = ReadNameEntries(id[0]);
  recipient.Serial = id[1].ContentBytes();
  Expect(parts[2].Is(kTagSequence));
  std::vector<TDerElement> algorithm = parts[2].Children();
  Expect(!algorithm.empty() && algorithm[0].Is(kTagOid));
  recipient.KeyEncryptionAlgorithm = algorithm[0].ContentBytes();
  Expect(parts[3].Is(kTagOctetString));
  recipient.EncryptedKey = parts[3].ContentBytes();
  return recipient;
}

// The parts of an OCTET STRING that may be constructed from pieces.
void CollectParts(const TDerElement& element, std::vector<std::span<const std::uint8_t>>& parts, int depth) {
  // The [0] element comes in at depth 0, so pieces nested down to depth 15 are read and depth 16
  // raises, which bounds the recursion.
  Expect(depth < 16);
  if (!element.Constructed()) {
    parts.push_back(element.Content);
    return;
  }
  for (const TDerElement& child : element.Children()) {
    Expect(child.Tag == kTagOctetString || child.Tag == (kTagOctetString | 0x20));
    CollectParts(child, parts, depth + 1);
  }
}

void ReadEnvelopedContent(const TDerElement& enveloped, TEnvelopedData& message) {
  Expect(enveloped.Is(kTagSequence));
  std::vector<TDerElement> parts = enveloped.Children();
  Expect(parts.size() >= 3);
  // Versions 0 and 2 are read; 3 and 4 (other recipient kinds) are not.
  int version = VersionByte(parts[0]);
  Expect(version == 0 || version == 2);
  // i is the field expected next; an optional field that is absent leaves it in place, and the
  // bounds are checked again before each later field.
  std::size_t i = 1;
  if (parts[i].Is(0xA0)) {
    // OriginatorInfo: [0] certificates, [1] revocation lists; only the
    // X.509 certificates (SEQUENCEs) of the set are kept.
    for (const TDerElement& field : parts[i].Children()) {
      Expect(field.Is(0xA0) || field.Is(0xA1));
      for (const TDerElement& member : field.Children()) {
        if (field.Is(0xA0) && member.Is(kTagSequence)) message.OriginatorCertificates.push_back(member.WholeBytes());
        if (field.Is(0xA1)) message.OriginatorCrls.push_back(member.WholeBytes());
      }
    }
    ++i;
  }
  Expect(i < parts.size() && parts[i].Is(kTagSet));
  for (const TDerElement& info : parts[i].Children()) message.Recipients.push_back(ReadRecipient(info));
  ++i;
  Expect(i < parts.size() && parts[i].Is(kTagSequence));
  std::vector<TDerElement> content = parts[i].Children();
  Expect(content.size() >= 3 && content[0].Is(kTagOid) && content[1].Is(kTagSequence));
  message.ContentType = content[0].ContentBytes();
  std::vector<TDerElement> algorithm = content[1].Children();
  Expect(!algorithm.empty() && algorithm.size() <= 2 && algorithm[0].Is(kTagOid));
  message.ContentAlgorithm = algorithm[0].ContentBytes();
  if (algorithm.size() == 2) message.ContentParameters = algorithm[1].Whole;
  // Primitive 0x80 holds the content in one piece, constructed 0xA0 holds it as OCTET STRING
  // pieces. A message without encrypted content has already failed the size check above.
  Expect(content[2].Is(0x80) || content[2].Is(0xA0));
  CollectParts(content[2], message.ContentParts, 0);
  ++i;
  if (i < parts.size() && parts[i].Is(0xA1)) ++i;  // unprotected attributes
  // Fields left over, or in another order, make the message unreadable.
  Expect(i == parts.size());
}

}  // namespace

std::size_t TEnvelopedData::ContentSize() const {
  std::size_t total = 0;
  for (const auto& part : ContentParts) total += part.size();
  return total;
}

int ReadEnvelopedData(std::span<const std::uint8_t> input, bool bare, TEnvelopedData& message) {
  message = {};
  if (input.size() > kMaxMessageSize) return msUnreadable;
  try {
    base::TByteReader in(input);
    TDerElement outer = ReadBerElement(in);
    if (bare) {
      ReadEnvelopedContent(outer, message);
      return msOk;
    }
    Expect(outer.Is(kTagSequence));
    std::vector<TDerElement> parts = outer.Children();
    Expect(!parts.empty() && parts[0].Is(kTagOid));
    if (parts[0].ContentBytes() != kOidEnvelopedData) {
      // Another type is reported only when the outer shape fits: the OID alone or with one more
      // element. The message is still empty here.
      Expect(parts.size() <= 2);
      return msNotEnveloped;
    }
    Expect(parts.size() == 2 && parts[1].Is(0xA0));
    std::vector<TDerElement> wrapped = parts[1].Children();
    Expect(wrapped.size() == 1);
    ReadEnvelopedContent(wrapped[0], message);
    return msOk;
  } catch (const EMessageFormat&) {
  } catch (const ECertificateError&) {
  } catch (const base::EOutOfData&) {
  } catch (const base::ETooDeep&) {
  }
  // ReadEnvelopedContent may have filled part of the message before it raised.
  message = {};
  return msUnreadable;
}

}  // namespace token::pki
