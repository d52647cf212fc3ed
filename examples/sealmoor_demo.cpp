// Loads Sealmoor.dll as an invoicing host would: reads the user's certificate
// from the token and decrypts a message sealed for it. The token is the
// software token Harrowkey.dll beside the library, holding the test
// certificate and its key under the PIN 12345678.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/code_page.h"
#include "platform/file.h"

namespace {

using TGetUserCertHexStr = int(__stdcall*)(const char*, char**, char**, char**);
using TDecryptHexStr = int(__stdcall*)(const char*, const char*, char**);

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

// Hex text as the bytes it stands for, to show a decrypted text.
std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

int main() {
  const HMODULE library = LoadLibraryA("Sealmoor.dll");
  if (!library) {
    std::printf("Sealmoor.dll did not load\n");
    return 1;
  }
  const auto getCert =
      reinterpret_cast<TGetUserCertHexStr>(reinterpret_cast<void*>(GetProcAddress(library, "GetUserCertHexStr")));
  const auto decrypt =
      reinterpret_cast<TDecryptHexStr>(reinterpret_cast<void*>(GetProcAddress(library, "DecryptHexStr")));
  if (!getCert || !decrypt) {
    std::printf("an export is missing\n");
    return 1;
  }

  char* certHex = nullptr;
  char* subjectCN = nullptr;
  char* serialHex = nullptr;
  int result = getCert("12345678", &certHex, &subjectCN, &serialHex);
  std::printf("GetUserCertHexStr: %d\n", result);
  if (result == 1) {
    // The common name comes in the system code page; shown here as UTF-8.
    std::printf("  subject CN: %s\n", platform::Utf16ToUtf8(platform::AnsiToUtf16(subjectCN)).c_str());
    std::printf("  serial:     %s\n", serialHex);
    std::printf("  DER:        %zu bytes, %.32s...\n", std::string(certHex).size() / 2, certHex);
  }
  std::printf("GetUserCertHexStr with a wrong PIN: %d\n", getCert("00000000", &certHex, &subjectCN, &serialHex));

  auto message = platform::ReadFileBytes("sealed_for_token.der");
  if (!message) {
    std::printf("sealed_for_token.der is missing\n");
    return 1;
  }
  char* outputHex = nullptr;
  result = decrypt("12345678", Hex(*message).c_str(), &outputHex);
  std::printf("DecryptHexStr (AES-128, %zu bytes): %d\n", message->size(), result);
  if (result == 1) {
    std::string text = Unhex(outputHex);
    std::printf("  plaintext, %zu bytes, first line: %s\n", text.size(), text.substr(0, text.find('\n')).c_str());
  }
  std::printf("DecryptHexStr of a message that is not enveloped: %d\n", decrypt("12345678", "300302010A", &outputHex));
  FreeLibrary(library);
  return 0;
}
