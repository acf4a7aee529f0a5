#pragma once

// A data protection for tests: the same blob form as the Linux one, under a random key of its
// own, so two instances stand for two users. Work runs on the caller's thread.
//
// Test controls: fail the next protect or unprotect with a given result code, hold every
// completion until released, count the calls.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "plat/TaskCompletionSource.h"
#include "plat/security/DataProtection.h"
#include "plat/security/SecretKey.h"

namespace plat::security {

class InMemoryDataProtection final : public IDataProtection {
public:
    InMemoryDataProtection();

    [[nodiscard]] Task<Bytes> ProtectAsync(std::string descriptor, Bytes data) override;
    [[nodiscard]] Task<Bytes> UnprotectAsync(Bytes blob) override;

    // The next call of that kind fails with a plat::PlatformException of `hresult`.
    void FailNextProtect(std::int32_t hresult);
    void FailNextUnprotect(std::int32_t hresult);

    // From now on, operations do their work but complete only at ReleaseCompletions.
    void HoldCompletions();
    // Completes every held operation, in call order, and stops holding.
    void ReleaseCompletions();
    // Completes when at least `count` operations are being held.
    [[nodiscard]] Task<void> WhenHeld(std::size_t count);

    [[nodiscard]] std::size_t ProtectCalls() const;
    [[nodiscard]] std::size_t UnprotectCalls() const;

private:
    using Work = std::function<Bytes()>;
    struct Held {
        TaskCompletionSource<Bytes> completion;
        Bytes result;
        std::exception_ptr failure;
    };
    struct HeldWaiter {
        std::size_t count;
        TaskCompletionSource<void> completion;
    };

    [[nodiscard]] Task<Bytes> Complete(std::optional<std::int32_t> injected, const Work& work);

    const SecretKey key_;
    mutable std::mutex mutex_;
    std::optional<std::int32_t> failNextProtect_;
    std::optional<std::int32_t> failNextUnprotect_;
    bool holding_ = false;
    std::deque<Held> held_;
    std::vector<HeldWaiter> heldWaiters_;
    std::size_t protectCalls_ = 0;
    std::size_t unprotectCalls_ = 0;
};

}  // namespace plat::security
