#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "card_common/crypto_component.h"

namespace card_common {

class ErrorBase64 : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base of the coding components; results always go to the two buffers.
class TCoding : public TCryptoComponent {
 public:
  std::vector<std::uint8_t> EncodedData;
  std::vector<std::uint8_t> DecodedData;

  bool CodeInPlace() const { return false; }
  virtual void SetCodeInPlace(bool) {}

  // false, writing nothing, when the destination is smaller than needed.
  virtual bool EncodeBuffer(std::span<const std::uint8_t> source, std::size_t& written,
                            std::span<std::uint8_t> destination) = 0;
  virtual bool DecodeBuffer(std::span<const std::uint8_t> source, std::size_t& written,
                            std::span<std::uint8_t> destination) = 0;
  virtual std::size_t EncodedSize(std::size_t length) const = 0;
  virtual std::size_t DecodedSize(std::span<const std::uint8_t> text) const = 0;

  void Encode(std::span<const std::uint8_t> data);
  // Raises ErrorBase64 for a foreign character; DecodedData then holds what
  // was decoded before it.
  void Decode(std::span<const std::uint8_t> text);

  TNotifyEvent OnBeforeEncode, OnAfterEncode, OnBeforeDecode, OnAfterDecode;
};

// Base64 of RFC 4648, one line, with "=" padding. Decoding skips characters
// with codes up to 32.
class TBase64Coding : public TCoding {
 public:
  bool EncodeBuffer(std::span<const std::uint8_t> source, std::size_t& written,
                    std::span<std::uint8_t> destination) override;
  bool DecodeBuffer(std::span<const std::uint8_t> source, std::size_t& written,
                    std::span<std::uint8_t> destination) override;
  std::size_t EncodedSize(std::size_t length) const override { return (length + 2) / 3 * 4; }
  std::size_t DecodedSize(std::span<const std::uint8_t> text) const override;
};

}  // namespace card_common
