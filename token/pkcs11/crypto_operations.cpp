// Encryption, signing, verification and hashing of the token provider.
#include <algorithm>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/pkcs11/crypto_context.h"
#include "token/pkcs11/crypto_key.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/crypto_signatures.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/token_properties.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
namespace op = crypto::op;
using crypto::FormatMessage;

// Both codes lead to CKM_ECDSA and to signatures made of two halves, so callers need not tell them
// apart.
bool IsEC(std::int32_t algorithm) { return algorithm == alg::EC || algorithm == alg::ECDSA; }

// The size that the halves of a token's signature follow: q's bits for DSA
// (0 when the key does not know q), the curve's for EC.
std::int32_t SignatureSizeBits(TPKCS11CryptoKey& key, std::int32_t algorithm) {
  // RSA also lands here and gets its modulus size; EC gets the size of its curve.
  if (algorithm != alg::DSA) return key.GetBits();
  // q has a size of its own, separate from what GetBits answers, so it is read as a key property.
  // The empty fallback makes ReadInteger return its default, 0.
  return crypto::ReadInteger(key.GetKeyProp(tokenprop::DSAQBitsProp, {}), 0);
}

// A DigestInfo in DER with one-byte lengths, as PKCS#1 v1.5 signs it.
crypto::TBytes DigestInfo(std::span<const std::uint8_t> oid, std::span<const std::uint8_t> digest) {
  // Builds from the inside out, because each DER header needs the length of what it encloses. With
  // a 9-byte OID and a 32-byte digest, the OID element takes 11 bytes and NULL makes it 13, so the
  // inner header is 30 0D. The octet string adds 34 to those 15 bytes, the outer header is 30 31,
  // and the result has 51 bytes.
  crypto::TBytes algorithm{0x06, static_cast<std::uint8_t>(oid.size())};
  algorithm.insert(algorithm.end(), oid.begin(), oid.end());
  // An explicit NULL as the algorithm parameters. It is part of the signed bytes, so dropping it
  // would change every signature made over this structure.
  algorithm.insert(algorithm.end(), {0x05, 0x00});
  // The list with size() is built before the insertion happens, so the length counts the content
  // without its own two header bytes. One length byte holds in DER up to 127.
  algorithm.insert(algorithm.begin(), {0x30, static_cast<std::uint8_t>(algorithm.size())});
  crypto::TBytes octets{0x04, static_cast<std::uint8_t>(digest.size())};
  octets.insert(octets.end(), digest.begin(), digest.end());
  crypto::TBytes info = algorithm;
  info.insert(info.end(), octets.begin(), octets.end());
  info.insert(info.begin(), {0x30, static_cast<std::uint8_t>(info.size())});
  return info;
}

}  // namespace

// ---- encryption ---------------------------------------------------------------------------

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::EncryptInit(std::int32_t algorithm, std::int32_t mode,
                                                                 crypto::TCustomCryptoKey* key,
                                                                 const crypto::TPropertyList* params,
                                                                 const crypto::TProgressFunc&) {
  // This check also rejects a key of another provider, which is what makes the static_cast below
  // valid. A null key passes it.
  if (!IsOperationSupported(op::Encrypt, algorithm, mode, key, params))
    throw EPKCS11CryptoProviderError("Unsupported operation");
  // The provider's list owns the context from here on and the caller gets a plain pointer, to be
  // given back through ReleaseCryptoContext.
  TPKCS11CryptoContext* context = AddContext(std::make_unique<TPKCS11CryptoContext>(
      *this, TContextOperation::Encrypt, algorithm, mode, static_cast<TPKCS11CryptoKey*>(key), params));
  // A public-key encryption starts on the token at its final step, so that a
  // size query leaves no operation open there.
  if (context->Class() == TContextClass::PublicKey) return context;
  // What remains is started on the token at once. The context is already listed, so a failing
  // start has to take it off the list again, or it would stay there until Deinit.
  try {
    TokenCall([&] {
      RaisePKCS11Error(fnEncryptInit,
                       RequireModule().Call<FnOperationInit>(fnEncryptInit, context->SessionHandle(),
                                                             context->Mechanism(), context->ObjectHandle()));
    });
  } catch (...) {
    // ReleaseCryptoContext takes a reference to a base class pointer and sets it to null, so it
    // needs a variable of exactly that type.
    crypto::TCustomCryptoContext* release = context;
    ReleaseCryptoContext(release);
    throw;
  }
  return context;
}

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::EncryptInitByOID(TSpan oid, TSpan, std::int32_t mode,
                                                                      crypto::TCustomCryptoKey* key,
                                                                      const crypto::TPropertyList* params,
                                                                      const crypto::TProgressFunc& progress) {
  return EncryptInit(asn1::AlgorithmByOID(oid, true), mode, key, params, progress);
}

// A symmetric context passes each piece straight through to the token, while a public-key context
// only gathers input for EncryptFinal. Contexts of other classes leave outputSize as it was.
void TPKCS11CryptoProvider::EncryptUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input,
                                          std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                          const crypto::TPropertyList*, const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  if (token.Class() == TContextClass::Symmetric) {
    // outputSize carries the room on entry and the written length on return; a negative room
    // counts as 0.
    CK_ULONG size = static_cast<CK_ULONG>(std::max(outputSize, 0));
    TokenCall([&] {
      // Cryptoki declares input pointers without const, hence the cast. A null output is passed on
      // as it is, which in Cryptoki asks for the length without consuming the input.
      RaisePKCS11Error(fnEncryptUpdate, RequireModule().Call<FnOneShot>(
                                            fnEncryptUpdate, token.SessionHandle(), const_cast<std::uint8_t*>(input),
                                            static_cast<CK_ULONG>(inputSize), output, &size));
    });
    outputSize = static_cast<std::int32_t>(size);
  } else if (token.Class() == TContextClass::PublicKey) {
    // A size query collects nothing, so the caller has to pass the same input again with a real
    // buffer. The answer is 1 rather than 0 although the real call writes no bytes.
    if (!output) {
      outputSize = 1;
      return;
    }
    // RSA works on one whole block, so the pieces are joined here and encrypted together in
    // EncryptFinal.
    if (input && inputSize > 0) token.Collected.insert(token.Collected.end(), input, input + inputSize);
    outputSize = 0;
  }
}

// Ends a symmetric operation on the token, or runs the complete public-key encryption over the
// collected input. The public-key branch can be called first without a buffer and then with one,
// since the query changes nothing in the context.
void TPKCS11CryptoProvider::EncryptFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output,
                                         std::int32_t& outputSize, const crypto::TPropertyList*,
                                         const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  TPKCS11Module& module = RequireModule();
  if (token.Class() == TContextClass::Symmetric) {
    CK_ULONG size = static_cast<CK_ULONG>(std::max(outputSize, 0));
    TokenCall([&] {
      RaisePKCS11Error(fnEncryptFinal, module.Call<FnFinal>(fnEncryptFinal, token.SessionHandle(), output, &size));
    });
    outputSize = static_cast<std::int32_t>(size);
    return;
  }
  if (token.Class() != TContextClass::PublicKey) {
    outputSize = 0;
    return;
  }
  // The mechanism used below is for PKCS#1 v1.5, so an OAEP context is refused instead of being
  // encrypted with other padding.
  if (token.IsOAEP()) throw EPKCS11CryptoProviderError("Unsupported operation");
  if (!token.Key()) throw EPKCS11CryptoProviderError("Invalid key material");
  // PKCS#1 v1.5 output is as long as the modulus.
  const std::int32_t needed = (token.Key()->GetBits() + 7) / 8;
  // For a 2048-bit key needed is (2048 + 7) / 8 = 256. A key that reports 0 bits answers 1.
  if (!output) {
    outputSize = needed ? needed : 1;
    return;
  }
  // The room is checked before C_EncryptInit, so a short buffer leaves no operation open in the
  // session.
  if (outputSize < needed) throw EPKCS11CryptoProviderError("Buffer is too small");
  TokenCall([&] {
    // Init and the one-shot encryption follow each other directly, because a Cryptoki session
    // holds one active encryption at a time and C_Encrypt ends the one started here.
    RaisePKCS11Error(fnEncryptInit, module.Call<FnOperationInit>(fnEncryptInit, token.SessionHandle(),
                                                                 token.Mechanism(), token.ObjectHandle()));
    CK_ULONG length = static_cast<CK_ULONG>(outputSize);
    RaisePKCS11Error(fnEncrypt, module.Call<FnOneShot>(fnEncrypt, token.SessionHandle(), token.Collected.data(),
                                                       static_cast<CK_ULONG>(token.Collected.size()), output, &length));
    // The token's own length replaces the estimate.
    outputSize = static_cast<std::int32_t>(length);
  });
}

// ---- signing --------------------------------------------------------------------------------

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::SignInit(std::int32_t algorithm, crypto::TCustomCryptoKey* key,
                                                              bool detached, const crypto::TPropertyList* params,
                                                              const crypto::TProgressFunc&) {
  // Signing needs a key of the token: none is no operation to start.
  if (!key || !IsOperationSupported(op::SignDetached, algorithm, 0, key, params))
    throw EPKCS11CryptoProviderError("Unsupported operation");
  // The signature comes back by itself, without the signed data; any other form is turned down
  // before a context exists.
  if (!detached) throw EPKCS11CryptoProviderError("Feature not available");
  auto* tokenKey = static_cast<TPKCS11CryptoKey*>(key);
  // A combined hash-and-sign mechanism starts on the token with the first
  // data, so that a size query leaves no operation open there.
  return AddContext(
      std::make_unique<TPKCS11CryptoContext>(*this, TContextOperation::Sign, algorithm, 0, tokenKey, params));
}

// Opens the combined hash-and-sign operation once per context. SignUpdate calls it with each piece
// of data and SignStep calls it again before finishing, so a message without any data still gets
// an operation to finish.
void TPKCS11CryptoProvider::StartHashSign(TPKCS11CryptoContext& context) {
  if (context.HashSignStarted) return;
  TPKCS11CryptoKey& key = *context.Key();
  TokenCall([&] {
    // The mechanism has no parameters; the hash is part of the mechanism itself.
    CK_MECHANISM mechanism{context.HashSignMechanism(), nullptr, 0};
    RaisePKCS11Error(fnSignInit, RequireModule().Call<FnOperationInit>(fnSignInit, key.SessionHandle(), &mechanism,
                                                                       key.PrivateHandle()));
    // Has to follow C_SignInit: Cryptoki ties a context-specific login to an operation that is
    // already active.
    ContextSpecificLogin(key.SessionHandle(), key.PrivateHandle());
  });
  // Set after the token call, so an exception from the init or the login leaves the flag false.
  context.HashSignStarted = true;
}

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::SignInitByOID(TSpan oid, TSpan, crypto::TCustomCryptoKey* key,
                                                                   bool detached, const crypto::TPropertyList* params,
                                                                   const crypto::TProgressFunc& progress) {
  return SignInit(asn1::AlgorithmByOID(oid, true), key, detached, params, progress);
}

// Routes the data in one of three ways, depending on the context: collect it because it already is
// a hash, feed it to a hash context of another provider, or send it to the token's hash-and-sign
// operation. ContextDigest makes the same distinction at the end.
void TPKCS11CryptoProvider::SignUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input,
                                       std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                       const crypto::TPropertyList*, const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  if (token.Class() != TContextClass::PublicKey) return;
  // Answered before the input is looked at, so a query neither changes the hash nor starts
  // anything on the token.
  if (!output) {
    outputSize = 1;
    return;
  }
  // A null pointer or a negative size becomes an empty span, so the branches below need no checks
  // of their own.
  std::span<const std::uint8_t> data(input, input ? static_cast<std::size_t>(std::max(inputSize, 0)) : 0);
  if (token.InputIsHash()) {
    token.Collected.insert(token.Collected.end(), data.begin(), data.end());
  } else if (token.HashContext()) {
    // Hashing runs in the provider that made this hash context, and the token later sees nothing
    // but the finished digest.
    token.HashProvider()->HashUpdate(token.HashContext(), data, nullptr, {});
  } else {
    // The first data opens the operation; with later pieces this returns at once.
    StartHashSign(token);
    TokenCall([&] {
      RaisePKCS11Error(fnSignUpdate, RequireModule().Call<FnUpdate>(fnSignUpdate, token.Key()->SessionHandle(),
                                                                    const_cast<std::uint8_t*>(data.data()),
                                                                    static_cast<CK_ULONG>(data.size())));
    });
  }
  // An update produces no signature bytes; they all come from SignFinal.
  outputSize = 0;
}

// Produces the bytes to be signed or verified and keeps them in the context. The cache is needed
// because SignFinal usually runs twice, once for the size and once for the signature, while the
// hash context can be finished a single time.
crypto::TBytes TPKCS11CryptoProvider::ContextDigest(TPKCS11CryptoContext& context) {
  if (!context.DigestDone) {
    if (context.InputIsHash()) {
      context.Digest = context.Collected;
    } else if (context.HashContext()) {
      // The hash context is given up right after its final step, so later calls depend on the
      // stored digest.
      context.Digest = context.HashProvider()->HashFinal(context.HashContext(), nullptr, {});
      context.ReleaseHashContext();
    } else {
      // With a combined mechanism the token holds the running hash, so there is no digest on this
      // side.
      context.Digest.clear();
    }
    const std::int32_t algorithm = context.GetAlgorithm();
    // The DigestInfo wrapper belongs to RSA signing with CKM_RSA_PKCS, where the token pads what
    // it is given. DSA and ECDSA sign the bare digest, and a combined mechanism builds the wrapper
    // itself, so adding it there would spoil the signature.
    if (context.UseAlgorithmPrefix() && !context.UsesHashSignMechanism() && algorithm != alg::DSA && !IsEC(algorithm)) {
      // An OID set in the context takes precedence over the one derived from the hash algorithm.
      const crypto::TBytes oid =
          context.HashFuncOID().empty() ? asn1::OIDByHashAlgorithm(context.HashAlgorithm()) : context.HashFuncOID();
      context.Digest = DigestInfo(oid, context.Digest);
    }
    // From now on added input has no effect on the result, so all updates must come before the
    // first final call, even if that is a size query.
    context.DigestDone = true;
  }
  return context.Digest;
}

// The signature of the digest on the token. Sets needed; with sizeOnly, or
// when the room is below it, nothing is signed.
crypto::TBytes TPKCS11CryptoProvider::SignStep(TPKCS11CryptoContext& context, const crypto::TBytes& digest,
                                               bool sizeOnly, std::int32_t& needed) {
  // SignFinal calls this twice: first with sizeOnly, to learn the room, then to sign. The sizes
  // are upper bounds and the returned signature may be shorter.
  TPKCS11Module& module = RequireModule();
  TPKCS11CryptoKey& key = *context.Key();
  const std::int32_t bits = key.GetBits();
  const std::int32_t algorithm = context.GetAlgorithm();
  // A PSS context can be asked for its size, 257 for a 2048-bit key, but the signing call throws
  // before anything reaches the token.
  if (context.IsPSS()) {
    needed = bits / 8 + 1;
    if (sizeOnly) return {};
    throw EPKCS11CryptoProviderError("Failed to export secret key");
  }
  CK_MECHANISM_TYPE mechanism = 0;
  if (algorithm == alg::RSA) {
    mechanism = CKM_RSA_PKCS;
    // For 2048 bits this is 257, one more than the 256 bytes of the signature. The extra byte
    // covers key sizes that are not a multiple of 8.
    needed = bits / 8 + 1;
  } else if (algorithm == alg::DSA) {
    mechanism = CKM_DSA;
    // Halves filled with 0xFF stand for the largest possible r and s, so the encoded pair measured
    // here is the longest one to expect.
    const crypto::TBytes half(DsaSignatureHalf(SignatureSizeBits(key, alg::DSA)), 0xFF);
    needed = static_cast<std::int32_t>(crypto::EncodeSignaturePair(half, half).size());
  } else if (IsEC(algorithm)) {
    mechanism = CKM_ECDSA;
    // A 256-bit curve gives 255 / 8 = 31, doubled to 62, plus 50 makes 112, more than the two
    // 32-byte halves and their encoding need. When the curve size is not known, 4096 is used.
    needed = bits <= 0 ? 4096 : ((bits - 1) / 8) * 2 + 50;
  } else {
    throw EPKCS11CryptoProviderError(FormatMessage("Certificate algorithm (%d) does not support signing", algorithm));
  }
  if (sizeOnly) return {};
  // Does nothing if SignUpdate already started the operation.
  if (context.UsesHashSignMechanism()) StartHashSign(context);
  crypto::TBytes signature(static_cast<std::size_t>(needed));
  CK_ULONG length = static_cast<CK_ULONG>(signature.size());
  TokenCall([&] {
    // Without a combined mechanism the whole operation happens here: init, login if the key
    // demands one, then one C_Sign over the digest. The login must stay between the two calls.
    if (!context.UsesHashSignMechanism()) {
      CK_MECHANISM plain{mechanism, nullptr, 0};
      RaisePKCS11Error(fnSignInit,
                       module.Call<FnOperationInit>(fnSignInit, key.SessionHandle(), &plain, key.PrivateHandle()));
      ContextSpecificLogin(key.SessionHandle(), key.PrivateHandle());
      // C_Sign wants a pointer to non-const data, so it gets a copy.
      crypto::TBytes data = digest;
      RaisePKCS11Error(fnSign, module.Call<FnOneShot>(fnSign, key.SessionHandle(), data.data(),
                                                      static_cast<CK_ULONG>(data.size()), signature.data(), &length));
    } else {
      // The data went to the token in SignUpdate, so what is left is to fetch the signature, which
      // also closes the operation.
      RaisePKCS11Error(fnSignFinal, module.Call<FnFinal>(fnSignFinal, key.SessionHandle(), signature.data(), &length));
    }
  });
  // The min makes sure a reported length above the buffer cannot make the vector grow with bytes
  // the token did not write.
  signature.resize(std::min<std::size_t>(length, signature.size()));
  // Cryptoki defines DSA and ECDSA signatures as r and s side by side in equal lengths. The
  // conversion therefore gets the size of q or of the curve along with the bytes.
  return SignatureFromToken(algorithm, signature, SignatureSizeBits(key, algorithm));
}

void TPKCS11CryptoProvider::SignFinal(crypto::TCustomCryptoContext* context, std::uint8_t* output,
                                      std::int32_t& outputSize, const crypto::TPropertyList*,
                                      const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  if (token.Class() != TContextClass::PublicKey) return;
  // Done for a size query as well, which closes the hash; the signing call afterwards gets the
  // stored value.
  const crypto::TBytes digest = ContextDigest(token);
  std::int32_t needed = 0;
  SignStep(token, digest, true, needed);
  if (!output) {
    outputSize = needed ? needed : 1;
    return;
  }
  // The room must cover the upper bound, not just the final length: a 2048-bit RSA key asks for
  // 257 bytes here and then reports 256. Checking before the second SignStep avoids a signature
  // that could not be delivered.
  if (outputSize < needed) throw EPKCS11CryptoProviderError("Buffer is too small");
  const crypto::TBytes signature = SignStep(token, digest, false, needed);
  if (signature.empty()) throw EPKCS11CryptoProviderError("Signing failed");
  // Checked again because the conversion from the token's form decides the final length, after the
  // bound was computed.
  if (signature.size() > static_cast<std::size_t>(outputSize)) throw EPKCS11CryptoProviderError("Buffer is too small");
  std::ranges::copy(signature, output);
  outputSize = static_cast<std::int32_t>(signature.size());
}

// ---- verification ---------------------------------------------------------------------------

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::VerifyInit(std::int32_t algorithm, crypto::TCustomCryptoKey* key,
                                                                TSpan signature, const crypto::TPropertyList* params,
                                                                const crypto::TProgressFunc&) {
  // With AllowPublicKeyEncryptAndVerify at its default this refuses a public-key algorithm, since
  // the token is then not used for verification.
  if (!IsOperationSupported(op::VerifyDetached, algorithm, 0, key, params))
    throw EPKCS11CryptoProviderError("Unsupported operation");
  auto* tokenKey = static_cast<TPKCS11CryptoKey*>(key);
  // The result is the given key itself, a newly made key, or null. Null falls back to the given
  // key, so own is true just for a newly made one, which somebody has to release.
  TPKCS11CryptoKey* used = tokenKey ? tokenKey->PublicKeyForOperation() : nullptr;
  if (!used) used = tokenKey;
  const bool own = used != tokenKey;
  std::unique_ptr<TPKCS11CryptoContext> context;
  try {
    context = std::make_unique<TPKCS11CryptoContext>(*this, TContextOperation::Verify, algorithm, 0, used, params);
  } catch (...) {
    // Until the context adopts it, the new key belongs to this function; without this release a
    // failing constructor would leave it in the provider's list.
    if (own) {
      crypto::TCustomCryptoKey* release = used;
      ReleaseKey(release);
    }
    throw;
  }
  // The signature is copied because it is not used until VerifyFinal, when the caller's buffer may
  // be gone.
  context->Signature.assign(signature.begin(), signature.end());
  // Passes responsibility for the new key to the context.
  if (own) context->AdoptKey(used);
  return AddContext(std::move(context));
}

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::VerifyInitByOID(TSpan oid, TSpan, crypto::TCustomCryptoKey* key,
                                                                     TSpan signature,
                                                                     const crypto::TPropertyList* params,
                                                                     const crypto::TProgressFunc& progress) {
  return VerifyInit(asn1::AlgorithmByOID(oid, true), key, signature, params, progress);
}

void TPKCS11CryptoProvider::VerifyUpdate(crypto::TCustomCryptoContext* context, const std::uint8_t* input,
                                         std::int32_t inputSize, std::uint8_t* output, std::int32_t& outputSize,
                                         const crypto::TPropertyList*, const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  if (token.Class() != TContextClass::PublicKey) return;
  // As in SignUpdate, a size query answers 1 and takes no input.
  if (!output) {
    outputSize = 1;
    return;
  }
  std::span<const std::uint8_t> data(input, input ? static_cast<std::size_t>(std::max(inputSize, 0)) : 0);
  if (token.InputIsHash())
    token.Collected.insert(token.Collected.end(), data.begin(), data.end());
  else if (token.HashContext())
    token.HashProvider()->HashUpdate(token.HashContext(), data, nullptr, {});
  outputSize = 0;
}

// Runs the complete verification on the token and translates its return code into a verdict. The
// output parameters are ignored, since a detached signature has no content to give back.
std::int32_t TPKCS11CryptoProvider::VerifyFinal(crypto::TCustomCryptoContext* context, std::uint8_t*, std::int32_t&,
                                                const crypto::TPropertyList*, const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  // A verdict is reached once per context and then repeated, so a second call does not go to the
  // token.
  if (token.Verified) return token.VerificationResult;
  if (token.Class() != TContextClass::PublicKey || !token.Key()) throw EPKCS11CryptoProviderError("Invalid context");
  // The mechanism below would be PKCS#1 v1.5, under which a PSS signature cannot be judged.
  if (token.IsPSS()) throw EPKCS11CryptoProviderError("Unsupported operation");
  TPKCS11Module& module = RequireModule();
  const crypto::TBytes digest = ContextDigest(token);
  TPKCS11CryptoKey& key = *token.Key();
  const std::int32_t algorithm = token.GetAlgorithm();
  CK_MECHANISM_TYPE mechanism = 0;
  if (algorithm == alg::RSA)
    mechanism = CKM_RSA_PKCS;
  else if (algorithm == alg::DSA)
    mechanism = CKM_DSA;
  else if (IsEC(algorithm))
    mechanism = CKM_ECDSA;
  else
    throw EPKCS11CryptoProviderError(FormatMessage("Certificate algorithm (%d) does not support signing", algorithm));
  // The reverse of the conversion in SignStep: the token expects the two halves in fixed lengths,
  // which follow from q or the curve.
  crypto::TBytes signature = SignatureForToken(algorithm, token.Signature, SignatureSizeBits(key, algorithm));
  // An error of the init is raised as an exception, but the code of C_Verify is handed out of the
  // lambda, because a bad signature is an answer and not a failure.
  CK_RV rv = TokenCall([&] {
    CK_MECHANISM plain{mechanism, nullptr, 0};
    RaisePKCS11Error(fnVerifyInit,
                     module.Call<FnOperationInit>(fnVerifyInit, key.SessionHandle(), &plain, key.PrivateHandle()));
    crypto::TBytes data = digest;
    return module.Call<FnVerify>(fnVerify, key.SessionHandle(), data.data(), static_cast<CK_ULONG>(data.size()),
                                 signature.data(), static_cast<CK_ULONG>(signature.size()));
  });
  // Stays in place for a return code that is not handled below, for instance a device error, so
  // such a call ends with NoVerdict rather than an exception.
  std::int32_t result = crypto::verdict::NoVerdict;
  if (rv == CKR_OK)
    result = crypto::verdict::Valid;
  else if (rv == CKR_SIGNATURE_INVALID)
    result = crypto::verdict::InvalidSignature;
  else if (rv == CKR_SIGNATURE_LEN_RANGE)
    throw EPKCS11CryptoProviderError("Signature value is too long");
  // Not reached when an exception was thrown, so a signature of the wrong length is checked anew
  // on the next call.
  token.Verified = true;
  token.VerificationResult = result;
  return result;
}

// ---- hashing on the token ----------------------------------------------------------------------

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::HashInit(std::int32_t algorithm, crypto::TCustomCryptoKey* key,
                                                              const crypto::TPropertyList* params,
                                                              const crypto::TProgressFunc&) {
  if (!IsOperationSupported(op::Hash, algorithm, 0, key, params))
    throw EPKCS11CryptoProviderError("Unsupported operation");
  TPKCS11CryptoContext* context = AddContext(std::make_unique<TPKCS11CryptoContext>(
      *this, TContextOperation::Hash, algorithm, 0, static_cast<TPKCS11CryptoKey*>(key), params));
  try {
    TokenCall([&] {
      TPKCS11Module& module = RequireModule();
      // Cryptoki has no separate calls for MACs: they run through the signing functions and need a
      // key object, while a plain digest needs none.
      if (context->Class() == TContextClass::MAC)
        RaisePKCS11Error(fnSignInit, module.Call<FnOperationInit>(fnSignInit, context->SessionHandle(),
                                                                  context->Mechanism(), context->ObjectHandle()));
      else
        RaisePKCS11Error(fnDigestInit, module.Call<CK_RV (*)(CK_SESSION_HANDLE, CK_MECHANISM*)>(
                                           fnDigestInit, context->SessionHandle(), context->Mechanism()));
      // Placed after the init, as the login refers to the operation just started.
      ContextSpecificLogin(context->SessionHandle(), context->ObjectHandle());
    });
  } catch (...) {
    // Takes the listed context out again when the start failed, in the same way as EncryptInit.
    crypto::TCustomCryptoContext* release = context;
    ReleaseCryptoContext(release);
    throw;
  }
  return context;
}

crypto::TCustomCryptoContext* TPKCS11CryptoProvider::HashInitByOID(TSpan oid, TSpan, crypto::TCustomCryptoKey* key,
                                                                   const crypto::TPropertyList* params,
                                                                   const crypto::TProgressFunc& progress) {
  const std::int32_t hash = asn1::HashAlgorithmByOID(oid);
  // An unknown hash is reported here with its OID, while the caller's identifier is still at hand.
  if (hash == alg::Unknown)
    throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%s)", asn1::OidToText(oid)));
  return HashInit(hash, key, params, progress);
}

void TPKCS11CryptoProvider::HashUpdate(crypto::TCustomCryptoContext* context, TSpan input, const crypto::TPropertyList*,
                                       const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  // C_DigestUpdate and C_SignUpdate take the same arguments, so choosing the function is all that
  // separates a hash from a MAC. Other classes throw before the token is called.
  const TFunction function = token.Class() == TContextClass::Hash ? fnDigestUpdate
                             : token.Class() == TContextClass::MAC
                                 ? fnSignUpdate
                                 : throw EPKCS11CryptoProviderError("Invalid context");
  // The copy supplies the non-const pointer that Cryptoki asks for.
  crypto::TBytes data(input.begin(), input.end());
  TokenCall([&] {
    RaisePKCS11Error(function, RequireModule().Call<FnUpdate>(function, token.SessionHandle(), data.data(),
                                                              static_cast<CK_ULONG>(data.size())));
  });
}

crypto::TBytes TPKCS11CryptoProvider::HashFinal(crypto::TCustomCryptoContext* context, const crypto::TPropertyList*,
                                                const crypto::TProgressFunc&) {
  TPKCS11CryptoContext& token = Context(context);
  // Has to match the family chosen in HashInit, because the token keeps digest and signing
  // operations apart.
  const TFunction function = token.Class() == TContextClass::Hash ? fnDigestFinal
                             : token.Class() == TContextClass::MAC
                                 ? fnSignFinal
                                 : throw EPKCS11CryptoProviderError("Invalid context");
  // A 256-bit hash gets 32 bytes. The minimum of 1 keeps data() from being null when the table
  // gives 0 bits, since a null buffer would turn the call into a size query.
  crypto::TBytes digest(static_cast<std::size_t>(std::max(asn1::HashAlgorithmDigestBits(token.GetAlgorithm()) / 8, 1)));
  CK_ULONG length = static_cast<CK_ULONG>(digest.size());
  TokenCall([&] {
    RaisePKCS11Error(function, RequireModule().Call<FnFinal>(function, token.SessionHandle(), digest.data(), &length));
  });
  // The result is cut to the length the token reported, which may be less than the table's.
  digest.resize(std::min<std::size_t>(length, digest.size()));
  return digest;
}

}  // namespace token::pkcs11
