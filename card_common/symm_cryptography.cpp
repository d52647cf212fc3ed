/*
 * Manages key and vector and runs the cipher modes for block ciphers whose derived class supplies
 * the key schedule and the single-block transform. A key is stored and scheduled only after the
 * length checks and an optional application veto, and a non-empty schedule is what makes
 * CanEncrypt and CanDecrypt true. Both directions end in RunBlocks, working on the caller's buffer
 * or on a copy in EncryptedData or DecryptedData. Chaining restarts from the vector on each run,
 * so nothing carries over between calls.
 */
#include "card_common/symm_cryptography.h"

#include <algorithm>

#include "card_common/hex_helpers.h"

namespace card_common {

void TSymmCryptography::SetKey(std::span<const std::uint8_t> key) {
  // Clearing bypasses validation and returns before OnChangeKey; the vector is left as it is.
  if (key.empty()) {
    FKey.clear();
    ClearKeySchedule();
    FScheduled = false;
    return;
  }
  // Both checks run before any member is written, so an exception leaves the old key and its
  // schedule still matching.
  ValidateKey(key);
  if (OnPostValidateKey) {
    bool valid = true;
    OnPostValidateKey(*this, key.data(), static_cast<int>(key.size()), valid);
    if (!valid) Error("Key considered invalid by application");
  }
  FKey.assign(key.begin(), key.end());
  BuildKeySchedule();
  FScheduled = KeyScheduleSize() > 0;
  Notify(OnChangeKey);
}

std::string TSymmCryptography::KeyHexStr() const { return BytesToHex(FKey); }

void TSymmCryptography::SetKeyHexStr(std::string_view hex) {
  const std::vector<std::uint8_t> key = HexToBytes(hex);
  SetKey(key);
}

void TSymmCryptography::SetInitVector(std::span<const std::uint8_t> vector) {
  FInitVector.assign(vector.begin(), vector.end());
  Notify(OnChangeInitVector);
}

std::string TSymmCryptography::InitVectorHexStr() const { return BytesToHex(FInitVector); }

void TSymmCryptography::SetInitVectorHexStr(std::string_view hex) {
  const std::vector<std::uint8_t> vector = HexToBytes(hex);
  SetInitVector(vector);
}

void TSymmCryptography::ValidateKey(std::span<const std::uint8_t> key) {
  const int length = static_cast<int>(key.size());
  if (length < MinKeySize())
    Error("Key too short: %d bytes, must be at least %d bytes", {std::to_string(length), std::to_string(MinKeySize())});
  if (length > MaxKeySize())
    Error("Key too long: %d bytes, must not exceed %d bytes", {std::to_string(length), std::to_string(MaxKeySize())});
  if (key.data() == nullptr) Error("Invalid key");
}

void TSymmCryptography::GenerateKeys(int size) {
  // Clamped before the cast, since a negative size would become a huge std::size_t.
  SetKey(RandomBytesInRange(static_cast<std::size_t>(std::max(size, 0)), 0, 254));
  SetInitVector(RandomBytesInRange(static_cast<std::size_t>(FBlockSize), 0, 254));
}

void TSymmCryptography::LoadKeys(const std::filesystem::path& fileName) {
  const auto lines = ReadKeyFile(fileName);
  const std::string key = KeyFileValue(lines, "key");
  const std::string vector = KeyFileValue(lines, "iv");
  // An empty value keeps the current setting instead of clearing it. The key goes first, so a
  // rejected key throws before the vector changes.
  if (!key.empty()) SetKeyHexStr(key);
  if (!vector.empty()) SetInitVectorHexStr(vector);
}

void TSymmCryptography::SaveKeys(const std::filesystem::path& fileName) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!FKey.empty()) lines.emplace_back("key", KeyHexStr());
  if (!FInitVector.empty()) lines.emplace_back("iv", InitVectorHexStr());
  // With neither value set, no write happens.
  if (!lines.empty()) WriteKeyFile(fileName, lines);
}

void TSymmCryptography::EncryptData(std::span<std::uint8_t> buffer) {
  if (CipherInPlace()) {
    RunBlocks(buffer, true);
    return;
  }
  EncryptedData.assign(buffer.begin(), buffer.end());
  RunBlocks(EncryptedData, true);
}

void TSymmCryptography::DecryptData(std::span<std::uint8_t> buffer) {
  if (CipherInPlace()) {
    RunBlocks(buffer, false);
    return;
  }
  DecryptedData.assign(buffer.begin(), buffer.end());
  RunBlocks(DecryptedData, false);
}

void TSymmCryptography::RunBlocks(std::span<std::uint8_t> data, bool encrypt) {
  const std::size_t blockSize = static_cast<std::size_t>(FBlockSize);
  std::vector<std::uint8_t> chain(blockSize, 0);
  // A short vector is zero-filled and a long one cut: for 16-byte blocks, 8 vector bytes are
  // followed by 8 zeros.
  std::copy_n(FInitVector.begin(), std::min(FInitVector.size(), blockSize), chain.begin());
  const TBlockEvent& before = encrypt ? OnBeforeEncryptBlock : OnBeforeDecryptBlock;
  const TBlockEvent& after = encrypt ? OnAfterEncryptBlock : OnAfterDecryptBlock;
  std::vector<std::uint8_t> kept(blockSize);
  const std::size_t length = data.size();

  switch (FCipherMode) {
    case TCipherMode::cmECB:
    case TCipherMode::cmCBC: {
      const bool chained = FCipherMode == TCipherMode::cmCBC;
      // Whole blocks only: 20 bytes in 8-byte blocks are processed at 0 and 8, and bytes 16 to 19
      // stay as they were.
      for (std::size_t p = 0; p + blockSize <= length; p += blockSize) {
        std::uint8_t* block = data.data() + p;
        FireBlock(before, block, blockSize, p);
        if (encrypt) {
          if (chained)
            for (std::size_t i = 0; i < blockSize; ++i) block[i] ^= chain[i];
          EncryptBlock(block);
          if (chained) std::copy_n(block, blockSize, chain.begin());
        } else {
          // DecryptBlock overwrites the ciphertext that the next block must be XORed with, so it
          // is saved first and swapped into the chain afterwards.
          if (chained) std::copy_n(block, blockSize, kept.begin());
          DecryptBlock(block);
          if (chained) {
            for (std::size_t i = 0; i < blockSize; ++i) block[i] ^= chain[i];
            chain.swap(kept);
          }
        }
        FireBlock(after, block, blockSize, p);
      }
      break;
    }
    case TCipherMode::cmCFB:
    case TCipherMode::cmOFB: {
      const bool feedback = FCipherMode == TCipherMode::cmCFB;
      for (std::size_t p = 0; p < length;) {
        // Both directions use EncryptBlock, because the data is only XORed with its output and the
        // same XOR undoes itself.
        EncryptBlock(chain.data());
        const std::size_t k = std::min(blockSize, length - p);
        std::uint8_t* block = data.data() + p;
        FireBlock(before, block, k, p);
        for (std::size_t i = 0; i < k; ++i) {
          const std::uint8_t input = block[i];
          block[i] = static_cast<std::uint8_t>(input ^ chain[i]);
          // CFB feeds back ciphertext, which is the output when encrypting and the saved input
          // when decrypting. OFB leaves the chain alone, so the next round encrypts the previous
          // cipher output again.
          if (feedback) chain[i] = encrypt ? block[i] : input;
        }
        FireBlock(after, block, k, p);
        p += k;
      }
      break;
    }
  }
}

}  // namespace card_common
