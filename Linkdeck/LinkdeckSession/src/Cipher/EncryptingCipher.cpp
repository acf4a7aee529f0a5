/*
 * Forwards text and byte encryption and decryption to the Encryption object it owns. It adds no
 * checks of its own and returns that object's task as it is, so a failure reaches the caller
 * unchanged.
 */
#include "LinkdeckSession/Cipher/EncryptingCipher.h"

#include <utility>

namespace LinkdeckSession::Cipher {

EncryptingCipher::EncryptingCipher(Brindlewave::Encryption::Encryption encryption)
    : _encryption(std::move(encryption)) {}

plat::Task<std::string> EncryptingCipher::Encrypt(std::string clear) {
    return _encryption.Encrypt(std::move(clear));
}

plat::Task<std::string> EncryptingCipher::Decrypt(std::string encrypted) {
    return _encryption.Decrypt(std::move(encrypted));
}

plat::Task<Bytes> EncryptingCipher::Encrypt(Bytes clear) {
    return _encryption.Encrypt(std::move(clear));
}

plat::Task<Bytes> EncryptingCipher::Decrypt(Bytes encrypted) {
    return _encryption.Decrypt(std::move(encrypted));
}

}  // namespace LinkdeckSession::Cipher
