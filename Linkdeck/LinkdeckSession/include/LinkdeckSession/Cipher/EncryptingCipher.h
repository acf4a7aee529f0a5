#pragma once

// The pipe cipher that protects payloads for the current user: each operation is the
// Encryption operation of the same name and form (text as Base64 of the protected UTF-8
// bytes). Decrypting what another user, another machine or another cipher produced fails.
//
// Threads: any, at once.

#include "Common/Cipher/ICipher.h"
#include "Common/Encryption/Encryption.h"

namespace LinkdeckSession::Cipher {

using Brindlewave::Cipher::Bytes;

class EncryptingCipher final : public Brindlewave::Cipher::ICipher {
public:
    // Over the process's data protection.
    EncryptingCipher() = default;
    explicit EncryptingCipher(Brindlewave::Encryption::Encryption encryption);

    [[nodiscard]] plat::Task<std::string> Encrypt(std::string clear) override;
    [[nodiscard]] plat::Task<std::string> Decrypt(std::string encrypted) override;
    [[nodiscard]] plat::Task<Bytes> Encrypt(Bytes clear) override;
    [[nodiscard]] plat::Task<Bytes> Decrypt(Bytes encrypted) override;

private:
    Brindlewave::Encryption::Encryption _encryption;
};

}  // namespace LinkdeckSession::Cipher
