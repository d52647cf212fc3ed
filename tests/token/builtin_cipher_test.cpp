/*
 * Runs the built-in ciphers against published vectors, worked examples and inputs that must be
 * refused, mostly through RunCipher. That helper drives a provider from a TCipherRun and returns
 * the output, or nullopt when an authentication tag does not match; bad keys, vectors and paddings
 * surface as exceptions instead. Loops over vector files are followed by a check on a counter,
 * because a file that yields no records would otherwise pass without testing anything. Input is
 * often cut into uneven pieces, so the state a context carries from one update to the next is
 * tested along with the result.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/vector_file.h"
#include "tests/token/cipher_test_support.h"
#include "token/asn1/algorithm_codes.h"
#include "token/crypto/builtin_block_ciphers.h"
#include "token/crypto/builtin_ciphers.h"
#include "token/crypto/cast128.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/rc2.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::Unhex;
using testing::Ragged;
using testing::RunCipher;
using testing::TCipherRun;
namespace alg = asn1::alg;

// Any length other than 16 or 24 falls through to AES256, so a key of a wrong length is not
// stopped here but reaches the provider under that code.
std::int32_t AesCode(std::size_t keyBytes) {
  return keyBytes == 16 ? alg::AES128 : keyBytes == 24 ? alg::AES192 : alg::AES256;
}

// Pieces that cut messages at positions that move through the block.

// The NIST files for one mode: both directions, whole and in ragged pieces.
void CheckNistMode(const std::string& folder, const std::string& prefix, std::int32_t providerMode,
                   std::initializer_list<const char*> sets) {
  int checked = 0;
  for (const char* set : sets)
    for (const char* bits : {"128", "192", "256"}) {
      // Folder and prefix are separate because they differ for CFB: "CFB", "CFB128", "MMT" and
      // "128" give ciphers/AES/CFB/CFB128MMT128.rsp, while CBC uses the same word for both.
      const std::string file =
          std::string("ciphers/AES/").append(folder).append("/").append(prefix).append(set).append(bits).append(".rsp");
      for (const auto& record : test_support::ReadVectorFile(file)) {
        const TBytes key = record.Bytes("KEY");
        // The record's key picks the algorithm code, 24 bytes giving AES192. Records without an IV
        // field, as in ECB, run with an empty vector.
        const TCipherRun run{AesCode(key.size()), providerMode, key, record.Has("IV") ? record.Bytes("IV") : TBytes{}};
        // The section heading sets the direction, and with it which field is the input and which
        // the expected answer. A heading other than ENCRYPT is taken as decryption.
        const bool encrypt = record.Section == "ENCRYPT";
        const TBytes input = record.Bytes(encrypt ? "PLAINTEXT" : "CIPHERTEXT");
        const std::string expected = record.Text(encrypt ? "CIPHERTEXT" : "PLAINTEXT");
        // The file's text is compared as it stands, so its hex digits must be in lower case like
        // the output of Hex. Dereferencing the result relies on these modes having no tag that
        // could fail.
        EXPECT_EQ(Hex(*RunCipher(run, encrypt, input)), expected) << file << " " << record.Text("COUNT");
        // The same message again in pieces of 1, 15, 3, 17 and so on: the first two complete a
        // block, the next two end 4 bytes into another, so the context has to hold partial blocks
        // between updates.
        EXPECT_EQ(Hex(*RunCipher(run, encrypt, input, Ragged())), expected)
            << file << " split " << record.Text("COUNT");
        ++checked;
      }
    }
  // One count spans every set and key size, so it shows that the mode was exercised, not that each
  // single file had records.
  EXPECT_GT(checked, 100) << folder;
}

TEST(BuiltInCipher, AesModesMatchNistVectors) {
  CheckNistMode("ECB", "ECB", mode::ECB, {"MMT", "GFSbox", "VarTxt"});
  CheckNistMode("CBC", "CBC", mode::CBC, {"MMT", "KeySbox"});
  CheckNistMode("CFB", "CFB128", mode::CFB, {"MMT", "VarTxt"});
}

TEST(BuiltInCipher, GcmMatchesNistVectors) {
  // Only the refusals are checked at the end; the other counter just does the sampling and also
  // counts the records that are skipped.
  int checked = 0, refused = 0;
  for (const char* file :
       {"gcmEncryptExtIV128.rsp", "gcmEncryptExtIV256.rsp", "gcmDecrypt128.rsp", "gcmDecrypt192.rsp"}) {
    // These files are told apart by name, not by a section heading: "gcmEncryptExtIV128.rsp"
    // contains "Encrypt", the gcmDecrypt files do not.
    const bool encrypt = std::string(file).find("Encrypt") != std::string::npos;
    for (const auto& record : test_support::ReadVectorFile(std::string("ciphers/AES/GCM/") + file)) {
      // The counter goes up before the test and is not reset between files, so records 7, 14, 21
      // and so on of the whole sequence run, and where sampling starts in a later file depends on
      // the length of the earlier ones.
      if (++checked % 7) continue;  // every seventh record keeps the run short
      const TBytes key = record.Bytes("Key");
      TCipherRun run{AesCode(key.size()), mode::GCM, key, {}};
      const TBytes tag = record.Bytes("Tag");
      // For GCM the nonce travels as a property and the IV field of the run stays empty. The tag
      // size is in bytes and follows the record, so shortened tags are covered too.
      AddProp(run.Params, prop::AEADNonceProp, record.Bytes("IV"));
      AddProp(run.Params, prop::AEADTagSizeProp, IntegerValue(static_cast<std::int32_t>(tag.size())));
      const TBytes ciphertext = record.Bytes("CT");
      if (encrypt) {
        // Encryption returns the ciphertext with the tag directly behind it, hence the joined
        // expectation.
        EXPECT_EQ(Hex(*RunCipher(run, true, record.Bytes("PT"), Ragged(), record.Bytes("AAD"))),
                  Hex(ciphertext) + Hex(tag))
            << file << " " << record.Text("Count");
        continue;
      }
      // Decryption expects the same layout, tag last. The pieces take no notice of where the tag
      // begins, so a cut may fall inside it.
      TBytes sealed = ciphertext;
      sealed.insert(sealed.end(), tag.begin(), tag.end());
      const auto opened = RunCipher(run, false, sealed, Ragged(), record.Bytes("AAD"));
      // For a FAIL record the only acceptable outcome is nullopt; there is no plaintext to
      // compare.
      if (record.Has("FAIL")) {
        EXPECT_FALSE(opened.has_value()) << file << " " << record.Text("Count");
        ++refused;
      } else {
        // Has to stop the test rather than just record a failure, since the next line dereferences
        // the optional.
        ASSERT_TRUE(opened.has_value()) << file << " " << record.Text("Count");
        EXPECT_EQ(Hex(*opened), record.Text("PT")) << file << " " << record.Text("Count");
      }
    }
  }
  // Guards the sampling: if no sampled record were marked FAIL, the refusal path would go untested
  // without anyone noticing.
  EXPECT_GT(refused, 5);
}

TEST(BuiltInCipher, CcmMatchesNistVectors) {
  int checked = 0;
  for (const char* set : {"VADT", "VNT", "VPT", "VTT"})
    for (const char* bits : {"128", "256"}) {
      const std::string file = std::string("ciphers/AES/CCM/") + set + bits + ".rsp";
      for (const auto& record : test_support::ReadVectorFile(file)) {
        const TBytes key = record.Bytes("Key");
        const auto tagSize = std::stoi(record.Text("Tlen"));
        // The length fields decide, not the data fields, because these files write an empty value
        // as 00. Read directly, that would become one zero byte and change the tag.
        const TBytes associated = std::stoi(record.Text("Alen")) ? record.Bytes("Adata") : TBytes{};
        const TBytes payload = std::stoi(record.Text("Plen")) ? record.Bytes("Payload") : TBytes{};
        TCipherRun run{AesCode(key.size()), mode::CCM, key, {}};
        AddProp(run.Params, prop::AEADNonceProp, record.Bytes("Nonce"));
        AddProp(run.Params, prop::AEADTagSizeProp, IntegerValue(tagSize));
        // CCM puts both lengths into the data it authenticates first, so they must be known before
        // any input arrives. GCM needs no such properties.
        AddProp(run.Params, prop::CCMASizeProp, IntegerValue(static_cast<std::int32_t>(associated.size())));
        // This is the length of the plaintext without the tag, also when decrypting, so one run
        // serves both directions below.
        AddProp(run.Params, prop::CCMPayloadSizeProp, IntegerValue(static_cast<std::int32_t>(payload.size())));
        // CT in the CCM files already ends with the tag, so nothing is appended as in the GCM
        // test.
        const TBytes sealed = record.Bytes("CT");
        EXPECT_EQ(Hex(*RunCipher(run, true, payload, Ragged(), associated)), Hex(sealed))
            << file << " " << record.Text("Count");
        const auto opened = RunCipher(run, false, sealed, Ragged(), associated);
        ASSERT_TRUE(opened.has_value()) << file;
        EXPECT_EQ(*opened, payload) << file;
        TBytes forged = sealed;
        // The last byte belongs to the tag, so one flipped bit there leaves the ciphertext intact
        // and must still be refused. The empty piece list feeds the input in a single update.
        forged.back() ^= 1;
        EXPECT_FALSE(RunCipher(run, false, forged, {}, associated).has_value()) << file;
        ++checked;
      }
    }
  EXPECT_GT(checked, 100);
}

TEST(BuiltInCipher, TripleDesMatchesNistVectors) {
  int checked = 0;
  for (const char* file : {"ciphers/3DES/CBC/TCBCMMT3.rsp", "ciphers/3DES/ECB/TECBMMT3.rsp"}) {
    const bool cbc = std::string(file).find("CBC") != std::string::npos;
    for (const auto& record : test_support::ReadVectorFile(file)) {
      TBytes key = record.Bytes("KEY1");
      // KEY1, KEY2 and KEY3 are joined in that order into the single 24-byte key the class takes.
      for (const char* part : {"KEY2", "KEY3"}) {
        const TBytes more = record.Bytes(part);
        key.insert(key.end(), more.begin(), more.end());
      }
      const TCipherRun run{alg::TripleDES, cbc ? mode::CBC : mode::ECB, key, cbc ? record.Bytes("IV") : TBytes{}};
      const bool encrypt = record.Section == "ENCRYPT";
      const TBytes input = record.Bytes(encrypt ? "PLAINTEXT" : "CIPHERTEXT");
      // Pieces of 3 and 5 together fill one 8-byte block and the third is a whole block, which
      // mixes buffered input with input that starts on a boundary.
      EXPECT_EQ(Hex(*RunCipher(run, encrypt, input, {3, 5, 8})), record.Text(encrypt ? "CIPHERTEXT" : "PLAINTEXT"))
          << file << " " << record.Text("COUNT");
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
  // The FIPS 46-3 worked example for single DES.
  const TCipherRun des{alg::DES, mode::ECB, Unhex("133457799bbcdff1"), {}};
  EXPECT_EQ(Hex(*RunCipher(des, true, Unhex("0123456789abcdef"))), "85e813540f0ab405");
}

// IDEA is only in the extended provider, the default of the process.
TEST(BuiltInCipher, IdeaMatchesNessieVectorsInTheExtendedProvider) {
  // The plain provider must not offer IDEA. RunCipher falls back to that provider when none is
  // set, which is why each run below names the extended one.
  EXPECT_FALSE(TBuiltInCryptoProvider::Instance().IsAlgorithmSupported(alg::IDEA, mode::ECB));
  int checked = 0;
  for (const char* file : {"ciphers/IDEA/idea-ecb.txt", "ciphers/IDEA/idea-cbc.txt", "ciphers/IDEA/idea-cfb.txt"}) {
    const std::int32_t providerMode = std::string(file).find("ecb") != std::string::npos   ? mode::ECB
                                      : std::string(file).find("cbc") != std::string::npos ? mode::CBC
                                                                                           : mode::CFB;
    for (const auto& record : test_support::ReadVectorFile(file)) {
      TCipherRun run{alg::IDEA, providerMode, record.Bytes("KEY"), record.Has("IV") ? record.Bytes("IV") : TBytes{}};
      run.Provider = &TBuiltInExtendedCryptoProvider::Instance();
      // Everything except DECRYPT counts as encryption, so a record without a heading is
      // encrypted. The NIST loops above default the other way.
      const bool encrypt = record.Section != "DECRYPT";
      const TBytes input = record.Bytes(encrypt ? "PLAINTEXT" : "CIPHERTEXT");
      // Both sides pass through Hex, so the letter case used in the file does not matter. Cuts of
      // 3 and 8 fall at 3, 11, 14, 22, 25, which is 3, 3, 6, 6, 1 within an 8-byte block.
      EXPECT_EQ(Hex(*RunCipher(run, encrypt, input, {3, 8})), Hex(record.Bytes(encrypt ? "CIPHERTEXT" : "PLAINTEXT")))
          << file << " " << record.Text("COUNT");
      // Going back through the opposite direction tests encryption and decryption with every
      // record, whichever of the two it was written for.
      EXPECT_EQ(*RunCipher(run, !encrypt, *RunCipher(run, encrypt, input)), input) << file;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// The published Blowfish vectors (keys below 4 bytes are outside the class).
TEST(BuiltInCipher, BlowfishMatchesPublishedVectors) {
  int checked = 0;
  for (const char* file :
       {"ciphers/Blowfish/bf-ecb.txt", "ciphers/Blowfish/bf-cbc.txt", "ciphers/Blowfish/bf-cfb.txt"}) {
    const std::string name = file;
    // The mode comes from the file name, and a name with neither "ecb" nor "cbc" in it is run as
    // CFB.
    const std::int32_t providerMode = name.find("ecb") != std::string::npos   ? mode::ECB
                                      : name.find("cbc") != std::string::npos ? mode::CBC
                                                                              : mode::CFB;
    for (const auto& record : test_support::ReadVectorFile(file)) {
      const TCipherRun run{alg::Blowfish, providerMode, record.Bytes("KEY"),
                           record.Has("IV") ? record.Bytes("IV") : TBytes{}};
      const TBytes plain = record.Bytes("PLAINTEXT");
      // 3 and 13 add up to two 8-byte blocks, so a cut inside a block is followed by one on a
      // boundary.
      EXPECT_EQ(Hex(*RunCipher(run, true, plain, {3, 13})), Hex(record.Bytes("CIPHERTEXT")))
          << file << " " << record.Text("COUNT");
      EXPECT_EQ(*RunCipher(run, false, record.Bytes("CIPHERTEXT")), plain) << file;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
}

// CAST-128 on block words: RFC 2144 appendix B.1 for the 128-bit key, the
// only length the class takes.
TEST(BuiltInCipher, Cast128MatchesRfc2144KnownAnswers) {
  // Loads each word with its first byte lowest: 01 23 45 67 becomes 0x67452301. The block
  // functions work on words in this order, and the big-endian reading used in the RFC text would
  // give other results.
  const auto words = [](const TBytes& b) {
    return std::array<std::uint32_t, 2>{
        std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24),
        std::uint32_t{b[4]} | (std::uint32_t{b[5]} << 8) | (std::uint32_t{b[6]} << 16) | (std::uint32_t{b[7]} << 24)};
  };
  const auto bytes = [](const std::array<std::uint32_t, 2>& w) {
    TBytes b(8);
    // Undoes the loading: byte 5, for example, is taken from w[1] shifted right by 8.
    for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(w[i / 4] >> (8 * (i % 4)));
    return Hex(b);
  };
  const TBytes plain = Unhex("0123456789abcdef");
  const TBytes key = Unhex("0123456712345678234567893456789a");
  TCAST128Schedule schedule;
  // A span of fixed extent does not check the length at run time, so the key must really hold 16
  // bytes.
  CAST128ExpandKey(std::span<const std::uint8_t, 16>(key.data(), 16), schedule);
  auto block = words(plain);
  // The two words are changed in place, so the decryption below starts from the ciphertext and
  // needs the same schedule to return to the plaintext.
  CAST128Encrypt(block[0], block[1], schedule);
  EXPECT_EQ(bytes(block), "238b4fe5847e44b2");
  CAST128Decrypt(block[0], block[1], schedule);
  EXPECT_EQ(bytes(block), Hex(plain));
  // The class takes 16-byte keys only, as the token's mechanisms do.
  EXPECT_EQ(Hex(*RunCipher({alg::CAST128, mode::ECB, key, {}}, true, plain)), "238b4fe5847e44b2");
  // Ten bytes is a key length that CAST-128 itself allows, so this shows the limit of the class
  // and not of the algorithm.
  EXPECT_THROW(RunCipher({alg::CAST128, mode::ECB, Unhex("01234567123456782345"), {}}, true, plain),
               EBuiltInSymmetricCryptoError);
  // A vector longer than the 8-byte block is refused too, not cut down to fit.
  EXPECT_THROW(RunCipher({alg::CAST128, mode::CBC, key, TBytes(16)}, true, plain), EBuiltInSymmetricCryptoError);
}

// The published CBC, CFB and CTR files through the provider, in pieces.
TEST(BuiltInCipher, Cast128MatchesPublishedModeVectors) {
  int checked = 0;
  const struct {
    const char* File;
    std::int32_t Mode;
  } files[] = {{"ciphers/CAST5/cast5-cbc.txt", mode::CBC},
               {"ciphers/CAST5/cast5-cfb.txt", mode::CFB},
               {"ciphers/CAST5/cast5-ctr.txt", mode::CTR}};
  for (const auto& f : files)
    for (const auto& record : test_support::ReadVectorFile(f.File)) {
      // The IV is read without asking for it first, so each record in these three files has to
      // carry one.
      const TCipherRun run{alg::CAST128, f.Mode, record.Bytes("KEY"), record.Bytes("IV")};
      const bool encrypt = record.Section != "DECRYPT";
      const TBytes input = record.Bytes(encrypt ? "PLAINTEXT" : "CIPHERTEXT");
      const TBytes output = record.Bytes(encrypt ? "CIPHERTEXT" : "PLAINTEXT");
      EXPECT_EQ(Hex(*RunCipher(run, encrypt, input, Ragged())), Hex(output)) << f.File << " " << record.Text("COUNT");
      // The same record in the other direction and with other cuts, so each one tests both
      // encryption and decryption.
      EXPECT_EQ(Hex(*RunCipher(run, !encrypt, output, {3, 8})), Hex(input)) << f.File << " " << record.Text("COUNT");
      ++checked;
    }
  EXPECT_GT(checked, 40);
}

// RFC 2268's vectors whose effective key length is the whole key.
TEST(BuiltInCipher, Rc2MatchesRfc2268) {
  const struct {
    const char* Key;
    const char* Plain;
    const char* Cipher;
  } cases[] = {{"ffffffffffffffff", "ffffffffffffffff", "278b27e42e2f0d49"},
               {"3000000000000000", "1000000000000001", "30649edf9be7d2c2"},
               {"88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "2269552ab0f85ca6"}};
  for (const auto& c : cases) {
    // No parameters are passed, so the effective length has to follow from the key: 64 bits for
    // the 8-byte keys, 128 for the 16-byte one.
    const TCipherRun run{alg::RC2, mode::ECB, Unhex(c.Key), {}};
    EXPECT_EQ(Hex(*RunCipher(run, true, Unhex(c.Plain))), c.Cipher) << c.Key;
    EXPECT_EQ(Hex(*RunCipher(run, false, Unhex(c.Cipher))), c.Plain) << c.Key;
  }
  TRC2Schedule schedule{};
  // 1 and 128 bytes are the two ends of the accepted range; the loop below tries the lengths just
  // outside it.
  EXPECT_NO_THROW(RC2ExpandKey(TBytes(1, 1), schedule));
  EXPECT_NO_THROW(RC2ExpandKey(TBytes(128, 1), schedule));
  // Copied after the last good expansion. A refused key must leave the schedule as it was, which
  // holds only if the length is checked before anything is written.
  const TRC2Schedule kept = schedule;
  for (std::size_t length : {0, 129}) {
    // Caught by hand to compare the message, which gives the size in bits: 129 bytes reads as
    // 1032. ADD_FAILURE is reached only when nothing was thrown.
    try {
      RC2ExpandKey(TBytes(length, 1), schedule);
      ADD_FAILURE() << length;
    } catch (const EEncryptionError& error) {
      EXPECT_EQ(std::string(error.what()), "Invalid key size [" + std::to_string(8 * length) + " bits]");
    }
    EXPECT_EQ(schedule, kept) << length;
  }
  // Parameters: version 58 is 128 bits, none is 32, 256 and up are bits.
  const auto read = RC2ReadParameters(RC2WriteParameters(Unhex("0102030405060708"), 128));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->EffectiveBits, 128);
  // 40 bits is written as version 160, hex a0. Its top bit is set, so DER needs a leading zero
  // byte to keep the integer positive: 02 02 00a0 and 04 01 01 make the 7 bytes of content.
  EXPECT_EQ(Hex(RC2WriteParameters(Unhex("01"), 40)),
            "30070202"
            "00a0"
            "040101");
  EXPECT_EQ(RC2ReadParameters(RC2WriteParameters(Unhex("01"), 32))->EffectiveBits, 32);
  EXPECT_EQ(RC2ReadParameters(RC2WriteParameters(Unhex("01"), 300))->EffectiveBits, 300);
  // The bytes are a well-formed sequence of the integer 7 and a one-byte vector. The version is
  // what gets refused: below 256 it is a code to look up, not a number of bits, and 7 is not
  // accepted.
  EXPECT_FALSE(RC2ReadParameters(Unhex("3006020107040101")).has_value());
  // A vector followed by a broken element (a primitive of indefinite
  // length) is malformed DER.
  EXPECT_FALSE(RC2ReadParameters(Unhex("300a04020102300404800000")).has_value());
}

TEST(BuiltInCipher, CtrCountsAcrossBytesInEitherOrder) {
  const TBytes key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  // SP 800-38A F.5.1, first two blocks.
  const TCipherRun ctr{alg::AES128, mode::CTR, key, Unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")};
  const TBytes plain = Unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  EXPECT_EQ(Hex(*RunCipher(ctr, true, plain, Ragged())),
            "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff");
  // A counter ending in FF carries into the byte before it; with the
  // little-endian flag the first byte counts first.
  const TBytes zero(32);
  // Encrypting zeros yields the key stream itself. 32 zero bytes give two blocks, so the counter
  // is stepped once.
  const auto keyStream = [&](const char* iv, bool littleEndian) {
    TCipherRun run{alg::AES128, mode::CTR, key, Unhex(iv)};
    AddProp(run.Params, prop::CTRLittleEndianProp, BooleanValue(littleEndian));
    return Hex(*RunCipher(run, true, zero));
  };
  // Keeps the first 32 hex digits, the block made from the counter exactly as given, before any
  // step. The byte order flag therefore has no influence on it.
  const auto block = [&](const char* iv) { return keyStream(iv, false).substr(0, 32); };
  // The second block from a counter ending in ff must equal the first block from one ending in
  // 0100.
  EXPECT_EQ(keyStream("000000000000000000000000000000ff", false).substr(32), block("00000000000000000000000000000100"));
  // In little-endian order the carry moves to the right: ff 00 becomes 00 01.
  EXPECT_EQ(keyStream("ff000000000000000000000000000000", true).substr(32), block("00010000000000000000000000000000"));
}

TEST(BuiltInCipher, PaddingRules) {
  // The last field turns padding on. The unpadded run further down shares its key and vector, so
  // ciphertext made by one can be opened by the other.
  const TCipherRun cbc{alg::AES128, mode::CBC, TBytes(16, 7), TBytes(16, 9), 1};
  const TBytes plain(16, 'a');
  const TBytes sealed = *RunCipher(cbc, true, plain);
  // A message that already fills its block still gets a whole block of padding, 16 bytes becoming
  // 32; without it the end could not be told from data.
  ASSERT_EQ(sealed.size(), 32u);
  EXPECT_EQ(*RunCipher(cbc, false, sealed), plain);
  // The last block decides alone: 00 keeps the whole block, 01 drops one
  // byte, anything above the block size is refused.
  const TCipherRun raw{alg::AES128, mode::CBC, TBytes(16, 7), TBytes(16, 9), 0};
  // The second number is the length left after decryption, with -1 marking a refusal. 10 hex drops
  // all 16 bytes although the other 15 are 'b', so only the last byte is looked at.
  for (const auto& [last, kept] :
       std::vector<std::pair<std::uint8_t, int>>{{0x00, 16}, {0x01, 15}, {0x10, 0}, {0x11, -1}}) {
    TBytes message(16, 'b');
    message.back() = last;
    // Encrypted without padding, so the chosen last byte is exactly what the padded decryption
    // finds at the end.
    const TBytes ciphertext = *RunCipher(raw, true, message);
    if (kept < 0) {
      EXPECT_THROW(RunCipher(cbc, false, ciphertext), EBuiltInSymmetricCryptoError);
    } else {
      EXPECT_EQ(RunCipher(cbc, false, ciphertext)->size(), static_cast<std::size_t>(kept)) << int(last);
    }
  }
  // 33 bytes is not a whole number of blocks, which is refused with padding and without it.
  TBytes partial = sealed;
  partial.push_back(0);
  EXPECT_THROW(RunCipher(cbc, false, partial), EBuiltInSymmetricCryptoError);
  EXPECT_THROW(RunCipher(raw, false, partial), EBuiltInSymmetricCryptoError);
}

TEST(BuiltInCipher, KeyAndVectorChecks) {
  // CBC without a vector is refused, while ECB with the same key needs none. RunCipher rethrows
  // after releasing its objects, so the provider's own exception type arrives here.
  EXPECT_THROW(RunCipher({alg::DES, mode::CBC, TBytes(8, 1), {}}, true, TBytes(8)), EBuiltInSymmetricCryptoError);
  EXPECT_NO_THROW(RunCipher({alg::DES, mode::ECB, TBytes(8, 1), {}}, true, TBytes(8)));
  // The key must have exactly the length its code stands for: 24 bytes would be a valid AES key,
  // but not for AES128.
  EXPECT_THROW(RunCipher({alg::AES128, mode::CBC, TBytes(24, 1), TBytes(16)}, true, TBytes(16)),
               EBuiltInSymmetricCryptoError);
  EXPECT_THROW(RunCipher({alg::AES128, mode::CBC, TBytes(16, 1), TBytes(8)}, true, TBytes(16)),
               EBuiltInSymmetricCryptoError);
  // A two-key Triple DES key of 16 bytes is not extended to 24; it is refused.
  EXPECT_THROW(RunCipher({alg::TripleDES, mode::CBC, TBytes(16, 1), TBytes(8)}, true, TBytes(8)),
               EBuiltInSymmetricCryptoError);
  EXPECT_THROW(RunCipher({alg::RC4, mode::CBC, TBytes(16, 1), {}}, true, TBytes(8)), EBuiltInSymmetricCryptoError);
  // GCM refuses an empty nonce and tag sizes outside 1..16.
  for (const auto& [nonce, tag] : std::vector<std::pair<std::size_t, int>>{{0, 16}, {12, 0}, {12, 17}}) {
    TCipherRun gcm{alg::AES128, mode::GCM, TBytes(16, 1), {}};
    AddProp(gcm.Params, prop::AEADNonceProp, TBytes(nonce, 1));
    AddProp(gcm.Params, prop::AEADTagSizeProp, IntegerValue(tag));
    // Bad AEAD properties are reported with a different exception type from the key and vector
    // checks above.
    EXPECT_THROW(RunCipher(gcm, true, TBytes(4)), EBuiltInCryptoProviderError) << nonce << " " << tag;
  }
}

// Made by mode alone, a class takes its default code: its key size and
// block, and its mode rules.
TEST(BuiltInCipher, ClassesMadeByModeTakeTheirDefaultCode) {
  // The table owns its ciphers through unique_ptr, so the loop has to take each row by reference.
  const struct {
    std::unique_ptr<TBuiltInSymmetricCrypto> Cipher;
    std::int32_t Key, Block;
  } cases[] = {
      {std::make_unique<TBuiltInAESSymmetricCrypto>(builtin_mode::CBC), 16, 16},
      {std::make_unique<TBuiltInSerpentSymmetricCrypto>(builtin_mode::ECB), 16, 16},
      {std::make_unique<TBuiltInDESSymmetricCrypto>(builtin_mode::CBC), 8, 8},
      {std::make_unique<TBuiltInGOST28147SymmetricCrypto>(builtin_mode::CFB), 32, 8},
      {std::make_unique<TBuiltInRC4SymmetricCrypto>(builtin_mode::None), 0, 1},
      {std::make_unique<TBuiltInIdentitySymmetricCrypto>(builtin_mode::None), 0, 1},
  };
  for (const auto& c : cases) {
    // A key size of 0 is no length to check against: RC4 reports it here and still takes a 5-byte
    // key in the stream cipher test.
    EXPECT_EQ(c.Cipher->KeySize(), c.Key);
    EXPECT_EQ(c.Cipher->BlockSize(), c.Block);
  }
  // The mode is checked in the constructor, so an unsuitable one throws before any key is set.
  EXPECT_THROW(TBuiltInRC4SymmetricCrypto{builtin_mode::CBC}, EBuiltInSymmetricCryptoError);
}

TEST(BuiltInCipher, GcmTagIsCheckedAlsoWithoutPayload) {
  TCipherRun gcm{alg::AES128, mode::GCM, Unhex("cf063a34d4a9a76c2c86787d3f96db71"), {}};
  AddProp(gcm.Params, prop::AEADNonceProp, Unhex("113b9785971864c83b01c787"));
  AddProp(gcm.Params, prop::AEADTagSizeProp, IntegerValue(16));
  // With neither payload nor associated data, the whole output is the 16-byte tag.
  const TBytes tag = *RunCipher(gcm, true, {});
  EXPECT_EQ(Hex(tag), "72ac8493e3a5228b5d130a69d2510e42");
  // The provider is called directly because RunCipher always offers spare room at the end, while
  // this case needs a final call with a size of 0.
  auto& provider = TBuiltInCryptoProvider::Instance();
  TCustomCryptoKey* key = provider.CreateKey(alg::AES128, 0, nullptr);
  key->SetValue(gcm.Key);
  for (const bool forged : {false, true}) {
    TBytes input = tag;
    // Changes one bit inside the tag, not at its end, so a comparison of only the last bytes would
    // not notice it.
    if (forged) input[3] ^= 0x40;
    TCustomCryptoContext* context = provider.DecryptInit(alg::AES128, mode::GCM, key, &gcm.Params, {});
    // Ends the associated data phase, which is needed before payload even though none was given.
    context->SetContextProp(prop::AEADAssociatedDataProp, BooleanValue(false));
    std::uint8_t out[16];
    std::int32_t size = sizeof out;
    provider.DecryptUpdate(context, input.data(), 16, out, size, nullptr, {});
    size = 0;  // room for the empty plaintext: a buffer is given, so the tag is checked
    provider.DecryptFinal(context, out, size, nullptr, {});
    // Size carries the verdict: -1 for a wrong tag, 0 for a right one with an empty plaintext.
    EXPECT_EQ(size, forged ? -1 : 0);
    provider.ReleaseCryptoContext(context);
  }
  provider.ReleaseKey(key);
}

TEST(BuiltInCipher, StreamCiphersMatchPublishedKeyStreams) {
  // Crypto++'s Rabbit vectors made with the reference code (key only).
  int checked = 0;
  for (const auto& record : test_support::ReadCryptoppFile("rabbit.txt")) {
    // Records with an IV are left to the second loop, which has its own count.
    if (record.Has("IV") || !record.Has("Key")) continue;
    const TCipherRun run{alg::Rabbit, mode::ECB, record.Bytes("Key"), {}};
    const TBytes plain = record.Bytes("Plaintext");
    // Only messages of whole 16-byte units are run, matching the piece size used below.
    if (plain.size() % 16) continue;
    EXPECT_EQ(Hex(*RunCipher(run, true, plain, {16})), Hex(record.Bytes("Ciphertext")));
    ++checked;
  }
  EXPECT_GE(checked, 3);
  // And with an IV: the vector is 16 bytes, of which the IV set-up takes
  // the first 8.
  checked = 0;
  for (const auto& record : test_support::ReadCryptoppFile("rabbit.txt")) {
    if (!record.Has("IV") || !record.Has("Key")) continue;
    TBytes iv = record.Bytes("IV");
    ASSERT_EQ(iv.size(), 8u);
    // The filler is deliberately not zero: if the last 8 bytes entered the set-up, the output
    // would no longer match the vector.
    iv.resize(16, 0xA5);
    const TCipherRun run{alg::Rabbit, mode::ECB, record.Bytes("Key"), iv};
    const TBytes plain = record.Bytes("Plaintext");
    if (plain.size() % 16) continue;
    EXPECT_EQ(Hex(*RunCipher(run, true, plain, {16})), Hex(record.Bytes("Ciphertext")));
    ++checked;
  }
  EXPECT_GE(checked, 3);
  // RC4 skipping the first 256 key-stream bytes: RFC 6229, 40-bit key, offset 256.
  TCipherRun rc4{alg::RC4, mode::Default, Unhex("0102030405"), {}};
  AddProp(rc4.Params, prop::SkipKeystreamBytesProp, IntegerValue(256));
  // Zero input exposes the key stream, starting at byte 256. The cut after 5 bytes shows that the
  // skip happens once and not again with the second update.
  EXPECT_EQ(Hex(*RunCipher(rc4, true, TBytes(16), {5, 11})), "1cfcf62b03eddb641d77dfcf7f8d8c93");
}

}  // namespace
}  // namespace token::crypto
