#include "LinkdeckBtPwa/ScriptClasses.h"

#include <mutex>
#include <typeindex>

#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"
#include "ScriptAreas.h"
#include "WebObjects/Handsfree/HandsfreeScriptClasses.h"

namespace LinkdeckBtPwa {
namespace {

using plat::jsengine::ClassRegistry;
using plat::jsengine::ScriptClass;

// The Init that script reaches: the overload taking what script passes.
template <typename T>
constexpr auto ScriptInit() {
    return static_cast<void (T::*)(const plat::jsengine::ScriptAny&)>(&T::Init);
}

void RegisterContract(ClassRegistry& registry) {
    if (registry.FindInterface(std::type_index(typeid(CommonComponent::ISubscribable))) == nullptr) {
        plat::jsengine::ScriptInterface<CommonComponent::ISubscribable>(registry,
                                                                        "CommonComponent.ISubscribable")
            .Property("IsInvocable", &CommonComponent::ISubscribable::IsInvocable,
                      &CommonComponent::ISubscribable::SetIsInvocable);
    }
    plat::jsengine::ScriptEnum<common::ProfileConnState>(registry, "LinkdeckBtPwa.common.ProfileConnState")
        .Value("Disconnected", common::ProfileConnState::Disconnected)
        .Value("Connected", common::ProfileConnState::Connected)
        .Value("Blocked", common::ProfileConnState::Blocked);
    plat::jsengine::ScriptInterface<IConnectableService>(registry, "LinkdeckBtPwa.IConnectableService")
        .Event("ConnectionStateChanged", &IConnectableService::add_ConnectionStateChanged,
               &IConnectableService::remove_ConnectionStateChanged)
        .Method("SetOs", &IConnectableService::SetOs)
        .Method("Connect", &IConnectableService::Connect)
        .Method("Disconnect", &IConnectableService::Disconnect)
        .Method("ForceDisconnect", &IConnectableService::ForceDisconnect);
}

void RegisterPairing(ClassRegistry& registry) {
    using namespace WebObjects::Pairing;
    using Model::PairingDeviceInfoUwp;
    ScriptClass<PairingDeviceInfoUwp>(registry, "LinkdeckBtPwa.WebObjects.Pairing.Model.PairingDeviceInfoUwp")
        .Property("Id", &PairingDeviceInfoUwp::Id)
        .Property("Name", &PairingDeviceInfoUwp::Name)
        .Property("Paired", &PairingDeviceInfoUwp::Paired)
        .Property("ServiceUuids", &PairingDeviceInfoUwp::ServiceUuids)
        .Property("Type", &PairingDeviceInfoUwp::Type);
    using W = BtPairingManagerWrapper;
    ScriptClass<W>(registry, "LinkdeckBtPwa.WebObjects.Pairing.BtPairingManagerWrapper")
        .Implements<CommonComponent::ISubscribable>()
        .Method("Init", ScriptInit<W>())
        .Method("AcceptPairing", &W::AcceptPairing)
        .Event("DevicePaired", &W::add_DevicePaired, &W::remove_DevicePaired)
        .Event("DevicePairingRequested", &W::add_DevicePairingRequested, &W::remove_DevicePairingRequested)
        .Event("DevicesChanged", &W::add_DevicesChanged, &W::remove_DevicesChanged)
        .Event("DualPairingNotFound", &W::add_DualPairingNotFound, &W::remove_DualPairingNotFound)
        .Event("SearchCompleted", &W::add_SearchCompleted, &W::remove_SearchCompleted)
        .Method("FindMatchingDualModeDeviceId", &W::FindMatchingDualModeDeviceId)
        .Method("GetDevices", &W::GetDevices)
        .Method("PairWithAnyDevice", &W::PairWithAnyDevice)
        .Method("RefreshDevices", &W::RefreshDevices)
        .Method("StartPairingSession", &W::StartPairingSession)
        .Method("StopPairingSession", &W::StopPairingSession)
        .Method("UnpairDevice", &W::UnpairDevice)
        .Method("WaitForDevice", &W::WaitForDevice)
        .Method("WaitForDeviceWithUuid", &W::WaitForDeviceWithUuid);
}

void RegisterLinks(ClassRegistry& registry) {
    using namespace WebObjects;
    ScriptClass<GenericRfcommService>(registry, "LinkdeckBtPwa.WebObjects.GenericRfcommService")
        .Implements<CommonComponent::ISubscribable>()
        .Method("Init", ScriptInit<GenericRfcommService>())
        .Implements<IConnectableService>()
        .Method("setUuid", &GenericRfcommService::SetUuid);
    ScriptClass<BtConnectionService>(registry, "LinkdeckBtPwa.WebObjects.BtConnectionService")
        .Implements<CommonComponent::ISubscribable>()
        .Method("Init", ScriptInit<BtConnectionService>())
        .Implements<IConnectableService>();
    ScriptClass<BtConnectionMonitor>(registry, "LinkdeckBtPwa.WebObjects.BtConnectionMonitor")
        .Implements<CommonComponent::ISubscribable>()
        .Method("Init", ScriptInit<BtConnectionMonitor>())
        .Event("ConnectionStateChanged", &BtConnectionMonitor::add_ConnectionStateChanged,
               &BtConnectionMonitor::remove_ConnectionStateChanged)
        .Method("MonitorDevices", &BtConnectionMonitor::MonitorDevices);
}

}  // namespace

// The web objects come to script through the session's dictionary, already given their class
// factory; none is constructible from script, where one made by `new` would have no Init.
void RegisterScriptClasses(ClassRegistry& registry) {
    // The registry refuses a second declaration, and both script hosts ask for the classes.
    static std::once_flag once;
    std::call_once(once, [&registry] {
        RegisterContract(registry);
        RegisterPairing(registry);
        RegisterLinks(registry);
        RegisterDeviceFacts(registry);
        RegisterInput(registry);
        RegisterLe(registry);
        RegisterObex(registry);
        Handsfree::RegisterHandsfreeScriptClasses(registry);
    });
}

}  // namespace LinkdeckBtPwa
