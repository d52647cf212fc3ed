#include "card_common/data_processor.h"

#include "card_common/hex_helpers.h"
#include "card_common/xml_tree.h"
#include "card_common/zip_archive.h"
#include "platform/file.h"

namespace card_common {
namespace {

// The exponent put in the slot that an operation does not use.
constexpr const char* kUnusedExponent = "0003";
// Server packages always carry a 1024-bit block.
constexpr std::size_t kServerBlockLength = 128;
constexpr std::size_t kPackageKeyLength = 24;

}  // namespace

TDataProcessor::TDataProcessor() {
  FBase64.SetName("Base64Coding");
  FSha1.SetName("DigestSHA1");
  FDes.SetName("DESCryptography");
  FRsa.SetName("RSACryptography");
  FRsa.SetEncryptionScheme(TRSAEncryptionScheme::esPlain);
  FRsa.EncryptedByPrivKey = false;
}

std::string TDataProcessor::RandomHex(int n) {
  return BytesToHex(RandomBytesInRange(static_cast<std::size_t>(std::max(n, 0)), 1, 255));
}

std::string TDataProcessor::BytesToString(std::span<const std::uint8_t> bytes) {
  return card_common::BytesToString(bytes);
}

std::string TDataProcessor::DigestHex(const std::string& text) { return DigestHexOfString(FSha1, text); }

void TDataProcessor::SetPackingKeys(const std::string& modulusHex) {
  FRsa.SetPublicKey(modulusHex, kServerExponent);
  FRsa.SetPrivateKey(modulusHex, kUnusedExponent);
}

void TDataProcessor::SetOpeningKeys(const std::string& modulusHex) {
  FRsa.SetPublicKey(modulusHex, kUnusedExponent);
  FRsa.SetPrivateKey(modulusHex, kServerExponent);
}

std::string TDataProcessor::PackCardData(const std::string& text) {
  const std::string key = RandomHex(FDes.CipherQuant() * 8);
  FDes.SetKeyHexStr(key);
  FRsa.EncryptHexText(key);
  std::vector<std::uint8_t> payload = FRsa.EncryptedData;
  // The text's bytes as stored; only the cipher text is needed, not its hex.
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  FDes.EncryptBuffer(bytes);
  payload.insert(payload.end(), FDes.EncryptedData.begin(), FDes.EncryptedData.end());
  // The payload is cipher text, which does not compress, so it is stored (as
  // the zip tool itself stores entries named .zip).
  const std::vector<std::uint8_t> archive = ZipSingleEntry(kPackageEntryName, payload, TZipMethod::Stored);
  FBase64.Encode(archive);
  return card_common::BytesToString(FBase64.EncodedData);
}

long long TDataProcessor::GenDataFile(const std::string& modulusHex, const std::string& text,
                                      const std::filesystem::path& path) {
  SetPackingKeys(modulusHex);
  const std::string package = PackCardData(text);
  if (!platform::WriteFileText(path, package)) throw ErrorCipher("Cannot write the package file");
  return static_cast<long long>(package.size());
}

std::vector<std::uint8_t> TDataProcessor::DecodePackage(const std::string& package) {
  FBase64.Decode(TextBytes(package));
  return FBase64.DecodedData;
}

std::vector<std::uint8_t> TDataProcessor::ExtractEntry(std::span<const std::uint8_t> archive) {
  return UnzipEntry(archive, kPackageEntryName);
}

std::vector<std::uint8_t> TDataProcessor::OpenKeyBlock(std::span<const std::uint8_t> entry) {
  if (entry.size() < kServerBlockLength) throw ErrorCipher("The package is shorter than its key block");
  FRsa.DecryptStream(entry.first(kServerBlockLength));
  return FRsa.DecryptedData;
}

void TDataProcessor::DecryptBody(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> key) {
  FDes.SetKey(key);
  FDes.DecryptStream(entry.subspan(kServerBlockLength));
}

void TDataProcessor::UnpackCardData(const std::string& package) {
  const std::vector<std::uint8_t> entry = ExtractEntry(DecodePackage(package));
  const std::vector<std::uint8_t> block = OpenKeyBlock(entry);
  if (block.size() < kPackageKeyLength) throw ErrorCipher("The package's key block holds no key");
  DecryptBody(entry, std::span<const std::uint8_t>(block).last(kPackageKeyLength));
}

std::string TDataProcessor::DecryptPackage(const std::string& modulusHex, const std::string& package) {
  SetOpeningKeys(modulusHex);
  UnpackCardData(package);
  return card_common::BytesToString(FDes.DecryptedData);
}

void TDataProcessor::ParseUpdateData(const std::string& package, std::vector<std::string>& list3F01,
                                     std::vector<std::string>& list3F02, const std::string& modulusHex) {
  const std::string text = DecryptPackage(modulusHex, package);
  TXMLTree tree;
  tree.ParseText(text);
  TXMLNode* record = tree.FindByPath("ModifyRecord");
  if (!record) throw ErrorCipher("The update package holds no ModifyRecord");
  std::vector<std::string> for3F01;
  std::vector<std::string> for3F02;
  for (int i = 0; i < record->ChildCount(); ++i) {
    const TXMLNode& command = record->Child(i);
    const TXMLAttribute* level = command.FindAttribute("Level");
    if (!level) continue;
    if (level->Value == "3F01") for3F01.push_back(command.Value());
    if (level->Value == "3F02") for3F02.push_back(command.Value());
  }
  list3F01.insert(list3F01.end(), for3F01.begin(), for3F01.end());
  list3F02.insert(list3F02.end(), for3F02.begin(), for3F02.end());
}

}  // namespace card_common
