/*
 * Finds one named parameter in a header made of name=value pairs separated by semicolons or
 * commas. Find steps a reader through the header until a name matches, and Require turns an absent
 * name into a FormatException. The reader keeps a single position that only moves forward, so text
 * after the matching parameter is not examined. Names are views into the caller's header, while
 * values are copies because quoted ones have to be unescaped.
 */
#include "LinkdeckPwa/AlternatePushChannel/EncodingHeaderParameters.h"

#include <cctype>

#include "plat/Exception.h"

namespace AlternatePushChannel::Library {
namespace {

[[nodiscard]] bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}
[[nodiscard]] bool IsSeparator(char c) noexcept {
    return c == ';' || c == ',';
}

[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

[[nodiscard]] std::string_view TrimBlanks(std::string_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Walks the header one parameter at a time.
class ParameterReader {
public:
    explicit ParameterReader(std::string_view header) noexcept : text_(header) {}

    struct Parameter {
        std::string_view name;
        std::string value;
    };

    // The next parameter with a name; none at the end of the header.
    [[nodiscard]] std::optional<Parameter> Next() {
        while (position_ < text_.size()) {
            // With `a=1;b` the first search stops at the '=' and the name is `a`; the next call
            // starts at `b`, finds no delimiter and takes the rest.
            const auto nameEnd = text_.find_first_of("=;,", position_);
            // Without a delimiter nameEnd is npos, and substr clamps the huge length to the end of
            // the text.
            const auto name = TrimBlanks(text_.substr(position_, nameEnd - position_));
            if (nameEnd == std::string_view::npos) {
                position_ = text_.size();
                if (!name.empty()) {
                    return Parameter{name, {}};
                }
                break;
            }
            position_ = nameEnd + 1;
            // A separator before any '=' ends a parameter that has no value: `a;b=1` gives `a`
            // with an empty value, then `b` with `1`.
            if (text_[nameEnd] != '=') {
                if (!name.empty()) {
                    return Parameter{name, {}};
                }
                continue;  // an empty entry or parameter
            }
            return Parameter{name, ReadValue()};
        }
        return std::nullopt;
    }

private:
    std::string ReadValue() {
        while (position_ < text_.size() && IsBlank(text_[position_])) {
            ++position_;
        }
        if (position_ < text_.size() && text_[position_] == '"') {
            return ReadQuoted();
        }
        // Only a separator ends an unquoted value, so a further '=' belongs to it: `dh=ab==;x=1`
        // gives `ab==`.
        const auto end = text_.find_first_of(";,", position_);
        const auto value = TrimBlanks(text_.substr(position_, end - position_));
        // Moves past the separator, or to the end of the text so that the next call returns
        // nothing.
        position_ = end == std::string_view::npos ? text_.size() : end + 1;
        return std::string(value);
    }

    // Reads up to the closing quote. Separators inside the quotes are content, and a backslash
    // makes the next character literal, so `"a\"b;c"` yields `a"b;c`.
    std::string ReadQuoted() {
        std::string value;
        ++position_;  // the opening quote
        for (;;) {
            if (position_ >= text_.size()) {
                throw plat::FormatException("A quoted parameter value is not terminated.");
            }
            const char c = text_[position_++];
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                if (position_ >= text_.size()) {
                    throw plat::FormatException("A quoted parameter value is not terminated.");
                }
                value.push_back(text_[position_++]);
            } else {
                value.push_back(c);
            }
        }
        // After the closing quote only blanks may come before a separator or the end: `"ab" ;` is
        // accepted, `"ab"x` throws.
        while (position_ < text_.size() && IsBlank(text_[position_])) {
            ++position_;
        }
        if (position_ < text_.size()) {
            if (!IsSeparator(text_[position_])) {
                throw plat::FormatException("Unexpected text after a quoted parameter value.");
            }
            ++position_;
        }
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<std::string> EncodingHeaderParameters::Find(std::string_view header,
                                                          std::string_view name) {
    ParameterReader reader(header);
    // The first match wins when a name occurs more than once.
    while (auto parameter = reader.Next()) {
        if (EqualsIgnoringAsciiCase(parameter->name, name)) {
            return std::move(parameter->value);
        }
    }
    return std::nullopt;
}

std::string EncodingHeaderParameters::Require(std::string_view header, std::string_view name,
                                              std::string_view headerName) {
    auto value = Find(header, name);
    if (!value) {
        throw plat::FormatException("The " + std::string(headerName) + " header has no " +
                                    std::string(name) + " parameter.");
    }
    return std::move(*value);
}

}  // namespace AlternatePushChannel::Library
