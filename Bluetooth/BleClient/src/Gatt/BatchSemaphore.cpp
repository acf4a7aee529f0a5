/*
 * Lets callers through in batches: slots taken by waits are not returned one by one but together,
 * once a full batch of releases has been counted. Waiting and releasing both go through one
 * AsyncSemaphore, whose expected failures are logged here instead of reaching the caller.
 */
#include "BleClient/Gatt/BatchSemaphore.h"

#include <exception>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using UiCommon::Logger;

// The semaphore starts full, with batchCount as its maximum. Create rejects values below 1, so the
// modulo in Release never divides by zero.
BatchSemaphore::BatchSemaphore(std::int32_t batchCount)
    : _semaphore(AsyncSemaphore::Create(batchCount, batchCount)), _batchCount(batchCount) {}

plat::Task<std::optional<bool>> BatchSemaphore::WaitAsync(std::int32_t millisecondsTimeout,
                                                          plat::CancellationToken token) {
    return Wait(_semaphore, millisecondsTimeout, std::move(token));
}

// Yields true for a slot, false for a time-out and nullopt when the wait was cancelled or the
// semaphore disposed. The shared_ptr parameter lives in the coroutine, keeping the semaphore alive
// until the wait ends.
plat::Task<std::optional<bool>> BatchSemaphore::Wait(std::shared_ptr<AsyncSemaphore> semaphore,
                                                     std::int32_t millisecondsTimeout,
                                                     plat::CancellationToken token) {
    std::exception_ptr failure;
    try {
        co_return co_await semaphore->WaitAsync(millisecondsTimeout, std::move(token));
    } catch (const plat::OperationCanceledException&) {
        failure = std::current_exception();
    } catch (const plat::ObjectDisposedException&) {
        failure = std::current_exception();
    } catch (const plat::ArgumentNullException&) {
        failure = std::current_exception();
    }
    Logger::Log("ex=" + ExceptionUtils::ToStringNoStack(failure), "WaitAsync");
    co_return std::nullopt;
}

// With a batch of 4, the first three calls just count and the fourth frees the taken slots.
void BatchSemaphore::Release() {
    ++_count;
    if (_count % _batchCount == 0) {
        ReleaseAllSemaphore();
    }
}

void BatchSemaphore::Reset() {
    _count = 0;
    ReleaseAllSemaphore();
}

void BatchSemaphore::Dispose() {
    _semaphore->Dispose();
}

void BatchSemaphore::ReleaseAllSemaphore() {
    try {
        // With a batch of 4 and a current count of 1, 3 slots are taken and 3 are released. Zero
        // is skipped because the semaphore's Release throws for counts below 1.
        const auto taken = _batchCount - _semaphore->CurrentCount();
        if (taken > 0) {
            _semaphore->Release(taken);
        }
    } catch (const plat::InvalidOperationException&) {
        // Disposed, or another release got there first.
        Logger::Log("ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "ReleaseAllSemaphore");
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
