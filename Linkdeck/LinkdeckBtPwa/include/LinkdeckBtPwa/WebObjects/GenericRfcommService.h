#pragma once

// Holds one RFCOMM stream to a service of the phone, chosen by its UUID, and tells script
// whether that stream is up. It carries no data: it reads the stream only to notice when the
// phone closes it. A connection that fails is retried on a fixed schedule.
//
// Threads: every Bluetooth and socket step runs on the Bluetooth thread under the object's
// lock, which a connect run holds from its start to its end (waits and the connected time
// included). The UUID and the running run's cancellation source sit under a small mutex,
// since setUuid and the cancel come from other threads; the device, read by the dispatch on
// the main dispatcher, is an atomic shared pointer. Events are raised on the main dispatcher.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "LinkdeckBtPwa/common/ClassFactoryArgument.h"
#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/IDisposable.h"
#include "plat/bluetooth/Rfcomm.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects {

class GenericRfcommService final : public IConnectableService,
                                   public CommonComponent::Subscribable,
                                   public plat::IDisposable,
                                   public std::enable_shared_from_this<GenericRfcommService> {
public:
    static constexpr const char* LOCK_NAME = "LinkdeckBtPwa/WebObjects/GenericRfcommService";
    // Milliseconds to wait after each failed attempt; its length is the number of attempts.
    static constexpr std::array<std::int32_t, 5> RetryDelays{1000, 2000, 5000, 10000, 10000};

    // Sockets from the IRfcomm of the class factory given to Init; time from the default clock.
    GenericRfcommService() = default;
    GenericRfcommService(std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm,
                         std::shared_ptr<plat::IClock> clock);
    [[nodiscard]] static std::shared_ptr<GenericRfcommService> Create();
    [[nodiscard]] static std::shared_ptr<GenericRfcommService> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] static std::shared_ptr<GenericRfcommService> Create(
        std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm, std::shared_ptr<plat::IClock> clock);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    // Script's form: `classFactory` must carry the class factory (see ClassFactoryArgument).
    void Init(const plat::jsengine::ScriptAny& classFactory) {
        Init(common::ClassFactoryArgument::From(classFactory));
    }
    // Not checked here: a malformed UUID fails the next attempt.
    void SetUuid(std::string uuid);

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    // Releases the objects once no run holds them; does not end a run.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    // Completes (always 0) when the whole run has ended; at once while another run goes on.
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    // Ends a running run, then releases the objects; always 0.
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;
    // Ends a running run and queues the release; does not wait.
    void Dispose() override;

private:
    using DeviceProxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
    using Source = std::shared_ptr<plat::CancellationTokenSource>;

    [[nodiscard]] plat::Task<void> RunLocked(std::string btPeerId, Source source);
    [[nodiscard]] plat::Task<void> ConnectLocked(std::string btPeerId, plat::CancellationToken token);
    [[nodiscard]] plat::Task<bool> ConnectSocketLocked(std::shared_ptr<DeviceProxy> device,
                                                       std::string uuid,
                                                       plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> WaitDisconnectionLocked(plat::CancellationToken token);
    // Cancels and clears the running run's source; with `mine`, only while the field still
    // holds that source, so a finishing run never cancels the next one's.
    void CancelConnect(const Source& mine);
    void CleanUp();
    [[nodiscard]] plat::Task<void> CleanUpOnBt(std::string caller);
    void PostDispatch(common::ProfileConnState state);
    void DispatchStatus(common::ProfileConnState state);

    plat::Event<common::ProfileConnState> _connectionStateChanged;
    std::mutex _stateMutex;
    std::optional<std::string> _serviceUuid;  // guarded by _stateMutex
    Source _connectionCancellationToken;      // guarded by _stateMutex
    plat::AtomicSharedPtr<DeviceProxy> _btDevice;
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> _rfcommService;  // guarded by _lock
    std::shared_ptr<plat::net::IStreamSocket> _socket;                      // guarded by _lock
    Brindlewave::Tasks::AsyncLock _lock{std::string_view(LOCK_NAME)};
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> _btDeviceFactory;  // set by Init
    std::shared_ptr<plat::bluetooth::IRfcomm> _rfcomm;                           // set by Init
    std::shared_ptr<plat::IClock> _clock;
};

}  // namespace LinkdeckBtPwa::WebObjects
