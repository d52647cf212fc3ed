#pragma once
#include <filesystem>
#include <string_view>

namespace invoice_recognition {

// The outside cipher-line check over a text of four lines of 28 characters;
// checkqlv.dll is loaded from the folder for each line. False for a text
// that is too short or when the checker is missing.
bool CheckCipherLines(std::string_view text, const std::filesystem::path& checkerFolder);

// The folder of the host's module "VatTessgrove", else the host program's.
std::filesystem::path CipherCheckerFolder();

}  // namespace invoice_recognition
