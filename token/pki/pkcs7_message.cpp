/*
 * Turns the encoding of one PKCS#7 or CMS message into the fields of a TPKCS7Message.
 * LoadFromBuffer parses the bytes into a tree, takes the ContentInfo apart and passes type and
 * content to a TReader, whose Dispatch picks the reader method for that type. The reader methods
 * check the shape of the tree, copy what they need into the message and give up by throwing EStop,
 * which Dispatch turns into the returned status code. Nothing is decrypted, verified or
 * decompressed here. Fields filled before a fault keep their values, so the message is meaningful
 * only after psOk.
 */
#include "token/pki/pkcs7_message.h"

#include <algorithm>

namespace token::pki {
namespace {

// Content types: 1.2.840.113549.1.7.n and 1.2.840.113549.1.9.16.1.n.
const TBytes kOidData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
const TBytes kOidSignedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const TBytes kOidEnvelopedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
const TBytes kOidSignedAndEnvelopedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x04};
const TBytes kOidDigestedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x05};
const TBytes kOidEncryptedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x06};
const TBytes kOidAuthenticatedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x02};
const TBytes kOidCompressedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x09};
const TBytes kOidTimestampedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x1F};
// id-alg-zlibCompress
const TBytes kOidZlib = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x03, 0x08};

constexpr std::uint8_t kContext0 = 0xA0, kContext1 = 0xA1, kContext2 = 0xA2, kContext3 = 0xA3;
// The same [0] tag without the constructed bit 0x20: an implicitly tagged OCTET STRING arrives as
// 0x80 when it is in one piece and as 0xA0 when it is split into several.
constexpr std::uint8_t kPrimitive0 = 0x80;

// The reader stops at the first fault and answers its code.
struct EStop {
  int Code;
};

// Callers rely on the throw: a pointer tested here is dereferenced on the following lines without
// another check. The condition is evaluated before the call, so a null test has to stand first in
// its && chain.
void Require(bool condition, int code) {
  if (!condition) throw EStop{code};
}

// A version INTEGER's last content byte; one without content is malformed.
int LastVersionByte(const TASN1SimpleTag* version, int malformed) {
  // The content test must come before back(), which is undefined on an empty vector. Only the last
  // byte counts, so contents 02 and 00 02 both answer 2.
  Require(version && version->TagByte == kTagInteger && !HadNoContent(*version), malformed);
  return version->GetContent().back();
}

// A version that must be exactly one content byte of the given value.
void RequireVersion(const TASN1SimpleTag* version, std::uint8_t value, int malformed, int wrong) {
  // A missing or wrongly tagged version is a malformed structure, any other mismatch a wrong
  // version. The whole content is compared, so 00 01 does not pass for 1, unlike in
  // LastVersionByte.
  Require(version && version->TagByte == kTagInteger, malformed);
  Require(!HadNoContent(*version) && version->GetContent() == TBytes{value}, wrong);
}

asn1::TASN1DataSource SourceOf(const TASN1SimpleTag& node) {
  asn1::TASN1DataSource source;
  node.Data().CloneTo(source);
  return source;
}

asn1::TASN1DataSource SourceOf(const TBytes& bytes) {
  asn1::TASN1DataSource source;
  source.InitFromString(bytes);
  return source;
}

}  // namespace

const asn1::TASN1DataSource* TPKCS7EncryptedContent::GetPart(std::int32_t index) const {
  // Any index outside the list, negative ones included, gives null. The pointer leads into
  // FPieces, so it must not be used after the content object is gone.
  if (index < 0 || index >= GetCount()) return nullptr;
  return &FPieces[static_cast<std::size_t>(index)];
}

void TPKCS7EncryptedContent::AddPart(const asn1::TASN1DataSource& source) { source.CloneTo(FPieces.emplace_back()); }

TBytes TPKCS7EncryptedContent::GetData() const {
  // Each call builds a new joined copy in message order, so callers that need only the length
  // should use GetSize, which adds up the pieces without copying them.
  TBytes joined;
  for (const asn1::TASN1DataSource& piece : FPieces)
    joined.insert(joined.end(), piece.GetData().begin(), piece.GetData().end());
  return joined;
}

std::int64_t TPKCS7EncryptedContent::GetSize() const {
  std::int64_t total = 0;
  for (const asn1::TASN1DataSource& piece : FPieces) total += piece.GetSize();
  return total;
}

bool TMemoryCRLStorage::Add(std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag root;
  // Only the outer shape of a CertificateList is checked: one SEQUENCE of exactly three elements,
  // which are the signed list, the algorithm and the signature. The signature is not verified and
  // the entries are not read. A refused list leaves the storage unchanged; an accepted one is kept
  // as a copy of its bytes.
  if (!LoadSingle(root, der)) return false;
  const TASN1ConstrainedTag* list = ConstructedAt(root, 0, kTagSequence);
  if (!list || list->GetCount() != 3) return false;
  FLists.emplace_back(der.begin(), der.end());
  return true;
}

// The readers of each content type, over the loaded tree and the input it
// came from (for the exact bytes of signed parts).
class TPKCS7Message::TReader {
 public:
  TReader(TPKCS7Message& message, std::span<const std::uint8_t> input) : FMessage(message), FInput(input) {}

  // With a type, its OID chooses the reader; with null, which means bare content, the ContentKind
  // already set in the message chooses it. A bare message whose kind is EnvelopedData therefore
  // goes straight to ReadEnvelopedData, and a kind that is not in the table is handled like an
  // unknown OID.
  int Dispatch(const TASN1SimpleTag* type, const TASN1CustomTag* content) {
    struct TType {
      const TBytes& Oid;
      TPKCS7ContentKind Kind;
      void (TReader::*Read)(const TASN1CustomTag*);
    };
    const TType types[] = {
        {kOidData, TPKCS7ContentKind::Data, &TReader::ReadData},
        {kOidSignedData, TPKCS7ContentKind::SignedData, &TReader::ReadSignedData},
        {kOidEnvelopedData, TPKCS7ContentKind::EnvelopedData, &TReader::ReadEnvelopedData},
        {kOidCompressedData, TPKCS7ContentKind::CompressedData, &TReader::ReadCompressedData},
        {kOidSignedAndEnvelopedData, TPKCS7ContentKind::SignedAndEnvelopedData, &TReader::ReadSignedAndEnvelopedData},
        {kOidDigestedData, TPKCS7ContentKind::DigestedData, &TReader::ReadDigestedData},
        {kOidEncryptedData, TPKCS7ContentKind::EncryptedData, &TReader::ReadEncryptedData},
        {kOidAuthenticatedData, TPKCS7ContentKind::AuthenticatedData, &TReader::ReadAuthenticatedData},
        {kOidTimestampedData, TPKCS7ContentKind::TimestampedData, &TReader::ReadTimestampedData},
    };
    try {
      for (const TType& candidate : types) {
        const bool matches = type ? type->GetContent() == candidate.Oid : FMessage.ContentKind == candidate.Kind;
        if (!matches) continue;
        // Set before the read, so that after a failure the kind still tells which structure was
        // being read.
        FMessage.ContentKind = candidate.Kind;
        // A structured type without its content is malformed.
        Require(content || candidate.Kind == TPKCS7ContentKind::Data, psBadContentInfo);
        (this->*candidate.Read)(content);
        return psOk;
      }
      // A refused unknown type leaves ContentKind as it was. An accepted one becomes Other and
      // keeps its OID for the caller; bare content has no OID, so FOtherType then stays empty as
      // Reset left it.
      if (!FMessage.AcceptUnknownTypes) return psUnknownContentType;
      FMessage.ContentKind = TPKCS7ContentKind::Other;
      if (type) FMessage.FOtherType = type->GetContent();
      ReadOther(content);
      return psOk;
    } catch (const EStop& stop) {
      // Only EStop is turned into a code. Exceptions of other types, for instance from building an
      // algorithm object, pass through to the caller of LoadFromBuffer.
      return stop.Code;
    }
  }

 private:
  void ReadData(const TASN1CustomTag* content) {
    FMessage.FData.clear();
    // Data is the one known type whose content may be absent; the result is then empty data and
    // psOk.
    if (!content) return;
    // The tag number is compared instead of the tag byte, so that a constructed OCTET STRING
    // (0x24) is accepted like a primitive one (0x04); the constructed form is joined from its
    // pieces below.
    Require(content->GetTagNumber() == kTagOctetString, psDataNotOctetString);
    if (const TASN1SimpleTag* simple = content->AsSimple())
      FMessage.FData = simple->GetContent();
    else
      FMessage.FData = content->AsConstrained()->JoinChildContents().value_or(TBytes{});
  }

  void ReadOther(const TASN1CustomTag* content) {
    FMessage.FData.clear();
    if (!content) return;
    // The two forms differ in what is kept: a primitive element gives its content without the
    // header, a constructed one its complete encoding with tag and length.
    if (const TASN1SimpleTag* simple = content->AsSimple())
      FMessage.FData = simple->GetContent();
    else
      FMessage.FData = WholeBytes(FInput, *content);
  }

  void ReadEnvelopedData(const TASN1CustomTag* content) {
    TPKCS7EnvelopedData& out = FMessage.EnvelopedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node && node->GetCount() >= 3, psBadEnvelopedData);
    const int version = LastVersionByte(node->GetSimple(0), psBadEnvelopedData);
    Require(version == 0 || version == 2, psEnvelopedDataVersion);
    // Index of the recipient set; the fields after it are addressed relative to it. With
    // originator information and attributes the order is version 0, originator 1, recipients 2,
    // encrypted content 3, attributes 4; without the originator everything after the version moves
    // down by one.
    std::int32_t r = 1;
    if (const TASN1ConstrainedTag* originator = ConstructedAt(*node, 1, kContext0)) {
      // Certificates and revocation lists are told apart by tag, not by position, so either may be
      // missing. Elements with another tag are passed over.
      for (std::int32_t i = 0; i < originator->GetCount(); ++i) {
        if (const TASN1ConstrainedTag* certificates = ConstructedAt(*originator, i, kContext0))
          ReadCertificateSet(*certificates, out.OriginatorCertificates);
        else if (const TASN1ConstrainedTag* lists = ConstructedAt(*originator, i, kContext1))
          ReadCRLSet(*lists, out.OriginatorCRLs);
      }
      r = 2;
    }
    ReadRecipients(node->GetField(r), out.Recipients);
    const TASN1ConstrainedTag* encrypted = ConstructedAt(*node, r + 1, kTagSequence);
    Require(encrypted != nullptr, psBadEnvelopedData);
    ReadEncryptedContentInfo(*encrypted, out.EncryptedContent);
    if (const TASN1CustomTag* attributes = node->GetField(r + 2)) {
      // The attributes are optional, but an element in their place must carry the [1] tag. The tag
      // has to be checked here, because ReadAttributes accepts any constructed node.
      Require(AsConstructed(attributes, kContext1) != nullptr, psBadEnvelopedData);
      ReadAttributes(attributes, out.UnprotectedAttributes);
    }
  }

  void ReadRecipients(const TASN1CustomTag* set, std::vector<TPKCS7Recipient>& recipients) {
    const TASN1ConstrainedTag* node = AsConstructed(set, kTagSet);
    Require(node != nullptr, psRecipientInfosNotSet);
    // The entry is appended before it is read, so a faulty recipient leaves a partly filled last
    // entry. It also stops the whole message: the recipients after it are not reached.
    for (std::int32_t i = 0; i < node->GetCount(); ++i) ReadRecipient(node->GetField(i), recipients.emplace_back());
  }

  // Only version-0 recipients, named by issuer and serial number, are read.
  void ReadRecipient(const TASN1CustomTag* info, TPKCS7Recipient& recipient) {
    const TASN1ConstrainedTag* node = AsConstructed(info, kTagSequence);
    Require(node && node->GetCount() >= 4, psBadRecipientInfo);
    // A recipient of another version is not skipped but ends the reading with
    // psRecipientInfoVersion, even if other recipients of the message are of version 0.
    Require(LastVersionByte(node->GetSimple(0), psBadRecipientInfo) == 0, psRecipientInfoVersion);
    ReadIssuerAndSerialNumber(node->GetField(1), recipient.RecipientIdentifier);
    const TASN1ConstrainedTag* algorithm = node->GetConstrained(2);
    // This call must come before the next line: it stops on a null or misshapen node, and only
    // then may algorithm be dereferenced.
    ReadAlgorithmIdentifier(algorithm, recipient.KeyEncryptionAlgorithm, recipient.KeyEncryptionAlgorithmParams);
    recipient.KeyEncryptionAlgorithmIdentifier = asn1::TAlgorithmIdentifier::NewFromTag(*algorithm);
    const TASN1SimpleTag* key = SimpleAt(*node, 3, kTagOctetString);
    Require(key != nullptr, psEncryptedKeyNotOctetString);
    recipient.EncryptedKey = key->GetContent();
  }

  void ReadIssuerAndSerialNumber(const TASN1CustomTag* element, TPKCS7Issuer& issuer) {
    const TASN1ConstrainedTag* node = AsConstructed(element, kTagSequence);
    Require(node && node->GetCount() >= 2, psBadIssuerAndSerialNumber);
    const TASN1ConstrainedTag* name = ConstructedAt(*node, 0, kTagSequence);
    Require(name != nullptr, psBadIssuerAndSerialNumber);
    // ReadName would accept an empty SET without adding an entry, so this loop refuses it first. A
    // Name without any SET passes both.
    for (std::int32_t i = 0; i < name->GetCount(); ++i) {
      const TASN1ConstrainedTag* set = ConstructedAt(*name, i, kTagSet);
      Require(set && set->GetCount() >= 1, psBadIssuerAndSerialNumber);
    }
    Require(ReadName(*name, FInput, issuer.Issuer), psBadIssuerAndSerialNumber);
    const TASN1SimpleTag* serial = SimpleAt(*node, 1, kTagInteger);
    Require(serial != nullptr, psBadIssuerAndSerialNumber);
    // The raw content bytes are kept, including a leading sign byte: serial number 128 is stored
    // as 00 80. A comparison has to use the same form.
    issuer.SerialNumber = serial->GetContent();
    // Set last, so that the identifier is marked as issuer and serial number only once both have
    // been read.
    issuer.Kind = TPKCS7Issuer::IssuerAndSerialNumber;
  }

  void ReadAlgorithmIdentifier(const TASN1CustomTag* element, TBytes& oid, TBytes& parameters, bool anyTag = false) {
    const TASN1ConstrainedTag* node = element ? element->AsConstrained() : nullptr;
    // anyTag is for identifiers whose SEQUENCE tag has been replaced by an implicit context tag,
    // as with the digest algorithm of authenticated data.
    Require(node && (anyTag || node->TagByte == kTagSequence), psBadAlgorithmIdentifier);
    Require(node->GetCount() == 1 || node->GetCount() == 2, psBadAlgorithmIdentifier);
    const TASN1SimpleTag* type = SimpleAt(*node, 0, kTagOid);
    Require(type != nullptr, psBadAlgorithmIdentifier);
    oid = type->GetContent();
    // Parameters are kept with their header, so an explicit NULL gives the two bytes 05 00 while
    // absent parameters give an empty string.
    parameters = node->GetCount() == 2 ? WholeBytes(FInput, *node->GetField(1)) : TBytes{};
  }

  void ReadEncryptedContentInfo(const TASN1ConstrainedTag& node, TPKCS7EncryptedContent& content) {
    // Three elements are the minimum, so a structure that leaves out the encrypted content itself
    // is refused, not read as empty.
    Require(node.TagByte == kTagSequence && node.GetCount() >= 3, psBadEncryptedContentInfo);
    const TASN1SimpleTag* type = SimpleAt(node, 0, kTagOid);
    Require(type != nullptr, psBadEncryptedContentInfo);
    content.ContentType = type->GetContent();
    ReadAlgorithmIdentifier(node.GetField(1), content.ContentEncryptionAlgorithm,
                            content.ContentEncryptionAlgorithmParams);
    // Parts are appended, so those of an earlier read must go first. A primitive [0] then becomes
    // a single part, and a constructed one gives a part for each primitive OCTET STRING in it, in
    // order. Pieces that are themselves constructed are refused.
    content.Clear();
    if (const TASN1SimpleTag* whole = SimpleAt(node, 2, kPrimitive0)) {
      content.AddPart(whole->Data());
      return;
    }
    const TASN1ConstrainedTag* pieces = ConstructedAt(node, 2, kContext0);
    Require(pieces != nullptr, psBadEncryptedContentInfo);
    for (std::int32_t i = 0; i < pieces->GetCount(); ++i) {
      const TASN1SimpleTag* piece = SimpleAt(*pieces, i, kTagOctetString);
      Require(piece != nullptr, psBadEncryptedContentInfo);
      content.AddPart(piece->Data());
    }
  }

  // Certificates that do not load are left out without a word.
  void ReadCertificateSet(const TASN1ConstrainedTag& set, TMemoryCertStorage& storage) {
    storage.Clear();
    TX509Certificate certificate;
    for (std::int32_t i = 0; i < set.GetCount(); ++i) {
      // The continue skips the Add below, so an object whose load failed halfway does not reach
      // the storage. Only asn1::EBaseError and its descendants are swallowed; other exceptions
      // still leave the method.
      try {
        certificate.LoadFromBuffer(WholeBytes(FInput, *set.GetField(i)));
      } catch (const asn1::EBaseError&) {
        continue;
      }
      storage.Add(certificate, true);
    }
  }

  void ReadCRLSet(const TASN1ConstrainedTag& set, TMemoryCRLStorage& storage) {
    storage.Clear();
    // The result of Add is ignored on purpose of tolerance: an element without the shape of a
    // revocation list is left out and the reading goes on.
    for (std::int32_t i = 0; i < set.GetCount(); ++i) storage.Add(WholeBytes(FInput, *set.GetField(i)));
  }

  void ReadAttributes(const TASN1CustomTag* element, asn1::TPKCS7Attributes& attributes) {
    attributes.SetCount(0);
    const TASN1ConstrainedTag* node = element ? element->AsConstrained() : nullptr;
    // The tag is left to the callers, since the same structure arrives under [0] to [3] depending
    // on its place in the message.
    Require(node != nullptr, psBadAttributes);
    for (std::int32_t i = 0; i < node->GetCount(); ++i) {
      const TASN1ConstrainedTag* attribute = ConstructedAt(*node, i, kTagSequence);
      const TASN1SimpleTag* type = attribute ? SimpleAt(*attribute, 0, kTagOid) : nullptr;
      const TASN1ConstrainedTag* values = type ? ConstructedAt(*attribute, 1, kTagSet) : nullptr;
      Require(values != nullptr, psBadAttributes);
      // The old count is the index of the new slot; the list has to grow before the slot can be
      // filled.
      const std::int32_t index = attributes.GetCount();
      attributes.SetCount(index + 1);
      attributes.SetAttributeOID(index, type->GetContent());
      attributes.SetRawSequence(index, WholeBytes(FInput, *attribute));
      // Each value is stored as its complete encoding, header included. An empty value SET is
      // accepted and leaves the attribute without values.
      for (std::int32_t v = 0; v < values->GetCount(); ++v)
        attributes.GetValues(index)->push_back(WholeBytes(FInput, *values->GetField(v)));
    }
  }

  // The bytes of a node's header: its tag and length, or tag and 0x80.
  TBytes HeaderBytes(const TASN1CustomTag& node) const {
    std::int64_t length = 0;
    if (const TASN1ConstrainedTag* constructed = node.AsConstrained())
      length = constructed->HeaderLength;
    else
      length = node.EncodedSize - static_cast<std::int64_t>(node.AsSimple()->GetContent().size());
    // A node whose recorded position does not lie within the input gives an empty result instead
    // of a read outside the buffer.
    if (node.HeaderOffset < 0 || length <= 0 || node.HeaderOffset + length > static_cast<std::int64_t>(FInput.size()))
      return {};
    auto from = FInput.begin() + static_cast<std::ptrdiff_t>(node.HeaderOffset);
    return TBytes(from, from + static_cast<std::ptrdiff_t>(length));
  }

  // An encapsulated ContentInfo of signed data: SEQUENCE { OID, [0] content
  // OPTIONAL }. A primitive content is one piece, a constructed OCTET STRING
  // its joined pieces, any other constructed content its DER.
  void ReadEncapsulated(const TASN1ConstrainedTag& info, TBytes& type, std::vector<asn1::TASN1DataSource>& pieces,
                        TBytes* prefix, TBytes* suffix, int malformed) {
    Require(info.TagByte == kTagSequence && (info.GetCount() == 1 || info.GetCount() == 2), malformed);
    const TASN1SimpleTag* oid = SimpleAt(info, 0, kTagOid);
    Require(oid != nullptr, malformed);
    type = oid->GetContent();
    pieces.clear();
    // Only the type is present, as in a detached signature. The pieces are then empty, and prefix
    // and suffix are not touched.
    if (info.GetCount() == 1) return;
    const TASN1ConstrainedTag* wrapper = ConstructedAt(info, 1, kContext0);
    Require(wrapper && wrapper->GetCount() >= 1, malformed);
    const TASN1CustomTag& content = *wrapper->GetField(0);
    // Head and tail collect the encoding around the content, so that the [0] element can be
    // rebuilt from head, content and tail. With indefinite lengths on both levels the head is A0
    // 80 24 80 and the tail 00 00 00 00, one end-of-contents pair for each level.
    TBytes head = HeaderBytes(*wrapper), tail = wrapper->Indefinite ? TBytes{0, 0} : TBytes{};
    if (const TASN1SimpleTag* simple = content.AsSimple()) {
      pieces.push_back(SourceOf(*simple));
      const TBytes own = HeaderBytes(content);
      head.insert(head.end(), own.begin(), own.end());
    } else if (content.TagByte == (kTagOctetString | 0x20)) {
      const std::optional<TBytes> joined = content.AsConstrained()->JoinChildContents();
      Require(joined.has_value(), malformed);
      pieces.push_back(SourceOf(*joined));
      const TBytes own = HeaderBytes(content);
      head.insert(head.end(), own.begin(), own.end());
      if (content.Indefinite) tail.insert(tail.end(), {0, 0});
    } else {
      // This piece already contains the content's own header, so the head stays that of the
      // wrapper alone.
      pieces.push_back(SourceOf(WholeBytes(FInput, content)));
    }
    if (prefix) *prefix = std::move(head);
    if (suffix) *suffix = std::move(tail);
  }

  void ReadSignedData(const TASN1CustomTag* content) {
    TPKCS7SignedData& out = FMessage.SignedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node && node->GetCount() >= 4, psBadSignedData);
    const TASN1SimpleTag* version = node->GetSimple(0);
    Require(version && version->TagByte == kTagInteger, psBadSignedData);
    // An empty version counts as a wrong version here, not as a malformed structure, which is why
    // LastVersionByte is not used.
    Require(!HadNoContent(*version), psSignedDataVersion);
    const int last = version->GetContent().back();
    Require(last >= 1 && last <= 3, psSignedDataVersion);
    out.Version = last;
    // The digest algorithm set has to be present but is not read; each signer names its own digest
    // algorithm.
    Require(ConstructedAt(*node, 1, kTagSet) != nullptr, psBadSignedData);
    const TASN1ConstrainedTag* info = node->GetConstrained(2);
    Require(info != nullptr, psBadSignedData);
    ReadEncapsulated(*info, out.ContentType, out.Content, &out.ContentPrefix, &out.ContentSuffix, psBadSignedData);
    // Position of the next field to look at. The signers are at 3 when neither certificates nor
    // revocation lists are present, at 4 with one of them and at 5 with both.
    std::int32_t at = 3;
    if (const TASN1ConstrainedTag* certificates = ConstructedAt(*node, at, kContext0)) {
      ReadCertificateSet(*certificates, out.Certificates);
      // The exact bytes are kept beside the parsed storage, so certificates that did not load and
      // are missing from the storage are still contained here.
      out.CertificatesDer = WholeBytes(FInput, *certificates);
      ++at;
      if (const TASN1ConstrainedTag* lists = ConstructedAt(*node, at, kContext1)) {
        ReadCRLSet(*lists, out.CRLs);
        out.CRLsDer = WholeBytes(FInput, *lists);
        ++at;
      }
    } else if (ConstructedAt(*node, at, kContext1)) {
      ++at;  // revocation lists without certificates are skipped unread
    }
    ReadSigners(node->GetField(at), out.Signers);
  }

  void ReadSigners(const TASN1CustomTag* element, std::vector<TPKCS7Signer>& signers) {
    const TASN1ConstrainedTag* node = element ? element->AsConstrained() : nullptr;
    // An empty set is accepted and gives no signers, as in a message that only carries
    // certificates. The tag is not checked here, only that the node is constructed.
    Require(node != nullptr, psSignerInfosNotConstructed);
    for (std::int32_t i = 0; i < node->GetCount(); ++i) ReadSigner(node->GetField(i), signers.emplace_back());
  }

  void ReadSigner(const TASN1CustomTag* element, TPKCS7Signer& signer) {
    const TASN1ConstrainedTag* node = AsConstructed(element, kTagSequence);
    Require(node && node->GetCount() >= 5, psBadSignerInfo);
    signer.SignerInfoDer = WholeBytes(FInput, *node);
    const TASN1SimpleTag* version = SimpleAt(*node, 0, kTagInteger);
    Require(version && !HadNoContent(*version), psSignerInfoVersion);
    // The version decides how the signer is named: 1 by issuer and serial number, 3 by a subject
    // key identifier under a primitive [0]. The comparison takes the whole content, so a padded 00
    // 01 is a wrong version.
    if (version->GetContent() == TBytes{1}) {
      ReadIssuerAndSerialNumber(node->GetField(1), signer.Identifier);
    } else if (version->GetContent() == TBytes{3}) {
      const TASN1SimpleTag* key = SimpleAt(*node, 1, kPrimitive0);
      Require(key != nullptr, psBadSignerInfo);
      signer.Identifier.KeyIdentifier = key->GetContent();
      signer.Identifier.Kind = TPKCS7Issuer::SubjectKeyIdentifier;
    } else {
      throw EStop{psSignerInfoVersion};
    }
    signer.Version = version->GetContent()[0];
    ReadAlgorithmIdentifier(node->GetField(2), signer.DigestAlgorithm, signer.DigestAlgorithmParams);
    std::int32_t at = 3;
    // Number of leading fields up to and including the encrypted digest: version, identifier,
    // digest algorithm, encryption algorithm and digest make 5, and authenticated attributes add
    // one.
    std::int32_t signedParts = 5;
    if (const TASN1ConstrainedTag* attributes = ConstructedAt(*node, at, kContext0)) {
      ReadAttributes(attributes, signer.AuthenticatedAttributes);
      signer.AuthenticatedAttributesDer = WholeBytes(FInput, *attributes);
      // CMS computes the signature over the attributes encoded with the SET OF tag, not with the
      // [0] tag they have in the message. Both tags take one byte, so replacing the first byte is
      // enough and the length stays valid.
      signer.AuthenticatedAttributesDer[0] = kTagSet;
      ++at;
      signedParts = 6;
    }
    ReadAlgorithmIdentifier(node->GetField(at++), signer.DigestEncryptionAlgorithm,
                            signer.DigestEncryptionAlgorithmParams);
    const TASN1SimpleTag* digest = SimpleAt(*node, at++, kTagOctetString);
    Require(digest != nullptr, psBadSignerInfo);
    signer.EncryptedDigest = digest->GetContent();
    // The parts are joined as they stand in the input, so the attributes keep their [0] tag here,
    // unlike in AuthenticatedAttributesDer. The unauthenticated attributes are not included.
    for (std::int32_t i = 0; i < signedParts; ++i) {
      const TBytes part = WholeBytes(FInput, *node->GetField(i));
      signer.SignedPartsDer.insert(signer.SignedPartsDer.end(), part.begin(), part.end());
    }
    if (const TASN1ConstrainedTag* attributes = ConstructedAt(*node, at, kContext1))
      ReadAttributes(attributes, signer.UnauthenticatedAttributes);
  }

  void ReadSignedAndEnvelopedData(const TASN1CustomTag* content) {
    TPKCS7SignedAndEnvelopedData& out = FMessage.SignedAndEnvelopedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node && node->GetCount() >= 5, psBadSignedAndEnvelopedData);
    RequireVersion(node->GetSimple(0), 1, psBadSignedAndEnvelopedData, psSignedAndEnvelopedDataVersion);
    ReadRecipients(node->GetField(1), out.Recipients);
    // Field 2, the place of the digest algorithms, is passed over without a check.
    const TASN1ConstrainedTag* encrypted = node->GetConstrained(3);
    Require(encrypted != nullptr, psBadSignedAndEnvelopedData);
    ReadEncryptedContentInfo(*encrypted, out.EncryptedContent);
    std::int32_t at = 4;
    if (const TASN1ConstrainedTag* certificates = ConstructedAt(*node, at, kContext0)) {
      ReadCertificateSet(*certificates, out.Certificates);
      ++at;
    }
    // Revocation lists are stepped over without being read, whether or not certificates came
    // before them.
    if (ConstructedAt(*node, at, kContext1)) ++at;
    // ReadSigners accepts any constructed node, so the SET tag has to be checked before the call.
    Require(AsConstructed(node->GetField(at), kTagSet) != nullptr, psBadSignedAndEnvelopedData);
    ReadSigners(node->GetField(at), out.Signers);
  }

  void ReadDigestedData(const TASN1CustomTag* content) {
    TPKCS7DigestedData& out = FMessage.DigestedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node && node->GetCount() == 4, psBadDigestedData);
    RequireVersion(node->GetSimple(0), 0, psBadDigestedData, psDigestedDataVersion);
    ReadAlgorithmIdentifier(node->GetField(1), out.DigestAlgorithm, out.DigestAlgorithmParams);
    const TASN1ConstrainedTag* info = node->GetConstrained(2);
    Require(info != nullptr, psBadDigestedData);
    std::vector<asn1::TASN1DataSource> pieces;
    ReadEncapsulated(*info, out.ContentType, pieces, nullptr, nullptr, psBadDigestedData);
    // ReadEncapsulated delivers at most one piece, so the first is the whole content; there is
    // none when the structure holds only the type.
    out.Content = pieces.empty() ? TBytes{} : pieces.front().GetData();
    const TASN1SimpleTag* digest = SimpleAt(*node, 3, kTagOctetString);
    Require(digest != nullptr, psBadDigestedData);
    out.Digest = digest->GetContent();
  }

  void ReadEncryptedData(const TASN1CustomTag* content) {
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    // Exactly two elements are accepted, so a message with attributes after the encrypted content
    // is refused.
    Require(node && node->GetCount() == 2, psBadEncryptedData);
    RequireVersion(node->GetSimple(0), 0, psBadEncryptedData, psEncryptedDataVersion);
    const TASN1ConstrainedTag* encrypted = node->GetConstrained(1);
    Require(encrypted != nullptr, psBadEncryptedData);
    ReadEncryptedContentInfo(*encrypted, FMessage.EncryptedData.EncryptedContent);
  }

  void ReadAuthenticatedData(const TASN1CustomTag* content) {
    TPKCS7AuthenticatedData& out = FMessage.AuthenticatedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node != nullptr, psBadEncryptedData);
    // The version is checked outside the try block, so psAuthenticatedDataVersion reaches the
    // caller; inside, it would be replaced by psBadAuthenticatedData.
    RequireVersion(node->GetSimple(0), 0, psBadAuthenticatedData, psAuthenticatedDataVersion);
    std::int32_t at = 1;
    if (ConstructedAt(*node, at, kContext0)) ++at;  // originator information, not read
    try {
      ReadRecipients(node->GetField(at++), out.Recipients);
      ReadAlgorithmIdentifier(node->GetField(at++), out.MacAlgorithm, out.MacAlgorithmParams);
      if (const TASN1ConstrainedTag* digest = ConstructedAt(*node, at, kContext1)) {
        // The [1] tag stands in place of the SEQUENCE tag, so the check for the latter is turned
        // off with the last argument.
        ReadAlgorithmIdentifier(digest, out.DigestAlgorithm, out.DigestAlgorithmParams, true);
        ++at;
      }
      const TASN1ConstrainedTag* info = node->GetConstrained(at++);
      Require(info != nullptr, psBadAuthenticatedData);
      ReadEncapsulated(*info, out.ContentType, out.Content, nullptr, nullptr, psBadAuthenticatedData);
      if (const TASN1ConstrainedTag* attributes = ConstructedAt(*node, at, kContext2)) {
        ReadAttributes(attributes, out.AuthenticatedAttributes);
        ++at;
      }
      const TASN1SimpleTag* mac = SimpleAt(*node, at++, kTagOctetString);
      Require(mac != nullptr, psBadAuthenticatedData);
      out.Mac = mac->GetContent();
      if (const TASN1ConstrainedTag* attributes = ConstructedAt(*node, at, kContext3)) {
        ReadAttributes(attributes, out.UnauthenticatedAttributes);
        ++at;
      }
      // Each optional field moves the position only when it is present, so a leftover or misplaced
      // element shows up here. With all the optional fields present the unauthenticated attributes
      // are at 8, and the position ends at 9, the element count.
      Require(at == node->GetCount(), psBadAuthenticatedData);
    } catch (const EStop& stop) {
      // Every fault inside is the structure's own.
      throw EStop{stop.Code == psBadAttributes ? stop.Code : psBadAuthenticatedData};
    }
  }

  void ReadCompressedData(const TASN1CustomTag* content) {
    TPKCS7CompressedData& out = FMessage.CompressedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node && node->GetCount() == 3, psBadCompressedData);
    RequireVersion(node->GetSimple(0), 0, psBadCompressedData, psBadCompressedData);
    const TASN1ConstrainedTag* algorithm = ConstructedAt(*node, 1, kTagSequence);
    const TASN1SimpleTag* zlib = algorithm ? SimpleAt(*algorithm, 0, kTagOid) : nullptr;
    // Only the algorithm's OID is compared; any parameters after it are ignored.
    Require(zlib && zlib->GetContent() == kOidZlib, psBadCompressedData);
    const TASN1ConstrainedTag* info = ConstructedAt(*node, 2, kTagSequence);
    Require(info && info->GetCount() >= 2, psBadCompressedData);
    const TASN1SimpleTag* type = SimpleAt(*info, 0, kTagOid);
    const TASN1ConstrainedTag* pieces = ConstructedAt(*info, 1, kContext0);
    Require(type && pieces, psBadCompressedData);
    out.ContentType = type->GetContent();
    out.CompressedContent.clear();
    for (std::int32_t i = 0; i < pieces->GetCount(); ++i) {
      const TASN1CustomTag& piece = *pieces->GetField(i);
      // The mask admits only the universal class: 0x04 and 0x24 give 0 and pass, while a context
      // tag such as 0x84 gives 0x80 and is refused.
      Require(piece.GetTagNumber() == kTagOctetString && (piece.TagByte & 0xC0) == 0, psBadCompressedPiece);
      if (const TASN1SimpleTag* simple = piece.AsSimple()) {
        out.CompressedContent.push_back(SourceOf(*simple));
        continue;
      }
      const TASN1ConstrainedTag& parts = *piece.AsConstrained();
      // Constructed pieces are flattened into the same list, one level deep: a primitive piece
      // followed by a constructed one with two parts gives three entries. Deeper nesting is
      // refused.
      for (std::int32_t k = 0; k < parts.GetCount(); ++k) {
        const TASN1SimpleTag* part = SimpleAt(parts, k, kTagOctetString);
        Require(part != nullptr, psBadCompressedPiece);
        out.CompressedContent.push_back(SourceOf(*part));
      }
    }
  }

  void ReadTimestampedData(const TASN1CustomTag* content) {
    TPKCS7TimestampedData& out = FMessage.TimestampedData;
    const TASN1ConstrainedTag* node = AsConstructed(content, kTagSequence);
    Require(node != nullptr, psBadTimestampedData);
    RequireVersion(node->GetSimple(0), 1, psBadTimestampedData, psTimestampedDataVersion);
    // The optional fields are recognised by their tags, and the position moves on only past those
    // that are present.
    std::int32_t at = 1;
    if (const TASN1SimpleTag* uri = SimpleAt(*node, at, kTagIA5String)) {
      out.DataUri = Text(*uri);
      ++at;
    }
    if (const TASN1ConstrainedTag* meta = ConstructedAt(*node, at, kTagSequence)) {
      const TASN1SimpleTag* hashProtected = SimpleAt(*meta, 0, kTagBoolean);
      Require(hashProtected != nullptr, psBadTimestampedData);
      out.HasMetaData = true;
      out.HashProtected = asn1::ReadASN1Boolean(*hashProtected);
      // The file name may be missing: in that case m stays at 1 and the media type is looked for
      // there. Elements after these are not read.
      std::int32_t m = 1;
      if (const TASN1SimpleTag* name = SimpleAt(*meta, m, kTagUtf8String)) {
        out.FileName = Text(*name);
        ++m;
      }
      if (const TASN1SimpleTag* media = SimpleAt(*meta, m, kTagIA5String)) out.MediaType = Text(*media);
      ++at;
    }
    out.Content.clear();
    if (const TASN1SimpleTag* data = SimpleAt(*node, at, kTagOctetString)) {
      out.Content.push_back(SourceOf(*data));
      ++at;
    }
    const TASN1ConstrainedTag* evidence = ConstructedAt(*node, at, kContext0);
    // The evidence must be the last element, so anything unrecognised before it or left over after
    // it ends in this error.
    Require(evidence && at + 1 == node->GetCount(), psBadTimestampedData);
    for (std::int32_t i = 0; i < evidence->GetCount(); ++i) {
      const TASN1ConstrainedTag* entry = ConstructedAt(*evidence, i, kTagSequence);
      Require(entry && entry->GetCount() >= 1 && entry->GetCount() <= 2, psBadTimestampedData);
      const TASN1ConstrainedTag* token = ConstructedAt(*entry, 0, kTagSequence);
      Require(token != nullptr, psBadTimestampedData);
      // The reference is used only within this pass, because the next emplace_back may move the
      // elements.
      TPKCS7TimestampAndCRL& item = out.Evidence.emplace_back();
      item.TimeStampTokenDer = WholeBytes(FInput, *token);
      item.Der = WholeBytes(FInput, *entry);
      if (entry->GetCount() == 2) {
        const TASN1ConstrainedTag* list = ConstructedAt(*entry, 1, kTagSequence);
        Require(list != nullptr, psBadTimestampedData);
        item.CRLDer = WholeBytes(FInput, *list);
      }
    }
  }

  TPKCS7Message& FMessage;
  // Not owned, so the buffer must outlive the reader. It must also be the buffer the tree was
  // parsed from, because HeaderBytes applies the offsets recorded in the nodes to it.
  std::span<const std::uint8_t> FInput;
};

TPKCS7Message::TPKCS7Message() = default;
TPKCS7Message::~TPKCS7Message() = default;

void TPKCS7Message::Reset() {
  FData.clear();
  FOtherType.clear();
}

int TPKCS7Message::LoadFromBuffer(std::span<const std::uint8_t> buffer) {
  FTree.Clear();
  Reset();
  const std::int32_t consumed = FTree.ReadFirstElement(buffer);
  // A tree whose own encoding is longer than the bytes it came from lost the
  // end-of-contents octets of a stream that was cut short.
  if (consumed < 0 || !FTree.IsComplete() ||
      (FTree.GetCount() > 0 && FTree.GetField(0)->GetEncodedLength() > consumed)) {
    FTree.Clear();
    return psNotOneElement;
  }
  if (FTree.GetCount() == 0) return psNoElement;
  TReader reader(*this, buffer);
  const TASN1CustomTag* element = FTree.GetField(0);
  // The element is itself the content here, and without a type Dispatch goes by ContentKind, so
  // the caller has to set that before loading.
  if (BareContent) return reader.Dispatch(nullptr, element);
  const TASN1ConstrainedTag* info = AsConstructed(element, kTagSequence);
  const TASN1SimpleTag* type = info ? SimpleAt(*info, 0, kTagOid) : nullptr;
  if (!type) return psBadContentInfo;
  // Stays null when the ContentInfo has only a type; Dispatch accepts that for Data and for
  // permitted unknown types and refuses it for the others.
  const TASN1CustomTag* content = nullptr;
  if (const TASN1CustomTag* explicitContent = info->GetField(1)) {
    // The [0] tag of the wrapper is not checked.
    const TASN1ConstrainedTag* wrapper = explicitContent->AsConstrained();
    if (!wrapper || wrapper->GetCount() == 0) return psBadContentInfo;
    content = wrapper->GetField(0);
  }
  return reader.Dispatch(type, content);
}

}  // namespace token::pki
