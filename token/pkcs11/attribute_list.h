#pragma once

#include <cstdint>
#include <vector>

#include "token/pkcs11/attributes.h"
#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

// A CK_ATTRIBUTE array that points into storage it owns; valid while it lives.
class TPKCS11Template {
 public:
  TPKCS11Template() = default;
  TPKCS11Template(const TPKCS11Template&) = delete;
  TPKCS11Template& operator=(const TPKCS11Template&) = delete;
  TPKCS11Template(TPKCS11Template&&) = default;
  TPKCS11Template& operator=(TPKCS11Template&&) = default;
  CK_ATTRIBUTE* Data() { return FCount == 0 ? nullptr : FStorage.data(); }
  CK_ULONG Count() const { return FCount; }

 private:
  friend class TPKCS11AttributeList;
  // The entries, then the values; kept in CK_ATTRIBUTE units for alignment.
  std::vector<CK_ATTRIBUTE> FStorage;
  CK_ULONG FCount = 0;
};

// The attributes from which creation and search templates are built. Values
// are copied when added; fixed kinds are stored as the token reads them
// (CK_ULONG little-endian in 4 bytes, CK_BBOOL as one byte 1 or 0).
class TPKCS11AttributeList {
 public:
  static constexpr CK_ATTRIBUTE_TYPE kEmptyType = 0xFFFFFFFF;

  void Add(CK_ATTRIBUTE_TYPE type, const TBytes& value);
  void AddULong(CK_ATTRIBUTE_TYPE type, CK_ULONG value);
  void AddBool(CK_ATTRIBUTE_TYPE type, bool value);
  void AddByte(CK_ATTRIBUTE_TYPE type, std::uint8_t value);
  void AddWord(CK_ATTRIBUTE_TYPE type, std::uint16_t value);
  void Add3Bytes(CK_ATTRIBUTE_TYPE type, std::uint32_t value);
  // The fewest of 1 to 4 little-endian bytes that hold the value.
  void AddInteger(CK_ATTRIBUTE_TYPE type, std::uint32_t value);
  void AddEmpty();
  void Insert(int index, CK_ATTRIBUTE_TYPE type, const TBytes& value);
  void InsertULong(int index, CK_ATTRIBUTE_TYPE type, CK_ULONG value);
  void InsertBool(int index, CK_ATTRIBUTE_TYPE type, bool value);
  void InsertEmpty(int index);
  void Clear();

  int Count() const { return static_cast<int>(FTypes.size()); }
  CK_ATTRIBUTE_TYPE Type(int index) const;
  const TBytes& Value(int index) const;
  void SetType(int index, CK_ATTRIBUTE_TYPE type);
  void SetValue(int index, const TBytes& value);
  // The index of the first entry of that type, -1 when none.
  int IndexOf(CK_ATTRIBUTE_TYPE type) const;

  // Writes the CK_ATTRIBUTE entries, in list order, at the start of the
  // buffer (which must be aligned for them) and the values behind them, each
  // at the next multiple of 4 and pointed at by its entry (an empty value by
  // a null pointer). A size of 0 or no buffer asks for the size needed, which
  // is then answered without writing; a smaller size raises "Buffer is too
  // small". Otherwise size becomes the bytes used.
  void BuildTemplate(void* buffer, std::size_t& size) const;
  // The same into storage of its own.
  TPKCS11Template BuildTemplate() const;

  static TBytes ULongBytes(CK_ULONG value);

 private:
  std::size_t Checked(int index, bool forInsert = false) const;

  std::vector<CK_ATTRIBUTE_TYPE> FTypes;
  std::vector<TBytes> FValues;
};

}  // namespace token::pkcs11
