#include "disk_client/disk_image.h"

namespace disk_client {
namespace {

constexpr const char* kLineEnd = "\r\n";

void Element(std::string& xml, const char* indent, const char* name, const std::string& value) {
  xml += indent;
  xml += '<';
  xml += name;
  xml += '>';
  xml += value;
  xml += "</";
  xml += name;
  xml += '>';
  xml += kLineEnd;
}

}  // namespace

const char* BoolToText(bool value) { return value ? "TRUE" : "FALSE"; }

void TMyFakeTaxDisk::AddRecord(std::string command, std::int32_t contentLength, std::string content,
                               std::string contentUnPower, bool aaPadding, std::string aaResult, bool needPowered) {
  FRecords.push_back({std::move(command), std::move(content), std::move(contentUnPower), contentLength, aaPadding,
                      std::move(aaResult), needPowered});
}

void TMyFakeTaxDisk::AddDetail(std::string block) { FDetails.push_back(std::move(block)); }

std::string TMyFakeTaxDisk::ToXml() const {
  static constexpr const char* kField = "             ";
  static constexpr const char* kItem = "         ";
  std::size_t size = 200;
  for (const TDiskRecord& record : FRecords) size += 400 + record.Content.size() + record.ContentUnPower.size();
  for (const std::string& detail : FDetails) size += 30 + detail.size();
  std::string xml;
  xml.reserve(size);
  xml += "<TaxDisk>\r\n";
  xml += "    <CommandRecords>\r\n";
  for (const TDiskRecord& record : FRecords) {
    xml += kItem;
    xml += "<Record>\r\n";
    Element(xml, kField, "Command", record.Command);
    Element(xml, kField, "Content", record.Content);
    Element(xml, kField, "ContentUnPower", record.ContentUnPower);
    Element(xml, kField, "ContentLength", std::to_string(record.ContentLength));
    Element(xml, kField, "AAPadding", BoolToText(record.AAPadding));
    Element(xml, kField, "AAResult", record.AAResult);
    Element(xml, kField, "NeedPowered", BoolToText(record.NeedPowered));
    xml += kItem;
    xml += "</Record>\r\n";
  }
  xml += "    </CommandRecords>\r\n";
  xml += "    <FPDetails>\r\n";
  for (const std::string& detail : FDetails) Element(xml, kItem, "Detail", detail);
  xml += "    </FPDetails>\r\n";
  xml += "</TaxDisk>";
  return xml;
}

}  // namespace disk_client
