#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// One record of a published known-answer file in the "NAME = value" layout:
// the fields of the record and the [SECTION] it stands in.
struct TVectorRecord {
  std::string Section;
  std::map<std::string, std::string> Fields;

  bool Has(const std::string& name) const { return Fields.count(name) != 0; }
  const std::string& Text(const std::string& name) const;
  std::vector<std::uint8_t> Bytes(const std::string& name) const;
};

// A file of python3-cryptography-vectors, found through
// VAT_CRYPTOGRAPHY_VECTORS. Records are separated by blank lines; '#'
// starts a comment line.
std::vector<TVectorRecord> ReadVectorFile(std::string_view relative);

// Crypto++'s "Name: value" files, found through VAT_CRYPTOPP_VECTORS:
// fields carry over from record to record, and each "Test:" line ends one.
std::vector<TVectorRecord> ReadCryptoppFile(std::string_view name);

std::vector<std::uint8_t> Unhex(std::string_view hex);
std::string Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace test_support
