#pragma once

// The cipher that leaves data as it is: every operation completes at once with its input.

#include "Common/Cipher/ICipher.h"

namespace Brindlewave::Cipher {

class PassthroughCipher final : public ICipher {
public:
    [[nodiscard]] plat::Task<std::string> Encrypt(std::string clear) override;
    [[nodiscard]] plat::Task<std::string> Decrypt(std::string encrypted) override;
    [[nodiscard]] plat::Task<Bytes> Encrypt(Bytes clear) override;
    [[nodiscard]] plat::Task<Bytes> Decrypt(Bytes encrypted) override;
};

}  // namespace Brindlewave::Cipher
