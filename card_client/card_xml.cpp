// The card XML writer. The layout is read by the tax server from the upload
// package and must stay byte for byte as it is.
#include <array>
#include <string>

#include "card_client/apdu.h"
#include "card_client/card_image.h"

namespace card_client {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// "TypeUnkown" is spelt as the server knows it.
constexpr std::array<std::string_view, 7> kTypeNames = {
    "TypeUnkown",     "TypeMasterFile", "TypeDirectory",  "TypeBinaryFile",
    "TypeRecordFile", "TypeBinaryData", "TypeRecordData",
};

std::string_view TypeName(TNodeType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < kTypeNames.size() ? kTypeNames[index] : kTypeNames[0];
}

bool IsDataNode(TNodeType type) { return type == TNodeType::BinaryData || type == TNodeType::RecordData; }

}  // namespace

void TMySimCardObject::AppendXml(std::string& out) const {
  const std::string indent(4u * (FLevel + 1u), ' ');
  const bool isMasterFile = FFid == kMasterFileId;
  const std::string_view tag = IsDataNode(FType) ? "DATA" : "OBJECT";
  if (isMasterFile) (out += "<CardData>") += kLineBreak;
  out += indent;
  out += '<';
  out += tag;
  out += " FID=\"" + Hex4(FFid) + "\"";
  out += " Type=\"" + std::string(TypeName(FType)) + "\"";
  out += " ItemCount=\"" + std::to_string(FChildren.size()) + "\">";
  if (!IsDataNode(FType)) out += kLineBreak;
  for (const auto& child : FChildren) child->AppendXml(out);
  if (IsDataNode(FType)) {
    out += FData;
  } else {
    out += indent;
  }
  out += "</";
  out += tag;
  out += '>';
  out += kLineBreak;
  if (isMasterFile) out += "</CardData>";
}

std::string TMySimCard::ToXml() const {
  std::string out = "<SimCard>";
  out += kLineBreak;
  out += "    <CardATR>" + FAnswerToReset + "</CardATR>";
  out += kLineBreak;
  FMasterFile->AppendXml(out);
  out += kLineBreak;
  out += "</SimCard>";
  return out;
}

}  // namespace card_client
