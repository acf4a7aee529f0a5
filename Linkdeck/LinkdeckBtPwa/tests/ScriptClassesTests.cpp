#include <gtest/gtest.h>

#include <string>

#include "LinkdeckBtPwa/ScriptClasses.h"

namespace LinkdeckBtPwa {
namespace {

TEST(ScriptClassesTest, EveryBluetoothWebObjectIsDeclaredOnceWithoutRegistrationErrors) {
    plat::jsengine::ClassRegistry registry;
    RegisterScriptClasses(registry);
    RegisterScriptClasses(registry);
    for (const std::string name : {"LinkdeckBtPwa.WebObjects.Pairing.BtPairingManagerWrapper",
                                   "LinkdeckBtPwa.WebObjects.Pairing.Model.PairingDeviceInfoUwp",
                                   "LinkdeckBtPwa.WebObjects.GenericRfcommService",
                                   "LinkdeckBtPwa.WebObjects.BtConnectionService",
                                   "LinkdeckBtPwa.WebObjects.BtConnectionMonitor",
                                   "LinkdeckBtPwa.WebObjects.Connectivity.RadioStateProvider",
                                   "LinkdeckBtPwa.WebObjects.Bluetooth.BtAdapterInfoProvider",
                                   "LinkdeckBtPwa.WebObjects.Bluetooth.BtDiscovery",
                                   "LinkdeckBtPwa.WebObjects.Bluetooth.BtUtilsWrapper",
                                   "LinkdeckBtPwa.WebObjects.DeviceInfoProvider",
                                   "LinkdeckBtPwa.WebObjects.DeviceInfoWrapper",
                                   "LinkdeckBtPwa.WebObjects.Drivers.DriverVerifier",
                                   "LinkdeckBtPwa.WebObjects.Drivers.DriverUpdater",
                                   "LinkdeckBtPwa.WebObjects.Input.HidServiceWrapper",
                                   "LinkdeckBtPwa.WebObjects.Input.InputContextWrapper",
                                   "LinkdeckBtPwa.WebObjects.Ble.AncsGattServiceWrapper",
                                   "LinkdeckBtPwa.WebObjects.Ble.Model.AncsNotificationUwp",
                                   "LinkdeckBtPwa.WebObjects.Ble.BleConnectionManagerWrapper",
                                   "LinkdeckBtPwa.WebObjects.Ble.PingGattServiceWrapper",
                                   "LinkdeckBtPwa.WebObjects.Ble.BleInfoProvider",
                                   "LinkdeckBtPwa.WebObjects.ConnectionPolicy"}) {
        EXPECT_NE(registry.FindClass(name), nullptr) << name;
    }
    EXPECT_EQ(registry.EnumsIn("LinkdeckBtPwa.common").size(), 1U);
}

}  // namespace
}  // namespace LinkdeckBtPwa
