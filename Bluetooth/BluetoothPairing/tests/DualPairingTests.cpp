#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/AuxiliaryScanners.h"
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include "PairingInstaller.h"
#include "PairingTestSupport.h"
#include "SimFixture.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using Testing::Candidate;

constexpr const char* kOtherAdapter = "00:11:22:33:44:55";

class DualPairingTest : public Bluetooth::Testing::SimFixture {
protected:
    DualPairingTest() {
        auto helper = std::make_shared<Utils::Registry::RegistryHelper>(
            std::make_shared<Utils::Registry::RegistryProvider>(registry));
        byName = std::make_shared<DualPairingDeviceProvider>(std::move(helper));
    }

    // Pairs the phone through the system's ceremony, which stores its classic name.
    void PairPhone() {
        const auto info = Drain(plat::devices::Enumeration()->CreateFromIdAsync(ClassicId(), {}));
        (void)Drain(info.Pairing()->PairAsync(plat::devices::DevicePairingProtectionLevel::Default));
        ASSERT_TRUE(phone->IsPaired(BluetoothTransport::Classic));
    }
    // A classic endpoint of another adapter with the phone's classic name.
    std::string AddForeignClassic() {
        plat::devices::DeviceRecord record;
        record.Id = std::string("Bluetooth#Bluetooth") + kOtherAdapter + "-a4:c3:f0:11:22:33";
        record.Name = "Pixel Classic";
        record.Kind = plat::devices::DeviceInformationKind::AssociationEndpoint;
        record.Properties.Set("System.ItemNameDisplay", record.Name);
        record.Properties.Set(plat::bluetooth::AepProperties::ProtocolId,
                              plat::Guid::Parse(plat::bluetooth::AepProperties::ClassicProtocolId));
        sim->Store()->Add(record);
        return record.Id;
    }
    [[nodiscard]] std::shared_ptr<PairingDeviceInfo> Find(IDualPairingDeviceProvider& provider,
                                                          std::shared_ptr<PairingDeviceInfo> source) {
        return Drain(provider.FindMatchingDevice(std::move(source)));
    }

    std::shared_ptr<DualPairingDeviceProvider> byName;
    std::shared_ptr<DualPairingDeviceProviderSV2> byContainer =
        std::make_shared<DualPairingDeviceProviderSV2>();
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(DualPairingTest, TheInstallerTakesContainerIdsFromBuild22621) {
    for (const auto build : {22620ULL, 22621ULL}) {
        Os::ScopedWindowsVersion version(Testing::PackedWindowsBuild(build));
        plat::ioc::Container container;
        Testing::PairingRows rows;
        rows.registry = registry;
        Testing::PairingInstaller(rows).Install(container);
        const auto provider = container.Resolve<IDualPairingDeviceProvider>();
        EXPECT_EQ(std::dynamic_pointer_cast<DualPairingDeviceProviderSV2>(provider) != nullptr,
                  build >= 22621)
            << build;
    }
}

TEST_F(DualPairingTest, TheNameWayMatchesTheOtherTransportByRegistryNameOrDeviceName) {
    struct Case {
        const char* what;
        BluetoothType type;
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"an LE source finds the classic device by its name", BluetoothType::LE, "Pixel Classic",
         ClassicId()},
        {"a classic source finds the LE device by its name", BluetoothType::CLASSIC, "Pixel LE",
         LeId()},
        {"a name of the own transport matches nothing", BluetoothType::CLASSIC, "Pixel Classic", ""},
    };
    for (const auto& c : cases) {
        const auto found = Find(*byName, Candidate(c.type == BluetoothType::LE ? LeId() : ClassicId(),
                                                   c.name, true, c.type));
        EXPECT_EQ(found ? found->Id : "", c.expected) << c.what;
        if (found) {
            EXPECT_EQ(found->Name, c.name) << c.what;
            EXPECT_TRUE(found->Paired) << c.what;
            EXPECT_NE(found->Type, c.type) << c.what;
        }
    }
    // After pairing the registry keeps the classic name, so a renamed device still matches.
    PairPhone();
    phone->SetName(BluetoothTransport::Classic, "Renamed");
    loop->RunUntilIdle();
    const auto found = Find(*byName, Candidate(LeId(), "Pixel Classic", true, BluetoothType::LE));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Id, ClassicId());
    EXPECT_EQ(Testing::CountLogged(log, "match=True, examined reg name=Pixel Classic"), 1U);
}

TEST_F(DualPairingTest, TheContainerWayMatchesTheOtherTransportsEndpointOfTheSamePhone) {
    const auto fromClassic = Find(*byContainer, Candidate(ClassicId(), "x", true, BluetoothType::CLASSIC));
    ASSERT_NE(fromClassic, nullptr);
    EXPECT_EQ(fromClassic->Id, LeId());
    const auto fromLe = Find(*byContainer, Candidate(LeId(), "x", true, BluetoothType::LE));
    ASSERT_NE(fromLe, nullptr);
    EXPECT_EQ(fromLe->Id, ClassicId());
    EXPECT_FALSE(Drain(byContainer->PrepareDualPairingReferencePoint()).has_value());
}

TEST_F(DualPairingTest, WithoutAContainerIdTheContainerWayListsNothing) {
    plat::devices::DeviceRecord record;
    record.Id = "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-11:22:33:44:55:66";
    record.Name = "Lonely";
    record.Kind = plat::devices::DeviceInformationKind::AssociationEndpoint;
    sim->Store()->Add(record);
    EXPECT_EQ(Find(*byContainer, Candidate(record.Id, "Lonely", false, BluetoothType::LE)), nullptr);
    EXPECT_EQ(Testing::CountLogged(log, "querying devices"), 0U);
}

TEST_F(DualPairingTest, AmongSeveralMatchesTheOneOnTheSourcesAdapterWins) {
    const auto foreign = AddForeignClassic();
    const auto onOtherAdapter =
        std::string("BluetoothLE#BluetoothLE") + kOtherAdapter + "-5d:2e:11:44:55:66";
    const auto picked = Find(*byName, Candidate(onOtherAdapter, "Pixel Classic", true, BluetoothType::LE));
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Id, foreign);
    EXPECT_EQ(Testing::CountLogged(log, std::string("returning device matching adapter ") + kOtherAdapter),
              1U);
    const auto first = Find(*byName, Candidate("no adapter here", "Pixel Classic", true, BluetoothType::LE));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Id, ClassicId());
}

TEST_F(DualPairingTest, ASingleNewDeviceCountsOnlyWhenThePassListsClassicDevices) {
    const std::vector<plat::devices::DeviceInformation> nothingKnown;
    plat::CancellationTokenSource source;
    // An LE source: the pass lists classic devices, and the phone's is the one new device.
    const auto le = Drain(byName->WaitForMatchingDevice(
        Candidate(LeId(), "Unknown", true, BluetoothType::LE), nothingKnown, source.Token()));
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->Id, ClassicId());
    EXPECT_EQ(Testing::CountLogged(log, "Found new device"), 1U);
    // A classic source: the pass lists LE devices, which the classic reference cannot tell
    // apart from something else that just appeared.
    auto classic = byName->WaitForMatchingDevice(
        Candidate(ClassicId(), "Unknown", true, BluetoothType::CLASSIC), nothingKnown, source.Token());
    loop->RunUntilIdle();
    EXPECT_FALSE(classic.IsCompleted());
    source.Cancel();
    EXPECT_EQ(Drain(classic), nullptr);
    EXPECT_EQ(Testing::CountLogged(log, "Found new device"), 1U);
    // A reference point that already holds the phone leaves no new device.
    const auto reference = Drain(byName->PrepareDualPairingReferencePoint());
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->size(), 1U);
    plat::CancellationTokenSource later;
    auto known = byName->WaitForMatchingDevice(Candidate(LeId(), "Unknown", true, BluetoothType::LE),
                                               reference, later.Token());
    loop->RunUntilIdle();
    EXPECT_FALSE(known.IsCompleted());
    later.Cancel();
    EXPECT_EQ(Drain(known), nullptr);
}

TEST_F(DualPairingTest, ARetryingSearchPassesEveryTwoSecondsAndACancellationEndsThePause) {
    plat::ScopedDefaultClock onClock(clock);
    plat::CancellationTokenSource source;
    auto waiting = byContainer->WaitForMatchingDevice(
        Candidate(ClassicId(), "x", true, BluetoothType::CLASSIC), std::nullopt, source.Token());
    EXPECT_EQ(Drain(waiting)->Id, LeId());
    // A device of its own container has no counterpart: passes repeat.
    plat::devices::DeviceRecord alone;
    alone.Id = "Bluetooth#Bluetooth00:1a:7d:da:71:13-01:02:03:04:05:06";
    alone.Kind = plat::devices::DeviceInformationKind::AssociationEndpoint;
    alone.Properties.Set(DualPairingDeviceProviderSV2::ContainerIdProp, plat::Guid::NewGuid());
    sim->Store()->Add(alone);
    auto repeating = byContainer->WaitForMatchingDevice(
        Candidate(alone.Id, "x", true, BluetoothType::CLASSIC), std::nullopt, source.Token());
    loop->RunUntilIdle();
    const auto passes = Testing::CountLogged(log, "querying devices");
    Advance(1999ms);
    EXPECT_EQ(Testing::CountLogged(log, "querying devices"), passes);
    Advance(1ms);
    EXPECT_EQ(Testing::CountLogged(log, "querying devices"), passes + 1);
    Advance(500ms);
    source.Cancel();
    loop->RunUntilIdle();
    ASSERT_TRUE(repeating.IsCompleted());
    EXPECT_EQ(repeating.Get(), nullptr);
}

TEST_F(DualPairingTest, TheAuxiliaryScannerKeepsEachAddresssNewestAdvertisementWithUuids) {
    const auto first = plat::Guid::Parse("{0000180a-0000-1000-8000-00805f9b34fb}");
    const auto second = plat::Guid::Parse("{7905f431-b5ce-4e99-a40f-4b1e122d00d0}");
    auto scanner = std::make_shared<BleAuxiliaryScanner>(
        std::make_shared<BleScanner>(std::make_shared<BleUtils>()));
    scanner->Start();
    loop->RunUntilIdle();
    phone->Advertise("Pixel LE", {first}, -50);
    loop->RunUntilIdle();
    phone->Advertise("Pixel LE", {}, -50);
    loop->RunUntilIdle();
    EXPECT_EQ(scanner->GetServiceUuids(kLe), std::vector<plat::Guid>{first});
    phone->Advertise("Pixel LE", {second}, -50);
    loop->RunUntilIdle();
    EXPECT_EQ(scanner->GetServiceUuids(kLe), std::vector<plat::Guid>{second});
    EXPECT_TRUE(scanner->GetServiceUuids(0x1234).empty());
    scanner->Stop();
    EXPECT_EQ(scanner->GetServiceUuids(kLe), std::vector<plat::Guid>{second});
    scanner->Start();
    EXPECT_TRUE(scanner->GetServiceUuids(kLe).empty());
    scanner->Stop();
    loop->RunUntilIdle();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
