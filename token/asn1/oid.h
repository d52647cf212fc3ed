#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace token::asn1 {

using TBytes = std::vector<std::uint8_t>;

// OIDs are held as the content bytes of a DER OBJECT IDENTIFIER.
// Throws EConvertError for a text that is not a dotted OID.
TBytes OidFromText(std::string_view dotted);
// The dotted form; bytes that are not a valid encoding come back as hex.
std::string OidToText(std::span<const std::uint8_t> oid);

inline TBytes BytesOf(std::string_view text) { return TBytes(text.begin(), text.end()); }

// Identifiers that are not OIDs: texts in the property-identifier form,
// compared and returned like OIDs.
inline const TBytes SSLHashPseudoOID = BytesOf("pseudo:ssl-hash");
inline const TBytes UMAC32PseudoOID = BytesOf("pseudo:umac-32");
inline const TBytes UMAC64PseudoOID = BytesOf("pseudo:umac-64");
inline const TBytes UMAC96PseudoOID = BytesOf("pseudo:umac-96");
inline const TBytes UMAC128PseudoOID = BytesOf("pseudo:umac-128");
inline const TBytes IdentityCipherPseudoOID = BytesOf("pseudo:identity-cipher");
// The identity cipher (no encryption) under a private enterprise arc.
inline const TBytes IdentityCipherOID = OidFromText("1.3.6.1.4.1.60000.1.1");
// Rabbit has no registered OID; the tables use the one byte 00.
inline const TBytes RabbitOID = {0x00};

namespace oid {
// The OIDs other layers name, by dotted text.
inline const TBytes CountryName = OidFromText("2.5.4.6");
inline const TBytes StateOrProvinceName = OidFromText("2.5.4.8");
inline const TBytes LocalityName = OidFromText("2.5.4.7");
inline const TBytes OrganizationName = OidFromText("2.5.4.10");
inline const TBytes OrganizationalUnitName = OidFromText("2.5.4.11");
inline const TBytes CommonName = OidFromText("2.5.4.3");
inline const TBytes SerialNumber = OidFromText("2.5.4.5");
inline const TBytes EmailAddress = OidFromText("1.2.840.113549.1.9.1");
inline const TBytes ContentType = OidFromText("1.2.840.113549.1.9.3");
inline const TBytes Data = OidFromText("1.2.840.113549.1.7.1");
inline const TBytes SignedData = OidFromText("1.2.840.113549.1.7.2");
inline const TBytes EnvelopedData = OidFromText("1.2.840.113549.1.7.3");
inline const TBytes RsaEncryption = OidFromText("1.2.840.113549.1.1.1");
inline const TBytes RsaesOaep = OidFromText("1.2.840.113549.1.1.7");
inline const TBytes Mgf1 = OidFromText("1.2.840.113549.1.1.8");
inline const TBytes PSpecified = OidFromText("1.2.840.113549.1.1.9");
inline const TBytes RsassaPss = OidFromText("1.2.840.113549.1.1.10");
inline const TBytes Dsa = OidFromText("1.2.840.10040.4.1");
inline const TBytes DhPublicNumber = OidFromText("1.2.840.10046.2.1");
inline const TBytes EcPublicKey = OidFromText("1.2.840.10045.2.1");
inline const TBytes PrimeField = OidFromText("1.2.840.10045.1.1");
inline const TBytes CharacteristicTwoField = OidFromText("1.2.840.10045.1.2");
inline const TBytes GnBasis = OidFromText("1.2.840.10045.1.2.3.1");
inline const TBytes TpBasis = OidFromText("1.2.840.10045.1.2.3.2");
inline const TBytes PpBasis = OidFromText("1.2.840.10045.1.2.3.3");
inline const TBytes EcdsaWithSha1 = OidFromText("1.2.840.10045.4.1");
inline const TBytes EcdsaWithSpecified = OidFromText("1.2.840.10045.4.3");
inline const TBytes Prime256v1 = OidFromText("1.2.840.10045.3.1.7");
inline const TBytes Gost3410_94 = OidFromText("1.2.643.2.2.20");
inline const TBytes Gost3410_2001 = OidFromText("1.2.643.2.2.19");
inline const TBytes Gost3411WithGost3410_94 = OidFromText("1.2.643.2.2.4");
inline const TBytes Gost3411WithGost3410_2001 = OidFromText("1.2.643.2.2.3");
inline const TBytes Gost28147 = OidFromText("1.2.643.2.2.21");
inline const TBytes Gost28147Mac = OidFromText("1.2.643.2.2.22");
inline const TBytes Gost3411 = OidFromText("1.2.643.2.2.9");
inline const TBytes GostR3410_94_CryptoProA = OidFromText("1.2.643.2.2.32.2");
inline const TBytes GostR3411_CryptoPro = OidFromText("1.2.643.2.2.30.1");
inline const TBytes Gost28147_CryptoProA = OidFromText("1.2.643.2.2.31.1");
inline const TBytes Gost28147_Test = OidFromText("1.2.643.2.2.31.0");
inline const TBytes Gost28147_CryptoProB = OidFromText("1.2.643.2.2.31.2");
inline const TBytes Gost28147_CryptoProC = OidFromText("1.2.643.2.2.31.3");
inline const TBytes Gost28147_CryptoProD = OidFromText("1.2.643.2.2.31.4");
inline const TBytes Rc2Cbc = OidFromText("1.2.840.113549.3.2");
inline const TBytes Rc4 = OidFromText("1.2.840.113549.3.4");
inline const TBytes DesEde3Cbc = OidFromText("1.2.840.113549.3.7");
inline const TBytes DesCbc = OidFromText("1.3.14.3.2.7");
inline const TBytes Aes128Cbc = OidFromText("2.16.840.1.101.3.4.1.2");
inline const TBytes Aes192Cbc = OidFromText("2.16.840.1.101.3.4.1.22");
inline const TBytes Aes256Cbc = OidFromText("2.16.840.1.101.3.4.1.42");
inline const TBytes Sha1 = OidFromText("1.3.14.3.2.26");
inline const TBytes Sha256 = OidFromText("2.16.840.1.101.3.4.2.1");
}  // namespace oid

}  // namespace token::asn1
