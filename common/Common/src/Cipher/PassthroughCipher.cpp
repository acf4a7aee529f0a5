/*
 * Hands text and bytes back unchanged, wrapped in tasks, so a caller can use the cipher interface
 * with no encryption taking place. Each argument is moved, not copied, into its task.
 */
#include "Common/Cipher/PassthroughCipher.h"

#include <utility>

namespace Brindlewave::Cipher {

plat::Task<std::string> PassthroughCipher::Encrypt(std::string clear) {
    return plat::FromResult(std::move(clear));
}

plat::Task<std::string> PassthroughCipher::Decrypt(std::string encrypted) {
    return plat::FromResult(std::move(encrypted));
}

plat::Task<Bytes> PassthroughCipher::Encrypt(Bytes clear) {
    return plat::FromResult(std::move(clear));
}

plat::Task<Bytes> PassthroughCipher::Decrypt(Bytes encrypted) {
    return plat::FromResult(std::move(encrypted));
}

}  // namespace Brindlewave::Cipher
