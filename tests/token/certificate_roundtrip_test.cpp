/*
 * Decodes the root certificates of a PEM bundle and checks that reading each one into a tag tree
 * and encoding it again gives the same bytes. It also checks that the position and size recorded
 * for the signed part pick out exactly that part of the input.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "tests/support/test_data.h"
#include "token/asn1/tag_tree.h"

namespace token::asn1 {
namespace {

// Every root certificate of the system bundle, DER from its PEM armour.
std::vector<TBytes> SystemRoots() {
  const auto bundle = test_support::ReadTestData("ca-certificates.crt");
  const std::string text(bundle.begin(), bundle.end());
  std::vector<TBytes> roots;
  const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
  for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
    const std::size_t stop = text.find(end, at);
    std::string body;
    // Line breaks are dropped so that the decoder sees one unbroken run of base64.
    for (char c : text.substr(at + begin.size(), stop - at - begin.size()))
      if (!std::isspace(static_cast<unsigned char>(c))) body += c;
    const auto der = base::Base64Decode(body);
    if (!der) throw std::runtime_error("bad PEM in the bundle");
    roots.push_back(*der);
    // The next search starts behind the body just read.
    at = stop;
  }
  return roots;
}

TEST(CertificateRoundTrip, EverySystemRootLoadsAndSavesByteForByte) {
  const auto roots = SystemRoots();
  ASSERT_GT(roots.size(), 100u);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const TBytes& der = roots[i];
    TASN1ConstrainedTag root;
    // The return value is the number of bytes read, so equality rules out trailing data.
    ASSERT_EQ(root.ReadFirstElement(der), static_cast<std::int32_t>(der.size())) << i;
    ASSERT_TRUE(root.IsComplete()) << i;
    EXPECT_EQ(root.GetField(0)->Encode(), der) << i;
    // The signed part's recorded position selects exactly its bytes.
    const TASN1ConstrainedTag& certificate = *root.GetConstrained(0);
    const TASN1CustomTag& tbs = *certificate.GetField(0);
    // The offset counts from the start of the whole input: behind an outer header of 4 bytes it is
    // 4.
    const TBytes slice(der.begin() + tbs.HeaderOffset, der.begin() + tbs.HeaderOffset + tbs.EncodedSize);
    EXPECT_EQ(slice, tbs.Encode()) << i;
  }
}

}  // namespace
}  // namespace token::asn1
