#pragma once

// Turns OpenSSL's error queue into our exception, and frees what OpenSSL hands out.

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "LinkdeckPwa/AlternatePushChannel/CryptographicException.h"

namespace AlternatePushChannel::Library::detail {

// Throws CryptographicException with `what` and the first queued OpenSSL reason; empties the
// thread's error queue so that no later call reports this failure.
[[noreturn]] inline void ThrowOpenSslFailure(const std::string& what) {
    std::string text = what;
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        text += " (";
        text += reason;
        text += ")";
    }
    ERR_clear_error();
    throw CryptographicException(text);
}

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* pointer) const noexcept { Free(pointer); }
};

using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, OpenSslDeleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

}  // namespace AlternatePushChannel::Library::detail
