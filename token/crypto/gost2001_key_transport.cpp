/*
 * Wraps and unwraps a 32-byte content key between an ephemeral key pair and a recipient's key.
 * Gost2001KeyEncryptionKey multiplies a point by a private scalar and the UKM and hashes the
 * result; Encrypt passes the ephemeral scalar and the recipient's point, Decrypt the recipient's
 * scalar and the ephemeral point. Both reach the same key, since UKM * e * (d * G) equals UKM * d
 * * (e * G). Encrypt leaves UKM, EphemeralKey and CEKMAC in the operation, and Decrypt needs the
 * same three values set.
 */
#include "token/crypto/gost2001_key_transport.h"

#include <string>

#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/gost28147.h"
#include "token/crypto/hash_facility.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

constexpr std::size_t CoordinateSize = 32, UKMSize = 8, MACSize = 4, ContentKeySize = 32;

[[noreturn]] void Failed(const char* what) { throw EBuiltInCryptoProviderError(what); }

// Owners of libgcrypt's curve objects.
struct TEcContext {
  gcry_ctx_t Handle = nullptr;
  ~TEcContext() { gcry_ctx_release(Handle); }
};
struct TPoint {
  gcry_mpi_point_t Handle = gcry_mpi_point_new(0);
  ~TPoint() { gcry_mpi_point_release(Handle); }
};

// 04 || x || y from the little-endian transport form, and back.
TBytes PointFromTransport(std::span<const std::uint8_t> xy) {
  TBytes point{0x04};
  // xy must be 64 bytes, which Decrypt checks beforehand. Each half is reversed on its own, so x
  // fills bytes 1 to 32 of the point and y bytes 33 to 64.
  const TBytes x = Reversed(xy.first(CoordinateSize)), y = Reversed(xy.subspan(CoordinateSize));
  point.insert(point.end(), x.begin(), x.end());
  point.insert(point.end(), y.begin(), y.end());
  return point;
}

TBytes TransportFromPoint(std::span<const std::uint8_t> point) {
  const std::size_t half = (point.size() - 1) / 2;
  // Padding comes before the reversal: a 31-byte x gets its zero in front and, once reversed, has
  // it as the last byte.
  TBytes xy = Reversed(PaddedTo(point.subspan(1, half), CoordinateSize));
  const TBytes y = Reversed(PaddedTo(point.subspan(1 + half), CoordinateSize));
  xy.insert(xy.end(), y.begin(), y.end());
  return xy;
}

}  // namespace

TBytes Gost2001KeyEncryptionKey(const std::string& curve, std::span<const std::uint8_t> privateScalar,
                                std::span<const std::uint8_t> peerPoint, std::span<const std::uint8_t> ukm) {
  EnsureGcrypt();
  const std::size_t half = (peerPoint.size() - 1) / 2;
  // An odd size of at least 3 splits evenly after the 04: 65 bytes give two coordinates of 32.
  if (peerPoint.size() < 3 || peerPoint[0] != 0x04 || peerPoint.size() % 2 == 0) Failed("Invalid public key");
  TEcContext context;
  if (gcry_mpi_ec_new(&context.Handle, nullptr, curve.c_str())) Failed("Unsupported curve");
  const TMpi x(peerPoint.subspan(1, half)), y(peerPoint.subspan(1 + half)), one(TBytes{1});
  TPoint peer, shared;
  gcry_mpi_point_set(peer.Handle, x.Get(), y.Get(), one.Get());
  if (!gcry_mpi_ec_curve_point(peer.Handle, context.Handle)) Failed("Invalid public key");
  // The UKM is a little-endian number; the curves have cofactor 1.
  gcry_mpi_t order = gcry_mpi_ec_get_mpi("n", context.Handle, 1);
  const TMpi d(privateScalar), u(Reversed(ukm));
  TMpi scalar;
  // Reducing by the order does not change the resulting point, as the order times the point is the
  // point at infinity.
  gcry_mpi_mulm(scalar.Get(), d.Get(), u.Get(), order);
  gcry_mpi_release(order);
  gcry_mpi_ec_mul(shared.Handle, scalar.Get(), peer.Handle, context.Handle);
  TMpi sx, sy;
  // Fails for the point at infinity, which has no affine form; a scalar that reduces to 0 leads
  // here.
  if (gcry_mpi_ec_get_affine(sx.Get(), sy.Get(), shared.Handle, context.Handle)) Failed("Invalid public key");
  // Bytes() drops leading zeros, so without the padding a short coordinate would make the hash
  // input less than 64 bytes.
  TBytes coordinates = Reversed(PaddedTo(sx.Bytes(), CoordinateSize));
  const TBytes yBytes = Reversed(PaddedTo(sy.Bytes(), CoordinateSize));
  coordinates.insert(coordinates.end(), yBytes.begin(), yBytes.end());
  auto hash = CreateHash(alg::GOST3411);
  hash->Update(coordinates);
  return hash->Final();
}

TBytes TGost2001KeyTransportOperation::Encrypt(std::span<const std::uint8_t> contentKey) const {
  if (!FKey.GetIsPublic()) Failed("Public key not found");
  if (contentKey.size() != ContentKeySize) Failed("Invalid input");
  // The OID text goes into the request with its length in front, because a bare token cannot begin
  // with a digit: 1.2.643.2.2.35.1 becomes 16:1.2.643.2.2.35.1.
  const std::string curve = asn1::OidToText(FKey.Values().Curve);
  // A fresh ephemeral pair on the recipient's curve.
  const std::string request = "(genkey (ecc (curve " + std::to_string(curve.size()) + ":" + curve + ")))";
  TSexp spec, generated;
  if (gcry_sexp_new(spec.Out(), request.data(), request.size(), 1) || gcry_pk_genkey(generated.Out(), spec.Get()))
    Failed("Key generation failed");
  TSexp secret(gcry_sexp_find_token(generated.Get(), "private-key", 0));
  TSexp q(gcry_sexp_find_token(secret.Get(), "q", 0));
  const TBytes ephemeralPoint = q.Data("q"), ephemeralScalar = secret.Number("d");
  if (ephemeralPoint.size() < 3 || ephemeralScalar.empty()) Failed("Key generation failed");
  // A UKM of another length is replaced, not refused. The drawn value stays in UKM, so a further
  // Encrypt on this object uses it again.
  if (UKM.size() != UKMSize) UKM = platform::RandomBytes(UKMSize);
  const TBytes kek = Gost2001KeyEncryptionKey(curve, ephemeralScalar, FKey.Values().Y, UKM);
  const auto wrapped = CryptoProWrapKey(UKM, contentKey, kek);
  if (!wrapped) Failed("Encryption failed");
  EphemeralKey = TransportFromPoint(ephemeralPoint);
  CEKMAC = wrapped->Mac;
  return wrapped->EncryptedKey;
}

TBytes TGost2001KeyTransportOperation::Decrypt(std::span<const std::uint8_t> wrapped) const {
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  // The lengths are tested before PointFromTransport splits the ephemeral key. A wrong length and
  // a MAC mismatch raise the same message.
  if (UKM.size() != UKMSize || EphemeralKey.size() != 2 * CoordinateSize || CEKMAC.size() != MACSize ||
      wrapped.size() != ContentKeySize)
    Failed("Decryption failed");
  const TBytes kek = Gost2001KeyEncryptionKey(asn1::OidToText(FKey.Values().Curve), FKey.Values().X,
                                              PointFromTransport(EphemeralKey), UKM);
  auto contentKey = CryptoProUnwrapKey(UKM, wrapped, kek, CEKMAC);
  if (!contentKey) Failed("Decryption failed");
  return std::move(*contentKey);
}

TBytes TGost2001KeyTransportOperation::Sign(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }
std::int32_t TGost2001KeyTransportOperation::Verify(std::span<const std::uint8_t>) const {
  Failed("Unsupported operation");
}

}  // namespace token::crypto
