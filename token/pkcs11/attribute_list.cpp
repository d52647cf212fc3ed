/*
 * Collects attribute types and values in two parallel vectors and lays them out as the
 * CK_ATTRIBUTE array that PKCS#11 calls take. The typed Add and Insert forms turn their value into
 * bytes and end in Add or Insert, which keep the vectors equally long. BuildTemplate is used in
 * two steps, first to ask for the size and then to fill a buffer; the overload without arguments
 * does both and hands over the storage with the entries.
 */
#include "token/pkcs11/attribute_list.h"

#include <algorithm>

#include "token/pkcs11/error.h"

namespace token::pkcs11 {
namespace {

// Writes the lowest byte first and drops whatever lies above the given length: 0x010001 with
// length 3 gives 01 00 01.
TBytes LittleEndian(std::uint32_t value, int length) {
  TBytes bytes;
  for (int i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

}  // namespace

TBytes TPKCS11AttributeList::ULongBytes(CK_ULONG value) { return LittleEndian(static_cast<std::uint32_t>(value), 4); }

void TPKCS11AttributeList::Add(CK_ATTRIBUTE_TYPE type, const TBytes& value) {
  FTypes.push_back(type);
  FValues.push_back(value);
}
void TPKCS11AttributeList::AddULong(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
  // A CK_ULONG travels in the platform's width; on Windows that is 4 bytes.
  TBytes bytes = LittleEndian(static_cast<std::uint32_t>(value), 4);
  // Adds zero high bytes where CK_ULONG is wider than 4 bytes; where it is 4 bytes wide nothing
  // changes.
  bytes.resize(sizeof(CK_ULONG), 0);
  Add(type, bytes);
}
void TPKCS11AttributeList::AddBool(CK_ATTRIBUTE_TYPE type, bool value) { Add(type, {std::uint8_t(value ? 1 : 0)}); }
void TPKCS11AttributeList::AddByte(CK_ATTRIBUTE_TYPE type, std::uint8_t value) { Add(type, {value}); }
void TPKCS11AttributeList::AddWord(CK_ATTRIBUTE_TYPE type, std::uint16_t value) { Add(type, LittleEndian(value, 2)); }
void TPKCS11AttributeList::Add3Bytes(CK_ATTRIBUTE_TYPE type, std::uint32_t value) { Add(type, LittleEndian(value, 3)); }
void TPKCS11AttributeList::AddInteger(CK_ATTRIBUTE_TYPE type, std::uint32_t value) {
  // Zero still takes one byte. 0xFF takes one, 0x100 two and 0x10000 three (00 00 01).
  int length = value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x1000000 ? 3 : 4;
  Add(type, LittleEndian(value, length));
}
void TPKCS11AttributeList::AddEmpty() { Add(kEmptyType, {}); }

std::size_t TPKCS11AttributeList::Checked(int index, bool forInsert) const {
  // An insert may name the position just past the end, which appends. On an empty list the limit
  // is therefore 0 for an insert and -1 for access, so every access is refused.
  int limit = forInsert ? Count() : Count() - 1;
  if (index < 0 || index > limit) throw EPKCS11Error("Index out of bounds");
  return static_cast<std::size_t>(index);
}

void TPKCS11AttributeList::Insert(int index, CK_ATTRIBUTE_TYPE type, const TBytes& value) {
  std::size_t at = Checked(index, true);
  // Both vectors take the new element at the same position, because entry i is FTypes[i] with
  // FValues[i].
  FTypes.insert(FTypes.begin() + static_cast<std::ptrdiff_t>(at), type);
  FValues.insert(FValues.begin() + static_cast<std::ptrdiff_t>(at), value);
}
void TPKCS11AttributeList::InsertULong(int index, CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
  TBytes bytes = LittleEndian(static_cast<std::uint32_t>(value), 4);
  bytes.resize(sizeof(CK_ULONG), 0);
  Insert(index, type, bytes);
}
void TPKCS11AttributeList::InsertBool(int index, CK_ATTRIBUTE_TYPE type, bool value) {
  Insert(index, type, {std::uint8_t(value ? 1 : 0)});
}
void TPKCS11AttributeList::InsertEmpty(int index) { Insert(index, kEmptyType, {}); }

void TPKCS11AttributeList::Clear() {
  FTypes.clear();
  FValues.clear();
}

CK_ATTRIBUTE_TYPE TPKCS11AttributeList::Type(int index) const { return FTypes[Checked(index)]; }
const TBytes& TPKCS11AttributeList::Value(int index) const { return FValues[Checked(index)]; }
void TPKCS11AttributeList::SetType(int index, CK_ATTRIBUTE_TYPE type) { FTypes[Checked(index)] = type; }
void TPKCS11AttributeList::SetValue(int index, const TBytes& value) { FValues[Checked(index)] = value; }

int TPKCS11AttributeList::IndexOf(CK_ATTRIBUTE_TYPE type) const {
  for (int i = 0; i < Count(); ++i)
    if (FTypes[static_cast<std::size_t>(i)] == type) return i;
  return -1;
}

void TPKCS11AttributeList::BuildTemplate(void* buffer, std::size_t& size) const {
  // Each value may need up to 3 bytes to reach its alignment.
  std::size_t needed = (sizeof(CK_ATTRIBUTE) + 3) * FTypes.size();
  for (const TBytes& value : FValues) needed += value.size();
  if (size == 0 || !buffer) {
    size = needed;
    return;
  }
  if (size < needed) throw EPKCS11Error("Buffer is too small");
  auto* entries = static_cast<CK_ATTRIBUTE*>(buffer);
  auto* base = static_cast<std::uint8_t*>(buffer);
  // The values start right behind the last entry, so the entry array stays contiguous as PKCS#11
  // expects.
  std::size_t used = sizeof(CK_ATTRIBUTE) * FTypes.size();
  for (std::size_t i = 0; i < FTypes.size(); ++i) {
    const TBytes& value = FValues[i];
    // Rounds the address, not the offset, up to a multiple of 4. An address that leaves 1 gets (4
    // - 1) % 4 = 3 more bytes; one that leaves 0 gets (4 - 0) % 4 = 0.
    used += (4 - reinterpret_cast<std::uintptr_t>(base + used) % 4) % 4;
    std::uint8_t* at = base + used;
    if (!value.empty()) std::copy(value.begin(), value.end(), at);
    entries[i] = {FTypes[i], value.empty() ? nullptr : at, static_cast<CK_ULONG>(value.size())};
    used += value.size();
  }
  size = used;
}

TPKCS11Template TPKCS11AttributeList::BuildTemplate() const {
  TPKCS11Template result;
  std::size_t size = 0;
  BuildTemplate(nullptr, size);
  // Rounds up to whole entries. If an entry takes 12 bytes, one attribute with a 1-byte value
  // needs 12 + 3 + 1 = 16 bytes, which makes 2 entries.
  result.FStorage.resize((size + sizeof(CK_ATTRIBUTE) - 1) / sizeof(CK_ATTRIBUTE));
  size = result.FStorage.size() * sizeof(CK_ATTRIBUTE);
  BuildTemplate(result.FStorage.data(), size);
  result.FCount = static_cast<CK_ULONG>(FTypes.size());
  // The entries point into the vector's heap block. Moving the template hands over that block, so
  // the pointers stay good, whereas a copy would point into the original.
  return result;
}

}  // namespace token::pkcs11
