/*
 * Opens devices through the real factory and hands out each one inside a wrapper that forwards to
 * the proxy it holds. A caller awaits the factory, gets the wrapper, and from then on its status
 * reads finish before they return. Status changes travel the other way: the inner proxy raises,
 * the wrapper raises its own event with itself as sender, so a handler that reads the status from
 * its argument gets the settled read too. The wrapper owns the inner proxy, and its subscription
 * there lasts until the wrapper is destroyed.
 */
#pragma once

// The Bluetooth device factory with the link status read before the call returns. The
// proxies read it on the thread pool, which a test draining its loop cannot wait for; here
// the read is waited for at once, so its answer comes back through the loop in order like
// every other. Everything else is the proxy's own.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"

namespace DadAV::Testing {

class SettledDeviceProxy final : public Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy,
                                 public std::enable_shared_from_this<SettledDeviceProxy> {
public:
    using Inner = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;

    // Subscribing happens here and not in the constructor because the handler needs a weak pointer
    // to the wrapper, which exists only once a shared_ptr owns it. `inner` must not be null.
    [[nodiscard]] static std::shared_ptr<SettledDeviceProxy> Wrap(std::shared_ptr<Inner> inner) {
        auto proxy = std::make_shared<SettledDeviceProxy>(std::move(inner));
        const std::weak_ptr<SettledDeviceProxy> weak = proxy;
        // The handler holds the wrapper weakly: the wrapper owns the inner proxy, whose event
        // holds the handler, so a strong capture would be a cycle and neither would be freed.
        proxy->token_ = proxy->inner_->ConnectionStatusChanged().Add(
            [weak](const std::shared_ptr<Inner>&) {
                if (const auto self = weak.lock()) {
                    self->statusChanged_.Raise(self);
                }
            });
        return proxy;
    }
    explicit SettledDeviceProxy(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
    ~SettledDeviceProxy() override { inner_->ConnectionStatusChanged().Remove(token_); }

    ChangedEvent& ConnectionStatusChanged() override { return statusChanged_; }
    ChangedEvent& NameChanged() override { return inner_->NameChanged(); }
    ChangedEvent& SdpRecordsChanged() override { return inner_->SdpRecordsChanged(); }
    std::string Name() const override { return inner_->Name(); }
    std::string DeviceId() const override { return inner_->DeviceId(); }
    bool IsPaired() const override { return inner_->IsPaired(); }
    std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return inner_->SdpRecords(); }
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        // Get blocks the calling thread until the read has finished, and the value goes out in an
        // already completed task. An exception from Get leaves this call directly instead of being
        // stored in the returned task.
        return plat::FromResult(inner_->GetConnectionStatusAsync().Get());
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return inner_->RequestAccessAsync();
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) override {
        return inner_->GetRfcommServicesAsync(cacheMode);
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId serviceId,
                                plat::bluetooth::BluetoothCacheMode cacheMode) override {
        return inner_->GetRfcommServicesForIdAsync(std::move(serviceId), cacheMode);
    }
    // Disposes the inner proxy only; the status subscription stays until the destructor removes
    // it.
    void Dispose() override { inner_->Dispose(); }

private:
    std::shared_ptr<Inner> inner_;
    ChangedEvent statusChanged_;
    plat::EventToken token_{};
};

class SettledBtDeviceFactory final : public Brindlewave::Bluetooth::IBtDeviceFactory {
public:
    using Proxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;

    plat::Task<std::shared_ptr<Proxy>> FromIdAsync(std::string id) override {
        return Settled(inner_.FromIdAsync(std::move(id)));
    }
    plat::Task<std::shared_ptr<Proxy>> FromBluetoothAddressAsync(std::uint64_t address) override {
        return Settled(inner_.FromBluetoothAddressAsync(address));
    }

private:
    // The task is taken by value so that it lives in the coroutine's frame across the await.
    static plat::Task<std::shared_ptr<Proxy>> Settled(plat::Task<std::shared_ptr<Proxy>> open) {
        auto proxy = co_await open;
        // A null result, meaning no device, is passed on as null, since Wrap would dereference it.
        co_return proxy ? SettledDeviceProxy::Wrap(std::move(proxy)) : nullptr;
    }

    Brindlewave::Bluetooth::BtDeviceFactory inner_;
};

}  // namespace DadAV::Testing
