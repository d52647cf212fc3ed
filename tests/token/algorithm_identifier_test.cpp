/*
 * Checks that algorithm identifiers load from DER into the right class and save back to the
 * expected bytes. Fixtures are put together with the DER encoders, read by Load through the tag
 * parser and NewFromTag, and then inspected through a dynamic_cast or as hex. LoadError turns a
 * refusal into its message, so the tests pin the exact error text. The tests share no state.
 */
#include "token/asn1/algorithm_identifier.h"

#include <gtest/gtest.h>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/base_error.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/ec_algorithm_identifier.h"
#include "token/asn1/oid.h"
#include "tests/support/vector_file.h"

namespace token::asn1 {
namespace {

using test_support::Hex;
using test_support::Unhex;

TBytes O(const char* dotted) { return EncodeASN1OID(OidFromText(dotted)); }

// The tag tree is local and gone on return, so the identifier must hold what it needs by itself. A
// fixture that does not parse throws runtime_error, which LoadError lets through, so a broken
// fixture can't pass for a refused identifier.
std::unique_ptr<TAlgorithmIdentifier> Load(const TBytes& der) {
  TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der) || !root.GetConstrained(0)) throw std::runtime_error("fixture does not parse");
  return TAlgorithmIdentifier::NewFromTag(*root.GetConstrained(0));
}

std::string LoadError(const TBytes& der) {
  try {
    Load(der);
  } catch (const EAlgorithmIdentifierError& error) {
    return error.what();
  }
  return "loaded";
}

TEST(AlgorithmIdentifier, MakesTheClassItsOidSelects) {
  const auto rsa = Load(EncodeASN1Sequence({O("1.2.840.113549.1.1.11"), GetEncodedNull()}));
  EXPECT_NE(dynamic_cast<TRSAAlgorithmIdentifier*>(rsa.get()), nullptr);
  EXPECT_EQ(rsa->AlgorithmCode, 8);
  EXPECT_EQ(rsa->GetSignatureHashAlgorithm(), alg::SHA256);
  EXPECT_TRUE(rsa->GetIsSignatureAlgorithm());
  EXPECT_FALSE(rsa->GetIsPublicKeyAlgorithm());
  // An RSA identifier may leave out its parameters; an OCTET STRING in their place is refused
  // further down.
  EXPECT_EQ(Load(EncodeASN1Sequence({O("1.2.840.113549.1.1.1")}))->AlgorithmCode, 0);
  const auto md5 = Load(EncodeASN1Sequence({O("1.2.840.113549.2.5")}));
  EXPECT_NE(md5->Clone(), nullptr);
  EXPECT_EQ(LoadError(EncodeASN1Sequence({O("1.2.840.113549.1.1.1"), EncodeASN1OctetString({})})),
            "Invalid algorithm identifier parameters");
  EXPECT_EQ(LoadError(EncodeASN1Sequence({O("1.2.3.4")})), "Unknown algorithm identifier");
  EXPECT_EQ(LoadError(EncodeASN1Sequence({EncodeASN1Unsigned(1)})), "Invalid algorithm identifier");
  EXPECT_TRUE(TRSAAlgorithmIdentifier().Equals(TRSAAlgorithmIdentifier()));
  EXPECT_FALSE(TRSAAlgorithmIdentifier().Equals(TDSAAlgorithmIdentifier()));
}

TEST(AlgorithmIdentifier, PssParameters) {
  // An empty sequence leaves the PSS parameters at their defaults, and saving defaults writes NULL
  // (05 00), not the empty sequence 30 00.
  const auto defaults = Load(EncodeASN1Sequence({O("1.2.840.113549.1.1.10"), EncodeASN1Sequence({})}));
  EXPECT_EQ(Hex(defaults->GetParametersDER()), "0500");

  TRSAPSSAlgorithmIdentifier pss;
  pss.SaltLength = 32;
  pss.DigestAlgorithm = pss.MaskDigestAlgorithm = alg::SHA256;
  const TBytes sha256 = EncodeASN1Sequence({O("2.16.840.1.101.3.4.2.1"), GetEncodedNull()});
  // Fields go out in tag order: [0] digest, [1] mask function with its own digest, [2] salt
  // length. The trailer field [3] stays at its default and is not written.
  const TBytes expected =
      EncodeASN1Sequence({EncodeASN1Element(0xA0, sha256),
                          EncodeASN1Element(0xA1, EncodeASN1Sequence({O("1.2.840.113549.1.1.8"), sha256})),
                          EncodeASN1Element(0xA2, EncodeASN1Unsigned(32))});
  EXPECT_EQ(Hex(pss.GetParametersDER()), Hex(expected));
  const auto loaded = Load(pss.Save());
  const auto& back = dynamic_cast<TRSAPSSAlgorithmIdentifier&>(*loaded);
  EXPECT_EQ(back.SaltLength, 32);
  EXPECT_EQ(back.MaskDigestAlgorithm, alg::SHA256);

  const auto wrap = [](const TBytes& parameters) {
    return EncodeASN1Sequence({O("1.2.840.113549.1.1.10"), parameters});
  };
  EXPECT_EQ(LoadError(wrap(EncodeASN1Sequence({EncodeASN1Element(0xA3, EncodeASN1Unsigned(2))}))),
            "Unsupported algorithm parameters");
  // Both fields are well formed; only their order is wrong, as [2] may not come before [0].
  EXPECT_EQ(LoadError(wrap(
                EncodeASN1Sequence({EncodeASN1Element(0xA2, EncodeASN1Unsigned(2)), EncodeASN1Element(0xA0, sha256)}))),
            "Invalid algorithm identifier parameters");
}

TEST(AlgorithmIdentifier, OaepLabelAndDomainParameters) {
  TRSAOAEPAlgorithmIdentifier oaep;
  oaep.LabelValue = Unhex("0102");
  const TBytes label =
      EncodeASN1Element(0xA2, EncodeASN1Sequence({O("1.2.840.113549.1.1.9"), EncodeASN1OctetString(Unhex("0102"))}));
  EXPECT_EQ(Hex(oaep.GetParametersDER()), Hex(EncodeASN1Sequence({label})));
  const auto loaded = Load(oaep.Save());
  EXPECT_EQ(Hex(dynamic_cast<TRSAOAEPAlgorithmIdentifier&>(*loaded).LabelValue), "0102");

  TASN1SimpleTag integer;
  integer.TagByte = 2;
  // DER integers are signed: 80 has its top bit set, so a 00 goes in front to keep the value
  // positive, while 01 80 stays as it is. The second call replaces the content of the first.
  WriteIntegerParameter(integer, Unhex("8001"));
  EXPECT_EQ(Hex(integer.GetContent()), "008001");
  WriteIntegerParameter(integer, Unhex("0180"));
  EXPECT_EQ(Hex(integer.GetContent()), "0180");
  TDSAAlgorithmIdentifier dsa;
  EXPECT_TRUE(dsa.GetParametersDER().empty());
  dsa.PrimeP = Unhex("8f"), dsa.SubprimeQ = Unhex("0b"), dsa.BaseG = Unhex("02");
  const auto dsaBack = Load(dsa.Save());
  // The prime is saved as 00 8f, and loading drops the sign byte again.
  EXPECT_EQ(Hex(dynamic_cast<TDSAAlgorithmIdentifier&>(*dsaBack).PrimeP), "8f");
  EXPECT_EQ(Hex(dsa.GetParametersDER()),
            "300a020200"
            "8f02010b020102");
}

TEST(EcAlgorithmIdentifier, NamedAndSpecifiedCurves) {
  const TBytes named = EncodeASN1Sequence({O("1.2.840.10045.2.1"), O("1.2.840.10045.3.1.7")});
  const auto curve = Load(named);
  EXPECT_EQ(curve->Save(), named);
  EXPECT_EQ(curve->AlgorithmCode, 21);
  // Unlike RSA, an elliptic curve key can't do without parameters, since they give the curve.
  EXPECT_EQ(LoadError(EncodeASN1Sequence({O("1.2.840.10045.2.1")})), "Invalid algorithm identifier parameters");

  // P-256 given in full (version 1, no seed, cofactor 1).
  const TBytes p = Unhex("00ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
  // The prime goes in as raw content under tag 2, so p spells out its 00 sign byte; loading strips
  // it and leaves FF in front.
  const TBytes specified = EncodeASN1Sequence(
      {O("1.2.840.10045.2.1"),
       EncodeASN1Sequence({EncodeASN1Unsigned(1), EncodeASN1Sequence({O("1.2.840.10045.1.1"), EncodeASN1Element(2, p)}),
                           EncodeASN1Sequence({EncodeASN1OctetString(Unhex("01")), EncodeASN1OctetString(Unhex("02"))}),
                           EncodeASN1OctetString(Unhex("04aabb")), EncodeASN1IntegerBytes(Unhex("ff01")),
                           EncodeASN1Unsigned(1)})});
  const auto full = Load(specified);
  const auto& ec = dynamic_cast<TECAlgorithmIdentifier&>(*full);
  EXPECT_EQ(ec.FieldPrimeBytes.front(), 0xFF);
  EXPECT_EQ(ec.FieldKind, FieldPrime);
  const TBytes saved = ec.Save();
  // Saving adds a seventh element, a hash identifier the input lacks, so a curve given in full
  // does not come back byte for byte as a named one does.
  const TBytes expected = EncodeASN1Sequence(
      {O("1.2.840.10045.2.1"),
       EncodeASN1Sequence({EncodeASN1Unsigned(1), EncodeASN1Sequence({O("1.2.840.10045.1.1"), EncodeASN1Element(2, p)}),
                           EncodeASN1Sequence({EncodeASN1OctetString(Unhex("01")), EncodeASN1OctetString(Unhex("02"))}),
                           EncodeASN1OctetString(Unhex("04aabb")), EncodeASN1IntegerBytes(Unhex("ff01")),
                           EncodeASN1Unsigned(1), EncodeASN1Sequence({O("1.3.14.3.2.26"), GetEncodedNull()})})});
  EXPECT_EQ(Hex(saved), Hex(expected));

  // An identifier with nothing filled in still writes version 1 and a field sequence with an empty
  // OID: 3 + 4 = 7 content bytes.
  TECAlgorithmIdentifier fresh;
  EXPECT_EQ(Hex(fresh.GetParametersDER()),
            "3007020101"
            "30020600");
}

}  // namespace
}  // namespace token::asn1
