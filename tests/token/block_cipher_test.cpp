/*
 * Checks the token's block ciphers against published vectors, and the factories and constructors
 * that make them. The readers turn vector files into key, plaintext and ciphertext triples, which
 * CheckEcb sends through RunCipher in both directions; other tests call the key schedules and
 * block transforms directly. Where a loop runs over a file, a count check follows or precedes it,
 * since a file that yields no records would otherwise pass without a single comparison. The
 * primitives at the end work on pairs of 32-bit words, so Words and Bytes convert between these
 * and the byte order of the standards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>

#include "crypto/aes.h"
#include "tests/support/vector_file.h"
#include "tests/token/cipher_test_support.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/blowfish.h"
#include "token/crypto/block_ciphers.h"
#include "token/crypto/builtin_block_ciphers.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/des_idea.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::Unhex;
using testing::Ragged;
using testing::RunCipher;
using testing::TCipherRun;
namespace alg = asn1::alg;

// One known answer: Cipher is what Plain must give under Key in ECB, and the other way round.
struct TTriple {
  TBytes Key, Plain, Cipher;
};

// A published vector file as text, from the folder a ctest variable names.
std::string ReadPublished(const char* variable, const std::string& relative) {
  const char* root = std::getenv(variable);
  // An empty variable counts as unset, so folder below has a first character to look at. The throw
  // makes a run without its vectors fail instead of passing with nothing checked.
  if (!root || !*root) throw std::runtime_error(std::string(variable) + " is not set; run the tests through ctest");
  std::string folder = root;
#ifdef _WIN32
  // A folder that starts with '/' is a Unix path given to a Windows build, as happens under Wine,
  // where drive Z: stands for the root: "/data/v" becomes "Z:/data/v".
  if (folder[0] == '/') folder = "Z:" + folder;
#endif
  std::ifstream in(folder + "/" + relative);
  if (!in) throw std::runtime_error("cannot read " + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Crypto++'s validation files: one "key plaintext ciphertext" line each.
std::vector<TTriple> ReadValidationFile(const std::string& name) {
  // The variable points at a sibling of TestData, so the path goes up one level first.
  std::istringstream in(ReadPublished("VAT_CRYPTOPP_VECTORS", "../TestData/" + name));
  std::vector<TTriple> triples;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key, plain, cipher;
    // Lines with fewer than three fields, such as blank ones, are passed over without an error.
    // The callers' minimum counts catch a file whose layout no longer fits.
    if (fields >> key >> plain >> cipher) triples.push_back({Unhex(key), Unhex(plain), Unhex(cipher)});
  }
  return triples;
}

// The Camellia designers' files: "K No.001 : 00 11 ...", then "P" and "C"
// lines under each key.
std::vector<TTriple> ReadCamelliaFile(const std::string& name) {
  std::istringstream in(ReadPublished("VAT_CRYPTOGRAPHY_VECTORS", "ciphers/Camellia/" + name));
  std::vector<TTriple> triples;
  // These live outside the loop because a key serves the plaintexts that follow it until the next
  // K line.
  TBytes key, plain;
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(" : ");
    // Data lines have one letter, a space and later " : ", so "K No.001 : 00 11" passes and
    // headings do not. The length test comes first because line[1] needs two characters.
    if (line.size() < 2 || line[1] != ' ' || colon == std::string::npos) continue;
    std::string hex;
    // The data starts three characters after the colon's leading space, past " : ". Dropping
    // spaces and a trailing '\r' leaves plain hex, "00 11" giving "0011", so files with Windows
    // line ends read the same.
    for (char ch : line.substr(colon + 3))
      if (ch != ' ' && ch != '\r') hex += ch;
    if (line[0] == 'K') key = Unhex(hex);
    if (line[0] == 'P') plain = Unhex(hex);
    // Only a C line completes a triple, so it must come after its K and P lines.
    if (line[0] == 'C') triples.push_back({key, plain, Unhex(hex)});
  }
  return triples;
}

// Both directions through the provider in ECB, whole and fed byte by byte.
void CheckEcb(std::int32_t code, const TTriple& t, const std::string& what) {
  // ECB needs no vector, so the last field stays empty. Encryption gets its input in one piece and
  // decryption gets one byte per call, which makes the cipher collect partial blocks itself.
  const TCipherRun run{code, mode::ECB, t.Key, {}};
  EXPECT_EQ(Hex(*RunCipher(run, true, t.Plain)), Hex(t.Cipher)) << what << " " << Hex(t.Key);
  EXPECT_EQ(Hex(*RunCipher(run, false, t.Cipher, {1})), Hex(t.Plain)) << what << " " << Hex(t.Key);
}

TEST(BlockCipher, TwofishMatchesPublishedVectors) {
  const auto triples = ReadValidationFile("twofishv.dat");
  // ASSERT stops the test here, because front() below needs at least one triple.
  ASSERT_GE(triples.size(), 9u);
  for (const auto& t : triples) CheckEcb(alg::Twofish, t, "twofish");
  // The fixed-size codes take only their own key length.
  const TTriple& first = triples.front();
  CheckEcb(alg::Twofish128, first, "twofish-128");
  // The first key has 16 bytes: the 128-bit code takes it and the 192-bit code must throw,
  // although plain Twofish accepts both lengths.
  EXPECT_THROW(RunCipher({alg::Twofish192, mode::ECB, first.Key, {}}, true, first.Plain), EBuiltInSymmetricCryptoError);
}

TEST(BlockCipher, SerpentMatchesPublishedVectors) {
  const auto triples = ReadValidationFile("serpentv.dat");
  ASSERT_GE(triples.size(), 12u);
  for (const auto& t : triples) CheckEcb(alg::Serpent, t, "serpent");
  const std::int32_t codes[] = {alg::Serpent128, alg::Serpent192, alg::Serpent256};
  // Maps the key length to an index: 16 / 8 - 2 = 0, 24 / 8 - 2 = 1 and 32 / 8 - 2 = 2. A key of
  // another length in the file would index outside the array.
  for (const auto& t : triples) CheckEcb(codes[t.Key.size() / 8 - 2], t, "serpent by size");
}

TEST(BlockCipher, SerpentCutsLongKeysAndPadsShortOnes) {
  TBytes key(40);
  // Neighbouring bytes differ and bytes 32 to 39 are not zero, so a schedule that took them in
  // would not equal the cut one.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  TSerpentSchedule longer, cut;
  SerpentExpandKey(key, longer);
  SerpentExpandKey(std::span(key).first(32), cut);
  EXPECT_EQ(longer.K, cut.K);
  // A 16-byte key is padded with 0x01 and zeros, so it is not the 32-byte key
  // it starts.
  TBytes padded(32);
  // Builds the padding by hand: 16 key bytes, one 01, then 15 zeros. It needs its own buffer
  // because byte 16 of key is 16 * 7 + 1 = 113, not 1.
  std::copy_n(key.begin(), 16, padded.begin());
  padded[16] = 1;
  TSerpentSchedule shortKey, paddedKey;
  SerpentExpandKey(std::span(key).first(16), shortKey);
  SerpentExpandKey(padded, paddedKey);
  EXPECT_EQ(shortKey.K, paddedKey.K);
}

// The key is repeated over the 72 bytes of the P-array; what lies beyond
// them has no effect, and every byte up to them has.
TEST(BlockCipher, BlowfishReadsTheFirst72KeyBytes) {
  TBytes key(73);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 5 + 3);
  // Expands the first length bytes of the one key, so the schedules differ only through the length
  // they were given.
  const auto schedule = [&](std::size_t length) {
    auto s = std::make_unique<TBlowfishSchedule>();
    BlowfishInit(*s, std::span(key).first(length));
    return s;
  };
  // 72 bytes fill the 18 words of the P-array exactly. With 71 the key wraps one byte early, so
  // the last place gets key[0] = 3 instead of key[71] = 102, and P must differ; byte 73 has no
  // place to go.
  const auto full = schedule(73), first72 = schedule(72), first71 = schedule(71);
  EXPECT_EQ(full->P, first72->P);
  EXPECT_EQ(full->S, first72->S);
  EXPECT_NE(first72->P, first71->P);
}

TEST(BlockCipher, CamelliaMatchesPublishedVectors) {
  std::size_t checked = 0;
  const std::int32_t codes[] = {alg::Camellia128, alg::Camellia192, alg::Camellia256};
  for (const char* file : {"camellia-128-ecb.txt", "camellia-192-ecb.txt", "camellia-256-ecb.txt"}) {
    const auto triples = ReadCamelliaFile(file);
    for (std::size_t i = 0; i < triples.size(); ++i) {
      const auto& t = triples[i];
      // Out of five triples one runs under the general code and one under the code for its key
      // size, which keeps the long files quick. The total below counts the triples read, not the
      // ones run.
      if (i % 5 == 0) CheckEcb(alg::Camellia, t, file);
      if (i % 5 == 1) CheckEcb(codes[t.Key.size() / 8 - 2], t, file);
    }
    checked += triples.size();
  }
  EXPECT_GT(checked, 1000u);
  // RFC 3713 appendix A.
  const TBytes plain = Unhex("0123456789abcdeffedcba9876543210");
  // This example uses the same 16 bytes as key and as plaintext; the two after it lengthen the key
  // and keep the plaintext.
  CheckEcb(alg::Camellia, {plain, plain, Unhex("67673138549669730857065648eabe43")}, "rfc");
  CheckEcb(
      alg::Camellia,
      {Unhex("0123456789abcdeffedcba98765432100011223344556677"), plain, Unhex("b4993401b3e996f84ee5cee7d79b09b9")},
      "rfc");
  CheckEcb(alg::Camellia,
           {Unhex("0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff"), plain,
            Unhex("9acc237dff16d76c20ef7c919e3a7509")},
           "rfc");
  int chained = 0;
  for (const auto& record : test_support::ReadVectorFile("ciphers/Camellia/camellia-cbc.txt")) {
    const TCipherRun run{alg::Camellia, mode::CBC, record.Bytes("KEY"), record.Bytes("IV")};
    // Only a DECRYPT section reverses the direction, and input and expected output swap with it.
    // The ragged pieces make the chaining carry over between calls.
    const bool encrypt = record.Section != "DECRYPT";
    const TBytes input = record.Bytes(encrypt ? "PLAINTEXT" : "CIPHERTEXT");
    EXPECT_EQ(Hex(*RunCipher(run, encrypt, input, Ragged())), Hex(record.Bytes(encrypt ? "CIPHERTEXT" : "PLAINTEXT")))
        << record.Text("COUNT");
    ++chained;
  }
  EXPECT_GT(chained, 2);
  TCamelliaSchedule schedule;
  // A marker: 20 bytes is no Camellia key length, so both expansions must return false and leave
  // the schedule untouched, with 42 still in place.
  schedule.K[0] = 42;
  EXPECT_FALSE(CamelliaExpandKey(TBytes(20, 1), schedule));
  EXPECT_FALSE(CamelliaExpandDecryptionKey(TBytes(20, 1), schedule));
  EXPECT_EQ(schedule.K[0], 42u);
}

TEST(BlockCipher, SeedMatchesRfc4269AndCfbVectors) {
  int checked = 0;
  for (const auto& record : test_support::ReadVectorFile("ciphers/SEED/rfc-4269.txt")) {
    CheckEcb(alg::SEED, {record.Bytes("KEY"), record.Bytes("PLAINTEXT"), record.Bytes("CIPHERTEXT")}, "seed");
    ++checked;
  }
  // The count goes on into the CFB loop, so the later check for more than 4 proves that the second
  // file gave records too.
  EXPECT_EQ(checked, 4);
  for (const auto& record : test_support::ReadVectorFile("ciphers/SEED/seed-cfb.txt")) {
    const TCipherRun run{alg::SEED, mode::CFB, record.Bytes("KEY"), record.Bytes("IV")};
    const TBytes plain = record.Bytes("PLAINTEXT"), cipher = record.Bytes("CIPHERTEXT");
    // Both directions run in ragged pieces, so the CFB state has to carry over in the middle of a
    // block.
    EXPECT_EQ(Hex(*RunCipher(run, true, plain, Ragged())), Hex(cipher)) << record.Text("COUNT");
    EXPECT_EQ(Hex(*RunCipher(run, false, cipher, Ragged())), Hex(plain)) << record.Text("COUNT");
    ++checked;
  }
  EXPECT_GT(checked, 4);
}

// Every mode of the base, fed in ragged pieces, equals one call and comes
// back; ECB and CBC also through padding.
TEST(BlockCipher, EveryModeSplitEqualsOneCall) {
  // 203 = 12 * 16 + 11, so the message ends in a partial block: ECB and CBC have to pad it, while
  // the other modes must handle a short tail.
  TBytes message(203);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 31 + 5);
  const TBytes key = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const TBytes iv = Unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  struct TCase {
    std::int32_t Code;
    std::size_t KeyBytes;
  };
  for (const TCase c : {TCase{alg::Twofish, 24}, TCase{alg::Serpent, 32}, TCase{alg::SEED, 16},
                        TCase{alg::Camellia, 24}, TCase{alg::Camellia128, 16}})
    for (const std::int32_t providerMode : {mode::ECB, mode::CBC, mode::CTR, mode::CFB, mode::GCM}) {
      const TBytes k(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(c.KeyBytes));
      // Only ECB and CBC work on whole blocks and so ask for padding. GCM is left out of vector
      // because its 12-byte nonce travels in the parameters, together with a tag size of 16.
      const bool blockMode = providerMode == mode::ECB || providerMode == mode::CBC;
      const bool vector = providerMode != mode::ECB && providerMode != mode::GCM;
      TCipherRun run{c.Code, providerMode, k, vector ? iv : TBytes{}, blockMode ? 1 : 0};
      if (providerMode == mode::GCM) {
        AddProp(run.Params, prop::AEADNonceProp, Unhex("0102030405060708090a0b0c"));
        AddProp(run.Params, prop::AEADTagSizeProp, IntegerValue(16));
      }
      const std::string what = std::to_string(c.Code) + " mode " + std::to_string(providerMode);
      // The result of one call is the reference for the ragged run. Decrypting it must give back
      // the message without its padding.
      const TBytes whole = *RunCipher(run, true, message);
      EXPECT_EQ(Hex(*RunCipher(run, true, message, Ragged())), Hex(whole)) << what;
      EXPECT_EQ(*RunCipher(run, false, whole, Ragged()), message) << what;
      // Without this a cipher that copies its input would pass both checks above.
      EXPECT_NE(TBytes(whole.begin(), whole.begin() + 16), TBytes(message.begin(), message.begin() + 16)) << what;
    }
}

TEST(BlockCipher, FactoryAndKeyChecks) {
  TBuiltInSymmetricCryptoFactory factory;
  // The start value -1 keeps an output that was never written from passing for the 0 that the
  // first case expects.
  std::int32_t keyLength = -1, blockLength = -1;
  struct TDefaults {
    std::int32_t Code, Key, Block;
  };
  // A Key of 0 is expected for the general codes, which fix no key length. The sized codes report
  // theirs, such as 24 for Twofish192, and SEED has just one, 16.
  for (const TDefaults d :
       {TDefaults{alg::Twofish, 0, 16}, TDefaults{alg::Twofish192, 24, 16}, TDefaults{alg::Serpent, 0, 16},
        TDefaults{alg::Serpent128, 16, 16}, TDefaults{alg::Serpent256, 32, 16}, TDefaults{alg::SEED, 16, 16},
        TDefaults{alg::Camellia, 0, 16}, TDefaults{alg::Camellia192, 24, 16}}) {
    ASSERT_TRUE(factory.GetDefaultKeyAndBlockLengths(d.Code, keyLength, blockLength)) << d.Code;
    EXPECT_EQ(keyLength, d.Key) << d.Code;
    EXPECT_EQ(blockLength, d.Block) << d.Code;
    // Mode 0 leaves the choice to the class, which must settle on CBC.
    const auto cipher = factory.CreateInstance(d.Code, 0);
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(cipher->Mode(), builtin_mode::CBC);
    EXPECT_EQ(cipher->BlockSize(), 16);
  }
  // Wrong key lengths and vectors are refused before any work.
  EXPECT_THROW(RunCipher({alg::Twofish, mode::ECB, TBytes(20, 1), {}}, true, TBytes(16)), EBuiltInSymmetricCryptoError);
  // The 16-byte key is fine here, so the throw has to come from the vector, which is half a block
  // long.
  EXPECT_THROW(RunCipher({alg::Serpent, mode::CBC, TBytes(16, 1), TBytes(8)}, true, TBytes(16)),
               EBuiltInSymmetricCryptoError);
  EXPECT_THROW(RunCipher({alg::SEED, mode::ECB, TBytes(24, 1), {}}, true, TBytes(16)), EBuiltInSymmetricCryptoError);
  EXPECT_THROW(RunCipher({alg::SEED, mode::CBC, TBytes(16, 1), TBytes(8)}, true, TBytes(16)),
               EBuiltInSymmetricCryptoError);
  // A class refuses the code of another cipher even when it is built directly, without the
  // factory.
  EXPECT_THROW(TBuiltInSEEDSymmetricCrypto(alg::Serpent, 0), EBuiltInSymmetricCryptoError);
  // The provider finds them by identifier too.
  auto& provider = TBuiltInCryptoProvider::Instance();
  for (const char* oid :
       {"1.3.6.1.4.1.11591.13.2.2", "1.2.392.200011.61.1.1.1.4", "1.2.410.200004.1.4", "1.2.840.113533.7.66.10"})
    EXPECT_TRUE(provider.IsAlgorithmSupportedByOID(asn1::OidFromText(oid), {}, 0)) << oid;
}

// A factory makes only what it registered: IDEA comes with the extended one,
// and a subclass that registers its own classes answers for those alone.
TEST(BlockCipher, FactoriesMakeTheClassesTheyRegistered) {
  struct TStreamOnlyFactory : TBuiltInSymmetricCryptoFactory {
    // The tag selects the base constructor that registers nothing. The override is then called
    // from here, since a base constructor can't reach a derived class's virtual method.
    TStreamOnlyFactory() : TBuiltInSymmetricCryptoFactory(TNoClasses{}) {
      TStreamOnlyFactory::RegisterDefaultClasses();
    }
    void RegisterDefaultClasses() override {
      RegisterClass(TSymmetricCryptoClass::Of<TBuiltInRC4SymmetricCrypto>(true));
    }
  };
  const TBuiltInSymmetricCryptoFactory plain;
  const TBuiltInExtendedSymmetricCryptoFactory extended;
  const TStreamOnlyFactory streamOnly;
  // A code that was not registered gives a null pointer, not an exception, so callers have to test
  // the result.
  EXPECT_EQ(plain.CreateInstance(alg::IDEA, builtin_mode::CBC), nullptr);
  // The temporary owner lives until the comparison is done, so the raw pointer from get() is still
  // valid inside it.
  EXPECT_NE(dynamic_cast<TBuiltInIDEASymmetricCrypto*>(extended.CreateInstance(alg::IDEA, builtin_mode::CBC).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TBuiltIn3DESSymmetricCrypto*>(plain.CreateInstance(alg::TripleDES, builtin_mode::CBC).get()),
            nullptr);
  EXPECT_FALSE(streamOnly.IsAlgorithmSupported(alg::AES128));
  EXPECT_NE(streamOnly.CreateInstance(alg::RC4, builtin_mode::None), nullptr);
  EXPECT_TRUE(TBuiltInSymmetricCryptoFactory::IsStreamCipher(alg::RC4));
  EXPECT_FALSE(TBuiltInSymmetricCryptoFactory::IsStreamCipher(alg::IDEA));
}

// FIPS 197 appendix C through the fixed-size names, on block words.
TEST(BlockCipher, AesBySizeMatchesFips197AppendixC) {
  const TBytes plain = Unhex("00112233445566778899aabbccddeeff");
  const TBytes key = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const auto words = [](const TBytes& bytes) {
    std::array<std::uint32_t, 4> w{};
    // Packs the bytes little-endian: 00 11 22 33 becomes the word 0x33221100. The bytes lambda
    // below undoes this with the same shifts.
    for (std::size_t i = 0; i < 16; ++i) w[i / 4] |= std::uint32_t{bytes[i]} << (8 * (i % 4));
    return w;
  };
  const auto bytes = [](const std::array<std::uint32_t, 4>& w) {
    TBytes b(16);
    for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(w[i / 4] >> (8 * (i % 4)));
    return Hex(b);
  };
  // The order matters: prepare turns the schedule into its decryption form in place, so encryption
  // has to run before it. For the same reason s128 is expanded again before the byte interface is
  // tried further down.
  const auto check = [&](auto& schedule, auto expand, auto encrypt, auto prepare, auto decrypt, std::size_t size,
                         const char* expected) {
    expand(std::span(key).first(size), schedule);
    auto block = words(plain);
    encrypt(block.data(), schedule);
    EXPECT_EQ(bytes(block), expected) << size;
    prepare(schedule);
    // Decryption starts from the block that encrypt overwrote, so getting the plaintext back
    // covers the round trip.
    decrypt(block.data(), schedule);
    EXPECT_EQ(bytes(block), Hex(plain)) << size;
  };
  ::crypto::TAesSchedule128 s128;
  ::crypto::TAesSchedule192 s192;
  ::crypto::TAesSchedule256 s256;
  // The 128-bit expansion wants a span of fixed size, while check passes one whose size is known
  // only at run time; the lambda converts it. The word template is needed because the type of k
  // depends on the call.
  check(
      s128, [](auto k, auto& s) { ::crypto::AESExpandKey128(k.template first<16>(), s); }, ::crypto::AESEncrypt128,
      ::crypto::AESPrepareDecryption128, ::crypto::AESDecrypt128, 16, "69c4e0d86a7b0430d8cdb78070b4c55a");
  check(
      s192, [](auto k, auto& s) { ::crypto::AESExpandKey192(k.template first<24>(), s); }, ::crypto::AESEncrypt192,
      ::crypto::AESPrepareDecryption192, ::crypto::AESDecrypt192, 24, "dda97ca4864cdfe06eaf70a0ec0d7191");
  check(
      s256, [](auto k, auto& s) { ::crypto::AESExpandKey256(k.template first<32>(), s); }, ::crypto::AESEncrypt256,
      ::crypto::AESPrepareDecryption256, ::crypto::AESDecrypt256, 32, "8ea2b7ca516745bfeafc49904b496089");
  ::crypto::AESExpandKey128(std::span(key).first<16>(), s128);
  // Byte arrays go in and come out here, so no word packing is needed and the result must equal
  // the one above.
  std::array<std::uint8_t, 16> in{}, out{};
  std::copy(plain.begin(), plain.end(), in.begin());
  ::crypto::AESEncryptBytes128(in, s128, out);
  EXPECT_EQ(Hex(TBytes(out.begin(), out.end())), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(BlockCipher, ConstructorsByIdentifier) {
  using asn1::OidFromText;
  // Mode is what the constructor gets and ExpectedMode what the cipher reports: None becomes CBC
  // for the block ciphers and stays None for RC4. KeySize is 0 where the identifier fixes no
  // length. Kept tells whether AlgorithmOID gives the identifier back, as all but Serpent do here.
  struct TCase {
    std::function<std::unique_ptr<TBuiltInSymmetricCrypto>(const TBytes&, std::int32_t)> Make;
    const char* Oid;
    std::int32_t Mode, ExpectedMode, KeySize;
    bool Kept;
  };
  // The argument only carries a type: it is a null pointer that is never dereferenced. The inner
  // lambda uses tag inside decltype alone, so it needs no capture and stays valid after make
  // returns.
  const auto make = [](auto* tag) {
    return [](const TBytes& oid, std::int32_t m) -> std::unique_ptr<TBuiltInSymmetricCrypto> {
      return std::make_unique<std::remove_pointer_t<decltype(tag)>>(std::span<const std::uint8_t>(oid), m);
    };
  };
  const std::int32_t cbc = builtin_mode::CBC, none = builtin_mode::None;
  const TCase cases[] = {
      {make((TBuiltInAESSymmetricCrypto*)nullptr), "2.16.840.1.101.3.4.1.22", none, cbc, 24, true},
      {make((TBuiltInAESSymmetricCrypto*)nullptr), "2.16.840.1.101.3.4.1.42", cbc, cbc, 32, true},
      {make((TBuiltInBlowfishSymmetricCrypto*)nullptr), "1.3.6.1.4.1.3029.1.1.2", none, cbc, 16, true},
      {make((TBuiltInRC2SymmetricCrypto*)nullptr), "1.2.840.113549.3.2", cbc, cbc, 0, true},
      {make((TBuiltInRC4SymmetricCrypto*)nullptr), "1.2.840.113549.3.4", none, none, 0, true},
      {make((TBuiltIn3DESSymmetricCrypto*)nullptr), "1.2.840.113549.3.7", none, cbc, 24, true},
      {make((TBuiltInDESSymmetricCrypto*)nullptr), "1.3.14.3.2.7", none, cbc, 8, true},
      {make((TBuiltInSEEDSymmetricCrypto*)nullptr), "1.2.410.200004.1.4", none, cbc, 16, true},
      {make((TBuiltInCamelliaSymmetricCrypto*)nullptr), "1.2.392.200011.61.1.1.1.3", none, cbc, 24, true},
      {make((TBuiltInSerpentSymmetricCrypto*)nullptr), "1.3.6.1.4.1.11591.13.2.42", none, cbc, 32, false},
      {make((TBuiltInGOST28147SymmetricCrypto*)nullptr), "1.2.643.2.2.21", builtin_mode::CFB, builtin_mode::CFB, 32,
       true},
  };
  for (const auto& c : cases) {
    const auto cipher = c.Make(OidFromText(c.Oid), c.Mode);
    EXPECT_EQ(cipher->Mode(), c.ExpectedMode) << c.Oid;
    EXPECT_EQ(cipher->KeySize(), c.KeySize) << c.Oid;
    EXPECT_EQ(cipher->AlgorithmOID(), c.Kept ? c.Oid : "") << c.Oid;
    // Another identifier, or a mode the constructor doesn't take.
    try {
      // Reaching the next line means nothing was thrown, which counts as a failure. The message
      // must name the refused identifier in dotted form, not as its encoded bytes.
      c.Make(OidFromText("1.2.3.4"), c.Mode);
      ADD_FAILURE() << c.Oid;
    } catch (const EBuiltInSymmetricCryptoError& error) {
      EXPECT_STREQ(error.what(), "Unsupported algorithm (1.2.3.4)");
    }
    // The one CFB case is left out; the others, the stream cipher RC4 included, must refuse ECB
    // even with a correct identifier.
    if (c.ExpectedMode != builtin_mode::CFB) {
      EXPECT_THROW(c.Make(OidFromText(c.Oid), builtin_mode::ECB), EBuiltInSymmetricCryptoError) << c.Oid;
    }
  }
  const TBytes rabbit{0x00};
  EXPECT_EQ(TBuiltInRabbitSymmetricCrypto(rabbit, 0).KeySize(), 16);
  EXPECT_THROW(TBuiltInTwofishSymmetricCrypto(OidFromText("1.3.6.1.4.1.25258.3.3"), 0), EBuiltInSymmetricCryptoError);
  EXPECT_EQ(TBuiltInIdentitySymmetricCrypto(OidFromText("1.2.3.4"), 0).BlockSize(), 1);
}

}  // namespace
}  // namespace token::crypto

namespace token::crypto {
namespace {

// The 8-byte transforms on block words: L is bytes 0..3, R bytes 4..7, both
// little-endian, so the words must be loaded and stored that way to give the
// standard's bytes.
std::pair<std::uint32_t, std::uint32_t> Words(const TBytes& block) {
  // The lowest address gives the lowest bits: 01 23 45 67 becomes 0x67452301. Each byte is widened
  // before its shift, so the top byte can't run into the sign bit of an int.
  auto word = [&](std::size_t at) {
    return std::uint32_t{block[at]} | (std::uint32_t{block[at + 1]} << 8) | (std::uint32_t{block[at + 2]} << 16) |
           (std::uint32_t{block[at + 3]} << 24);
  };
  return {word(0), word(4)};
}

// Undoes Words: byte i of each half comes from bits 8 * i and up, and the cast drops the rest.
TBytes Bytes(std::uint32_t l, std::uint32_t r) {
  TBytes out(8);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(l >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(r >> (8 * i));
  }
  return out;
}

// Returns a view, not a copy, so key has to outlive it and must hold at least at + 8 bytes.
std::span<const std::uint8_t, 8> Key8(const TBytes& key, std::size_t at = 0) {
  return std::span<const std::uint8_t, 8>(key.data() + at, 8);
}

TEST(BlockCipher, DesAndTripleDesPrimitivesMatchPublishedExamples) {
  // FIPS 46-3 worked example.
  {
    const TBytes key = Unhex("133457799BBCDFF1");
    TDESSchedule encrypt, decrypt;
    DESExpandKey(Key8(key), encrypt);
    // DES runs the same rounds both ways, so DESCrypt serves for both and the schedule alone
    // decides the direction.
    DESExpandDecryptionKey(Key8(key), decrypt);
    auto [l, r] = Words(Unhex("0123456789ABCDEF"));
    DESCrypt(l, r, encrypt);
    EXPECT_EQ(Hex(Bytes(l, r)), "85e813540f0ab405");
    // l and r were changed in place, so this call takes the ciphertext from above as its input.
    DESCrypt(l, r, decrypt);
    EXPECT_EQ(Hex(Bytes(l, r)), "0123456789abcdef");
  }
  // SP 800-67 example: three blocks, E(K1) D(K2) E(K3) and back.
  const TBytes key = Unhex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  // Each key gets both schedules because the triple form mixes directions: encryption needs d[1]
  // in the middle, and decryption needs e[1].
  std::array<TDESSchedule, 3> e, d;
  for (std::size_t i = 0; i < 3; ++i) {
    DESExpandKey(Key8(key, 8 * i), e[i]);
    DESExpandDecryptionKey(Key8(key, 8 * i), d[i]);
  }
  // 24 characters make three blocks of 8. The odd spelling belongs to the example; correcting it
  // would change the ciphertext.
  const std::string plain = "The qufck brown fox jump";
  const char* expected[] = {"a826fd8ce53b855f", "cce21c8112256fe6", "68d5c05dd9b6b900"};
  for (std::size_t b = 0; b < 3; ++b) {
    auto [l, r] = Words(TBytes(plain.begin() + 8 * b, plain.begin() + 8 * b + 8));
    TripleDESCrypt(l, r, e[0], d[1], e[2]);
    EXPECT_EQ(Hex(Bytes(l, r)), expected[b]);
    // Undoes the steps last to first, so the keys come in the order 3, 2, 1 with each direction
    // flipped.
    TripleDESCrypt(l, r, d[2], e[1], d[0]);
    EXPECT_EQ(Bytes(l, r), TBytes(plain.begin() + 8 * b, plain.begin() + 8 * b + 8));
  }
}

TEST(BlockCipher, IdeaPrimitivesMatchTheReferenceVector) {
  const TBytes key = Unhex("00010002000300040005000600070008");
  TIDEASchedule encrypt, decrypt;
  IDEAExpandKey(std::span<const std::uint8_t, 16>(key.data(), 16), encrypt);
  // The decryption schedule is derived from the finished encryption schedule, not from the key, so
  // the expansion must come first.
  IDEAInvertKey(encrypt, decrypt);
  // Words loads this as 0x01000000 and 0x03000200; IDEACrypt takes its halves in this
  // little-endian form, like the DES functions.
  auto [l, r] = Words(Unhex("0000000100020003"));
  IDEACrypt(l, r, encrypt);
  EXPECT_EQ(Hex(Bytes(l, r)), "11fbed2b01986de5");
  IDEACrypt(l, r, decrypt);
  EXPECT_EQ(Hex(Bytes(l, r)), "0000000100020003");
}

}  // namespace
}  // namespace token::crypto
