#pragma once

// Hashes text into the names of cache keys.

#include <string>
#include <string_view>

namespace Brindlewave::Cipher {

class HashUtils {
public:
    HashUtils() = delete;

    static constexpr const char* kHashError = "There was an error creating the hash";

    // Base64 of the SHA-512 digest of the text's UTF-8 bytes (88 characters). Throws
    // plat::Exception with kHashError when the library gives no digest of the right length.
    // Any thread.
    [[nodiscard]] static std::string Hash(std::string_view strMsg);
};

}  // namespace Brindlewave::Cipher
