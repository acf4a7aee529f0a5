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
                                   "LinkdeckBtPwa.WebObjects.BtConnectionMonitor"}) {
        EXPECT_NE(registry.FindClass(name), nullptr) << name;
    }
    EXPECT_EQ(registry.EnumsIn("LinkdeckBtPwa.common").size(), 1U);
}

}  // namespace
}  // namespace LinkdeckBtPwa
