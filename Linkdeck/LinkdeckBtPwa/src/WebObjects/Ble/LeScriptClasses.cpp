#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"
#include "ScriptAreas.h"

namespace LinkdeckBtPwa {

// The objects come through the dictionary; the notification record only from the service.
// Only the information provider's Dispose is script-visible: the others' disposal is the
// session's.
void RegisterLe(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using namespace WebObjects;
    using namespace WebObjects::Ble;
    using Model::AncsNotificationUwp;

    ScriptClass<AncsNotificationUwp>(registry, "LinkdeckBtPwa.WebObjects.Ble.Model.AncsNotificationUwp")
        .Property("appId", &AncsNotificationUwp::appId)
        .Property("appName", &AncsNotificationUwp::appName)
        .Property("category", &AncsNotificationUwp::category)
        .Property("id", &AncsNotificationUwp::id)
        .Property("message", &AncsNotificationUwp::message)
        .Property("notified", &AncsNotificationUwp::notified)
        .Property("subtitle", &AncsNotificationUwp::subtitle)
        .Property("time", &AncsNotificationUwp::time)
        .Property("title", &AncsNotificationUwp::title);

    using Ancs = AncsGattServiceWrapper;
    ScriptClass<Ancs>(registry, "LinkdeckBtPwa.WebObjects.Ble.AncsGattServiceWrapper")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Implements<IConnectableService>()
        .Method("Activate", &Ancs::Activate)
        .Event("NotificationAdded", &Ancs::add_NotificationAdded, &Ancs::remove_NotificationAdded)
        .Event("NotificationRemoved", &Ancs::add_NotificationRemoved, &Ancs::remove_NotificationRemoved)
        .Method("Dismiss", &Ancs::Dismiss);

    using Le = BleConnectionManagerWrapper;
    ScriptClass<Le>(registry, "LinkdeckBtPwa.WebObjects.Ble.BleConnectionManagerWrapper")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Implements<IConnectableService>()
        .Event("BleConnectionStateChanged", &Le::add_BleConnectionStateChanged,
               &Le::remove_BleConnectionStateChanged)
        .Method("connectByName", &Le::connectByName)
        .Method("RefreshPeripheralServices", &Le::RefreshPeripheralServices);

    using Ping = PingGattServiceWrapper;
    ScriptClass<Ping>(registry, "LinkdeckBtPwa.WebObjects.Ble.PingGattServiceWrapper")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Implements<IConnectableService>()
        .Method("Ping", &Ping::Ping)
        .Method("SetUuids", &Ping::SetUuids)
        .Method("StartPinging", &Ping::StartPinging)
        .Method("StopPinging", &Ping::StopPinging);

    using Info = BleInfoProvider;
    ScriptClass<Info>(registry, "LinkdeckBtPwa.WebObjects.Ble.BleInfoProvider")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("PairingStateChanged", &Info::add_PairingStateChanged, &Info::remove_PairingStateChanged)
        .Method("Dispose", &Info::Dispose)
        .Method("IsPairedFromPcOnly", &Info::IsPairedFromPcOnly)
        .Method("IsPcBleRpcDown", &Info::IsPcBleRpcDown)
        .Method("IsPcBleStuck", &Info::IsPcBleStuck)
        .Method("IsPcPaired", &Info::IsPcPaired)
        .Method("IsWindowsDisconnectionBug", &Info::IsWindowsDisconnectionBug)
        .Method("WasPcUnpairedSinceBoot", &Info::WasPcUnpairedSinceBoot)
        .Method("WasPhoneUnpaired", &Info::WasPhoneUnpaired);

    ScriptClass<ConnectionPolicy>(registry, "LinkdeckBtPwa.WebObjects.ConnectionPolicy")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("PolicyChanged", &ConnectionPolicy::add_PolicyChanged, &ConnectionPolicy::remove_PolicyChanged)
        .Method("start", &ConnectionPolicy::start)
        .Method("stop", &ConnectionPolicy::stop)
        .Method("canConnect", &ConnectionPolicy::canConnect);
}

}  // namespace LinkdeckBtPwa
