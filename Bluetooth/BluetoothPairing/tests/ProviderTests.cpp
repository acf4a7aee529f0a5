#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/AuxiliaryScanners.h"
#include "BluetoothPairing/DevicePairingProviders.h"
#include "BluetoothPairing/PairingInfoProviders.h"
#include "PairingTestSupport.h"
#include "SimFixture.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::SimOperation;
using Testing::Candidate;

// Reports the advertisements the test hands it.
class HandFedScanner final : public IBleScanner {
public:
    DeviceFoundEvent& DeviceFound() override { return found; }
    void SearchDevice(const std::optional<std::string>&) override {}
    void StopSearch() override {}
    void Dispose() override {}
    DeviceFoundEvent found;
};

class ProviderTest : public Bluetooth::Testing::SimFixture {
protected:
    [[nodiscard]] std::shared_ptr<PairingDeviceInfo> LeCandidate(bool paired = false) const {
        return Candidate(LeId(), "Pixel LE", paired, BluetoothType::LE);
    }
    // The simulator completes its answers through the thread pool, so the loop is drained
    // until the task is done.
    template <typename T>
    T Settle(const plat::Task<T>& task) {
        EXPECT_TRUE(Testing::PumpUntil(*loop, [&] { return task.IsCompleted(); }));
        return task.Get();
    }
    template <typename T>
    std::optional<BtPairingError> ErrorOf(const plat::Task<T>& task) {
        try {
            (void)Settle(task);
        } catch (const BtPairingException& failure) {
            return failure.Error();
        }
        return std::nullopt;
    }

    plat::ScopedDefaultClock onClock{clock};
    std::shared_ptr<BtPairingConfig> config = std::make_shared<BtPairingConfig>();
    std::shared_ptr<BlePairingProviderViaBleDevice> viaDevice =
        std::make_shared<BlePairingProviderViaBleDevice>();
    std::shared_ptr<BlePairingProviderViaGattSession> viaSession =
        std::make_shared<BlePairingProviderViaGattSession>(std::make_shared<GattSessionFactory>(),
                                                           config);
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(ProviderTest, TheLeQueryIsFixedAndFindsConnectableLeEndpoints) {
    EXPECT_EQ(std::string(BlePairingInfoProvider::LE_DEVICE_SELECTOR),
              std::string("System.Devices.DevObjectType:=5 AND System.Devices.Aep.ProtocolId:=") +
                  "\"{BB7BB05E-5972-42B5-94FC-76EAA7084D49}\"" +
                  " AND System.Devices.Aep.Bluetooth.Le.IsConnectable:=System.StructuredQueryType."
                  "Boolean#True");
    const auto found = Settle(plat::devices::Enumeration()->FindAllAsync(
        BlePairingInfoProvider::LE_DEVICE_SELECTOR, {}));
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1U);
    EXPECT_EQ(found->front().Id(), LeId());
    phone->SetConnectable(false);
    loop->RunUntilIdle();
    EXPECT_TRUE(Settle(plat::devices::Enumeration()->FindAllAsync(
                          BlePairingInfoProvider::LE_DEVICE_SELECTOR, {}))
                    ->empty());
}

TEST_F(ProviderTest, LeCandidatesCarryTheUuidsHeardFromTheirAddress) {
    const auto uuid = plat::Guid::Parse("{7905f431-b5ce-4e99-a40f-4b1e122d00d0}");
    auto scanner = std::make_shared<HandFedScanner>();
    auto auxiliary = std::make_shared<BleAuxiliaryScanner>(scanner);
    auxiliary->Start();
    scanner->found.Raise(0x5D2E11445566ULL, plat::bluetooth::BluetoothLEAdvertisement{"", {uuid}});
    BlePairingInfoProvider provider(auxiliary);
    const auto withAddress = [](plat::devices::PropertyValue address) {
        plat::devices::DeviceProperties properties;
        properties.Set("System.Devices.Aep.DeviceAddress", std::move(address));
        return plat::devices::DeviceInformation("id", "Pixel LE",
                                                plat::devices::DeviceInformationKind::AssociationEndpoint,
                                                std::move(properties));
    };
    const auto heard = provider.GetPairingInfo(withAddress(std::string("5d:2e:11:44:55:66")));
    EXPECT_EQ(heard->Type, BluetoothType::LE);
    EXPECT_EQ(heard->ServiceUuids, std::vector<plat::Guid>{uuid});
    EXPECT_TRUE(provider.GetPairingInfo(withAddress(std::int64_t{0x5D2E11445566}))->ServiceUuids.empty());
    EXPECT_TRUE(provider.GetPairingInfo(withAddress(std::string("not an address")))->ServiceUuids.empty());
    EXPECT_TRUE(provider.GetPairingInfo(withAddress(std::string("11:22:33:44:55:66")))->ServiceUuids.empty());
    auxiliary->Stop();
}

TEST_F(ProviderTest, AnAlreadyPairedLeCandidateSkipsItsServices) {
    const auto wrapper = Settle(viaDevice->GetDevicePairing(LeCandidate(true), plat::CancellationToken::None()));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(wrapper->Pairing(), nullptr);
    EXPECT_TRUE(Calls(SimOperation::GetGattServices).empty());
    EXPECT_EQ(sim->OpenCounts().Devices, 1U);
    std::dynamic_pointer_cast<plat::IDisposable>(wrapper)->Dispose();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(ProviderTest, TheSessionWayWithoutConnectingFirstHoldsNoSession) {
    config->SetConnectBeforePairing(false);
    const auto wrapper = Settle(viaSession->GetDevicePairing(LeCandidate(), plat::CancellationToken::None()));
    const auto sessionWrapper = std::dynamic_pointer_cast<BlePairingGattSessionWrapper>(wrapper);
    ASSERT_NE(sessionWrapper, nullptr);
    EXPECT_EQ(sessionWrapper->Session(), nullptr);
    EXPECT_NE(sessionWrapper->Pairing(), nullptr);
    EXPECT_EQ(sim->OpenCounts().Sessions, 0U);
    sessionWrapper->Dispose();
}

TEST_F(ProviderTest, AnActiveSessionYieldsAtOnceAndAnInactiveOneTimesOut) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    const auto session = Settle(viaSession->WaitForConnection(LeCandidate(), plat::CancellationToken::None()));
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->MaintainConnection());
    session->Dispose();
    loop->RunUntilIdle();

    phone->SetInRange(false);
    loop->RunUntilIdle();
    auto waiting = viaSession->GetDevicePairing(LeCandidate(), plat::CancellationToken::None());
    const auto done = [&] { return waiting.IsCompleted(); };
    ASSERT_TRUE(Testing::PassTime(*loop, *clock, 14500ms, done));
    EXPECT_FALSE(waiting.IsCompleted());
    ASSERT_TRUE(Testing::PassTime(*loop, *clock, 1s, done));
    EXPECT_EQ(ErrorOf(waiting), BtPairingError::PairingConnectDeviceTimeout);
    EXPECT_EQ(sim->OpenCounts().Sessions, 0U);
    EXPECT_EQ(Testing::CountLogged(log, "Timeout PairingDeviceInfo("), 1U);
}

TEST_F(ProviderTest, WhenTheDeviceWayWinsTheSessionWayClosesItsSession) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    sim->Delay(SimOperation::GattSessionFromId, 5s);
    BlePairingProvider provider(viaDevice, viaSession);
    const auto wrapper =
        Settle(provider.GetDevicePairing(LeCandidate(), plat::CancellationToken::None()));
    EXPECT_NE(std::dynamic_pointer_cast<BlePairingBleDeviceWrapper>(wrapper), nullptr);
    Advance(5s);
    EXPECT_TRUE(Testing::PumpUntil(*loop, [&] { return Testing::CountLogged(log, "Cancelled PairingDeviceInfo(") > 0; }));
    EXPECT_EQ(sim->OpenCounts().Sessions, 0U);
    EXPECT_EQ(Testing::CountLogged(log, "Cancelled PairingDeviceInfo("), 1U);
    std::dynamic_pointer_cast<plat::IDisposable>(wrapper)->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(ProviderTest, AnLeOpenCutByItsLimitIsDisposedWhenItArrivesLate) {
    sim->Delay(SimOperation::LeDeviceFromId, 50s);
    auto opening = viaDevice->GetDevicePairing(LeCandidate(), plat::CancellationToken::None());
    Advance(40s);
    EXPECT_EQ(ErrorOf(opening), BtPairingError::PairingConnectDeviceTimeout);
    Advance(10s);
    EXPECT_EQ(Calls(SimOperation::LeDeviceFromId).size(), 1U);
    EXPECT_TRUE(Testing::PumpUntil(*loop, [&] { return sim->OpenCounts().Devices == 0; }));
    EXPECT_EQ(Testing::CountLogged(log, "disposing the result of an abandoned open"), 1U);
}

TEST_F(ProviderTest, TheClassicProviderFailsForAnUnknownDevice) {
    BtPairingProvider classic;
    plat::CancellationTokenSource cancelled;
    cancelled.Cancel();
    const auto wrapper = Settle(classic.GetDevicePairing(
        Candidate(ClassicId(), "Pixel Classic"), cancelled.Token()));
    EXPECT_NE(wrapper->Pairing(), nullptr);
    EXPECT_EQ(ErrorOf(classic.GetDevicePairing(
                  Candidate("Bluetooth#Bluetooth00:1a:7d:da:71:13-01:02:03:04:05:06", "x"),
                  plat::CancellationToken::None())),
              BtPairingError::PairingDeviceNotFound);
    EXPECT_EQ(Testing::CountLogged(log, "Could not get device"), 1U);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
