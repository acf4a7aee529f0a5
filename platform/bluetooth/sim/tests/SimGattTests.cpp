/*
 * Tests the simulated GATT server as the PC sees it, through a LowEnergy device object. The
 * fixture registers an open service and a bond-only service while the link is still down. Tests
 * then raise the link and run an uncached discovery, which fills the cache that the Characteristic
 * helper looks in. Drain completes the asynchronous calls, and running the loop until idle
 * delivers queued events.
 */
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "plat/bluetooth/sim/SimGattServer.h"

namespace plat::bluetooth::sim {
namespace {

using Cccd = GattClientCharacteristicConfigurationDescriptorValue;
using Props = GattCharacteristicProperties;

const Guid kService = Guid::Parse("6e400001-b5a3-f393-e0a9-e50e24dcca9e");
const Guid kData = Guid::Parse("6e400003-b5a3-f393-e0a9-e50e24dcca9e");
const Guid kControl = Guid::Parse("6e400002-b5a3-f393-e0a9-e50e24dcca9e");
const Guid kSecret = Guid::Parse("6e400004-b5a3-f393-e0a9-e50e24dcca9e");

class SimGatt : public testing::ManualSimTest {
protected:
    // The device is opened by id before any link exists, so each test decides for itself when to
    // connect and discover.
    SimGatt() {
        gatt = phone->Gatt();
        SimService service;
        service.Uuid = kService;
        service.Characteristics.push_back({kData,
                                           Props::Read | Props::Notify | Props::Indicate,
                                           {0x01},
                                           nullptr,
                                           nullptr,
                                           nullptr});
        service.Characteristics.push_back(
            {kControl,
             Props::Write,
             {},
             nullptr,
             [this](const Bytes& value) -> std::optional<std::uint8_t> {
                 // Recorded before the verdict, so refused writes also appear in written.
                 written.push_back(value);
                 // A returned byte refuses the write with that ATT code, and nullopt accepts it.
                 // An empty value gives 0x80, which the error test looks for.
                 return value.empty() ? std::optional<std::uint8_t>(0x80) : std::nullopt;
             },
             nullptr});
        gatt->AddService(std::move(service));
        SimService secret;
        secret.Uuid = Guid::Parse("6e400010-b5a3-f393-e0a9-e50e24dcca9e");
        secret.BondOnly = true;
        secret.Characteristics.push_back(
            {kSecret, Props::Read | Props::Write, {7}, nullptr, nullptr, nullptr});
        gatt->AddService(std::move(secret));
        device = Drain(
            sim->BluetoothLEDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::LowEnergy)));
    }

    // Looks in cached services only, so a test must first complete an uncached discovery with the
    // link up.
    std::shared_ptr<IGattCharacteristic> Characteristic(const Guid& uuid) {
        return FindCharacteristic(*Drain(device->GetGattServicesAsync(BluetoothCacheMode::Cached)),
                                  uuid);
    }

    std::shared_ptr<SimGattServer> gatt;
    std::shared_ptr<IBluetoothLEDevice> device;
    std::vector<Bytes> written;
};

// Follows the cache through its states: empty at first, still unfilled when discovery fails
// without a link, filled by a discovery over the link, and emptied again when the server's
// services change.
TEST_F(SimGatt, ServicesReachTheCacheOnlyThroughAnUncachedDiscovery) {
    EXPECT_TRUE(Drain(device->GetGattServicesAsync(BluetoothCacheMode::Cached))->Services.empty());
    EXPECT_EQ(Drain(device->GetGattServicesAsync(BluetoothCacheMode::Uncached))->Status,
              GattCommunicationStatus::Unreachable);
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    EXPECT_EQ(Drain(device->GetGattServicesAsync(BluetoothCacheMode::Uncached))->Services.size(),
              2U);
    // The cache now holds both services, and the filter by UUID leaves one.
    EXPECT_EQ(Drain(device->GetGattServicesForUuidAsync(kService, BluetoothCacheMode::Cached))
                  ->Services.size(),
              1U);
    int changes = 0;
    (void)device->GattServicesChanged().Add([&] { ++changes; });
    gatt->ChangeServices();
    loop->RunUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Drain(device->GetGattServicesAsync(BluetoothCacheMode::Cached))->Services.empty());
}

TEST_F(SimGatt, ReadWriteSubscribeAndNotifyWithinTheMtu) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    (void)Drain(device->GetGattServicesAsync(BluetoothCacheMode::Uncached));
    auto data = Characteristic(kData);
    auto control = Characteristic(kControl);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Drain(data->ReadValueAsync(BluetoothCacheMode::Uncached)).Value, Bytes{0x01});
    EXPECT_EQ(Drain(control->WriteValueAsync({0x10, 0x20})), GattCommunicationStatus::Success);
    EXPECT_EQ(written, (std::vector<Bytes>{{0x10, 0x20}}));
    // A read of a write-only characteristic is refused with its ATT code.
    const auto refused = Drain(control->ReadValueAsync(BluetoothCacheMode::Uncached));
    EXPECT_EQ(refused.Status, GattCommunicationStatus::ProtocolError);
    EXPECT_EQ(refused.ProtocolError, BluetoothResults::AttReadNotPermitted);

    std::vector<Bytes> received;
    (void)data->ValueChanged().Add([&](const GattValueChangedEventArgs& args) {
        EXPECT_TRUE(loop->HasThreadAccess());
        received.push_back(args.CharacteristicValue);
    });
    // The link is up but nobody has subscribed yet, so Notify returns false.
    EXPECT_FALSE(gatt->Notify(kData, {1}));
    EXPECT_EQ(Drain(data->WriteClientCharacteristicConfigurationDescriptorAsync(Cccd::Notify)),
              GattCommunicationStatus::Success);
    EXPECT_EQ(Drain(data->ReadClientCharacteristicConfigurationDescriptorAsync())
                  .ClientCharacteristicConfigurationDescriptor,
              Cccd::Notify);
    EXPECT_EQ(gatt->Subscription(kData), Cccd::Notify);
    // The characteristic offers Indicate as well, but the client subscribed to Notify, so an
    // indication is not sent.
    EXPECT_FALSE(gatt->Indicate(kData, {1}));
    // Tries both sides of the payload limit, which is the MTU less the 3-byte ATT header. With 23,
    // 20 bytes arrive and 21 throw; with 185, 182 arrive and 183 throw.
    for (const std::uint16_t mtu : {std::uint16_t{23}, std::uint16_t{185}}) {
        SCOPED_TRACE(mtu);
        gatt->SetMtu(mtu);
        const Bytes fits(mtu - 3, 0xAB);
        EXPECT_TRUE(gatt->Notify(kData, fits));
        EXPECT_THROW((void)gatt->Notify(kData, Bytes(mtu - 2, 0xAB)), ArgumentException);
        // Values reach the handler through the loop, so received is checked only after it has run.
        loop->RunUntilIdle();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back(), fits);
    }
    // The session reports the MTU set last, the 185 of the loop's second pass.
    auto session =
        Drain(device->GetGattServicesAsync(BluetoothCacheMode::Cached))->Services[0]->Session();
    EXPECT_EQ(session->MaxPduSize(), 185);
    // Dropping the link stops notifications despite the earlier subscription, and an uncached read
    // reports Unreachable instead of throwing.
    phone->DropLink(BluetoothTransport::LowEnergy);
    EXPECT_FALSE(gatt->Notify(kData, {1}));
    EXPECT_EQ(Drain(data->ReadValueAsync(BluetoothCacheMode::Uncached)).Status,
              GattCommunicationStatus::Unreachable);
}

TEST_F(SimGatt, ErrorResponsesShowAsTheirResultCodes) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    (void)Drain(device->GetGattServicesAsync(BluetoothCacheMode::Uncached));
    // Gives the result code of a failed write, or 0 when it succeeds. The ATT code sits in the low
    // byte: 0x80 from the handler shows as 0x80650080.
    const auto writeFails = [&](const Guid& uuid, Bytes value) {
        return WriteFailure(Characteristic(uuid), std::move(value));
    };
    // Refused by the server's own handler, by a forced error, and for want of a bond.
    EXPECT_EQ(writeFails(kControl, {}), static_cast<std::int32_t>(0x80650080));
    // The forced error is used up by one write: the first gets 0x0E, and the same write right
    // after it succeeds.
    gatt->FailNext(kControl, 0x0E);
    EXPECT_EQ(writeFails(kControl, {1}), static_cast<std::int32_t>(0x8065000E));
    EXPECT_EQ(writeFails(kControl, {1}), 0);
    // Without a bond the secret service answers with ATT code 0x05, for the write here and for the
    // read that follows.
    EXPECT_EQ(writeFails(kSecret, {1}), static_cast<std::int32_t>(0x80650005));
    const auto read = Drain(Characteristic(kSecret)->ReadValueAsync(BluetoothCacheMode::Uncached));
    EXPECT_EQ(read.ProtocolError, BluetoothResults::AttInsufficientAuthentication);

    // Pairing alone opens the bond-only service: the same read then returns the stored 7, with no
    // new connection or discovery in the test.
    ASSERT_EQ(Drain(device->DeviceInformation().Pairing()->PairAsync(
                        devices::DevicePairingProtectionLevel::Default))
                  .Status,
              devices::DevicePairingResultStatus::Paired);
    EXPECT_EQ(Drain(Characteristic(kSecret)->ReadValueAsync(BluetoothCacheMode::Uncached)).Value,
              Bytes{7});
}

}  // namespace
}  // namespace plat::bluetooth::sim
