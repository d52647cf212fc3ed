/*
 * Checks the conversions and lookup tables of the PKCS#11 layer without opening a session.
 * Attribute lists are filled entry by entry and then turned into CK_ATTRIBUTE arrays, either as a
 * template object or inside a buffer of the caller. The mechanism table answers with row numbers,
 * which the tests resolve through Row, and -1 stands for no match. The tests share no changing
 * state, so they may run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "token/pkcs11/algorithm_converter.h"
#include "token/pkcs11/attribute_list.h"
#include "token/pkcs11/attributes.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/nss_params.h"

namespace token::pkcs11 {
namespace {

TEST(AttributeList, StoresValuesAsTheTokenReadsThem) {
  TPKCS11AttributeList list;
  list.AddInteger(1, 0x12);
  list.AddInteger(2, 0x1234);
  list.AddInteger(3, 0x123456);
  list.AddInteger(4, 0x12345678);
  list.AddBool(5, true);
  list.AddWord(6, 0xABCD);
  // Inserting at the front moves the six earlier entries up by one. Type n then sits at index n,
  // which the reads below rely on.
  list.InsertULong(0, CKA_CLASS, CKO_PRIVATE_KEY);
  EXPECT_EQ(list.Value(1), TBytes({0x12}));
  EXPECT_EQ(list.Value(2), TBytes({0x34, 0x12}));
  EXPECT_EQ(list.Value(3), TBytes({0x56, 0x34, 0x12}));
  EXPECT_EQ(list.Value(4), TBytes({0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(list.Value(5), TBytes({1}));
  EXPECT_EQ(list.Value(6), TBytes({0xCD, 0xAB}));
  EXPECT_EQ(TPKCS11Utils::ULongFromBytes(list.Value(0), 99), CKO_PRIVATE_KEY);
  EXPECT_EQ(list.Value(0).size(), sizeof(CK_ULONG));
  EXPECT_EQ(list.IndexOf(5), 5);
  EXPECT_EQ(list.IndexOf(42), -1);
  EXPECT_THROW(list.Value(7), std::exception);
  // The list has seven entries here, so index 9 lies past the end, just as Value(7) is one past
  // the last entry.
  EXPECT_THROW(list.Insert(9, 1, {}), std::exception);

  TPKCS11Template entries = list.BuildTemplate();
  ASSERT_EQ(entries.Count(), 7u);
  EXPECT_EQ(entries.Data()[0].type, CKA_CLASS);
  EXPECT_EQ(entries.Data()[2].ulValueLen, 2u);
  EXPECT_EQ(static_cast<const std::uint8_t*>(entries.Data()[2].pValue)[0], 0x34);
  // The filler entry has a type of all ones and no value, so its pointer in the template is null.
  list.AddEmpty();
  EXPECT_EQ(list.Type(7), 0xFFFFFFFFu);
  EXPECT_EQ(list.BuildTemplate().Data()[7].pValue, nullptr);
}

// The buffer form: a size query writes nothing, a short buffer is refused,
// and a large enough one holds the entries followed by values that each
// start on a multiple of 4 and are pointed at by their entry.
TEST(AttributeList, BuildsATemplateIntoTheCallersBuffer) {
  TPKCS11AttributeList list;
  list.AddInteger(CKA_VALUE_LEN, 0x1234);
  list.Add(CKA_LABEL, {'a', 'b', 'c'});
  list.AddEmpty();
  list.AddBool(CKA_TOKEN, true);
  // Up to 3 bytes per entry are reserved for padding each value to a multiple of 4. With a 24-byte
  // CK_ATTRIBUTE this gives 4 * 27 + 6 = 114, while the values themselves end at 105: 96 to 98,
  // 100 to 103 and 104 to 105.
  const std::size_t needed = 4 * (sizeof(CK_ATTRIBUTE) + 3) + 2 + 3 + 0 + 1;
  // Elements of CK_ATTRIBUTE give the buffer the alignment its entries need, and the extra two
  // cover the remainder of the division.
  std::vector<CK_ATTRIBUTE> storage(needed / sizeof(CK_ATTRIBUTE) + 2);
  auto* bytes = reinterpret_cast<std::uint8_t*>(storage.data());
  std::fill_n(bytes, storage.size() * sizeof(CK_ATTRIBUTE), 0xAA);
  // Size goes in as the room available and comes back as the room needed. Zero makes the call a
  // query even though the buffer pointer is not null.
  std::size_t size = 0;
  list.BuildTemplate(storage.data(), size);
  EXPECT_EQ(size, needed);
  EXPECT_TRUE(std::all_of(bytes, bytes + needed, [](std::uint8_t b) { return b == 0xAA; }));
  size = needed - 1;
  try {
    list.BuildTemplate(storage.data(), size);
    ADD_FAILURE();
  } catch (const EPKCS11Error& error) {
    EXPECT_STREQ(error.what(), "Buffer is too small");
  }
  size = needed;
  list.BuildTemplate(storage.data(), size);
  const CK_ATTRIBUTE* entries = storage.data();
  const std::uint8_t* end = bytes + size;
  EXPECT_LE(size, needed);
  const std::vector<std::pair<CK_ATTRIBUTE_TYPE, TBytes>> expected = {
      {CKA_VALUE_LEN, {0x34, 0x12}}, {CKA_LABEL, {'a', 'b', 'c'}}, {0xFFFFFFFF, {}}, {CKA_TOKEN, {1}}};
  const std::uint8_t* previous = bytes + 4 * sizeof(CK_ATTRIBUTE);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].type, expected[i].first) << i;
    // The loop must stop on a wrong length, because the length decides how many bytes are read
    // through pValue.
    ASSERT_EQ(entries[i].ulValueLen, expected[i].second.size()) << i;
    if (expected[i].second.empty()) {
      EXPECT_EQ(entries[i].pValue, nullptr);
      continue;
    }
    const auto* value = static_cast<const std::uint8_t*>(entries[i].pValue);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(value) % 4, 0u) << i;
    // Starting at or after the end of the previous value shows that values overlap neither each
    // other nor the entries.
    EXPECT_GE(value, previous) << i;
    EXPECT_LE(value + entries[i].ulValueLen, end) << i;
    EXPECT_EQ(TBytes(value, value + entries[i].ulValueLen), expected[i].second) << i;
    previous = value + entries[i].ulValueLen;
  }
}

TEST(AttributeValues, ShortValuesReadAsTheDefault) {
  EXPECT_EQ(TPKCS11Utils::ULongFromBytes({1, 2, 3}, 77), 77u);
  // Four little-endian bytes are enough even where CK_ULONG has eight: 01 02 00 00 reads as 0x201.
  // Three bytes give the default.
  EXPECT_EQ(TPKCS11Utils::ULongFromBytes({1, 2, 0, 0}, 77), 0x201u);
  EXPECT_TRUE(TPKCS11Utils::BoolFromBytes({}, true));
  EXPECT_FALSE(TPKCS11Utils::BoolFromBytes({2}, true));
  EXPECT_EQ(TPKCS11Utils::DateFromBytes({'2', '0', '2', '4', '0', '2', '2', '9'}, {}), (TPKCS11Date{2024, 2, 29}));
  // Month 13 makes the whole date fall back to the default, as does a text of only four digits.
  EXPECT_EQ(TPKCS11Utils::DateFromBytes({'2', '0', '2', '4', '1', '3', '0', '1'}, {}), TPKCS11Date{});
  EXPECT_EQ(TPKCS11Utils::DateFromBytes({'2', '0', '2', '4'}, {}), TPKCS11Date{});
}

TEST(KeyTypes, MapToAlgorithmCodes) {
  // Key types 0x02 and 0x04 share one code, so the mapping cannot be reversed. Types without a
  // match give 0x7FFF.
  const std::pair<CK_KEY_TYPE, int> cases[] = {
      {0x00, 0x7401}, {0x01, 0x7402}, {0x02, 0x7407}, {0x03, 0x7406}, {0x04, 0x7407},      {0x10, 0x7022},
      {0x11, 0x7004}, {0x12, 0x7001}, {0x13, 0x7002}, {0x15, 0x7003}, {0x18, 0x7013},      {0x1A, 0x7014},
      {0x1F, 0x7005}, {0x20, 0x7010}, {0x21, 0x7011}, {0x14, 0x7FFF}, {0x80000000, 0x7FFF}};
  for (auto [keyType, algorithm] : cases) EXPECT_EQ(TPKCS11Utils::KeyTypeToAlgorithm(keyType), algorithm) << keyType;
}

TEST(MechanismTable, ChoosesByAlgorithmModePaddingAndOperation) {
  const TPKCS11AlgorithmConverter& table = AlgorithmConverter();
  struct TCase {
    int Algorithm, Mode, Padding, Operation;
    long Mechanism;  // -1: none
  };
  const TCase cases[] = {
      {0x7401, 0, 0, 2, 0x01},    // RSA decryption: CKM_RSA_PKCS
      {0x7401, 0, 0, 8, 0x00},    // RSA key generation
      {0x7401, 0, 0, 4, 0x01},    // signing takes the first signing row
      {0x7005, 2, 1, 2, 0x1085},  // AES-CBC with padding
      {0x7005, 2, 0, 1, 0x1082},  // AES-CBC
      {0x7005, 1, 1, 1, 0x1081},  // ECB (the provider's mode 1) ignores the padding
      {0x7005, 0, 0, 1, 0x1082},  // mode 0 takes CBC
      {0x7003, 0, 1, 2, 0x136},   // 3DES-CBC-PAD
      {0x7005, 0, 0, 8, 0x1080},  // AES key generation
      {0x7001, 0, 0, 1, 0x111},   // RC4
      {0x7101, 0, 0, 7, 0x220},   // SHA-1 digest
      {0x7303, 0, 0, 7, 0x251},   // HMAC-SHA-256
      {0x7407, 0, 0, 9, 0x21},    // DH derive
      {0x7002, 4, 0, 2, -1},      // no DES in the GOST mode
      {0x7FFF, 0, 0, 2, -1},
  };
  for (const TCase& c : cases) {
    int row = table.FindMechanism(c.Algorithm, c.Mode, c.Padding, c.Operation);
    // Row may be asked only for a row that was found, so -1 is carried over as it is.
    long mechanism = row < 0 ? -1 : static_cast<long>(table.Row(row).Mechanism);
    EXPECT_EQ(mechanism, c.Mechanism) << std::hex << c.Algorithm << " " << c.Mode << " " << c.Operation;
  }
  EXPECT_EQ(table.Row(table.FindByHash(0x7401, 0x7104)).Mechanism, 0x40u);
  EXPECT_EQ(table.Row(table.FindByHash(0x7401, 0x7101)).Mechanism, 0x06u);
  EXPECT_EQ(table.FindByHash(0x7005, 0x7101), -1);
  std::vector<int> rows;
  // One algorithm and mode can own several rows; the list holds row numbers, not mechanism codes.
  table.ListMechanisms(0x7002, 2, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(table.Row(rows[0]).Mechanism, 0x122u);
  EXPECT_EQ(table.Row(rows[1]).Mechanism, 0x125u);
}

TEST(NSSParams, BuildsTheParameterLine) {
  TPKCS11NSSParams params;
  params.ConfigFolder = "C:\\db";
  params.Flags = "readOnly";
  // The length of 79 counts the 78 visible characters and the closing zero byte, which a plain
  // literal would lose. The custom text below replaces the whole line and gets the zero byte too.
  EXPECT_EQ(params.ParameterText(),
            std::string("configDir='C:\\db' certPrefix='' keyPrefix='' secmod='secmod.db' flags=readOnly\0", 79));
  params.CustomText = "custom";
  EXPECT_EQ(params.ParameterText(), std::string("custom\0", 7));
}

}  // namespace
}  // namespace token::pkcs11
