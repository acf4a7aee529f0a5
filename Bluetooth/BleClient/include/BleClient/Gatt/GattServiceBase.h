#pragma once

// The shared part of every GATT service the program uses on the phone: it finds its service on
// the LE device by UUID, reads the characteristics (the platform's cache first, then the
// device), hands them to the subclass, watches the service's GATT session and tells its users
// when the service is ready, lost, or must be initialised again.
//
// Threads. Every step runs on the service's dispatcher (the Bluetooth dispatcher unless the
// creator names another); initialisations and the final release are serialised by `_lock`.
// Events are raised on the dispatcher, except `ConnectionStateUpdated(true)`, which
// `HandleServiceReady` raises on its calling thread.
//
// Lifetime. Services are made with `Construct`, which returns once the service is in its
// container (the container holds it weakly). Construction and `Dispose` block their calling
// thread until the dispatcher has run their part; on the dispatcher's own thread they run
// inline, and a `Dispose` that finds an initialisation holding `_lock` marks the service
// disposed, queues the release behind the lock and returns.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BleClient/Gatt/IGattService.h"
#include "Common/Tasks/AsyncLock.h"
#include "Common/Threading/IDispatcher.h"
#include "plat/Guid.h"
#include "plat/bluetooth/Gatt.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Characteristics = std::vector<std::shared_ptr<plat::bluetooth::IGattCharacteristic>>;

class GattServiceBase : public virtual IGattService,
                        public std::enable_shared_from_this<GattServiceBase> {
public:
    enum class CharacStatus : std::int32_t {
        // Nothing initialised: the start, after a release, or after a closed session.
        NO_CHARACS = 0,
        // A GATT operation reported a communication failure; the next initialisation skips
        // the cached attempt.
        INVALID = 1,
        VALID = 2,
    };

    static constexpr const char* LOCK_NAME = "Bluetooth/BleClient/Gatt/GattServiceBase";

    ~GattServiceBase() override;
    GattServiceBase(const GattServiceBase&) = delete;
    GattServiceBase& operator=(const GattServiceBase&) = delete;

    // Makes the service and registers it with its container before returning.
    template <typename Service, typename... Args>
    [[nodiscard]] static std::shared_ptr<Service> Construct(Args&&... args) {
        auto service = std::make_shared<Service>(std::forward<Args>(args)...);
        service->Register();
        return service;
    }

    [[nodiscard]] plat::Event<bool>& ConnectionStateUpdated() override {
        return _connectionStateUpdated;
    }
    [[nodiscard]] plat::Event<>& ServiceInvalidated() override { return _serviceInvalidated; }
    [[nodiscard]] plat::Task<void> InitService(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
        plat::CancellationToken cancellationToken) override;
    [[nodiscard]] plat::Task<void> DisposeService() override;
    // Releases the service for good and removes it from its container.
    void Dispose() override;

    // The platform's service object in use, or null.
    [[nodiscard]] std::shared_ptr<plat::bluetooth::IGattDeviceService> PeripheralService() const;
    [[nodiscard]] CharacStatus Status() const noexcept { return _characStatus; }
    [[nodiscard]] const std::string& Tag() const noexcept { return TAG; }

protected:
    // `className` is the concrete class's simple name, for the log tag.
    GattServiceBase(std::string_view className, std::shared_ptr<IGattServiceContainer> container,
                    plat::Guid serviceGuid, bool requiresPairing,
                    std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher = nullptr);

    // The subclass picks and sets up the characteristics it needs. Runs on the dispatcher,
    // under `_lock`. The base calls `CleanupCharacteristics` before running it again.
    [[nodiscard]] virtual plat::Task<void> InitCharacteristics(
        const Characteristics& chars, plat::CancellationToken cancellationToken);
    // The subclass drops whatever `InitCharacteristics` set up.
    virtual void CleanupCharacteristics() = 0;

    // A GATT operation on one of the subclass's characteristics reported a communication
    // failure.
    void HandleServiceCommunicationError();
    // The subclass's characteristics are set up.
    void HandleServiceReady();

    [[nodiscard]] const std::shared_ptr<Brindlewave::Threading::IDispatcher>& Dispatcher()
        const noexcept {
        return _dispatcher;
    }

    const std::string TAG;

private:
    void Register();
    void Log(std::string_view text, UiCommon::Member member,
             UiCommon::level_enum level = UiCommon::level_enum::debug) const;

    [[nodiscard]] plat::Task<void> InitServiceInternal(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
        plat::CancellationToken cancellationToken);
    [[nodiscard]] plat::Task<void> InitializeLocked(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
        plat::CancellationToken cancellationToken);
    [[nodiscard]] plat::Task<void> Attempt(std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
                                           plat::bluetooth::BluetoothCacheMode cacheMode,
                                           plat::CancellationToken cancellationToken);
    [[nodiscard]] plat::Task<std::optional<Characteristics>> FindServiceAndCharacs(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
        plat::CancellationToken cancellationToken, plat::bluetooth::BluetoothCacheMode cacheMode);
    [[nodiscard]] plat::Task<std::optional<Characteristics>> GetCharacs(
        std::shared_ptr<plat::bluetooth::IGattDeviceService> service,
        plat::CancellationToken cancellationToken, plat::bluetooth::BluetoothCacheMode cacheMode);
    void AdoptService(std::shared_ptr<plat::bluetooth::IGattDeviceService> service);
    // False (after cleaning up) when the kept service's session is closed.
    [[nodiscard]] bool ValidateService();
    void OnSessionStatusChanged(const plat::bluetooth::GattSessionStatusChangedEventArgs& args);
    void HandleServiceInitFailed();
    void DisposeServiceInternal();
    void Cleanup();
    void ReleaseForGood();
    void RaiseConnectionState(bool connected);

    plat::Event<bool> _connectionStateUpdated;
    plat::Event<> _serviceInvalidated;
    const plat::Guid _serviceGuid;
    const bool _requiresPairing;
    std::shared_ptr<plat::bluetooth::IGattDeviceService> _service;
    plat::EventToken _sessionToken{};
    std::shared_ptr<IGattServiceContainer> _serviceContainer;
    bool _initialized = false;
    CharacStatus _characStatus = CharacStatus::NO_CHARACS;
    // The subclass's InitCharacteristics ran since its last clean-up.
    bool _characsSetUp = false;
    // An initialisation holds `_lock` (read and written on the dispatcher's thread).
    bool _lockHeld = false;
    Tasks::AsyncLock _lock{LOCK_NAME};
    const std::shared_ptr<Brindlewave::Threading::IDispatcher> _dispatcher;
};

[[nodiscard]] std::string ToString(GattServiceBase::CharacStatus status);

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
