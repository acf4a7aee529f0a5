#pragma once

// Protects data for the current user on this machine (data protection under "LOCAL=user"):
// the key store's file, the cached background script and, through the data-protection
// cipher, pipe payloads.
//
// Threads: any, at once; the work runs on the data protection's threads and the caller's await
// resumes on its own context. Failures are the data protection's, unchanged (a blob of
// another user or a damaged one: plat::PlatformException of plat::security::kBadData), or
// plat::FormatException for text that is not Base64.

#include <memory>
#include <string>
#include <string_view>

#include "Common/Cipher/ICipher.h"
#include "plat/Task.h"
#include "plat/security/DataProtection.h"

namespace Brindlewave::Encryption {

using Bytes = Cipher::Bytes;

class Encryption {
public:
    static constexpr std::string_view ProtectionDescriptor = plat::security::kLocalUserDescriptor;

    // Uses the process's data protection at each call (plat::security::DefaultDataProtection),
    // so a test's replacement applies also to an instance made earlier.
    Encryption() = default;
    explicit Encryption(std::shared_ptr<plat::security::IDataProtection> protection);

    // The protected blob as the data protection returns it.
    [[nodiscard]] plat::Task<Bytes> Encrypt(Bytes buf) const;
    [[nodiscard]] plat::Task<Bytes> Decrypt(Bytes buf) const;
    // Standard Base64 ("=" padding, no line breaks) of the blob of the text's UTF-8 bytes, and
    // back.
    [[nodiscard]] plat::Task<std::string> Encrypt(std::string buf) const;
    [[nodiscard]] plat::Task<std::string> Decrypt(std::string buf) const;

private:
    [[nodiscard]] std::shared_ptr<plat::security::IDataProtection> Protection() const;

    std::shared_ptr<plat::security::IDataProtection> protection_;
};

}  // namespace Brindlewave::Encryption
