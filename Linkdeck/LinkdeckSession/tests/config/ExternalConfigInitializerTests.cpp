/*
 * Runs ExternalConfigInitializer against signed files on disk and checks which configuration is in
 * force afterwards. A file holds a Base64 signature and Base64 content parted by a semicolon; the
 * signature is verified before the content is read as JSON. StartupScene supplies the package and
 * the app folders, and results are read from ExternalConfig::GetInstance(), after failures too.
 * Other tests feed JSON straight to the conversion, confirm a fixture with the openssl tool and
 * compare the packaged trusted values with the packaged certificate.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Common/Certification/CertificateImporter.h"
#include "LinkdeckSession/Configuration/ExternalConfigInitializer.h"
#include "LinkdeckSession/Resources.h"
#include "Common/Os/WindowsVersion.h"
#include "StartupFixtures.h"
#include "plat/Exception.h"

namespace {

using LinkdeckPwa::WebObjects::Config::ExternalConfig;
using LinkdeckSession::Configuration::ExternalConfigInitializer;
using LinkdeckSession::Testing::FixturePath;
using LinkdeckSession::Testing::StartupScene;

// Trailing fields may be left out of a case, which then expects an ordinary exception and the
// default log level of 6.
struct SignedCase {
    std::string name;
    std::optional<std::string> file;    // under tests/data/signed; none: no file at all
    std::string package = "package";
    std::optional<std::string> error;   // the failure's text; none: Init succeeds
    bool formatError = false;           // the failure is a FormatException
    std::int32_t logLevel = 6;          // of the instance in force afterwards
};

// Cases that succeed spell out the empty error and the false flag only to reach the log level at
// the end. A missing file is a success that keeps the defaults. A refused signature or certificate
// is a plain exception, while content of the wrong form is a FormatException.
const std::vector<SignedCase> kCases = {
    {"valid", "valid", "package", std::nullopt, false, 1},
    {"log level only", "loglevel1", "package", std::nullopt, false, 1},
    {"third field ignored", "thirdfield", "package", std::nullopt, false, 1},
    {"no file", std::nullopt, "package", std::nullopt, false, 6},
    {"re-encoded content", "reencoded", "package", "Data signature is invalid."},
    {"foreign certificate", "foreign", "foreign-package", "Failed to verify certificate"},
    {"null", "null", "package", "Can not deserialize json to object: null", true},
    {"one field", "onefield", "package", "The signed configuration has fewer than two fields", true},
    {"bad Base64", "badbase64", "package", "The signature of the signed configuration is not Base64", true},
    {"log level 9", "loglevel9", "package", "Unsupported LogLevel: 9", true},
    {"wrong member type", "wrongtype", "package",
     "Member \"DisablePrivateLogs\" of the configuration must be true or false", true},
};

// Leaves the log level to the caller, because some files set that member alone. The Windows
// numbers have no fixed default; they come from the running system.
void ExpectDefaultsBesideLogLevel(const ExternalConfig& config) {
    EXPECT_TRUE(config.DisablePrivateLogs());
    EXPECT_TRUE(config.UseHandsfreeCallApi());
    EXPECT_FALSE(config.NavigationUrl().has_value());
    EXPECT_FALSE(config.IsInternalBuild());
    EXPECT_EQ(config.WindowsBuild(), Brindlewave::Os::WindowsVersion::Build());
    EXPECT_EQ(config.WindowsRevision(), Brindlewave::Os::WindowsVersion::Revision());
    EXPECT_FALSE(config.DebugSuspend());
    EXPECT_EQ(config.StartupDelay(), 10);
    EXPECT_EQ(config.WelcomeToastDelay(), 0);
    EXPECT_FALSE(config.IsSelfHost());
    EXPECT_FALSE(config.DisableExperiments());
    EXPECT_FALSE(config.DebugRatingPromptTimerMinutes().has_value());
    EXPECT_FALSE(config.PushNotificationExpireTimeMinutes().has_value());
}

TEST(ExternalConfigInitializer, SignedFiles) {
    for (const auto& signedCase : kCases) {
        SCOPED_TRACE(signedCase.name);
        StartupScene scene(signedCase.package);
        if (signedCase.file) {
            scene.InstallSignedFile(*signedCase.file);
        }
        if (signedCase.error) {
            // Handlers are tried in order, so the one for FormatException has to stand before the
            // general one, or the two kinds could not be told apart. ADD_FAILURE lets the loop go
            // on to the next case.
            try {
                ExternalConfigInitializer::Init();
                ADD_FAILURE() << "no failure";
            } catch (const plat::FormatException& e) {
                EXPECT_TRUE(signedCase.formatError);
                EXPECT_EQ(e.Message(), *signedCase.error);
            } catch (const plat::Exception& e) {
                EXPECT_FALSE(signedCase.formatError);
                EXPECT_EQ(e.Message(), *signedCase.error);
            }
        } else {
            ExternalConfigInitializer::Init();
        }
        // Checked after a failed Init as well: a refused file must leave the defaults in force,
        // not a half-applied configuration.
        const auto config = ExternalConfig::GetInstance();
        EXPECT_EQ(config->LogLevel(), signedCase.logLevel);
        if (signedCase.name != "valid") {
            ExpectDefaultsBesideLogLevel(*config);
        }
    }
}

// Apart from the Windows numbers, every value expected here differs from the defaults checked
// above, so a member that was skipped while reading would show up.
TEST(ExternalConfigInitializer, EveryMemberOfAValidFileIsRead) {
    StartupScene scene;
    scene.InstallSignedFile("valid");
    ExternalConfigInitializer::Init();
    const auto config = ExternalConfig::GetInstance();
    EXPECT_EQ(config->LogLevel(), 1);
    EXPECT_FALSE(config->DisablePrivateLogs());
    EXPECT_FALSE(config->UseHandsfreeCallApi());
    EXPECT_EQ(config->NavigationUrl(), "https://example.invalid/app");
    EXPECT_TRUE(config->IsInternalBuild());
    EXPECT_EQ(config->WindowsBuild(), 22000u);
    EXPECT_EQ(config->WindowsRevision(), 7u);
    EXPECT_TRUE(config->DebugSuspend());
    EXPECT_EQ(config->StartupDelay(), 3);
    EXPECT_EQ(config->WelcomeToastDelay(), 4);
    EXPECT_TRUE(config->IsSelfHost());
    EXPECT_TRUE(config->DisableExperiments());
    EXPECT_EQ(config->DebugRatingPromptTimerMinutes(), 5);
    EXPECT_EQ(config->PushNotificationExpireTimeMinutes(), 6);
}

// A directory stands where the file should be. That must not pass for a missing file, which would
// succeed quietly; it throws, and the log level stays at 6.
TEST(ExternalConfigInitializer, SomethingOtherThanAFileInItsPlaceFailsAsIo) {
    StartupScene scene;
    std::filesystem::create_directories(ExternalConfigInitializer::GetFilePath());
    EXPECT_THROW(ExternalConfigInitializer::Init(), plat::IOException);
    EXPECT_EQ(ExternalConfig::GetInstance()->LogLevel(), 6);
}

TEST(ExternalConfigInitializer, FilePathIsInTheLocalFolder) {
    StartupScene scene;
    EXPECT_EQ(ExternalConfigInitializer::GetFilePath(), scene.Root() / "LocalState" / "SignedConfig");
}

TEST(ExternalConfigInitializer, ContentIsVerifiedBeforeAnyJsonIsRead) {
    // Content that is not even JSON, under a signature of other content: the signature fails first.
    StartupScene scene;
    const auto signature = LinkdeckSession::Testing::ReadText(FixturePath("signed/loglevel1"));
    // Everything before the first semicolon is the signature, still in Base64. It is well formed
    // but belongs to other content.
    const auto field = signature.substr(0, signature.find(';'));
    const auto local = plat::appmodel::AppDataPaths::LocalFolder();
    std::filesystem::create_directories(local);
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before Init reads it.
    std::ofstream(local / "SignedConfig") << field << ";bm90IGpzb24=";  // "not json"
    try {
        ExternalConfigInitializer::Init();
        FAIL() << "no failure";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), "Data signature is invalid.");
    }
}

// Calls the conversion directly with plain JSON bytes, so neither Base64 nor a signature is
// involved. Log levels -1 and 7 lie just outside the accepted range, 4294967296 is 2^32 and too
// large for a 32-bit delay, and a number given as a string is refused, not converted.
TEST(ExternalConfigInitializer, ContentConversionRejectsWhatCouldNotBeAConfiguration) {
    const std::vector<std::string> rejected = {
        "", "{", "[]", "5", "\"text\"", R"({"LogLevel":-1})", R"({"LogLevel":7})",
        R"({"LogLevel":1.5})", R"({"LogLevel":"1"})", R"({"StartupDelay":4294967296})",
        R"({"WindowsBuild":-1})", R"({"NavigationUrl":5})", R"({"DebugRatingPromptTimerMinutes":"5"})",
    };
    for (const auto& text : rejected) {
        SCOPED_TRACE(text);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        EXPECT_THROW((void)ExternalConfigInitializer::ConvertContentToConfig(bytes),
                     plat::FormatException);
    }
    // A null for an optional member counts as not set, and 0 is a valid log level.
    const std::string accepted = R"({"LogLevel":0,"NavigationUrl":null,"PushNotificationExpireTimeMinutes":null})";
    const auto config = ExternalConfigInitializer::ConvertContentToConfig(
        std::vector<std::uint8_t>(accepted.begin(), accepted.end()));
    EXPECT_EQ(config->LogLevel(), 0);
    EXPECT_FALSE(config->NavigationUrl().has_value());
}

TEST(ExternalConfigInitializer, OpensslConfirmsTheGoodFixture) {
    // The public key comes from the certificate through a second openssl, fed by a pipe; the
    // paths are the fixtures' own.
    const std::string full = "openssl x509 -in '" +
                             FixturePath("package/LinkdeckSession/Certificates/config.crt").string() +
                             "' -noout -pubkey | openssl dgst -sha256 -verify /dev/stdin -signature '" +
                             FixturePath("signed/valid.sig").string() + "' '" +
                             FixturePath("signed/valid.content").string() + "'";
    // The exit status of a shell pipeline is that of its last command, here the verification. Its
    // output is read before pclose, which waits for the end, and the buffer is then cut to the
    // bytes received so that the comparison is exact.
    std::FILE* pipe = ::popen(full.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output(64, '\0');
    output.resize(std::fread(output.data(), 1, output.size(), pipe));
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(output, "Verified OK\n");
}

}  // namespace

namespace {

// Ties the trusted public key and thumbprint in the fixed resources to the certificate shipped
// beside them. Whoever replaces the certificate has to change both strings too, or this test
// fails.
TEST(ExternalConfigInitializer, ThePackagedTrustedValuesAreThoseOfThePackagedCertificate) {
    plat::appmodel::ScopedPackageRoot package(LINKDECK_SESSION_PACKAGE);
    plat::appmodel::ScopedStringResources strings(std::make_shared<plat::appmodel::PackagedStringResources>());
    const auto certificate = Brindlewave::Certification::CertificateImporter::ImportCertFromPath(
        ExternalConfigInitializer::configCrtPath);
    std::string publicKey;
    for (const auto byte : certificate.PublicKey()) {
        // Two digits for each byte keep the leading zero: the byte 10 becomes "0A", not "A". The
        // stored key has to use the same capital letters.
        publicKey += fmt::format("{:02X}", byte);
    }
    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("SignedConfigTrustedPublicKey"), publicKey);
    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("SignedConfigTrustedThumbprint"),
              certificate.Thumbprint());
    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("SentryDsn"), "");
    EXPECT_FALSE(LinkdeckSession::ResourcesFixed::GetString("AnalyticsEnvironment").empty());
}

}  // namespace
