/*
 * Hashes the message bytes with SHA-512 and returns the digest as Base64 text: 64 bytes, or 88
 * characters with padding. An empty message has a digest too; a failing digest call or an
 * unexpected length throws kHashError.
 */
#include "Common/Cipher/HashUtils.h"

#include <openssl/evp.h>

#include <array>

#include "plat/Exception.h"
#include "plat/security/Base64.h"
#include "plat/security/ThreadCryptoState.h"

namespace Brindlewave::Cipher {

std::string HashUtils::Hash(std::string_view strMsg) {
    const plat::security::ThreadCryptoStateScope crypto_state;
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const EVP_MD* algorithm = EVP_sha512();
    if (EVP_Digest(strMsg.data(), strMsg.size(), digest.data(), &length, algorithm, nullptr) != 1 ||
        static_cast<int>(length) != EVP_MD_get_size(algorithm)) {
        throw plat::Exception(kHashError);
    }
    return plat::security::Base64::Encode(std::span(digest.data(), length));
}

}  // namespace Brindlewave::Cipher
