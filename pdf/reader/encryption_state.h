#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pdf::reader {

// What the standard security handler knows of a file.
struct TPDFEncryptionState {
  enum class TCipher { RC4 = 0, AES128 = 1, AES256 = 2 };
  enum class TKeyMode { RC4With40Bits = 0, RC4With128Bits = 1, AES128 = 2, AES256 = 3, RC4OtherLength = 5 };

  bool Analysed = false;
  bool Present = false;
  // 0 none, 1 a supported standard handler, 2 unsupported.
  int Kind = 0;
  // The /Encrypt object's own number when it is indirect: never decrypted.
  std::optional<int> EncryptObject;
  int V = 0;
  int R = 0;
  int KeyBits = 0;
  std::string O, U, OE, UE;
  std::uint32_t P = 0;
  bool EncryptMetadata = true;
  TCipher Cipher = TCipher::RC4;
  TKeyMode KeyMode = TKeyMode::RC4With40Bits;

  std::string FileKey;
  std::u16string Password;
  bool UserAccepted = false;
  bool OwnerAccepted = false;
  bool EmptyPasswordWorks = false;

  // Key length in bytes.
  int KeyBytes() const;
};

}  // namespace pdf::reader
