/*
 * Checks simulated phone-side GATT services byte for byte from the client end of a simulated LE
 * link. Each test puts its servers on the phone's GATT table, then calls Connect, which pairs,
 * brings up the link and stores the discovered services that Characteristic searches. Listen
 * subscribes and gathers notifications or indications, commands go out as characteristic writes,
 * and answers are compared with exact packets. Delivery goes through the loop, so a test may have
 * to run it or advance the clock before looking at what arrived.
 */
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "plat/bluetooth/sim/SimAmsServer.h"
#include "plat/bluetooth/sim/SimAncsServer.h"

namespace plat::bluetooth::sim {
namespace {

using Cccd = GattClientCharacteristicConfigurationDescriptorValue;

// A bonded PC connected to the phone over LE, with the phone's services discovered.
class SimPeers : public testing::ManualSimTest {
protected:
    // Discovery runs once here, so servers have to be on the phone before this call. A failed
    // ASSERT returns from this helper alone, and the calling test carries on.
    void Connect() {
        device = Drain(
            sim->BluetoothLEDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::LowEnergy)));
        ASSERT_EQ(Drain(device->DeviceInformation().Pairing()->PairAsync(
                            devices::DevicePairingProtectionLevel::Default))
                      .Status,
                  devices::DevicePairingResultStatus::Paired);
        ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        services = Drain(device->GetGattServicesAsync(BluetoothCacheMode::Uncached));
    }

    std::shared_ptr<IGattCharacteristic> Characteristic(const Guid& uuid) {
        auto found = FindCharacteristic(*services, uuid);
        // ASSERT cannot be used in a function that returns a value, so a missing characteristic is
        // recorded as a failure and the null pointer still goes back to the caller.
        EXPECT_NE(found, nullptr) << uuid.ToString();
        return found;
    }

    // Subscribes and collects what arrives.
    std::shared_ptr<std::vector<Bytes>> Listen(const std::shared_ptr<IGattCharacteristic>& c,
                                               Cccd kind = Cccd::Notify) {
        // The handler captures its own reference to the vector, so the vector lives as long as
        // either the handler or the test needs it.
        auto received = std::make_shared<std::vector<Bytes>>();
        (void)c->ValueChanged().Add([received](const GattValueChangedEventArgs& args) {
            received->push_back(args.CharacteristicValue);
        });
        // The handler is attached before this write because a server may notify as soon as it sees
        // the subscription; the ANCS test counts on that for its pre-existing notification.
        EXPECT_EQ(Drain(c->WriteClientCharacteristicConfigurationDescriptorAsync(kind)),
                  GattCommunicationStatus::Success);
        loop->RunUntilIdle();
        return received;
    }

    std::shared_ptr<IBluetoothLEDevice> device;
    std::shared_ptr<GattDeviceServicesResult> services;
};

Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const auto& piece : pieces) {
        all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
}

TEST_F(SimPeers, AncsAnnouncesAndAnswersInApplesLayoutIn20BytePieces) {
    auto ancs = SimAncsServer::Create(phone->Gatt());
    // The id travels low byte first, so 0x01020304 shows up as 04 03 02 01 in the packets below.
    ancs->Post({0x01020304,
                4,
                static_cast<std::uint8_t>(Ancs::Important | Ancs::NegativeAction),
                {{Ancs::AppIdentifier, "com.example.chat"},
                 {Ancs::Title, "A title that is long"},
                 {Ancs::Message, "Hello there"}}});
    ancs->SetAppName("com.example.chat", "Chat");

    // Unbonded, the service refuses.
    auto unbonded =
        Drain(sim->BluetoothLEDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::LowEnergy)));
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    {
        const auto list = Drain(unbonded->GetGattServicesAsync(BluetoothCacheMode::Uncached));
        auto control = Drain(list->Services.at(0)->GetCharacteristicsForUuidAsync(
                                 Ancs::kControlPoint, BluetoothCacheMode::Cached))
                           .Characteristics.at(0);
        // The low byte of the HRESULT is the ATT error code; 5 is insufficient authentication.
        EXPECT_EQ(WriteFailure(control, {0}), static_cast<std::int32_t>(0x80650005));
    }
    Connect();
    // The PC's characteristic objects must live to hear their notifications.
    const auto sourceCharacteristic = Characteristic(Ancs::kNotificationSource);
    const auto dataCharacteristic = Characteristic(Ancs::kDataSource);
    auto source = Listen(sourceCharacteristic);
    auto data = Listen(dataCharacteristic);
    auto control = Characteristic(Ancs::kControlPoint);
    // The pre-existing notification on subscription: Added, Important | PreExisting, category 4.
    ASSERT_EQ(source->size(), 1U);
    // The flags byte 22 is 2 (Important) + 4 (PreExisting) + 16 (NegativeAction). The 1 after the
    // category is the number of notifications in it, and the id fills the last four bytes.
    EXPECT_EQ(source->front(), (Bytes{0, 22, 4, 1, 0x04, 0x03, 0x02, 0x01}));

    // Title cut to 6; answered in the order asked.
    EXPECT_EQ(WriteFailure(control, {0, 0x04, 0x03, 0x02, 0x01, 3, 20, 0, 1, 6, 0, 0}), 0);
    const Bytes expected = [] {
        Bytes b{0, 0x04, 0x03, 0x02, 0x01, 3, 11, 0};
        const std::string message = "Hello there";
        b.insert(b.end(), message.begin(), message.end());
        b.insert(b.end(), {1, 6, 0});
        const std::string title = "A titl";
        b.insert(b.end(), title.begin(), title.end());
        b.insert(b.end(), {0, 16, 0});
        const std::string app = "com.example.chat";
        b.insert(b.end(), app.begin(), app.end());
        return b;
    }();
    ASSERT_GT(data->size(), 1U);
    // The answer is 5 header bytes plus 3 + 11, 3 + 6 and 3 + 16 for the attributes, 47 in all, so
    // it needs at least three pieces of 20.
    for (const auto& piece : *data) {
        EXPECT_LE(piece.size(), 20U);
    }
    EXPECT_EQ(Joined(*data), expected);

    // App attributes, then an action, then errors.
    data->clear();
    // Command 1 takes the app identifier with a closing zero, then the attribute ids; the final 0
    // asks for the display name.
    EXPECT_EQ(WriteFailure(control, {1, 'c', 'o', 'm', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', '.',
                                     'c', 'h', 'a', 't', 0, 0}),
              0);
    loop->RunUntilIdle();
    const Bytes app = Joined(*data);
    EXPECT_EQ(Bytes(app.end() - 7, app.end()), (Bytes{0, 4, 0, 'C', 'h', 'a', 't'}));
    // Action 1 is the negative one, which the posted flags allow.
    EXPECT_EQ(WriteFailure(control, {2, 0x04, 0x03, 0x02, 0x01, 1}), 0);
    EXPECT_EQ(ancs->Actions(), (std::vector<AncsAction>{{0x01020304, 1}}));
    // In order: an unknown command, a request cut off inside the id, an id that was not posted,
    // and an action the notification lacks. Each has its own error code.
    const std::vector<std::pair<Bytes, std::int32_t>> refusals = {
        {{9}, static_cast<std::int32_t>(0x806500A0)},
        {{0, 1}, static_cast<std::int32_t>(0x806500A1)},
        {{0, 9, 9, 9, 9, 1, 5, 0}, static_cast<std::int32_t>(0x806500A2)},
        // The notification offers no positive action.
        {{2, 0x04, 0x03, 0x02, 0x01, 0}, static_cast<std::int32_t>(0x806500A3)},
    };
    for (const auto& [command, hresult] : refusals) {
        EXPECT_EQ(WriteFailure(control, command), hresult);
    }
    // Split points and a late answer.
    data->clear();
    // The answer is 5 + 3 + 4 = 12 bytes, so a split after byte 3 gives pieces of 3 and 9 bytes.
    ancs->SetSplitPoints({3});
    ancs->SetAnswerDelay(std::chrono::milliseconds(300));
    EXPECT_EQ(WriteFailure(control, {0, 0x04, 0x03, 0x02, 0x01, 1, 4, 0}), 0);
    // The write is acknowledged at once; only the answer waits for the clock.
    EXPECT_TRUE(data->empty());
    Advance(std::chrono::milliseconds(300));
    ASSERT_EQ(data->size(), 2U);
    EXPECT_EQ(data->front(), (Bytes{0, 0x04, 0x03}));
    EXPECT_EQ(Joined(*data), (Bytes{0, 0x04, 0x03, 0x02, 0x01, 1, 4, 0, 'A', ' ', 't', 'i'}));
    ancs->SetAnswerDelay(Duration::zero());
    ancs->SetStrictParsing(true);
    EXPECT_EQ(WriteFailure(control, {1, 'x', 0, 7}), static_cast<std::int32_t>(0x806500A2));

    ancs->Remove(0x01020304);
    loop->RunUntilIdle();
    // Removal repeats the flags without PreExisting, 2 + 16 = 18, and the category count has
    // dropped to 0.
    EXPECT_EQ(source->back(), (Bytes{2, 18, 4, 0, 0x04, 0x03, 0x02, 0x01}));
}

TEST_F(SimPeers, AmsCutsAndFlagsALongTitleAndLogsCommands) {
    auto ams = SimAmsServer::Create(phone->Gatt());
    const std::string title = "A rather long track title that does not fit";
    ams->Update(Ams::Track, Ams::Title, title);
    Connect();
    const auto entityUpdate = Characteristic(Ams::kEntityUpdate);
    auto updates = Listen(entityUpdate);
    // This write registers interest in both attributes. Only the title has a value so far, hence a
    // single update.
    EXPECT_EQ(WriteFailure(entityUpdate, {Ams::Track, Ams::Artist, Ams::Title}), 0);
    loop->RunUntilIdle();
    ASSERT_EQ(updates->size(), 1U);
    const auto& update = updates->front();
    // Three header bytes leave 17 of the 20 for text, so the 43-character title is cut and
    // flagged.
    EXPECT_EQ(update.size(), 20U);
    EXPECT_EQ(Bytes(update.begin(), update.begin() + 3),
              (Bytes{Ams::Track, Ams::Title, Ams::kTruncated}));
    EXPECT_EQ(std::string(update.begin() + 3, update.end()), title.substr(0, 17));

    // The whole value through Entity Attribute.
    auto attribute = Characteristic(Ams::kEntityAttribute);
    // The write selects the attribute that the next read returns, so the two must stay in this
    // order. Album was not set, and selecting it is refused.
    EXPECT_EQ(WriteFailure(attribute, {Ams::Track, Ams::Title}), 0);
    const auto read = Drain(attribute->ReadValueAsync(BluetoothCacheMode::Uncached));
    EXPECT_EQ(std::string(read.Value.begin(), read.Value.end()), title);
    EXPECT_EQ(WriteFailure(attribute, {Ams::Track, Ams::Album}),
              static_cast<std::int32_t>(0x806500A2));

    // Artist was registered above, so giving it a value now pushes an update with no further
    // write.
    ams->Update(Ams::Track, Ams::Artist, "Short");
    loop->RunUntilIdle();
    EXPECT_EQ(updates->back(), (Bytes{Ams::Track, Ams::Artist, 0, 'S', 'h', 'o', 'r', 't'}));

    auto remote = Characteristic(Ams::kRemoteCommand);
    ams->SetSupportedCommands({0, 1, 2});
    EXPECT_EQ(WriteFailure(remote, {2}), 0);
    EXPECT_EQ(WriteFailure(remote, {7}), static_cast<std::int32_t>(0x806500A0));
    EXPECT_EQ(WriteFailure(remote, {}), static_cast<std::int32_t>(0x806500A1));
    // The unsupported and the empty command leave no trace in the log.
    EXPECT_EQ(ams->CommandLog(), std::vector<std::uint8_t>{2});
}

TEST_F(SimPeers, DeviceInformationAndEchoServices) {
    auto gatt = phone->Gatt();
    AddDeviceInformationService(*gatt, "Pixel 9");
    const auto echoService = Guid::Parse("a1b2c3d4-0000-1000-8000-00805f9b34fb");
    const auto echoValue = Guid::Parse("a1b2c3d5-0000-1000-8000-00805f9b34fb");
    AddEchoService(gatt, echoService, echoValue);
    Connect();
    // FromShortId serves here just to expand the 16-bit characteristic id into a full UUID.
    const auto model = Drain(Characteristic(RfcommServiceId::FromShortId(0x2A24).Uuid())
                                 ->ReadValueAsync(BluetoothCacheMode::Uncached));
    EXPECT_EQ(std::string(model.Value.begin(), model.Value.end()), "Pixel 9");

    auto echo = Characteristic(echoValue);
    auto indications = Listen(echo, Cccd::Indicate);
    EXPECT_EQ(Drain(echo->WriteValueAsync({4, 5, 6})), GattCommunicationStatus::Success);
    loop->RunUntilIdle();
    // The written value comes back as one indication and also stays readable.
    EXPECT_EQ(*indications, (std::vector<Bytes>{{4, 5, 6}}));
    EXPECT_EQ(Drain(echo->ReadValueAsync(BluetoothCacheMode::Uncached)).Value, (Bytes{4, 5, 6}));
}

}  // namespace
}  // namespace plat::bluetooth::sim
