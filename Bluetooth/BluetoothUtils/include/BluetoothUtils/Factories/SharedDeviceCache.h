#pragma once

// The shared, reference-counted device cache behind the classic and LE device factories.
//
// One device object per device id (compared case-sensitively), handed to every holder and
// counted; the device is closed when the last holder disposes its proxy. Every read and write
// of the cache and the counts happens under the cache's FIFO lock, which is held across the
// platform's open, so two first requests for one id open one device. A holder's dispose
// queues its release on the same lock before it returns, so an open requested after that
// dispose is served after the release (and opens a new device if the release closed it).
//
// The factories do not switch threads: the platform is called on the caller's thread.

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::detail {

template <typename TCached, typename TWrapper, typename TInterface>
class SharedDeviceCache
    : public std::enable_shared_from_this<SharedDeviceCache<TCached, TWrapper, TInterface>> {
public:
    // `file` is the owning factory's source, which names the lock and tags the log lines.
    explicit SharedDeviceCache(std::source_location file) : _file(file), _lock(file.file_name()) {}

    [[nodiscard]] const std::source_location& File() const noexcept { return _file; }

    // The shared proxy for `id`, or null when the platform has none (nothing is cached then).
    // A failure of the platform's open reaches the caller; nothing is cached.
    [[nodiscard]] plat::Task<std::shared_ptr<TInterface>> FromIdAsync(std::string id) {
        UiCommon::Logger::LogPrivate("id=" + id, "FromIdAsync", _file);
        auto work = [self = this->shared_from_this(), id]() {
            return self->FromIdLocked(id);
        };
        return _lock.InvokeTaskWithResultLocked(std::move(work), nullptr, "FromIdAsync", _file);
    }

    // One holder lets go of `wrapper`; queued on the lock before returning.
    void Release(std::shared_ptr<TCached> wrapper) {
        UiCommon::Logger::LogFunction("Dispose", _file);
        auto work = [self = this->shared_from_this(), wrapper = std::move(wrapper)]() {
            self->ReleaseLocked(*wrapper);
        };
        Tasks::TaskCancellationExtensions::IgnoreUnawaitedTask(
            _lock.InvokeLocked(std::move(work), "Dispose", _file));
    }

private:
    plat::Task<std::shared_ptr<TInterface>> FromIdLocked(std::string id) {
        if (const auto found = _proxies.find(id); found != _proxies.end()) {
            const auto& wrapper = found->second;
            ++wrapper->Refs;
            UiCommon::Logger::LogPrivate(
                fmt::format("added ref for id={0}, refs={1}", id, wrapper->Refs), "FromIdAsync",
                _file);
            co_return wrapper;
        }
        auto device = co_await TWrapper::FromIdAsync(id);
        if (!device) {
            UiCommon::Logger::LogPrivate("failed getting id=" + id, "FromIdAsync", _file);
            co_return nullptr;
        }
        UiCommon::Logger::LogPrivate("created new for id=" + id, "FromIdAsync", _file);
        auto wrapper = TCached::Create(std::move(device), this->weak_from_this(), id);
        _proxies.emplace(std::move(id), wrapper);
        co_return wrapper;
    }

    void ReleaseLocked(TCached& wrapper) {
        --wrapper.Refs;
        UiCommon::Logger::LogPrivate(
            fmt::format("remaining {0} refs for key={1}", wrapper.Refs, wrapper.Key()), "Dispose",
            _file);
        // A count below zero (more disposes than holders) changes nothing more.
        if (wrapper.Refs != 0) {
            return;
        }
        if (const auto found = _proxies.find(wrapper.Key());
            found != _proxies.end() && found->second.get() == &wrapper) {
            _proxies.erase(found);
        }
        wrapper.DisposeBase();
    }

    const std::source_location _file;
    std::map<std::string, std::shared_ptr<TCached>> _proxies;
    Tasks::AsyncLock _lock;
};

// The proxy that holders of a shared device get: itself the device proxy, with the count of
// its holders. Dispose gives up one hold; the last one closes the device.
template <typename TProxy, typename TWrapper, typename TInterface>
class RefCountableDeviceWrapper final : public TProxy {
public:
    using Cache = SharedDeviceCache<RefCountableDeviceWrapper, TWrapper, TInterface>;

    [[nodiscard]] static std::shared_ptr<RefCountableDeviceWrapper> Create(
        std::shared_ptr<TWrapper> device, std::weak_ptr<Cache> factory, std::string key) {
        std::shared_ptr<RefCountableDeviceWrapper> made(
            new RefCountableDeviceWrapper(std::move(device), std::move(factory), std::move(key)));
        made->Subscribe();
        return made;
    }

    // The number of holders; read and written only under the factory's lock.
    std::int32_t Refs = 1;
    [[nodiscard]] const std::string& Key() const noexcept { return _key; }

    void Dispose() override {
        const auto factory = _factory.lock();
        if (!factory) {
            DisposeBase();
            return;
        }
        UiCommon::Logger::Log("wrapper dispose", "Dispose", factory->File());
        factory->Release(
            std::static_pointer_cast<RefCountableDeviceWrapper>(this->shared_from_this()));
    }

    // The proxy's own disposal, which closes the device.
    void DisposeBase() { TProxy::Dispose(); }

private:
    RefCountableDeviceWrapper(std::shared_ptr<TWrapper> device, std::weak_ptr<Cache> factory,
                              std::string key)
        : TProxy(std::move(device)), _key(std::move(key)), _factory(std::move(factory)) {}

    const std::string _key;
    const std::weak_ptr<Cache> _factory;
};

// A new, unshared proxy for the device at `address`, or null.
template <typename TProxy, typename TWrapper, typename TInterface>
plat::Task<std::shared_ptr<TInterface>> OpenByAddress(std::uint64_t address,
                                                      std::source_location file) {
    UiCommon::Logger::LogPrivate(fmt::format("address={:X}", address), "FromBluetoothAddressAsync",
                                 file);
    auto device = co_await TWrapper::FromBluetoothAddressAsync(address);
    if (!device) {
        co_return nullptr;
    }
    co_return TProxy::Create(std::move(device));
}

}  // namespace Brindlewave::Bluetooth::detail
