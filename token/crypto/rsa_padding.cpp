/*
 * Builds and checks the padded blocks of the RSA encryption and signature schemes; the modular
 * arithmetic itself happens elsewhere. Encoders take their randomness from a callback, and OAEP
 * and PSS both draw their masks from Mgf1. The two encryption decoders collect their verdict in a
 * mask, cut out the message with TailFrom whatever the verdict is, and branch on it only at the
 * end. Signature blocks are handled with ordinary branches. No state survives a call.
 */
#include "token/crypto/rsa_padding.h"

#include <stdexcept>

#include "token/crypto/hash_facility.h"

namespace token::crypto::rsa_padding {
namespace {

// Masks of all ones or all zeros, computed without branches.
using TMask = std::uint32_t;

// For a non-zero value, either it or its negation has the top bit set, so the shift gives 1 and
// the result is 0. For 0 the shift gives 0, and 0 - 1 wraps to all ones.
TMask IsZero(std::uint32_t value) { return ((value | (0u - value)) >> 31) - 1u; }
TMask Equal(std::uint32_t a, std::uint32_t b) { return IsZero(a ^ b); }
// a < b for values below 2^31.
TMask Less(std::uint32_t a, std::uint32_t b) { return 0u - ((a - b) >> 31); }
// The mask must be all ones or all zeros; anything between would mix the bits of a and b.
std::uint32_t Select(TMask mask, std::uint32_t a, std::uint32_t b) { return (mask & a) | (~mask & b); }

TBytes Hash(std::int32_t algorithm, std::span<const std::uint8_t> data) {
  auto hash = CreateHash(algorithm);
  hash->Update(data);
  return hash->Final();
}

// Digest length in bytes, asked of a freshly created hash object.
std::size_t HashLength(std::int32_t algorithm) {
  return static_cast<std::size_t>(CreateHash(algorithm)->DigestBits() / 8);
}

// Equality of two equally long byte strings, in time that depends only on
// their length.
TMask SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Differences are gathered over the full length instead of stopping at the first one. The spans
  // must be equally long, as only a's size is used.
  std::uint32_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint32_t>(a[i] ^ b[i]);
  return IsZero(difference);
}

// The bytes of the block from `start` (at least `smallest`) on. The bytes
// are moved into place by a shift of one power of two after another, each
// step reading every byte, so that no memory access depends on `start`.
TBytes TailFrom(std::span<const std::uint8_t> block, std::uint32_t start, std::size_t smallest) {
  // Cutting at smallest is no secret: it is the earliest place a message can start in any valid
  // block.
  TBytes work(block.begin() + static_cast<std::ptrdiff_t>(smallest), block.end());
  const std::size_t width = work.size();
  const std::uint32_t shift = start - static_cast<std::uint32_t>(smallest);
  // The shift is at most width, so the steps up to width cover each of its bits.
  for (std::size_t step = 1; step <= width; step <<= 1) {
    // A shift of 5 moves the bytes by 1 in the first round, leaves them in place at step 2, and
    // moves them by 4 in the third.
    const TMask take = ~IsZero(shift & static_cast<std::uint32_t>(step));
    // Going upwards lets the move work in place: work[i + step] is read before its own turn to be
    // overwritten.
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint32_t moved = i + step < width ? work[i + step] : 0;
      work[i] = static_cast<std::uint8_t>(Select(take, moved, work[i]));
    }
  }
  work.resize(width - shift);
  return work;
}

// Zeros are drawn again one byte at a time, since a zero in the padding would be taken for the
// separator when decoding.
void NonZeroRandom(std::span<std::uint8_t> out, void (*random)(std::span<std::uint8_t>)) {
  random(out);
  for (std::uint8_t& byte : out)
    while (byte == 0) random(std::span<std::uint8_t>(&byte, 1));
}

}  // namespace

// Hashes the seed followed by a four-byte big-endian counter, and joins the digests until there is
// enough. A length of 48 with a 32-byte digest takes two rounds and drops the last 16 bytes.
TBytes Mgf1(std::int32_t hash, std::span<const std::uint8_t> seed, std::size_t length) {
  TBytes mask;
  for (std::uint32_t counter = 0; mask.size() < length; ++counter) {
    auto h = CreateHash(hash);
    h->Update(seed);
    const std::uint8_t c[4] = {static_cast<std::uint8_t>(counter >> 24), static_cast<std::uint8_t>(counter >> 16),
                               static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
    h->Update(c);
    const TBytes part = h->Final();
    mask.insert(mask.end(), part.begin(), part.end());
  }
  mask.resize(length);
  return mask;
}

TBytes EncodeV15Encryption(std::span<const std::uint8_t> message, std::size_t length,
                           void (*random)(std::span<std::uint8_t>)) {
  // length < 11 is tested first, because length - 11 would otherwise wrap around. The 11 bytes are
  // 00, 02, eight padding bytes and the separator.
  if (length < 11 || message.size() > length - 11) throw std::length_error("message too long");
  // The block starts as zeros, which already supplies the leading 00 and the separator.
  TBytes block(length);
  block[1] = 2;
  // With length 256 and a 32-byte message there are 221 padding bytes at 2 to 222, the separator
  // is at 223 and the message starts at 224.
  const std::size_t padding = length - message.size() - 3;
  NonZeroRandom(std::span(block).subspan(2, padding), random);
  std::copy(message.begin(), message.end(), block.begin() + static_cast<std::ptrdiff_t>(3 + padding));
  return block;
}

std::optional<TBytes> DecodeV15Encryption(std::span<const std::uint8_t> block) {
  const std::size_t k = block.size();
  if (k < 11) return std::nullopt;
  TMask good = Equal(block[0], 0) & Equal(block[1], 2);
  // Stays all ones until the first zero byte, so separator keeps that position and zeros inside
  // the message do not change it.
  TMask looking = ~TMask{0};
  std::uint32_t separator = 0;
  for (std::size_t i = 2; i < k; ++i) {
    const TMask zero = IsZero(block[i]);
    separator = Select(looking & zero, static_cast<std::uint32_t>(i), separator);
    looking &= ~zero;
  }
  // A separator, after at least eight padding bytes.
  good &= ~looking & ~Less(separator, 10);
  // On failure the copy still runs, from the last byte.
  const std::uint32_t start = Select(good, separator + 1, static_cast<std::uint32_t>(k));
  // 11 is the smallest valid start: two header bytes, eight of padding and the separator. After a
  // failure start equals k, so the shift is the whole width and the message comes out empty.
  TBytes message = TailFrom(block, start, 11);
  if (!good) return std::nullopt;
  return message;
}

TBytes EncodeOaep(std::span<const std::uint8_t> message, std::size_t length, std::int32_t hash, std::int32_t maskHash,
                  std::span<const std::uint8_t> label, void (*random)(std::span<std::uint8_t>)) {
  const std::size_t h = HashLength(hash);
  // The left test guards the subtraction in the right one against wrapping.
  if (length < 2 * h + 2 || message.size() > length - 2 * h - 2) throw std::length_error("message too long");
  TBytes db = Hash(hash, label);
  // Zeros pad db so that it ends up length - h - 1 bytes long. With length 256, h = 32 and a
  // 32-byte message it grows to 190, then 191 with the 01, then 223 with the message. The length
  // check keeps this resize from cutting the label hash.
  db.resize(length - h - 1 - message.size() - 1, 0);
  db.push_back(1);
  db.insert(db.end(), message.begin(), message.end());
  TBytes seed(h);
  random(seed);
  const TBytes dbMask = Mgf1(maskHash, seed, db.size());
  for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= dbMask[i];
  // The seed is masked with the already masked db. A decoder can therefore recover the seed first
  // and db after it; swapping the two steps would break that.
  const TBytes seedMask = Mgf1(maskHash, db, h);
  for (std::size_t i = 0; i < h; ++i) seed[i] ^= seedMask[i];
  TBytes block{0};
  block.insert(block.end(), seed.begin(), seed.end());
  block.insert(block.end(), db.begin(), db.end());
  return block;
}

std::optional<TBytes> DecodeOaep(std::span<const std::uint8_t> block, std::int32_t hash, std::int32_t maskHash,
                                 std::span<const std::uint8_t> label) {
  const std::size_t k = block.size(), h = HashLength(hash);
  if (k < 2 * h + 2) return std::nullopt;
  TBytes seed(block.begin() + 1, block.begin() + 1 + static_cast<std::ptrdiff_t>(h));
  TBytes db(block.begin() + 1 + static_cast<std::ptrdiff_t>(h), block.end());
  // Undoes the masks in the reverse order of EncodeOaep: the seed mask depends only on the masked
  // db, which is at hand.
  const TBytes seedMask = Mgf1(maskHash, db, h);
  for (std::size_t i = 0; i < h; ++i) seed[i] ^= seedMask[i];
  const TBytes dbMask = Mgf1(maskHash, seed, db.size());
  for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= dbMask[i];
  const TBytes labelHash = Hash(hash, label);
  // The leading byte and the label hash go into one mask, so neither fault causes an early return
  // of its own.
  TMask good = IsZero(block[0]) & SameBytes(std::span(db).first(h), labelHash);
  // After the label hash: zero bytes, then 01, then the message.
  TMask looking = ~TMask{0};
  std::uint32_t separator = 0;
  for (std::size_t i = h; i < db.size(); ++i) {
    const TMask zero = IsZero(db[i]), one = Equal(db[i], 1);
    separator = Select(looking & one, static_cast<std::uint32_t>(i), separator);
    // Before the 01, any byte other than 00 spoils the block; after it, looking is 0 and the
    // message may hold anything.
    good &= ~(looking & ~zero & ~one);
    looking &= ~one;
  }
  good &= ~looking;
  const std::uint32_t start = Select(good, separator + 1, static_cast<std::uint32_t>(db.size()));
  // The earliest message start is h + 1: the label hash, no zero padding, then the 01.
  TBytes message = TailFrom(db, start, h + 1);
  if (!good) return std::nullopt;
  return message;
}

std::optional<TBytes> EncodeV15Signature(std::span<const std::uint8_t> t, std::size_t length) {
  // Leaves room for at least eight FF bytes. With length 256 and a T of 51 bytes there are 202 of
  // them, the 00 is at 204 and T starts at 205.
  if (length < t.size() + 11) return std::nullopt;
  TBytes block(length, 0xFF);
  block[0] = 0;
  block[1] = 1;
  block[length - t.size() - 1] = 0;
  std::copy(t.begin(), t.end(), block.end() - static_cast<std::ptrdiff_t>(t.size()));
  return block;
}

TBytes EncodePss(std::span<const std::uint8_t> digest, std::size_t modulusBits, std::int32_t hash,
                 std::int32_t maskHash, std::size_t saltLength, void (*random)(std::span<std::uint8_t>)) {
  // The encoded message has one bit less than the modulus, which keeps it below it. 2048 bits give
  // k = 256 and emLength = 256; 2049 bits give k = 257 but emLength = 256, hence one extra leading
  // zero byte.
  const std::size_t k = (modulusBits + 7) / 8, emBits = modulusBits - 1, emLength = (emBits + 7) / 8;
  const std::size_t h = HashLength(hash);
  if (digest.size() != h || emLength < h + saltLength + 2) throw std::length_error("key too short");
  TBytes salt(saltLength);
  if (saltLength) random(salt);
  // What gets hashed is eight zero bytes, the message digest and the salt; VerifyPss rebuilds the
  // same sequence.
  TBytes prefixed(8, 0);
  prefixed.insert(prefixed.end(), digest.begin(), digest.end());
  prefixed.insert(prefixed.end(), salt.begin(), salt.end());
  const TBytes hashed = Hash(hash, prefixed);
  TBytes db(emLength - h - 1, 0);
  db[db.size() - saltLength - 1] = 1;
  std::copy(salt.begin(), salt.end(), db.end() - static_cast<std::ptrdiff_t>(saltLength));
  const TBytes mask = Mgf1(maskHash, hashed, db.size());
  for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= mask[i];
  // Clears the bits above emBits: for a 2048-bit modulus the shift is 8 * 256 - 2047 = 1 and the
  // mask 7F. This has to follow the masking, which would set them again.
  db[0] &= static_cast<std::uint8_t>(0xFF >> (8 * emLength - emBits));
  TBytes block(k - emLength, 0);
  block.insert(block.end(), db.begin(), db.end());
  block.insert(block.end(), hashed.begin(), hashed.end());
  block.push_back(0xBC);
  return block;
}

bool VerifyPss(std::span<const std::uint8_t> block, std::span<const std::uint8_t> digest, std::size_t modulusBits,
               std::int32_t hash, std::int32_t maskHash, std::size_t saltLength) {
  const std::size_t k = (modulusBits + 7) / 8, emBits = modulusBits - 1, emLength = (emBits + 7) / 8;
  const std::size_t h = HashLength(hash);
  if (block.size() != k || digest.size() != h || emLength < h + saltLength + 2) return false;
  for (std::size_t i = 0; i < k - emLength; ++i)
    if (block[i] != 0) return false;
  const std::span<const std::uint8_t> em = block.subspan(k - emLength);
  if (em.back() != 0xBC) return false;
  const std::size_t dbLength = emLength - h - 1;
  const std::uint8_t topMask = static_cast<std::uint8_t>(0xFF >> (8 * emLength - emBits));
  // The encoder cleared these bits, so a block that has them set is refused before any unmasking.
  if ((em[0] & ~topMask) != 0) return false;
  const std::span<const std::uint8_t> hashed = em.subspan(dbLength, h);
  TBytes db(em.begin(), em.begin() + static_cast<std::ptrdiff_t>(dbLength));
  const TBytes mask = Mgf1(maskHash, hashed, dbLength);
  for (std::size_t i = 0; i < dbLength; ++i) db[i] ^= mask[i];
  // The XOR has just brought mask bits into the cleared positions; without this the zero check
  // below would fail for good signatures.
  db[0] &= topMask;
  // The salt length is not searched for but must match exactly: with dbLength 223 and a 32-byte
  // salt, the 01 has to be at 190 with only zeros before it.
  const std::size_t one = dbLength - saltLength - 1;
  for (std::size_t i = 0; i < one; ++i)
    if (db[i] != 0) return false;
  if (db[one] != 1) return false;
  TBytes prefixed(8, 0);
  prefixed.insert(prefixed.end(), digest.begin(), digest.end());
  prefixed.insert(prefixed.end(), db.end() - static_cast<std::ptrdiff_t>(saltLength), db.end());
  const TBytes expected = Hash(hash, prefixed);
  return SameBytes(hashed, expected) != 0;
}

}  // namespace token::crypto::rsa_padding
