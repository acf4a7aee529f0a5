#pragma once

// The one failure of the message-access codec: bytes from the phone that are not what the
// protocol allows. Callers turn it into the session's communication error.

#include <stdexcept>
#include <string>

namespace plat::corepwa::map {

class MapFormatError : public std::runtime_error {
public:
    explicit MapFormatError(const std::string& what) : std::runtime_error(what) {}
};

// The largest body taken from the phone; more is refused as malformed.
inline constexpr std::size_t kMaxPhoneBody = 4U * 1024U * 1024U;

// Throws MapFormatError unless `text` is well-formed UTF-8 (no overlongs, no surrogates).
void RequireUtf8(std::string_view text, const char* what);

}  // namespace plat::corepwa::map
