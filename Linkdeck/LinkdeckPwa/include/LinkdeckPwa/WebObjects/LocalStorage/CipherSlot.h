#pragma once

// The cipher a local storage was given, swapped and read from any thread.

#include <memory>
#include <mutex>

#include "Common/Cipher/ICipher.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

class CipherSlot {
public:
    void Set(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) {
        const std::lock_guard lock(mutex_);
        cipher_ = std::move(cipher);
    }
    // The cipher; InvalidOperationException when none was given.
    [[nodiscard]] std::shared_ptr<Brindlewave::Cipher::ICipher> Get() const {
        const std::lock_guard lock(mutex_);
        if (!cipher_) {
            throw plat::InvalidOperationException("The local storage has no cipher.");
        }
        return cipher_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Brindlewave::Cipher::ICipher> cipher_;
};

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
