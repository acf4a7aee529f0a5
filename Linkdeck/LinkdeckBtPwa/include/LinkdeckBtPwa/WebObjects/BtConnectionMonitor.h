#pragma once

// Holds a device for each Bluetooth id script names and tells script, by id, whenever the
// platform reports a change of that device's connection status. Script asks for the state
// itself elsewhere.
//
// Threads: the monitored set changes only on the Bluetooth thread under the object's lock;
// overlapping MonitorDevices calls run one after the other in call order. Proxies call the
// status handler on their own thread, where only the id is read; the event is raised on the
// main dispatcher, gated by IsInvocable.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "LinkdeckBtPwa/common/ClassFactoryArgument.h"
#include "Common/Tasks/AsyncLock.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects {

class BtConnectionMonitor final : public CommonComponent::Subscribable,
                                  public plat::IDisposable,
                                  public std::enable_shared_from_this<BtConnectionMonitor> {
public:
    static constexpr const char* LOCK_NAME = "LinkdeckBtPwa/WebObjects/BtConnectionMonitor";

    BtConnectionMonitor() = default;
    [[nodiscard]] static std::shared_ptr<BtConnectionMonitor> Create();
    [[nodiscard]] static std::shared_ptr<BtConnectionMonitor> Create(plat::ioc::Resolver& resolver);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    // Script's form: `classFactory` must carry the class factory (see ClassFactoryArgument).
    void Init(const plat::jsengine::ScriptAny& classFactory) {
        Init(common::ClassFactoryArgument::From(classFactory));
    }

    // Makes the monitored set exactly `deviceIdList` (copied at the call). Ids no longer named
    // are released first, then the new ones are fetched in list order. Fails on the first id
    // the factory cannot open (plat::NullReferenceException) or that the list names twice
    // (plat::ArgumentException); the devices added before it stay monitored.
    [[nodiscard]] plat::Task<void> MonitorDevices(std::vector<std::string> deviceIdList);

    // The id of the device whose status changed.
    [[nodiscard]] plat::Event<std::string>& ConnectionStateChanged() noexcept {
        return _connectionStateChanged;
    }

    plat::EventToken add_ConnectionStateChanged(std::function<void(std::string)> handler) {
        return _connectionStateChanged.Add(std::move(handler));
    }
    void remove_ConnectionStateChanged(plat::EventToken token) { _connectionStateChanged.Remove(token); }

    // Queues the release of every device; does not wait.
    void Dispose() override;

private:
    using DeviceProxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
    struct Monitored {
        std::shared_ptr<DeviceProxy> device;
        plat::EventToken token{};
    };

    [[nodiscard]] plat::Task<void> Update(std::vector<std::string> ids);
    [[nodiscard]] plat::Task<void> Add(std::string id);
    [[nodiscard]] plat::EventToken Subscribe(DeviceProxy& device);
    static void Release(Monitored& monitored);
    void CleanUp();

    plat::Event<std::string> _connectionStateChanged;
    std::map<std::string, Monitored> _btDevices;  // guarded by _lock
    Brindlewave::Tasks::AsyncLock _lock{std::string_view(LOCK_NAME)};
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> _btDeviceFactory;  // set by Init
};

}  // namespace LinkdeckBtPwa::WebObjects
