#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/AmsGattService.h"
#include "BleClient/Gatt/GattServiceContainer.h"
#include "BleFixture.h"
#include "plat/bluetooth/sim/SimAmsServer.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::Bytes;
using plat::bluetooth::GattCharacteristicProperties;
using plat::bluetooth::sim::SimCharacteristic;
using plat::bluetooth::sim::SimOperation;
using plat::bluetooth::sim::SimService;
namespace Ams = plat::bluetooth::sim::Ams;
using Props = GattCharacteristicProperties;

class AmsServiceTest : public Testing::BleFixture {
protected:
    AmsServiceTest() {
        phone->Gatt()->SetMtu(185);
        EXPECT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        loop->RunUntilIdle();
        PairPhone();
        device = OpenLe();
    }
    ~AmsServiceTest() override {
        service->Dispose();
        device->Dispose();
        loop->RunUntilIdle();
    }
    void Init() { Drain(service->InitService(device, plat::CancellationToken::None())); }

    // A media service whose writes are recorded, with the given characteristics' properties.
    void AddRecordingService(Props remoteCommand, Props entityUpdate,
                             std::optional<Props> entityAttribute) {
        SimService ams;
        ams.Uuid = Ams::kService;
        auto record = [this](const Bytes& bytes) -> std::optional<std::uint8_t> {
            writes.push_back(bytes);
            return std::nullopt;
        };
        ams.Characteristics.push_back({Ams::kRemoteCommand, remoteCommand, {}, nullptr, record, nullptr});
        ams.Characteristics.push_back(
            {Ams::kEntityUpdate, entityUpdate, {}, nullptr, record,
             [this](plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue value) {
                 writes.push_back({0xCC, static_cast<std::uint8_t>(value)});
             }});
        if (entityAttribute) {
            ams.Characteristics.push_back(
                {Ams::kEntityAttribute, *entityAttribute, {}, nullptr, record, nullptr});
        }
        phone->Gatt()->AddService(ams);
    }

    std::shared_ptr<GattServiceContainer> container = std::make_shared<GattServiceContainer>();
    std::shared_ptr<AmsGattService> service = GattServiceBase::Construct<AmsGattService>(container);
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device;
    std::vector<Bytes> writes;
};

TEST_F(AmsServiceTest, SetUpSubscribesThenRegistersPlayerTrackAndQueueInOrder) {
    AddRecordingService(Props::Write, Props::Write | Props::Notify, Props::Read | Props::Write);
    Init();
    // 0xCC marks the descriptor write (Notify = 1).
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xCC, 0x01},
                                          {0x00, 0x00, 0x01, 0x02},
                                          {0x02, 0x00, 0x01, 0x02, 0x03},
                                          {0x01, 0x00, 0x01, 0x02, 0x03}}));
    EXPECT_EQ(service->Status(), GattServiceBase::CharacStatus::VALID);
}

TEST_F(AmsServiceTest, SetUpFailsForAMissingPropertyOrCharacteristic) {
    AddRecordingService(Props::Write, Props::Notify, Props::Read | Props::Write);
    try {
        Init();
        ADD_FAILURE() << "no failure";
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), BleError::FailedToInitCharacteristics);
    }
    EXPECT_GE(LoggedAt(UiCommon::level_enum::err, "Invalid Entity Update characteristic"), 1U);
}

TEST_F(AmsServiceTest, AMissingEntityAttributeFailsAfterTheRegistrations) {
    AddRecordingService(Props::Write, Props::Write | Props::Notify, std::nullopt);
    EXPECT_THROW(Init(), plat::InvalidOperationException);
    ASSERT_GE(writes.size(), 4U);
    EXPECT_EQ(writes[3], (Bytes{0x01, 0x00, 0x01, 0x02, 0x03}));
}

TEST_F(AmsServiceTest, CommandsAreOneByteAndNeedTheService) {
    const auto media = plat::bluetooth::sim::SimAmsServer::Create(phone->Gatt());
    media->SetSupportedCommands({0, 1, 2, 3, 4});
    service->Play();
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "Not connected!"), 1U);
    Init();
    service->TogglePlayPause();
    service->PrevoiusTrack();
    service->Play();
    service->Pause();
    service->NextTrack();
    loop->RunUntilIdle();
    EXPECT_EQ(media->CommandLog(), (std::vector<std::uint8_t>{2, 4, 0, 1, 3}));

    // The player refuses a command it does not take: logged, the service stays.
    media->SetSupportedCommands({0});
    service->Pause();
    loop->RunUntilIdle();
    EXPECT_EQ(media->CommandLog().size(), 5U);
    EXPECT_EQ(service->Status(), GattServiceBase::CharacStatus::VALID);

    // Updates of registered attributes reach the log.
    media->Update(Ams::Queue, 0, "5");
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("Queue index=5"), 1U);

    Drain(service->DisposeService());
    service->Play();
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "Not connected!"), 2U);
}

TEST_F(AmsServiceTest, CleanUpCancelsQueuedCommands) {
    const auto media = plat::bluetooth::sim::SimAmsServer::Create(phone->Gatt());
    media->SetSupportedCommands({0, 1});
    Init();
    sim->Delay(SimOperation::WriteValue, 1s);
    service->Play();
    service->Pause();
    loop->RunUntilIdle();
    Drain(service->DisposeService());
    EXPECT_EQ(Logged("Task cancelled"), 1U);
    Advance(1s);
    EXPECT_LE(media->CommandLog().size(), 1U);
}

TEST(AmsUpdates, EachUpdateLogsWhatItSays) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    const struct {
        Bytes update;
        const char* expected;  // the line after the three header lines, or none
    } cases[] = {
        {{0x01, 0x00, 0x00, '5'}, "Queue index=5"},
        {{0x00, 0x01, 0x00, '1', ',', '1', '.', '0', ',', '1', '2', '.', '5'},
         "Player PlaybackInfo state=Playing rate=1 elapsed=12.5"},
        {{0x00, 0x01, 0x00, 'P', 'a', 'u', 's', 'e', 'd', ',', '0', ',', '3'},
         "Player PlaybackInfo state=Paused rate=0 elapsed=3"},
        {{0x00, 0x01, 0x00, '9', ',', '1', ',', '2'}, "Player PlaybackInfo state=9 rate=1 elapsed=2"},
        {{0x00, 0x01, 0x00, '1', ',', '1', '.', '0'}, nullptr},
        {{0x00, 0x01, 0x00, '1', ',', 'x', ',', '2'}, nullptr},
        {{0x00, 0x00, 0x01, 'M', 'u', 's', 'i', 'c'}, "Player Name=Music"},
        {{0x00, 0x02, 0x00, '0', '.', '5'}, "Player Volume=0.5"},
        {{0x01, 0x01, 0x00, '1', '2'}, "Queue count=12"},
        {{0x01, 0x02, 0x00, 'A', 'l', 'l'}, "Queue shuffle mode=All"},
        {{0x01, 0x03, 0x00, '1'}, "Queue repeat mode=One"},
        {{0x01, 0x00, 0x00, 'x'}, nullptr},
        {{0x02, 0x00, 0x00, 'A'}, "Track Artist=A"},
        {{0x02, 0x01, 0x00, 'B'}, "Track Album=B"},
        {{0x02, 0x02, 0x00, 'C'}, "Track Title=C"},
        {{0x02, 0x03, 0x00, '2', '0', '1', '.', '2', '5'}, "Track Duration=201.25"},
        {{0x02, 0x09, 0x00, 'x'}, nullptr},
        {{0x05, 0x00, 0x00, 'x'}, nullptr},
    };
    for (const auto& c : cases) {
        const auto before = log->Texts().size();
        AmsGattService::HandleEntityUpdateValueChange(c.update);
        const auto texts = log->Texts();
        // The entry line and the three header lines.
        ASSERT_EQ(texts.size() - before, c.expected ? 5U : 4U) << texts.back();
        if (c.expected) {
            EXPECT_NE(texts.back().find(c.expected), std::string::npos) << texts.back();
        }
    }
    const auto before = log->Texts().size();
    AmsGattService::HandleEntityUpdateValueChange({0x01, 0x00});
    EXPECT_EQ(log->Texts().size() - before, 1U);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
