#pragma once

// Brings the phone's notifications to script: each added or removed notification becomes a
// script event, script asks the phone for a notification's positive or negative action, and
// script allows or stops the subscription. The connection events say whether notifications
// flow (Connected), were stopped (Disconnected) or wait for the phone's permission (Blocked).
//
// Threads: service calls run on the Bluetooth thread; the service's events arrive on its
// threads and are posted to the main dispatcher, where the script events are raised, gated
// by IsInvocable. The handlers hold the object weakly. The service is the container's: this
// object never releases it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BleClient/Gatt/AncsGattService.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Ble/Model/AncsNotificationUwp.h"
#include "plat/IDisposable.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Ble {

class AncsGattServiceWrapper final : public IConnectableService,
                                     public CommonComponent::Subscribable,
                                     public plat::IDisposable,
                                     public std::enable_shared_from_this<AncsGattServiceWrapper> {
public:
    using Notification = std::shared_ptr<Model::AncsNotificationUwp>;

    AncsGattServiceWrapper();
    [[nodiscard]] static std::shared_ptr<AncsGattServiceWrapper> Create();
    [[nodiscard]] static std::shared_ptr<AncsGattServiceWrapper> Create(plat::ioc::Resolver& resolver);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    [[nodiscard]] plat::Event<Notification>& NotificationAdded() { return _notificationAdded; }
    [[nodiscard]] plat::Event<std::uint32_t>& NotificationRemoved() { return _notificationRemoved; }
    plat::EventToken add_NotificationAdded(std::function<void(Notification)> handler) {
        return _notificationAdded.Add(std::move(handler));
    }
    void remove_NotificationAdded(plat::EventToken token) { _notificationAdded.Remove(token); }
    plat::EventToken add_NotificationRemoved(std::function<void(std::uint32_t)> handler) {
        return _notificationRemoved.Add(std::move(handler));
    }
    void remove_NotificationRemoved(plat::EventToken token) { _notificationRemoved.Remove(token); }

    // Each completes with 0 once the service call ran on the Bluetooth thread, or fails with it.
    // Connect allows and starts the subscription (the id is not used); the others withdraw it.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;
    // Queued; the outcome is the service's and is not reported.
    void Activate(std::uint32_t id);
    void Dismiss(std::uint32_t id);
    // Removes the service handlers.
    void Dispose() override;

private:
    using Service = Brindlewave::Bluetooth::BleClient::Gatt::IAncsService;
    using ServiceCall = std::function<void(Service&)>;

    [[nodiscard]] std::shared_ptr<Service> RequireService() const;
    [[nodiscard]] plat::Task<std::int32_t> RunOnBt(ServiceCall call);
    void Subscribe();
    void PostState(common::ProfileConnState state);
    // Posts `raise` to the main dispatcher with the object, while it lives.
    void PostToUi(std::function<void(AncsGattServiceWrapper&)> raise);

    std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    std::shared_ptr<Service> _ancsService;
    plat::Event<Notification> _notificationAdded;
    plat::Event<std::uint32_t> _notificationRemoved;
    plat::Event<common::ProfileConnState> _connectionStateChanged;
    plat::EventToken _connectionToken{};
    plat::EventToken _preventedToken{};
    plat::EventToken _tentativeToken{};
    plat::EventToken _addedToken{};
    plat::EventToken _removedToken{};
};

}  // namespace LinkdeckBtPwa::WebObjects::Ble
