/*
 * Checks signature verification and certificate import against fixture files on disk. The fixture
 * class points the package root at the data folder's "package" subfolder and loads the signed
 * content, its signature and the expected key and thumbprint. Tests import a certificate through a
 * package URI, then hand it with those values to a helper that turns the verifier's exception into
 * a message they can compare. Other tests check that PEM and DER imports agree and that bad paths
 * and bytes are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/Certification/CertificateConverter.h"
#include "Common/Certification/CertificateImporter.h"
#include "Common/Certification/SignedDataVerifier.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"

namespace Brindlewave::Certification {
namespace {

// Fixtures made by tests/data/make-fixtures.sh.
// Named by the build: the compiler's source paths are relative to the build folder, which is
// not where the tests run.
const std::filesystem::path kData = COMMON_TEST_DATA;

// A file that can't be opened gives an empty vector rather than an error, so a misnamed fixture
// shows up only in the checks that use it.
std::vector<std::uint8_t> ReadBytes(const std::string& name) {
    std::ifstream in(kData / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadLine(const std::string& name) {
    auto bytes = ReadBytes(name);
    std::string text(bytes.begin(), bytes.end());
    // Drops the whole run of line ends, so "ab12\r\n" gives "ab12"; one left in would become part
    // of the expected key or thumbprint.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

class CertificationTest : public ::testing::Test {
protected:
    // The override lasts as long as the fixture object, which GoogleTest builds anew for each
    // test.
    plat::appmodel::ScopedPackageRoot package_{kData / "package"};
    const std::vector<std::uint8_t> content_ = ReadBytes("signed-content.json");
    const std::vector<std::uint8_t> signature_ = ReadBytes("signed-content.sig");
    const std::string publicKey_ = ReadLine("config.pubkey.hex");
    const std::string thumbprint_ = ReadLine("config.thumbprint");

    static plat::security::X509Certificate Import(const std::string& file) {
        return CertificateImporter::ImportCertFromPath("ms-appx:///Certificates/" + file);
    }

    // The message VerifySignedData fails with, or "" when it returns.
    std::string VerifyMessage(const std::vector<std::uint8_t>& data,
                              const std::vector<std::uint8_t>& signature,
                              const plat::security::X509Certificate& cert,
                              const std::string& publicKey, const std::string& thumbprint) {
        try {
            SignedDataVerifier::VerifySignedData(data, signature, cert, publicKey, thumbprint);
            return "";
        } catch (const plat::Exception& e) {
            // Failures must carry the base type name: one that reports another name fails the test
            // even if its message matches. Exceptions outside plat::Exception are not caught here.
            EXPECT_EQ(e.TypeName(), "System.Exception");
            EXPECT_EQ(e.HResult(), -2146233088);
            return e.Message();
        }
    }
};

TEST_F(CertificationTest, TheSignedFixtureVerifiesWithTrustedTextsInEitherCase) {
    const auto cert = Import("config.crt");
    EXPECT_EQ(VerifyMessage(content_, signature_, cert, publicKey_, thumbprint_), "");
    // The two texts get opposite cases, here and swapped in the next check, so neither can depend
    // on the case of the other.
    EXPECT_EQ(VerifyMessage(content_, signature_, cert, Upper(publicKey_), Lower(thumbprint_)), "");
    EXPECT_EQ(VerifyMessage(content_, signature_, cert, Lower(publicKey_), Upper(thumbprint_)), "");
}

TEST_F(CertificationTest, FailuresNameWhatFailed) {
    const auto config = Import("config.crt");
    auto flipped = content_;
    // Flips one bit and keeps the length, so only the content differs from what was signed.
    flipped[3] ^= 0x01;
    const std::string invalid = SignedDataVerifier::kInvalidSignature;
    const std::string untrusted = SignedDataVerifier::kUntrustedCertificate;

    EXPECT_EQ(VerifyMessage(flipped, signature_, config, publicKey_, thumbprint_), invalid);
    EXPECT_EQ(VerifyMessage(content_, {}, config, publicKey_, thumbprint_), invalid);
    // Signed by another key whose certificate is not the trusted one.
    EXPECT_EQ(VerifyMessage(content_, ReadBytes("other-signed-content.sig"), Import("other.crt"),
                            publicKey_, thumbprint_),
              untrusted);
    // The right key but a thumbprint that does not match.
    auto wrongThumb = thumbprint_;
    // Picks a digit that surely differs: "0..." becomes "1...", anything else becomes "0...".
    // Digits have no case, so ignoring case can't make the texts equal again.
    wrongThumb[0] = wrongThumb[0] == '0' ? '1' : '0';
    EXPECT_EQ(VerifyMessage(content_, signature_, config, publicKey_, wrongThumb), untrusted);
    // The whole SubjectPublicKeyInfo is not the trusted key text.
    EXPECT_EQ(VerifyMessage(content_, signature_, config,
                            "30820122300d06092a864886f70d0101010500" + publicKey_, thumbprint_),
              untrusted);
    // An elliptic-curve signature is never valid here, even its own.
    EXPECT_EQ(VerifyMessage(content_, ReadBytes("ec-signed-content.sig"), Import("ec.crt"),
                            publicKey_, thumbprint_),
              invalid);
}

TEST_F(CertificationTest, ImportsPemAndDerThroughPackagedUris) {
    const auto pem = Import("config.crt");
    const auto der = Import("config.der");
    EXPECT_EQ(pem, der);
    // Thumbprint() gives upper-case hex, whatever case the fixture file uses.
    EXPECT_EQ(pem.Thumbprint(), Upper(thumbprint_));
    EXPECT_EQ(pem.Subject(), "CN=Linkdeck test config signer");
    EXPECT_EQ(CertificateConverter::ConvertCertificate(pem).ToDer(),
              ReadBytes("package/Certificates/config.der"));
    EXPECT_THROW((void)Import("missing.crt"), plat::FileNotFoundException);
    // With the root at "package", this path leads to a file that does exist beside it. The refusal
    // is therefore about leaving the package, not about a missing file.
    EXPECT_THROW((void)CertificateImporter::ImportCertFromPath("ms-appx:///../signed-content.sig"),
                 plat::ArgumentException);
    // Climbs out from a subfolder to the same file, so looking only at the start of the path would
    // not be enough.
    EXPECT_THROW((void)CertificateImporter::ImportCertFromPath(
                     "ms-appx:///Certificates/../../signed-content.sig"),
                 plat::ArgumentException);
}

TEST_F(CertificationTest, BytesThatAreNoCertificateAreRefused) {
    EXPECT_THROW((void)plat::security::X509Certificate::FromBytes(content_),
                 plat::ArgumentException);
    auto der = ReadBytes("package/Certificates/config.der");
    // One extra byte after a complete certificate must be refused, so the parser has to account
    // for the whole buffer.
    der.push_back(0);
    EXPECT_THROW((void)plat::security::X509Certificate::FromDer(der), plat::ArgumentException);
}

}  // namespace
}  // namespace Brindlewave::Certification
