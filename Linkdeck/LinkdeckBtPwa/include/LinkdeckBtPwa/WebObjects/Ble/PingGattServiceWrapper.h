#pragma once

// Keeps an LE link to the phone busy with one-byte pings written to a characteristic script
// names by UUID, once or periodically, and reports the generic service's link state.
//
// Threads: every ping runs on the object's own dispatcher ("PingGattServiceWrapper"), one at a
// time in posting order; the generic service's work runs there too, so a ping awaits its write
// without blocking on it. SetUuids and StopPinging run on the caller's thread; the service is
// swapped atomically and a ping in flight keeps the one it read. Ticks come on the clock's
// thread and only start a ping. ConnectionStateChanged is raised on the main dispatcher, gated
// by IsInvocable; the service's handler holds the object weakly. The dispatcher lives as long
// as the object.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "BleClient/Gatt/GenericGattService.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Tasks/AsyncLock.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Clock.h"
#include "plat/IDisposable.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Ble {

class PingGattServiceWrapper final : public IConnectableService,
                                     public CommonComponent::Subscribable,
                                     public plat::IDisposable,
                                     public std::enable_shared_from_this<PingGattServiceWrapper> {
public:
    static constexpr const char* DISPATCHER_NAME = "PingGattServiceWrapper";

    // `clock`: the periodic pings' timers; none takes the process's clock at Init.
    explicit PingGattServiceWrapper(std::shared_ptr<plat::IClock> clock = nullptr);
    [[nodiscard]] static std::shared_ptr<PingGattServiceWrapper> Create();
    [[nodiscard]] static std::shared_ptr<PingGattServiceWrapper> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] static std::shared_ptr<PingGattServiceWrapper> Create(std::shared_ptr<plat::IClock> clock);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);

    // Replaces the generic service unless the three texts equal the stored ones; an empty
    // service UUID holds none. A missing service UUID releases the held service and then
    // throws plat::NullReferenceException.
    void SetUuids(std::optional<std::string> serviceUuid, std::optional<std::string> indicateUuid,
                  std::optional<std::string> writeUuid);
    // Writes `reason` to the held service (nothing without one); a failed write is logged and
    // the action still completes.
    [[nodiscard]] plat::Task<void> Ping(std::uint8_t reason);
    // Replaces the periodic ping (first tick one `interval` later) and returns one ping now.
    // `interval` of 0 or less fails the action with plat::ArgumentOutOfRangeException and
    // keeps the running timer.
    [[nodiscard]] plat::Task<void> StartPinging(std::uint8_t reason, std::int32_t interval);
    // A tick already running finishes its ping.
    void StopPinging();

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    // The contract's operations open and close nothing; each answers 0.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;
    // Stops the timer and releases the service; the dispatcher stays.
    void Dispose() override;

private:
    using Service = Brindlewave::Bluetooth::BleClient::Gatt::IGenericGattService;

    [[nodiscard]] plat::Task<void> SendPing(std::uint8_t reason);
    void ReleaseService();

    std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    plat::AtomicSharedPtr<Service> _service;
    plat::EventToken _serviceToken{};  // of the held service; caller's thread
    std::optional<std::string> _serviceUuid;
    std::optional<std::string> _indicateUuid;
    std::optional<std::string> _writeUuid;
    plat::Event<common::ProfileConnState> _connectionStateChanged;
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> _serviceDispatcher;
    // One ping at a time, also across the writes' awaits.
    Brindlewave::Tasks::AsyncLock _pingLock{std::string_view("LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper")};
    std::shared_ptr<plat::IClock> _clock;
    std::mutex _timerMutex;
    std::unique_ptr<plat::ITimer> _timer;  // guarded by _timerMutex
};

}  // namespace LinkdeckBtPwa::WebObjects::Ble
