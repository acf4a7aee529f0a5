#pragma once

// Reads the signed configuration file "SignedConfig" of the app's local folder and, when its
// signature and signer verify, publishes its values as the process's ExternalConfig. Runs
// first at start-up, before logging is set up, so it logs nothing: every failure is thrown to
// the start-up code, which keeps the defaults in force (logging off, private values redacted)
// and reports the failure once logging is up.
//
// The file is "<Base64 signature>;<Base64 content>" (a third field and after are ignored); the
// content is UTF-8 JSON, one object whose members set ExternalConfig's values by name. The
// signature is an RSA PKCS #1 v1.5 SHA-256 signature over the content bytes by the holder of
// the packaged certificate, whose public key and thumbprint are also fixed in the resources.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"

namespace LinkdeckSession::Configuration {

class ExternalConfigInitializer {
public:
    ExternalConfigInitializer() = delete;

    static constexpr std::string_view ConfigFileName = "SignedConfig";
    static constexpr std::string_view TrustedPublicKeyResource = "SignedConfigTrustedPublicKey";
    static constexpr std::string_view TrustedThumbprintResource = "SignedConfigTrustedThumbprint";
    static constexpr std::string_view configCrtPath =
        "ms-appx:///LinkdeckSession/Certificates/config.crt";
    static constexpr std::string_view kCannotDeserialize = "Can not deserialize json to object: ";

    // Without a file, returns and publishes nothing. Otherwise reads, verifies (before any
    // JSON is looked at) and converts the file, then publishes the result. Throws on every
    // failure, and then publishes nothing: plat::FormatException for a missing field, bad
    // Base64 or content that is not a configuration; plat::Exception "Data signature is
    // invalid." or "Failed to verify certificate" from the verification; I/O and certificate
    // import failures as they come.
    static void Init();

    // "<local folder>/SignedConfig".
    [[nodiscard]] static std::filesystem::path GetFilePath();

    // The decoded (content, signature) of the file at `path`. Throws plat::IOException when it
    // cannot be read, plat::FormatException for fewer than two fields or a field that is not
    // strict standard Base64.
    [[nodiscard]] static std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>
    ExtractConfigData(const std::filesystem::path& path);
    // The same, from the file's text.
    [[nodiscard]] static std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>
    ExtractConfigDataFromText(std::string_view text);

    // A fresh configuration with the content's members over the defaults; members it does not
    // know are ignored. Throws plat::FormatException for text that is not JSON, "Can not
    // deserialize json to object: <text>" for a literal null, and for anything else that would
    // not make a sound configuration: a value that is no object, a member of the wrong JSON
    // type or out of its type's range, a "LogLevel" outside 0 to 6.
    [[nodiscard]] static std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig>
    ConvertContentToConfig(std::span<const std::uint8_t> content);
};

}  // namespace LinkdeckSession::Configuration
