// Opens arbitrary bytes as a server update package: Base64, zip, RSA block,
// triple DES and the XML of the commands.
#include <cstdint>
#include <string>
#include <vector>

#include "card_common/data_processor.h"

namespace {

// The public modulus of the test server key.
constexpr const char* kModulus =
    "EA6892FF4C9782AC54E3A21D6DFC64EB7C5334291935C78F809AF76FF79891F405A291F7A88427D9A35915DDD83FCF6DF6CE340D051CDB8F1F"
    "E2EAB768EC6227"
    "F0720D0444950835A315758ED5C57D4763ABADCD6B01AD187B973BC7F5DEA84FF5B18C25D2936B3B30168B59F7C9C8189B020C376ED24A43AC"
    "1FFFD616FF9EB5";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string package(reinterpret_cast<const char*>(data), size);
  card_common::TDataProcessor processor;
  std::vector<std::string> list3F01, list3F02;
  try {
    processor.ParseUpdateData(package, list3F01, list3F02, kModulus);
  } catch (const std::exception&) {
  }
  return 0;
}
