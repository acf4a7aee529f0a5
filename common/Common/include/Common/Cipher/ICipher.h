#pragma once

// Encrypts and decrypts the payloads of a pipe. Which cipher a pipe gets is the composition's
// choice: PassthroughCipher leaves data as it is, the data-protection one seals it for the
// current user.
//
// Threads: any, at once. Decrypting what the same kind of cipher did not produce fails the
// task with the cipher's failure.

#include <cstdint>
#include <string>
#include <vector>

#include "plat/Task.h"

namespace Brindlewave::Cipher {

using Bytes = std::vector<std::uint8_t>;

class ICipher {
public:
    virtual ~ICipher() = default;

    [[nodiscard]] virtual plat::Task<std::string> Encrypt(std::string clear) = 0;
    [[nodiscard]] virtual plat::Task<std::string> Decrypt(std::string encrypted) = 0;
    [[nodiscard]] virtual plat::Task<Bytes> Encrypt(Bytes clear) = 0;
    [[nodiscard]] virtual plat::Task<Bytes> Decrypt(Bytes encrypted) = 0;
};

}  // namespace Brindlewave::Cipher
