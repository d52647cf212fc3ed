#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "card_common/base64_coding.h"
#include "card_common/des_cryptography.h"
#include "card_common/digest.h"
#include "card_common/rsa_cryptography.h"

namespace card_common {

inline constexpr const char* kPackageEntryName = "carddata.zip";
// The public exponent of the tax server's key, used in both directions.
inline constexpr const char* kServerExponent = "010001";

// The card-data package shared with the tax server: Base64 text of a zip
// archive with one entry, holding an RSA block with a fresh triple-DES key
// followed by the triple-DES-encrypted text. The byte layout is the server's.
class TDataProcessor {
 public:
  TDataProcessor();
  virtual ~TDataProcessor() = default;

  // Writes the package of text for the modulus to path and returns its size.
  long long GenDataFile(const std::string& modulusHex, const std::string& text, const std::filesystem::path& path);
  // The package's Base64 text, also left in the Base64 component's output.
  std::string PackCardData(const std::string& text);
  // The text inside a server package.
  std::string DecryptPackage(const std::string& modulusHex, const std::string& package);
  // Appends the commands of a server update package for the two directories;
  // the lists are untouched when the package cannot be opened.
  void ParseUpdateData(const std::string& package, std::vector<std::string>& list3F01,
                       std::vector<std::string>& list3F02, const std::string& modulusHex);
  // SHA-1 of the text's bytes, 40 upper-case hexadecimal digits.
  std::string DigestHex(const std::string& text);
  // n random bytes from 1 to 255, as hexadecimal.
  virtual std::string RandomHex(int n);
  static std::string BytesToString(std::span<const std::uint8_t> bytes);

  TBase64Coding& Base64() { return FBase64; }
  TDESCryptography& Des() { return FDes; }
  TRSACryptography& Rsa() { return FRsa; }

 protected:
  // Decrypts a server package into the DES component's output.
  virtual void UnpackCardData(const std::string& package);
  void SetPackingKeys(const std::string& modulusHex);
  void SetOpeningKeys(const std::string& modulusHex);
  // The archive inside the package's Base64 text, and its entry.
  std::vector<std::uint8_t> DecodePackage(const std::string& package);
  std::vector<std::uint8_t> ExtractEntry(std::span<const std::uint8_t> archive);
  // The RSA block of a server package opened with the exponent in the private
  // position; raises ErrorCipher when the entry is shorter than the block.
  std::vector<std::uint8_t> OpenKeyBlock(std::span<const std::uint8_t> entry);
  void DecryptBody(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> key);

 private:
  TBase64Coding FBase64;
  TDigestSHA1 FSha1;
  TDESCryptography FDes;
  TRSACryptography FRsa;
};

}  // namespace card_common
