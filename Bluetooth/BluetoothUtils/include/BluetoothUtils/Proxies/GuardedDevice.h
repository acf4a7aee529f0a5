#pragma once

// What a device proxy keeps of its device: the wrapper (null once disposed) and the lock that
// serializes the device's queries and access requests. Shared by the proxy and its queued
// operations, so an operation never outlives what it touches.

#include <functional>
#include <memory>
#include <source_location>
#include <string_view>
#include <utility>
#include <vector>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Event.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::Proxies {

// A proxy's handlers on its device's events. The events belong to the device, which the
// proxy holds until it removes them.
class EventSubscriptions {
public:
    void Add(plat::Event<>& source, std::function<void()> handler) {
        _entries.emplace_back(&source, source.Add(std::move(handler)));
    }
    void RemoveAll() {
        for (const auto& [source, token] : _entries) {
            source->Remove(token);
        }
        _entries.clear();
    }

private:
    std::vector<std::pair<plat::Event<>*, plat::EventToken>> _entries;
};

template <typename TWrapper>
class GuardedDevice {
public:
    GuardedDevice(std::shared_ptr<TWrapper> device, std::string_view lockFile)
        : _device(std::move(device)), _lock(lockFile) {}

    [[nodiscard]] std::shared_ptr<TWrapper> Device() const { return _device.load(); }
    // The device, once: later calls (and reads) find none.
    [[nodiscard]] std::shared_ptr<TWrapper> Take() { return _device.exchange(nullptr); }

    // Runs `call(device)` (returning a Task<T>) under the lock in call order. Answers
    // `neutral` at once when disposed, when the proxy was disposed before the operation's
    // turn came, and when the wait or the call was cancelled. A failure of the call
    // propagates after the lock was released.
    template <typename T, typename F>
    [[nodiscard]] static plat::Task<T> Run(std::shared_ptr<GuardedDevice> self, T neutral, F call,
                                           UiCommon::Member member,
                                           std::source_location file) {
        if (!self->Device()) {
            return plat::FromResult(std::move(neutral));
        }
        auto& lock = self->_lock;
        auto work = [self, neutral, call = std::move(call)]() {
            return RunLocked<T>(self, neutral, call);
        };
        return lock.InvokeTaskWithResultLocked(std::move(work), std::move(neutral), member, file);
    }

private:
    template <typename T, typename F>
    static plat::Task<T> RunLocked(std::shared_ptr<GuardedDevice> self, T neutral, F call) {
        auto device = self->Device();
        if (!device) {
            co_return neutral;
        }
        co_return co_await call(device);
    }

    plat::AtomicSharedPtr<TWrapper> _device;
    Tasks::AsyncLock _lock;
};

}  // namespace Brindlewave::Bluetooth::Proxies
