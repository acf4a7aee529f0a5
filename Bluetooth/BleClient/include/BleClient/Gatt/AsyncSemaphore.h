#pragma once

// A counting semaphore with asynchronous waits, a time-out on the process's clock and
// cancellation. Waiters are served in arrival order. Safe from any thread; every wait
// completes outside the semaphore's lock, on the thread that freed a unit, fired the time-out,
// cancelled the token or disposed the semaphore (an awaiter resumes on its own context).

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "plat/Cancellation.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class AsyncSemaphore : public std::enable_shared_from_this<AsyncSemaphore> {
public:
    static constexpr std::int32_t INFINITE_TIMEOUT = -1;

    // Throws plat::ArgumentOutOfRangeException unless 0 <= initialCount <= maximumCount.
    [[nodiscard]] static std::shared_ptr<AsyncSemaphore> Create(std::int32_t initialCount,
                                                                std::int32_t maximumCount);

    // True once a unit is taken; false when `millisecondsTimeout` passed first (no unit
    // taken). Ends with plat::OperationCanceledException when `token` is cancelled first and
    // with plat::ObjectDisposedException once the semaphore is disposed.
    [[nodiscard]] plat::Task<bool> WaitAsync(std::int32_t millisecondsTimeout,
                                             plat::CancellationToken token);
    // Frees `count` units, handing them to waiters first. Throws plat::InvalidOperationException
    // when the free units would pass the maximum (nothing is freed then) and
    // plat::ObjectDisposedException once disposed.
    void Release(std::int32_t count = 1);
    [[nodiscard]] std::int32_t CurrentCount() const;
    // Ends every pending wait with plat::ObjectDisposedException. A second call does nothing.
    void Dispose();

    struct Passkey {};
    AsyncSemaphore(Passkey, std::int32_t initialCount, std::int32_t maximumCount);
    ~AsyncSemaphore();
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

private:
    struct Waiter;
    enum class Outcome { TimedOut, Cancelled };
    void End(const std::shared_ptr<Waiter>& waiter, Outcome outcome);

    mutable std::mutex _mutex;
    std::int32_t _count;
    const std::int32_t _maximum;
    bool _disposed = false;
    std::deque<std::shared_ptr<Waiter>> _waiters;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
