/*
 * Implements the remaining built-in ciphers and the factories that find a cipher class by its
 * numeric code. Most classes describe themselves in a static table and supply key expansion and
 * block transforms; RC4 and the identity cipher work on streams and do their own checks. A caller
 * normally gets an object from a factory, sets a key and initializes a direction, and data then
 * passes through the block or stream methods. Several ciphers keep state that moves with the data,
 * so the order of calls affects their output.
 */
#include "token/crypto/builtin_ciphers.h"

#include <algorithm>
#include <cstring>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_block_ciphers.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// The span has a fixed length and checks nothing: the caller must have 8 readable bytes at the
// pointer.
std::span<const std::uint8_t, 8> Eight(const std::uint8_t* bytes) { return std::span<const std::uint8_t, 8>(bytes, 8); }

// Runs a transform on the two block words of an 8-byte block in place.
template <typename F>
void OnBlockWords(std::uint8_t* block, F transform) {
  std::uint32_t l, r;
  LoadBlockWords(block, l, r);
  transform(l, r);
  StoreBlockWords(l, r, block);
}

}  // namespace

// ---- AES ------------------------------------------------------------------

const TCipherClassTable& TBuiltInAESSymmetricCrypto::Table() {
  static const TCipherClassTable table{
      .Codes = {{alg::AES128, 16, 16, 16}, {alg::AES192, 24, 24, 16}, {alg::AES256, 32, 32, 16}},
      .Identifiers = {{asn1::OidFromText("2.16.840.1.101.3.4.1.2"), 16},
                      {asn1::OidFromText("2.16.840.1.101.3.4.1.22"), 24},
                      {asn1::OidFromText("2.16.840.1.101.3.4.1.42"), 32}},
      .DefaultCode = alg::AES128,
      .BlockSize = 16,
      .IdentifierModes = TIdentifierModes::CBCOnly,
      .Key = {.Lengths = {16, 24, 32}, .Vector = 16}};
  return table;
}

void TBuiltInAESSymmetricCrypto::ExpandKeyForEncryption() {
  // One schedule a message serves both directions.
  const TBytes value = Key() ? Key()->GetValue() : TBytes{};
  if (::crypto::AesRoundsForKey(value.size()) == 0) InvalidKeyMaterial();
  // Replaces any earlier schedule, so nothing of a previous key is used for the new message.
  FAes.emplace(value);
}

// ---- identity -------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInIdentitySymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::Identity, 0, 0, 0}};
  return codes;
}

// The code is ignored and not checked against Codes(); the mode is passed on as given.
TBuiltInIdentitySymmetricCrypto::TBuiltInIdentitySymmetricCrypto(std::int32_t, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, true) {}

const std::vector<TCipherIdentifier>& TBuiltInIdentitySymmetricCrypto::Identifiers() {
  static const std::vector<TCipherIdentifier> identifiers = {{asn1::IdentityCipherPseudoOID, 0}};
  return identifiers;
}

// Every identifier is taken, and kept.
TBuiltInIdentitySymmetricCrypto::TBuiltInIdentitySymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, true) {
  SetOidText(IdentifierText(oid));
}

// Deliberately empty: no key is needed, so none is checked or stored, and null is accepted.
void TBuiltInIdentitySymmetricCrypto::SetKey(TCustomCryptoKey*) {}

void TBuiltInIdentitySymmetricCrypto::EncryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  // memmove, not memcpy, because input and output may be the same buffer or overlap.
  std::memmove(output, input, size);
}

// ---- RC4 ------------------------------------------------------------------

const std::vector<TCipherCode>& TBuiltInRC4SymmetricCrypto::Codes() {
  static const std::vector<TCipherCode> codes = {{alg::RC4, 0, 16, 0}};
  return codes;
}

TBuiltInRC4SymmetricCrypto::TBuiltInRC4SymmetricCrypto(std::int32_t code, std::int32_t mode)
    : TBuiltInSymmetricCrypto(mode, true) {
  // The code is checked before the mode, so an unknown code is reported first. RC4 is a pure
  // stream cipher, and a chaining mode has no meaning for it.
  RequireCipherCode(Codes(), code);
  if (mode != builtin_mode::None) throw EBuiltInSymmetricCryptoError("Invalid cipher mode of operation");
}

const std::vector<TCipherIdentifier>& TBuiltInRC4SymmetricCrypto::Identifiers() {
  static const std::vector<TCipherIdentifier> identifiers = {
      {asn1::OidFromText("1.2.840.113549.3.4"), 0},
  };
  return identifiers;
}

// Delegates to the constructor above, so a mode that IdentifierMode resolves to anything but None
// is refused there. The key size and identifier text are set only after those checks have passed.
TBuiltInRC4SymmetricCrypto::TBuiltInRC4SymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
    : TBuiltInRC4SymmetricCrypto(alg::RC4, IdentifierMode(oid, Identifiers(), TIdentifierModes::StreamOnly, mode)) {
  SetKeySize(IdentifierKeySize(oid, Identifiers()));
  SetOidText(IdentifierText(oid));
}

void TBuiltInRC4SymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  // Runs before the base call, so a key that fails the check doesn't replace the current one.
  // Lengths from 1 to 32 bytes are accepted.
  CheckCipherKey(key, {.Minimum = 1, .Maximum = 32});
  TBuiltInSymmetricCrypto::SetKey(key);
}

void TBuiltInRC4SymmetricCrypto::ExpandKeyForEncryption() {
  if (!Key()) InvalidKeyMaterial();
  // Builds a fresh state from the key, which restarts the key stream at its first byte.
  FRc4.emplace(RC4Init(Key()->GetValue()));
}

void TBuiltInRC4SymmetricCrypto::InitializeEncryption() {
  TBuiltInSymmetricCrypto::InitializeEncryption();
  // Drops the first SkipCount bytes of the key stream. FRc4 must hold a state by now, so this has
  // to follow the base call. The test also keeps a negative count from becoming a huge size_t.
  if (SkipCount > 0) FRc4->Skip(static_cast<std::size_t>(SkipCount));
}

void TBuiltInRC4SymmetricCrypto::InitializeDecryption() {
  TBuiltInSymmetricCrypto::InitializeDecryption();
  // The same number of bytes must be dropped as when encrypting, or the two key streams would be
  // out of step and the text would come out garbled.
  if (SkipCount > 0) FRc4->Skip(static_cast<std::size_t>(SkipCount));
}

// RC4 combines data and key stream by exclusive or, so the same operation encrypts and decrypts.
// Each call advances FRc4, so the parts of a message must arrive in order.
void TBuiltInRC4SymmetricCrypto::EncryptStream(const std::uint8_t* input, std::uint8_t* output, std::size_t size) {
  if (!FRc4) InvalidKeyMaterial();
  RC4Encrypt(*FRc4, std::span(input, size), std::span(output, size));
}

// ---- Rabbit ---------------------------------------------------------------

const TCipherClassTable& TBuiltInRabbitSymmetricCrypto::Table() {
  // Rabbit is a stream cipher, but it is presented here as a block cipher with 16-byte blocks. Its
  // identifier is a single zero byte, not one built from dotted text.
  static const TCipherClassTable table{.Codes = {{alg::Rabbit, 16, 16, 16}},
                                       .Identifiers = {{TBytes{0x00}, 16}},
                                       .DefaultCode = alg::Rabbit,
                                       .BlockSize = 16,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16}, .Vector = 16}};
  return table;
}

// The key set-up runs here, not per message: consecutive messages on one
// object continue the key stream.
void TBuiltInRabbitSymmetricCrypto::SetKey(TCustomCryptoKey* key) {
  TTabledSymmetricCrypto::SetKey(key);
  // The key set-up must come before the IV set-up, which modifies the state the key produced. With
  // an empty IV the state is used as the key left it.
  RabbitKeySetup(FState, key->GetValue());
  const TBytes iv = key->GetIV();
  if (!iv.empty()) RabbitIVSetup(FState, iv);
}

void TBuiltInRabbitSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  // Input and output are the same 16 bytes. Each call also moves FState forward, so the same block
  // encrypted twice gives different results.
  RabbitCrypt(FState, std::span<const std::uint8_t>(block, 16), std::span(block, 16));
}

// ---- DES and triple DES ---------------------------------------------------

const TCipherClassTable& TBuiltInDESSymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::DES, 8, 8, 8}},
                                       .Identifiers = {{asn1::OidFromText("1.3.14.3.2.7"), 8}},
                                       .DefaultCode = alg::DES,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {8}, .Vector = 8}};
  return table;
}

// Prepares both directions at once, so one expansion is enough whichever way the blocks then go.
void TBuiltInDESSymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  DESExpandKey(Eight(value.data()), FEncryption);
  DESExpandDecryptionKey(Eight(value.data()), FDecryption);
}

void TBuiltInDESSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { DESCrypt(l, r, FEncryption); });
}

void TBuiltInDESSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { DESCrypt(l, r, FDecryption); });
}

const TCipherClassTable& TBuiltIn3DESSymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::TripleDES, 24, 24, 8}},
                                       .Identifiers = {{asn1::OidFromText("1.2.840.113549.3.7"), 24}},
                                       .DefaultCode = alg::TripleDES,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {24}, .Vector = 8}};
  return table;
}

// Splits the 24 key bytes into three DES keys at offsets 0, 8 and 16. Each gets both schedules,
// because triple DES mixes the directions within one block.
void TBuiltIn3DESSymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  for (std::size_t i = 0; i < 3; ++i) {
    DESExpandKey(Eight(value.data() + 8 * i), FEncryption[i]);
    DESExpandDecryptionKey(Eight(value.data() + 8 * i), FDecryption[i]);
  }
}

void TBuiltIn3DESSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) {
    // Encrypt with key 0, decrypt with key 1, encrypt with key 2. With three equal keys the first
    // two steps cancel out and the result is plain DES.
    TripleDESCrypt(l, r, FEncryption[0], FDecryption[1], FEncryption[2]);
  });
}

void TBuiltIn3DESSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) {
    // Undoes encryption from the last step back: decrypt with key 2, encrypt with key 1, decrypt
    // with key 0. Changing the order of either call breaks the round trip.
    TripleDESCrypt(l, r, FDecryption[2], FEncryption[1], FDecryption[0]);
  });
}

// ---- IDEA -------------------------------------------------------------------

const TCipherClassTable& TBuiltInIDEASymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::IDEA, 16, 16, 8}},
                                       .Identifiers = {},
                                       .DefaultCode = alg::IDEA,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16}, .Vector = 8}};
  return table;
}

void TBuiltInIDEASymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  // The fixed-length span reads 16 bytes without a check, so it relies on the key having the one
  // length the table lists.
  IDEAExpandKey(std::span<const std::uint8_t, 16>(value.data(), 16), FSubkeys);
}

// Always starts again from the key, so the inversion is applied to encryption subkeys and not to a
// set already inverted. The result is written over the same array.
void TBuiltInIDEASymmetricCrypto::ExpandKeyForDecryption() {
  ExpandKeyForEncryption();
  IDEAInvertKey(FSubkeys, FSubkeys);
}

void TBuiltInIDEASymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  // The direction depends on which subkeys FSubkeys holds, as IDEACrypt takes no flag for it.
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { IDEACrypt(l, r, FSubkeys); });
}

// ---- Blowfish -------------------------------------------------------------------

namespace {

// Blowfish takes its halves as big-endian words: bytes 01 02 03 04 give 0x01020304. This is why
// its block methods have their own load and store helpers.
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void PutBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

const TCipherClassTable& TBuiltInBlowfishSymmetricCrypto::Table() {
  // Any key length from 4 to 56 bytes is allowed, where most tables here list exact lengths; 56
  // bytes is 448 bits, the usual Blowfish maximum.
  static const TCipherClassTable table{.Codes = {{alg::Blowfish, 0, 16, 8}},
                                       .Identifiers = {{asn1::OidFromText("1.3.6.1.4.1.3029.1.1.2"), 16}},
                                       .DefaultCode = alg::Blowfish,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Minimum = 4, .Maximum = 56, .Vector = 8}};
  return table;
}

void TBuiltInBlowfishSymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  std::uint32_t left = Be32(block), right = Be32(block + 4);
  BlowfishEncrypt(*FSchedule, left, right);
  PutBe32(block, left);
  PutBe32(block + 4, right);
}

void TBuiltInBlowfishSymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  std::uint32_t left = Be32(block), right = Be32(block + 4);
  BlowfishDecrypt(*FSchedule, left, right);
  PutBe32(block, left);
  PutBe32(block + 4, right);
}

// ---- CAST-128 -------------------------------------------------------------------

const TCipherClassTable& TBuiltInCAST128SymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::CAST128, 16, 16, 8}},
                                       .Identifiers = {{asn1::OidFromText("1.2.840.113533.7.66.10"), 16}},
                                       .DefaultCode = alg::CAST128,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Lengths = {16}, .Vector = 8}};
  return table;
}

void TBuiltInCAST128SymmetricCrypto::ExpandKeyForEncryption() {
  const TBytes value = Key()->GetValue();
  // Takes exactly 16 bytes, the one length in the table, so the key must be set and checked by
  // now.
  CAST128ExpandKey(std::span<const std::uint8_t, 16>(value.data(), 16), FSchedule);
}

void TBuiltInCAST128SymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { CAST128Encrypt(l, r, FSchedule); });
}

void TBuiltInCAST128SymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { CAST128Decrypt(l, r, FSchedule); });
}

// ---- RC2 ------------------------------------------------------------------------

const TCipherClassTable& TBuiltInRC2SymmetricCrypto::Table() {
  // Keys may have 1 to 16 bytes. The identifier is listed with size 0, since it isn't tied to one
  // key length.
  static const TCipherClassTable table{.Codes = {{alg::RC2, 0, 16, 8}},
                                       .Identifiers = {{asn1::OidFromText("1.2.840.113549.3.2"), 0}},
                                       .DefaultCode = alg::RC2,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::CBCOnly,
                                       .Key = {.Minimum = 1, .Maximum = 16, .Vector = 8}};
  return table;
}

void TBuiltInRC2SymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { RC2Encrypt(l, r, FSchedule); });
}

void TBuiltInRC2SymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  OnBlockWords(block, [&](std::uint32_t& l, std::uint32_t& r) { RC2Decrypt(l, r, FSchedule); });
}

// ---- GOST 28147-89 ---------------------------------------------------------

namespace {

// RFC 4357 section 2.3.2.
constexpr std::uint8_t KeyMeshingConstant[32] = {0x69, 0x00, 0x72, 0x22, 0x64, 0xC9, 0x04, 0x23, 0x8D, 0x3A, 0xDB,
                                                 0x96, 0x46, 0xE9, 0x2A, 0xC4, 0x18, 0xFE, 0xAC, 0x94, 0x00, 0xED,
                                                 0x07, 0x12, 0xC0, 0x86, 0xDC, 0xC2, 0xEF, 0x4C, 0xA9, 0x2B};
// 128 blocks of 8 bytes, so the key changes after every 1024 bytes.
constexpr std::int32_t BlocksBetweenMeshing = 128;

}  // namespace

const TCipherClassTable& TBuiltInGOST28147SymmetricCrypto::Table() {
  static const TCipherClassTable table{.Codes = {{alg::GOST28147, 32, 32, 8}},
                                       .Identifiers = {{asn1::OidFromText("1.2.643.2.2.21"), 32}},
                                       .DefaultCode = alg::GOST28147,
                                       .BlockSize = 8,
                                       .IdentifierModes = TIdentifierModes::Any,
                                       .Key = {.Lengths = {32}, .Vector = 8}};
  return table;
}

void TBuiltInGOST28147SymmetricCrypto::SetParamSet(std::span<const std::uint8_t> oid) {
  const auto sboxes = BuiltInSBoxes(oid);
  const std::string text = asn1::OidToText(oid);
  // Both conditions must hold: the set is known, and its identifier lies under this arc. The
  // search for the prefix is made at position 0 only, and the final dot keeps an arc such as
  // 1.2.643.2.2.310 from matching.
  if (!sboxes || text.rfind("1.2.643.2.2.31.", 0) != 0) throw EBuiltInCryptoProviderError("Invalid property value");
  FCipher.LoadSubstitutionBlock(*sboxes);
}

void TBuiltInGOST28147SymmetricCrypto::SetSubstitutionBlock(std::string_view text) {
  // 8 S-boxes of 16 four-bit entries make 128 characters, one for each entry. Only the length is
  // tested here; the content is left to the parser.
  if (text.size() != 128) throw EBuiltInCryptoProviderError("Invalid property value");
  FCipher.LoadSubstitutionBlock(ParseSubstitutionBlockText(text));
}

// The loaded S-boxes stay; the key and the meshing count start afresh.
void TBuiltInGOST28147SymmetricCrypto::ExpandKeyForEncryption() {
  FCipher.LoadKey(Key()->GetValue());
  FBlocks = 0;
}

// Derives the next key by decrypting the 32 constant bytes under the current key, as four separate
// 8-byte blocks. The result is collected in a local buffer because all four blocks need the old
// key; LoadKey may come only after the last one.
void TBuiltInGOST28147SymmetricCrypto::MeshKey() {
  std::uint8_t next[32];
  std::copy(std::begin(KeyMeshingConstant), std::end(KeyMeshingConstant), next);
  for (std::size_t at = 0; at < 32; at += 8) FCipher.DecryptBlock(next + at);
  FCipher.LoadKey(next);
}

void TBuiltInGOST28147SymmetricCrypto::EncryptBlock(std::uint8_t* block) {
  // Counts of 0 to 127 let the first 128 blocks through unchanged. The 129th call finds 128,
  // changes the key, encrypts the register one extra time and sets the count to 0, and the normal
  // step below then makes it 1. Outside CFB the key stays the same however long the message is.
  if (KeyMeshing && FBlocks == BlocksBetweenMeshing && Mode() == builtin_mode::CFB) {
    MeshKey();
    FCipher.EncryptBlock(block);  // the feedback register under the new key
    FBlocks = 0;
  }
  ++FBlocks;
  FCipher.EncryptBlock(block);
}

// Doesn't change the key: meshing applies to CFB, which runs the cipher forwards for decryption as
// well.
void TBuiltInGOST28147SymmetricCrypto::DecryptBlock(std::uint8_t* block) {
  ++FBlocks;
  FCipher.DecryptBlock(block);
}

// ---- factory --------------------------------------------------------------

void TBuiltInSymmetricCryptoFactory::RegisterDefaultClasses() {
  // FindClass returns the first class that has the code, so the order would matter if two classes
  // shared one.
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInAESSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInIdentitySymmetricCrypto>(true));
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInBlowfishSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInTwofishSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInCAST128SymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInRC2SymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInRC4SymmetricCrypto>(true));
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInSEEDSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInRabbitSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInDESSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltIn3DESSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInCamelliaSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInSerpentSymmetricCrypto>());
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInGOST28147SymmetricCrypto>());
}

void TBuiltInExtendedSymmetricCryptoFactory::RegisterDefaultClasses() {
  // Keeps the whole standard set and adds IDEA, which the plain factory doesn't offer.
  TBuiltInSymmetricCryptoFactory::RegisterDefaultClasses();
  RegisterClass(TSymmetricCryptoClass::Of<TBuiltInIDEASymmetricCrypto>());
}

// Returns null for an unknown code. The pointer refers to an element of FClasses, so it shouldn't
// be kept across changes to that list.
const TSymmetricCryptoClass* TBuiltInSymmetricCryptoFactory::FindClass(std::int32_t code) const {
  for (const TSymmetricCryptoClass& cipherClass : FClasses)
    if (FindCipherCode(cipherClass.Codes(), code)) return &cipherClass;
  return nullptr;
}

std::unique_ptr<TBuiltInSymmetricCrypto> TBuiltInSymmetricCryptoFactory::CreateInstance(std::int32_t code,
                                                                                        std::int32_t mode) const {
  // An unknown code gives a null pointer, not an exception. A known code with a bad mode can still
  // throw from the constructor, as RC4 does.
  const TSymmetricCryptoClass* cipherClass = FindClass(code);
  return cipherClass ? cipherClass->Make(code, mode) : nullptr;
}

bool TBuiltInSymmetricCryptoFactory::IsAlgorithmSupported(std::int32_t code) const {
  return FindClass(code) != nullptr;
}

bool TBuiltInSymmetricCryptoFactory::GetDefaultKeyAndBlockLengths(std::int32_t code, std::int32_t& keyLength,
                                                                  std::int32_t& blockLength) const {
  const TSymmetricCryptoClass* cipherClass = FindClass(code);
  // The two output arguments keep their old values when the code is unknown.
  if (!cipherClass) return false;
  // The lookup can't fail here, because FindClass chose this class by finding the same code in the
  // same list.
  const TCipherCode& row = *FindCipherCode(cipherClass->Codes(), code);
  keyLength = row.DefaultKey;
  blockLength = row.DefaultBlock;
  return true;
}

bool TBuiltInSymmetricCryptoFactory::IsStreamCipher(std::int32_t code) {
  // Uses the extended factory, so IDEA is among the classes searched. It is created on the first
  // call and shared by later ones. An unknown code gives false, the same answer as for a block
  // cipher.
  static const TBuiltInExtendedSymmetricCryptoFactory factory;
  const TSymmetricCryptoClass* cipherClass = factory.FindClass(code);
  return cipherClass && cipherClass->Stream;
}

}  // namespace token::crypto
