#pragma once

// An absolute URI, parsed once by curl's URL parser. The scheme and host come back lower-cased
// (the host without a trailing dot), and the port is the scheme's default when none is given,
// so that two spellings of one address compare equal part by part.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::net {

class Uri {
public:
    // Throws FormatException when `text` is not an absolute URI.
    [[nodiscard]] static Uri Parse(std::string_view text);

    [[nodiscard]] const std::string& Scheme() const noexcept { return scheme_; }
    [[nodiscard]] const std::string& Host() const noexcept { return host_; }
    // The explicit port, else the scheme's default; 0 when the scheme has none.
    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }
    // "/" at least.
    [[nodiscard]] const std::string& Path() const noexcept { return path_; }
    // Without the "?" / "#"; empty when absent.
    [[nodiscard]] const std::string& Query() const noexcept { return query_; }
    [[nodiscard]] const std::string& Fragment() const noexcept { return fragment_; }
    // The text as parsed.
    [[nodiscard]] const std::string& ToString() const noexcept { return text_; }

    // True when `other` has the same scheme, host and port, and its path equals this path
    // (without its trailing "/") or continues it with a "/". Query and fragment are ignored.
    [[nodiscard]] bool IsBaseOf(const Uri& other) const noexcept;

private:
    Uri() = default;
    std::string text_;
    std::string scheme_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string path_;
    std::string query_;
    std::string fragment_;
};

}  // namespace plat::net
