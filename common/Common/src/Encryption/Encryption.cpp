/*
 * Encrypts and decrypts bytes or text through a data-protection provider. Bytes go straight to the
 * provider; text is turned into bytes, protected and returned as Base64, and decrypting reverses
 * those steps. The descriptor is given only when protecting.
 */
#include "Common/Encryption/Encryption.h"

#include <utility>

#include "plat/security/Base64.h"

namespace Brindlewave::Encryption {

Encryption::Encryption(std::shared_ptr<plat::security::IDataProtection> protection)
    : protection_(std::move(protection)) {}

// Looked up on each call, so an object built with a null provider uses whatever the default is at
// that moment.
std::shared_ptr<plat::security::IDataProtection> Encryption::Protection() const {
    return protection_ ? protection_ : plat::security::DefaultDataProtection();
}

plat::Task<Bytes> Encryption::Encrypt(Bytes buf) const {
    return Protection()->ProtectAsync(std::string(ProtectionDescriptor), std::move(buf));
}

plat::Task<Bytes> Encryption::Decrypt(Bytes buf) const {
    return Protection()->UnprotectAsync(std::move(buf));
}

namespace {

// A free coroutine taking its arguments by value: its frame owns the provider and the text, so the
// Encryption object may be destroyed while the task is still pending.
plat::Task<std::string> ProtectText(std::shared_ptr<plat::security::IDataProtection> protection,
                                    std::string text) {
    auto blob = co_await protection->ProtectAsync(std::string(Encryption::ProtectionDescriptor),
                                                  Bytes(text.begin(), text.end()));
    co_return plat::security::Base64::Encode(blob);
}

plat::Task<std::string> UnprotectText(std::shared_ptr<plat::security::IDataProtection> protection,
                                      std::string base64) {
    auto clear = co_await protection->UnprotectAsync(plat::security::Base64::Decode(base64));
    co_return std::string(clear.begin(), clear.end());
}

}  // namespace

plat::Task<std::string> Encryption::Encrypt(std::string buf) const {
    return ProtectText(Protection(), std::move(buf));
}

plat::Task<std::string> Encryption::Decrypt(std::string buf) const {
    return UnprotectText(Protection(), std::move(buf));
}

}  // namespace Brindlewave::Encryption
