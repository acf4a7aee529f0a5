#pragma once

// What a device proxy keeps of its device: the wrapper (null once disposed) and the lock that
// serializes the device's queries and access requests. Shared by the proxy and its queued
// operations, so an operation never outlives what it touches.

#include <functional>
#include <memory>
#include <source_location>
#include <string>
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
                                           UiCommon::Member member, std::source_location file) {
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

// What the classic and LE proxies have in common: the guarded device, the plain reads, the
// forwarding of the device's events and the proxy's own disposal. `file` arguments name the
// derived proxy's source, for its log lines.
template <typename TInterface, typename TWrapper>
class DeviceProxyBase : public TInterface,
                        public std::enable_shared_from_this<DeviceProxyBase<TInterface, TWrapper>> {
public:
    using ChangedEvent = typename TInterface::ChangedEvent;

    // Null once disposed.
    [[nodiscard]] std::shared_ptr<TWrapper> Device() const { return _guarded->Device(); }

    [[nodiscard]] std::string Name() const override {
        const auto device = Device();
        return device ? device->Name() : std::string();
    }
    [[nodiscard]] std::string DeviceId() const override {
        const auto device = Device();
        return device ? device->DeviceId() : std::string();
    }
    [[nodiscard]] bool IsPaired() const override {
        const auto device = Device();
        return device && device->IsPaired();
    }

protected:
    using Guarded = GuardedDevice<TWrapper>;

    DeviceProxyBase(std::shared_ptr<TWrapper> device, std::string_view lockFile)
        : _guarded(std::make_shared<Guarded>(std::move(device), lockFile)) {}

    // Re-raises `source` as `target` (an event of this proxy) with the proxy as sender, while
    // the proxy lives; logs the entry as `member` unless it is null.
    void Forward(plat::Event<>& source, ChangedEvent& target, const char* member,
                 std::source_location file) {
        _subscriptions.Add(source, [weak = this->weak_from_this(), target = &target, member, file] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (member != nullptr) {
                UiCommon::Logger::LogFunction(member, file);
            }
            target->Raise(self);
        });
    }

    // Unsubscribes, disposes the device and forgets it; later calls do nothing.
    void DisposeProxy(std::source_location file) {
        UiCommon::Logger::LogFunction("Dispose", file);
        const auto device = _guarded->Take();
        if (!device) {
            return;
        }
        _subscriptions.RemoveAll();
        device->Dispose();
    }

    template <typename T, typename F>
    [[nodiscard]] plat::Task<T> Guard(T neutral, F call, UiCommon::Member member,
                                      std::source_location file) {
        return Guarded::template Run<T>(_guarded, std::move(neutral), std::move(call), member,
                                        file);
    }

    const std::shared_ptr<Guarded> _guarded;

private:
    EventSubscriptions _subscriptions;
};

}  // namespace Brindlewave::Bluetooth::Proxies
