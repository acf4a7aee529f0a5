#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtAdapterInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtDiscovery.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtUtilsWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Connectivity/RadioStateProvider.h"
#include "LinkdeckBtPwa/WebObjects/DeviceInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/DeviceInfoWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverVerifier.h"
#include "ScriptAreas.h"

namespace LinkdeckBtPwa {

// None of these is constructible from script: they come through the dictionary, and the
// device record only from the provider.
void RegisterDeviceFacts(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using namespace WebObjects;
    using Connectivity::RadioStateProvider;
    ScriptClass<RadioStateProvider>(registry, "LinkdeckBtPwa.WebObjects.Connectivity.RadioStateProvider")
        .Implements<CommonComponent::ISubscribable>()
        .Event("BtStateChanged", &RadioStateProvider::add_BtStateChanged, &RadioStateProvider::remove_BtStateChanged)
        .Method("GetBtState", &RadioStateProvider::GetBtState)
        .Method("TryRegisterBtStateChange", &RadioStateProvider::TryRegisterBtStateChange);

    ScriptClass<Bluetooth::BtAdapterInfoProvider>(registry, "LinkdeckBtPwa.WebObjects.Bluetooth.BtAdapterInfoProvider")
        .Method("GetLocalBtAddress", &Bluetooth::BtAdapterInfoProvider::GetLocalBtAddress);
    ScriptClass<Bluetooth::BtDiscovery>(registry, "LinkdeckBtPwa.WebObjects.Bluetooth.BtDiscovery")
        .Method("DisableBtDiscovery", &Bluetooth::BtDiscovery::DisableBtDiscovery)
        .Method("EnableBtDiscovery", &Bluetooth::BtDiscovery::EnableBtDiscovery);
    ScriptClass<Bluetooth::BtUtilsWrapper>(registry, "LinkdeckBtPwa.WebObjects.Bluetooth.BtUtilsWrapper")
        .Method("ConvertBluetoothIdToMacAddress", &Bluetooth::BtUtilsWrapper::ConvertBluetoothIdToMacAddress)
        .Method("GetLocalBluetoothAdapterFromId", &Bluetooth::BtUtilsWrapper::GetLocalBluetoothAdapterFromId);

    ScriptClass<DeviceInfoWrapper>(registry, "LinkdeckBtPwa.WebObjects.DeviceInfoWrapper")
        .Property("Kind", &DeviceInfoWrapper::Kind)
        .Property("IsDafault", &DeviceInfoWrapper::IsDafault)
        .Property("IsEnabled", &DeviceInfoWrapper::IsEnabled)
        .Property("Id", &DeviceInfoWrapper::Id)
        .Property("Name", &DeviceInfoWrapper::Name)
        .Property("IsPaired", &DeviceInfoWrapper::IsPaired)
        .Property("ContainerId", &DeviceInfoWrapper::ContainerId)
        .Property("DeviceAddress", &DeviceInfoWrapper::DeviceAddress)
        .Property("ServiceUuids", &DeviceInfoWrapper::ServiceUuids);
    ScriptClass<DeviceInfoProvider>(registry, "LinkdeckBtPwa.WebObjects.DeviceInfoProvider")
        .Method("FindAllDevices", &DeviceInfoProvider::FindAllDevices)
        .Method("FindAllDevices2", &DeviceInfoProvider::FindAllDevices2)
        .Method("GetDeviceById", &DeviceInfoProvider::GetDeviceById)
        .Method("GetDeviceById2", &DeviceInfoProvider::GetDeviceById2)
        .Method("GetDeviceByIdInternal", &DeviceInfoProvider::GetDeviceByIdInternal);

    ScriptClass<Drivers::DriverVerifier>(registry, "LinkdeckBtPwa.WebObjects.Drivers.DriverVerifier")
        .Method("VerifyDriver", &Drivers::DriverVerifier::VerifyDriver);
    ScriptClass<Drivers::DriverUpdater>(registry, "LinkdeckBtPwa.WebObjects.Drivers.DriverUpdater")
        .Method("UpdateBtDrivers", &Drivers::DriverUpdater::UpdateBtDrivers);
}

}  // namespace LinkdeckBtPwa
