#pragma once

// A cipher that seals with the data protection, as the composition's data-protection cipher
// does (text as Base64 of the protected UTF-8 bytes), for stores tested below the composition.

#include "Common/Cipher/ICipher.h"
#include "Common/Encryption/Encryption.h"

namespace LinkdeckPwa::Testing {

class ProtectingCipher final : public Brindlewave::Cipher::ICipher {
public:
    explicit ProtectingCipher(std::shared_ptr<plat::security::IDataProtection> protection)
        : encryption_(std::move(protection)) {}

    plat::Task<std::string> Encrypt(std::string clear) override {
        return encryption_.Encrypt(std::move(clear));
    }
    plat::Task<std::string> Decrypt(std::string sealed) override {
        return encryption_.Decrypt(std::move(sealed));
    }
    plat::Task<Brindlewave::Cipher::Bytes> Encrypt(Brindlewave::Cipher::Bytes clear) override {
        return encryption_.Encrypt(std::move(clear));
    }
    plat::Task<Brindlewave::Cipher::Bytes> Decrypt(Brindlewave::Cipher::Bytes sealed) override {
        return encryption_.Decrypt(std::move(sealed));
    }

private:
    Brindlewave::Encryption::Encryption encryption_;
};

}  // namespace LinkdeckPwa::Testing
