#include "invoice_recognition/engines/cipher_line_check.h"

#include <array>
#include <cstring>

#include "invoice_recognition/engines/outside_calls.h"
#include "platform/module.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace invoice_recognition {
namespace {

constexpr std::size_t kLineLength = 28;
constexpr std::size_t kLines = 4;

}  // namespace

bool CheckCipherLines(std::string_view text, const std::filesystem::path& checkerFolder) {
  using TCheckLine = int VAT_OUTSIDE_STDCALL(std::uint8_t key, const char* line, char* output);
  if (text.size() < kLineLength * kLines || text.data() == nullptr) return false;
  const int d0 = text[0] - '0', d1 = text[1] - '0';
  const std::uint8_t key =
      static_cast<std::uint8_t>((d0 >= 0 && d0 <= 9 ? d0 : 0) * 10 + (d1 >= 0 && d1 <= 9 ? d1 : 0));
  for (std::size_t line = 0; line < kLines; ++line) {
    std::array<char, 260> buffer{};
    std::memcpy(buffer.data(), text.data() + line * kLineLength, kLineLength);
    std::array<char, 260> output{};
    platform::TModule module = platform::TModule::Load(checkerFolder / "checkqlv.dll");
    auto check = module.Symbol<TCheckLine>("CheckLineQLV");
    if (!check || check(key, buffer.data(), output.data()) != 0) return false;
  }
  return true;
}

std::filesystem::path CipherCheckerFolder() {
#ifdef _WIN32
  if (HMODULE host = ::GetModuleHandleW(L"VatTessgrove")) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(host, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::filesystem::path(path).parent_path();
  }
#endif
  return platform::ProgramPath().parent_path();
}

}  // namespace invoice_recognition
