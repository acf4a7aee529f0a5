/*
 * Replaces the external configuration with one from a signed file in the app's local folder, when
 * there is one. Init reads the file, splits it into signature and content, verifies the content
 * against a certificate and the fixed key and thumbprint, and only then parses it as JSON and
 * installs the result. Without a file the current configuration stays. A failure on the way throws
 * before SetInstance, so a partly read configuration is never installed.
 */
#include "LinkdeckSession/Configuration/ExternalConfigInitializer.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Common/Certification/CertificateImporter.h"
#include "Common/Certification/SignedDataVerifier.h"
#include "LinkdeckSession/Resources.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/security/Base64.h"

namespace LinkdeckSession::Configuration {
namespace {

using LinkdeckPwa::WebObjects::Config::ExternalConfig;
using nlohmann::json;

constexpr std::int32_t kLowestLogLevel = 0;   // trace
constexpr std::int32_t kHighestLogLevel = 6;  // off

// Being noreturn lets ReadInteger end with this call and no return value.
[[noreturn]] void WrongMember(std::string_view name, std::string_view expected) {
    throw plat::FormatException(
        fmt::format("Member \"{}\" of the configuration must be {}", name, expected));
}

// Strict about the type: 1, "true" and null are all refused.
bool ReadBool(std::string_view name, const json& value) {
    if (!value.is_boolean()) {
        WrongMember(name, "true or false");
    }
    return value.get<bool>();
}

// The JSON library also reports unsigned numbers as integers, so the unsigned case is tested first
// and large values are not read as signed. in_range compares without sign conversion: 3000000000
// is refused for int32, -1 for uint64. A value such as 5.0 is a float, matches neither branch and
// is refused.
template <typename Int>
Int ReadInteger(std::string_view name, const json& value) {
    if (value.is_number_unsigned()) {
        if (const auto number = value.get<std::uint64_t>(); std::in_range<Int>(number)) {
            return static_cast<Int>(number);
        }
    } else if (value.is_number_integer()) {
        if (const auto number = value.get<std::int64_t>(); std::in_range<Int>(number)) {
            return static_cast<Int>(number);
        }
    }
    WrongMember(name, "an integer in range");
}

// An explicit null clears the setting, whereas an absent member never gets here and keeps its
// default.
std::optional<std::int32_t> ReadOptionalInteger(std::string_view name, const json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return ReadInteger<std::int32_t>(name, value);
}

// Only null means no value; an empty text is kept as a text.
std::optional<std::string> ReadOptionalString(std::string_view name, const json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        WrongMember(name, "a text");
    }
    return value.get<std::string>();
}

// Both ends are allowed: 6 passes, 7 throws. A value that is not an integer has already failed in
// ReadInteger with a different message.
std::int32_t ReadLogLevel(std::string_view name, const json& value) {
    const auto level = ReadInteger<std::int32_t>(name, value);
    if (level < kLowestLogLevel || level > kHighestLogLevel) {
        throw plat::FormatException(fmt::format("Unsupported LogLevel: {}", level));
    }
    return level;
}

using MemberReader = std::function<void(ExternalConfig&, std::string_view, const json&)>;

// The file's members, by the configuration's property names.
const std::vector<std::pair<std::string_view, MemberReader>>& MemberReaders() {
    // Built once, on first use. A property is read from the file only if it has an entry here, and
    // the entry's reader sets the accepted type and range.
    static const std::vector<std::pair<std::string_view, MemberReader>> readers = {
        {"LogLevel", [](ExternalConfig& c, auto n, const json& v) { c.SetLogLevel(ReadLogLevel(n, v)); }},
        {"DisablePrivateLogs", [](ExternalConfig& c, auto n, const json& v) { c.SetDisablePrivateLogs(ReadBool(n, v)); }},
        {"UseHandsfreeCallApi", [](ExternalConfig& c, auto n, const json& v) { c.SetUseHandsfreeCallApi(ReadBool(n, v)); }},
        {"NavigationUrl", [](ExternalConfig& c, auto n, const json& v) { c.SetNavigationUrl(ReadOptionalString(n, v)); }},
        {"IsInternalBuild", [](ExternalConfig& c, auto n, const json& v) { c.SetIsInternalBuild(ReadBool(n, v)); }},
        {"WindowsBuild", [](ExternalConfig& c, auto n, const json& v) { c.SetWindowsBuild(ReadInteger<std::uint64_t>(n, v)); }},
        {"WindowsRevision", [](ExternalConfig& c, auto n, const json& v) { c.SetWindowsRevision(ReadInteger<std::uint64_t>(n, v)); }},
        {"DebugSuspend", [](ExternalConfig& c, auto n, const json& v) { c.SetDebugSuspend(ReadBool(n, v)); }},
        {"StartupDelay", [](ExternalConfig& c, auto n, const json& v) { c.SetStartupDelay(ReadInteger<std::int32_t>(n, v)); }},
        {"WelcomeToastDelay", [](ExternalConfig& c, auto n, const json& v) { c.SetWelcomeToastDelay(ReadInteger<std::int32_t>(n, v)); }},
        {"IsSelfHost", [](ExternalConfig& c, auto n, const json& v) { c.SetIsSelfHost(ReadBool(n, v)); }},
        {"DisableExperiments", [](ExternalConfig& c, auto n, const json& v) { c.SetDisableExperiments(ReadBool(n, v)); }},
        {"DebugRatingPromptTimerMinutes", [](ExternalConfig& c, auto n, const json& v) { c.SetDebugRatingPromptTimerMinutes(ReadOptionalInteger(n, v)); }},
        {"PushNotificationExpireTimeMinutes", [](ExternalConfig& c, auto n, const json& v) { c.SetPushNotificationExpireTimeMinutes(ReadOptionalInteger(n, v)); }},
    };
    return readers;
}

// Rethrows with the field's name, since the decoder's own error would not tell which of the two
// fields was broken.
std::vector<std::uint8_t> DecodeField(std::string_view field, std::string_view which) {
    try {
        return plat::security::Base64::Decode(field);
    } catch (const plat::FormatException&) {
        throw plat::FormatException(fmt::format("The {} of the signed configuration is not Base64", which));
    }
}

}  // namespace

void ExternalConfigInitializer::Init() {
    const auto path = GetFilePath();
    std::error_code error;
    // With an error_code, a check that itself fails returns false rather than throwing, and is
    // treated like a missing file.
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    const auto [content, signature] = ExtractConfigData(path);
    const auto certificate = Brindlewave::Certification::CertificateImporter::ImportCertFromPath(configCrtPath);
    // No result is read here, so a refusal has to arrive as an exception, which skips both the
    // parsing and SetInstance below.
    Brindlewave::Certification::SignedDataVerifier::VerifySignedData(
        content, signature, certificate, ResourcesFixed::GetString(TrustedPublicKeyResource),
        ResourcesFixed::GetString(TrustedThumbprintResource));
    ExternalConfig::SetInstance(ConvertContentToConfig(content));
}

std::filesystem::path ExternalConfigInitializer::GetFilePath() {
    return plat::appmodel::AppDataPaths::LocalFolder() / ConfigFileName;
}

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>
ExternalConfigInitializer::ExtractConfigData(const std::filesystem::path& path) {
    std::error_code error;
    // A folder of that name passes the existence test in Init and is stopped here.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw plat::IOException("The signed configuration is not a readable file");
    }
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that did not open reads as empty text; without this test it would be reported as a
    // format error instead of an I/O error.
    if (file.bad() || !file.is_open()) {
        throw plat::IOException("The signed configuration cannot be read");
    }
    return ExtractConfigDataFromText(text);
}

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>
ExternalConfigInitializer::ExtractConfigDataFromText(std::string_view text) {
    // The signature comes first. "c2ln;e30=" splits into "c2ln" (the bytes of "sig") and "e30="
    // (the bytes of "{}"). A further semicolon ends the content, and what follows it is ignored;
    // without one the content runs to the end of the text.
    const auto first = text.find(';');
    if (first == std::string_view::npos) {
        throw plat::FormatException("The signed configuration has fewer than two fields");
    }
    const auto rest = text.substr(first + 1);
    const auto contentField = rest.substr(0, rest.find(';'));
    auto signature = DecodeField(text.substr(0, first), "signature");
    auto content = DecodeField(contentField, "content");
    // Content first, the reverse of the order in the file; Init unpacks the pair in this order.
    return {std::move(content), std::move(signature)};
}

std::shared_ptr<ExternalConfig> ExternalConfigInitializer::ConvertContentToConfig(
    std::span<const std::uint8_t> content) {
    const std::string text(content.begin(), content.end());
    // With exceptions off, a syntax error yields a discarded value, which is turned into the
    // FormatException below.
    const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        throw plat::FormatException("The signed configuration's content is not JSON");
    }
    // A literal null deserializes to no object; any other non-object cannot become one.
    if (!document.is_object()) {
        throw plat::FormatException(std::string(kCannotDeserialize) + text);
    }
    auto config = std::make_shared<ExternalConfig>();
    // Walks the known names, not the document: absent members keep the defaults of ExternalConfig
    // and unknown ones are ignored. The first member of a wrong type throws, and the half-filled
    // object is dropped with it.
    for (const auto& [name, read] : MemberReaders()) {
        if (const auto member = document.find(name); member != document.end()) {
            read(*config, name, *member);
        }
    }
    return config;
}

}  // namespace LinkdeckSession::Configuration
