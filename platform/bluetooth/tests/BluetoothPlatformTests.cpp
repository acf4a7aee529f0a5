#include <gtest/gtest.h>

#include <chrono>

#include "plat/bluetooth/BluetoothPlatform.h"

#include "BluetoothTestSupport.h"

namespace plat::bluetooth {
namespace {

using namespace std::chrono_literals;

using testing::Await;

TEST(BluetoothIds, AddressesAndIdsRoundTripInThePlatformsForm) {
    EXPECT_EQ(FormatAddress(0xAABBCCDDEEFFULL), "aa:bb:cc:dd:ee:ff");
    EXPECT_EQ(FormatAddress(1), "00:00:00:00:00:01");
    EXPECT_EQ(ParseAddress("AA:bb:CC:dd:EE:ff"), 0xAABBCCDDEEFFULL);
    for (const auto* bad :
         {"", "aa:bb:cc:dd:ee", "aa-bb-cc-dd-ee-ff", "aa:bb:cc:dd:ee:fg", "aa:bb:cc:dd:ee:ff:"}) {
        EXPECT_FALSE(ParseAddress(bad)) << bad;
    }
    const auto classic = DeviceIdFor(BluetoothTransport::Classic, 0x001122334455, 0xAABBCCDDEEFF);
    EXPECT_EQ(classic, "Bluetooth#Bluetooth00:11:22:33:44:55-aa:bb:cc:dd:ee:ff");
    const auto le = DeviceIdFor(BluetoothTransport::LowEnergy, 0x001122334455, 0xAABBCCDDEEFF);
    EXPECT_EQ(le, "BluetoothLE#BluetoothLE00:11:22:33:44:55-aa:bb:cc:dd:ee:ff");
    for (const auto& id : {classic, le}) {
        const auto parsed = ParseDeviceId(id);
        ASSERT_TRUE(parsed) << id;
        EXPECT_EQ(parsed->adapter, 0x001122334455U);
        EXPECT_EQ(parsed->device, 0xAABBCCDDEEFFU);
    }
    EXPECT_EQ(ParseDeviceId(le)->transport, BluetoothTransport::LowEnergy);
    for (const auto* bad :
         {"", "Bluetooth#Bluetooth", "BluetoothLE#Bluetooth00:11:22:33:44:55-aa:bb:cc:dd:ee:ff",
          "Bluetooth#Bluetooth00:11:22:33:44:55_aa:bb:cc:dd:ee:ff",
          "Bluetooth#Bluetooth00:11:22:33:44:55-aa:bb:cc:dd:ee:ff0"}) {
        EXPECT_FALSE(ParseDeviceId(bad)) << bad;
    }
}

TEST(BluetoothIds, ClassOfDeviceKeepsItsParts) {
    const auto phone = BluetoothClassOfDevice::FromParts(
        BluetoothClassOfDevice::kMajorPhone, BluetoothClassOfDevice::kMinorPhoneSmartPhone, 0x100);
    EXPECT_EQ(phone.RawValue(), 0x20020CU);
    EXPECT_EQ(phone.MajorClass(), 2U);
    EXPECT_EQ(phone.MinorClass(), 3U);
    EXPECT_EQ(BluetoothClassOfDevice::FromRawValue(phone.RawValue()), phone);
}

TEST(NoAdapterPlatform, FindsNothingOpensNothingAndRejectsBadIds) {
    ScopedBluetoothPlatform scope(nullptr);
    auto platform = Platform();
    const auto id = DeviceIdFor(BluetoothTransport::LowEnergy, 1, 2);
    EXPECT_EQ(Await(platform->BluetoothLEDeviceFromIdAsync(id)), nullptr);
    EXPECT_EQ(Await(platform->BluetoothDeviceFromBluetoothAddressAsync(2)), nullptr);
    EXPECT_EQ(Await(platform->GattSessionFromDeviceIdAsync(id)), nullptr);
    EXPECT_TRUE(Await(platform->GetRadiosAsync()).empty());
    EXPECT_EQ(Await(platform->GetDefaultAdapterAsync()), nullptr);
    for (const auto* bad : {"", "not an id"}) {
        try {
            (void)Await(platform->BluetoothDeviceFromIdAsync(bad));
            ADD_FAILURE() << bad;
        } catch (const ArgumentException& error) {
            EXPECT_EQ(error.HResult(), HResults::Argument);
        }
    }
    auto watcher = platform->CreateAdvertisementWatcher();
    watcher->Start();
    EXPECT_EQ(watcher->Status(), BluetoothLEAdvertisementWatcherStatus::Aborted);
}

TEST(NoAdapterPlatform, ScopedInstallRestoresThePreviousPlatform) {
    auto before = Platform();
    auto mine = CreateNoAdapterPlatform();
    {
        ScopedBluetoothPlatform scope(mine);
        EXPECT_EQ(Platform(), mine);
    }
    EXPECT_EQ(Platform(), before);
}

}  // namespace
}  // namespace plat::bluetooth
