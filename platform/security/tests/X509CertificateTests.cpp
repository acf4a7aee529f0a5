/*
 * Tests X509Certificate against fixture files: reading PEM and DER, sharing a native OpenSSL
 * certificate, and refusing malformed input. The expected thumbprint and public key come from
 * files beside the certificate, which Read and ReadText load, so regenerated fixtures must be
 * replaced together.
 */
#include "plat/security/X509Certificate.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat/Exception.h"

namespace plat::security {
namespace {

// Made by tests/data/make-fixtures.sh.
std::vector<std::uint8_t> Read(const std::string& name) {
    // Opening is not checked here: a missing fixture reads as empty bytes and shows up as a
    // failure in the test that uses it.
    std::ifstream in(std::string(LINKDECK_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& name) {
    auto bytes = Read(name);
    std::string text(bytes.begin(), bytes.end());
    // Strips the newlines at the end of a text fixture, which would otherwise break the exact
    // string comparisons.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // toupper is undefined for negative values other than EOF, hence the cast through unsigned
        // char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(X509Certificate, ReadsPemAndDerAndReportsWhatTheOpensslToolsSay) {
    const auto pemBytes = Read("cert.pem");
    const auto pem = X509Certificate::FromPem(std::string(pemBytes.begin(), pemBytes.end()));
    const auto der = X509Certificate::FromDer(Read("cert.der"));
    EXPECT_EQ(pem, der);
    EXPECT_EQ(X509Certificate::FromBytes(pemBytes), der);
    EXPECT_EQ(X509Certificate::FromBytes(Read("cert.der")), der);
    // ToDer must return the input byte for byte, not merely an equivalent encoding.
    EXPECT_EQ(der.ToDer(), Read("cert.der"));
    // Compared without Upper, unlike the public key, so the fixture must already have the letter
    // case Thumbprint uses.
    EXPECT_EQ(der.Thumbprint(), ReadText("cert.thumbprint"));
    EXPECT_EQ(ToHex(der.PublicKey()), Upper(ReadText("cert.pubkey.hex")));
    EXPECT_EQ(der.Subject(), "CN=certificate fixture,O=Linkdeck Tests");
    EXPECT_EQ(der.Issuer(), der.Subject());
}

TEST(X509Certificate, SharesNativeCertificatesByReference) {
    const auto original = X509Certificate::FromDer(Read("cert.der"));
    // X509_dup gives the test a separate certificate that it owns and must free itself.
    X509* native = X509_dup(original.Native());
    {
        // The inner scope destroys this wrapper, releasing its reference before the native
        // certificate is used again.
        const auto shared = X509Certificate::FromNative(native);
        EXPECT_EQ(shared.Native(), native);
        EXPECT_EQ(shared, original);
    }
    // Still ours: the shared copy took its own reference.
    EXPECT_EQ(X509Certificate::FromNative(native).Thumbprint(), original.Thumbprint());
    X509_free(native);
    EXPECT_THROW((void)X509Certificate::FromNative(nullptr), ArgumentNullException);
}

TEST(X509Certificate, RefusesBytesThatAreNoCertificate) {
    EXPECT_THROW((void)X509Certificate::FromDer(std::vector<std::uint8_t>{0x30, 0x03, 1, 2, 3}),
                 ArgumentException);
    EXPECT_THROW((void)X509Certificate::FromDer({}), ArgumentException);
    // The first PEM text has a begin line but no end line; the second has no markers at all.
    EXPECT_THROW((void)X509Certificate::FromPem("-----BEGIN CERTIFICATE-----\nAAAA\n"),
                 ArgumentException);
    EXPECT_THROW((void)X509Certificate::FromPem("no certificate"), ArgumentException);
}

// The outer signature algorithm's NULL parameter rewritten as an empty constructed element:
// OpenSSL reads it, then writes it back as an end-of-contents it refuses to read.
TEST(X509Certificate, RefusesAnEncodingItCannotWriteBackAsItCame) {
    auto der = Read("cert.der");
    const std::vector<std::uint8_t> nullParameter{0x01, 0x01, 0x0b, 0x05, 0x00};
    // The same algorithm identifier also occurs earlier, inside the signed part, so the search
    // takes the last match to reach the outer one.
    const auto last =
        std::find_end(der.begin(), der.end(), nullParameter.begin(), nullParameter.end());
    // Without a match, find_end returns end() and the write below would land outside the buffer.
    // With one, last + 3 is the pattern's 0x05, which becomes 0x20 while the zero length after it
    // stays.
    ASSERT_NE(last, der.end());
    *(last + 3) = 0x20;
    EXPECT_THROW((void)X509Certificate::FromDer(der), ArgumentException);
    EXPECT_THROW((void)X509Certificate::FromBytes(der), ArgumentException);
}

}  // namespace
}  // namespace plat::security
