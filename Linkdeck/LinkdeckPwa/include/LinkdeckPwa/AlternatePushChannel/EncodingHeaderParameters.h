#pragma once

// Parameters of the "Crypto-Key" and "Encryption" headers of an encrypted push: a
// comma-separated list of entries, each a semicolon-separated list of name=value parameters
// ("dh=...;p256ecdsa=...", "keyid=p256dh;salt=\"...\";rs=4096"). Names compare without regard
// to ASCII case; a value is a token or a quoted string (backslash escapes the next character);
// blanks and tabs around names, values and separators are ignored, as are empty entries.

#include <optional>
#include <string>
#include <string_view>

namespace AlternatePushChannel::Library {

class EncodingHeaderParameters {
public:
    EncodingHeaderParameters() = delete;

    // The value of the first parameter called `name`, in any entry, unquoted; none when no
    // parameter has that name. Throws plat::FormatException for a header that does not parse
    // (an unterminated quoted string, text after a quoted string).
    [[nodiscard]] static std::optional<std::string> Find(std::string_view header,
                                                         std::string_view name);

    // As Find, but a missing parameter throws plat::FormatException naming the parameter
    // and `headerName` (never the header's value).
    [[nodiscard]] static std::string Require(std::string_view header, std::string_view name,
                                             std::string_view headerName);
};

}  // namespace AlternatePushChannel::Library
