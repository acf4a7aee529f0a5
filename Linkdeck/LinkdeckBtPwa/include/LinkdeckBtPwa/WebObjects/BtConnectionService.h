#pragma once

// Follows the classic link between the PC and the phone once script names the phone, and
// reports each real change of its connection status to script as Connected or Disconnected.
// It opens no profile connection of its own.
//
// Threads: the device is acquired and released on the Bluetooth thread under the object's
// lock, in call order. Status dispatches started by the platform run on the main dispatcher;
// those started by Connect and Disconnect on the context the caller resumed on. The last
// reported status sits under a small mutex; the event is raised outside it.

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
#include "plat/IDisposable.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects {

class BtConnectionService final : public IConnectableService,
                                  public CommonComponent::Subscribable,
                                  public plat::IDisposable,
                                  public std::enable_shared_from_this<BtConnectionService> {
public:
    static constexpr const char* LOCK_NAME = "LinkdeckBtPwa/WebObjects/BtConnectionService";

    BtConnectionService() = default;
    [[nodiscard]] static std::shared_ptr<BtConnectionService> Create();
    [[nodiscard]] static std::shared_ptr<BtConnectionService> Create(plat::ioc::Resolver& resolver);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    // Script's form: `classFactory` must carry the class factory (see ClassFactoryArgument).
    void Init(const plat::jsengine::ScriptAny& classFactory) {
        Init(common::ClassFactoryArgument::From(classFactory));
    }

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    // Releases the device; raises nothing.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    // Completes once the device is acquired or the attempt failed; always 0.
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    // Releases the device and reports Disconnected; always 0.
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;
    // Queues the release; does not wait.
    void Dispose() override;

private:
    using DeviceProxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
    using Status = plat::bluetooth::BluetoothConnectionStatus;

    [[nodiscard]] plat::Task<void> GetDevice(std::string btPeerId);
    [[nodiscard]] plat::Task<void> GetDeviceLogged(std::string btPeerId);
    void CleanUp();
    [[nodiscard]] plat::Task<void> CleanUpOnBt(Brindlewave::UiCommon::Member caller);
    static plat::FireAndForget DispatchStatus(std::shared_ptr<BtConnectionService> self);
    void Raise(common::ProfileConnState state);

    plat::Event<common::ProfileConnState> _connectionStateChanged;
    // Written on the Bluetooth thread under _lock, read by the dispatch on other threads.
    plat::AtomicSharedPtr<DeviceProxy> _btDevice;
    plat::EventToken _statusToken{};  // guarded by _lock
    Brindlewave::Tasks::AsyncLock _lock{std::string_view(LOCK_NAME)};
    std::mutex _statusMutex;
    std::optional<Status> _lastStatus;  // guarded by _statusMutex
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> _btDeviceFactory;  // set by Init
};

}  // namespace LinkdeckBtPwa::WebObjects
