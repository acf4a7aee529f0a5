#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BluetoothPairing/BtPairingUtils.h"
#include "BluetoothPairing/BtUnpairingManager.h"
#include "Common/Testing/RecordingLogger.h"
#include "SimFixture.h"
#include "plat/devices/InMemoryDeviceStore.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using plat::bluetooth::sim::SimOperation;
using plat::devices::DeviceInformation;
using plat::devices::DeviceUnpairingResultStatus;
using Status = BtUnpairingManager::Status;

// Answers every unpairing with one status and counts the calls.
class ScriptedPairing final : public plat::devices::IDeviceInformationPairing {
public:
    explicit ScriptedPairing(Status answer) : _answer(answer) {}
    int unpairs = 0;

    bool IsPaired() const override { return true; }
    bool CanPair() const override { return true; }
    plat::devices::DevicePairingProtectionLevel ProtectionLevel() const override {
        return plat::devices::DevicePairingProtectionLevel::Default;
    }
    plat::Task<plat::devices::DevicePairingResult> PairAsync(
        plat::devices::DevicePairingProtectionLevel) override {
        return plat::FromResult(plat::devices::DevicePairingResult{});
    }
    plat::Task<plat::devices::DeviceUnpairingResult> UnpairAsync() override {
        ++unpairs;
        return plat::FromResult(plat::devices::DeviceUnpairingResult{_answer});
    }
    // Never asked for by unpairing.
    std::shared_ptr<plat::devices::ICustomPairing> Custom() override { return nullptr; }

private:
    Status _answer;
};

class UnpairingTest : public Testing::SimFixture {
protected:
    void PairPhone() {
        const auto info = Drain(plat::devices::Enumeration()->CreateFromIdAsync(ClassicId(), {}));
        ASSERT_NE(info.Pairing(), nullptr);
        (void)Drain(
            info.Pairing()->PairAsync(plat::devices::DevicePairingProtectionLevel::Default));
        ASSERT_TRUE(phone->IsPaired(plat::bluetooth::BluetoothTransport::Classic));
        ASSERT_TRUE(phone->IsPaired(plat::bluetooth::BluetoothTransport::LowEnergy));
    }
    [[nodiscard]] std::vector<std::string> UnpairTargets() const {
        std::vector<std::string> targets;
        for (const auto& call : Calls(SimOperation::Unpair)) {
            targets.push_back(call.Target);
        }
        return targets;
    }
    [[nodiscard]] std::size_t Logged(const std::string& text) const {
        std::size_t count = 0;
        for (const auto& line : log->Lines()) {
            const auto& shown = line.is_private ? line.pii : line.line;
            count += shown.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    std::shared_ptr<ScriptedPairing> AddScripted(const std::string& id, Status answer) {
        auto pairing = std::make_shared<ScriptedPairing>(answer);
        plat::devices::DeviceRecord record;
        record.Id = id;
        record.Name = "Twin";
        record.Kind = plat::devices::DeviceInformationKind::AssociationEndpoint;
        record.Properties.Set("System.ItemNameDisplay", std::string("Twin"));
        record.Pairing = pairing;
        sim->Store()->Add(std::move(record));
        return pairing;
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    BtUnpairingManager manager{std::make_shared<PairingDevicePredicateProvider>()};
};

TEST_F(UnpairingTest, WithNothingToGoByTheClassicSideIsAlreadyUnpairedAndTheLeSideFails) {
    const auto [classic, le] = Drain(manager.UnpairDevice("", 0, "", ""));
    EXPECT_EQ(classic, Status::AlreadyUnpaired);
    EXPECT_EQ(le, Status::Failed);
    EXPECT_EQ(Logged("Cannot unpair device with invalid name"), 1U);
    EXPECT_EQ(Logged("looking for other devices"), 0U);
}

TEST_F(UnpairingTest, TheWayEachSideIsFoundDecidesWhatIsUnpaired) {
    struct Case {
        const char* name;
        std::function<plat::Task<Status>()> unpair;
        Status expected;
        std::function<std::vector<std::string>()> targets;
    };
    const std::vector<Case> cases{
        {"classic id wins over the address",
         [&] { return manager.UnpairBtDevice(ClassicId(), 0x010203040506ULL, "Pixel Classic"); },
         Status::Unpaired,
         [&] {
             return std::vector<std::string>{ClassicId()};
         }},
        {"le id ignores the name", [&] { return manager.UnpairBleDevice(LeId(), "iPhone"); },
         Status::Unpaired,
         [&] {
             return std::vector<std::string>{LeId()};
         }},
        {"classic by name", [&] { return manager.UnpairBtDevice("", 0, "Pixel Classic "); },
         Status::Unpaired,
         [&] {
             return std::vector<std::string>{ClassicId()};
         }},
        {"le by name among paired le devices",
         [&] { return manager.UnpairBleDevice("", "Pixel LE"); }, Status::Unpaired,
         [&] {
             return std::vector<std::string>{LeId()};
         }},
        {"classic by address", [&] { return manager.UnpairBtDevice("", kClassic, ""); },
         Status::Unpaired,
         [&] {
             return std::vector<std::string>{ClassicId()};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PairPhone();
        const auto before = UnpairTargets().size();
        EXPECT_EQ(Drain(c.unpair()), c.expected);
        auto targets = UnpairTargets();
        targets.erase(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(targets, c.targets());
        EXPECT_EQ(Logged("Cannot unpair device with invalid name"), 0U);
        EXPECT_EQ(sim->OpenCounts().Devices, 0U);
        phone->UnpairFromPc(plat::bluetooth::BluetoothTransport::Classic);
        phone->UnpairFromPc(plat::bluetooth::BluetoothTransport::LowEnergy);
        loop->RunUntilIdle();
    }
    // The address goes in decimal, once in the request and once where it is opened.
    const auto lines = log->Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) {
                                return line.pii == "address=" + std::to_string(kClassic);
                            }),
              1);
}

TEST_F(UnpairingTest, OnlyTheExactGenericLeNameIsRefused) {
    EXPECT_EQ(Drain(manager.UnpairBleDevice("", "iPhone")), Status::Failed);
    EXPECT_EQ(Logged("looking for other devices"), 0U);
    EXPECT_EQ(Drain(manager.UnpairBleDevice("", "iphone")), Status::AlreadyUnpaired);
    EXPECT_EQ(Logged("Cannot unpair device with invalid name"), 1U);
    EXPECT_EQ(Logged("looking for other devices"), 2U);
}

TEST_F(UnpairingTest, AnUnmatchedLeNameSearchesAllDevicesForTheRawLeOne) {
    // Unpaired, the LE endpoint is not among the paired ones; the raw LE device has no pairing.
    EXPECT_EQ(Drain(manager.UnpairBleDevice("", "Pixel LE")), Status::AlreadyUnpaired);
    EXPECT_EQ(Logged("looking for other devices with query="), 2U);
    EXPECT_EQ(Logged("Not a pairable device id=BTHLE"), 1U);
    EXPECT_TRUE(UnpairTargets().empty());
}

TEST_F(UnpairingTest, UnpairAllUnpairsEveryMatchAndKeepsTheFirstRealResult) {
    const auto first = AddScripted("twin-a", Status::AlreadyUnpaired);
    const auto second = AddScripted("twin-b", Status::Unpaired);
    const auto third = AddScripted("twin-c", Status::Failed);
    PairingDevicePredicateProvider provider;
    EXPECT_EQ(Drain(manager.UnpairAll(provider.GetByNamePredicate("Twin"), "")), Status::Unpaired);
    EXPECT_EQ(first->unpairs, 1);
    EXPECT_EQ(second->unpairs, 1);
    EXPECT_EQ(third->unpairs, 1);
    EXPECT_EQ(Drain(manager.UnpairAll(provider.GetByNamePredicate("Nobody"), "")),
              Status::AlreadyUnpaired);
}

TEST_F(UnpairingTest, ARejectedQueryOrAnUnknownDeviceCountsAsAlreadyUnpaired) {
    PairingDevicePredicateProvider provider;
    EXPECT_EQ(Drain(manager.UnpairAll(provider.GetByNamePredicate("Pixel LE"), "((((")),
              Status::AlreadyUnpaired);
    EXPECT_EQ(Drain(manager.UnpairAll(nullptr, "")), Status::AlreadyUnpaired);
    EXPECT_EQ(Drain(manager.UnpairById("Bluetooth#Bluetoothunknown")), Status::AlreadyUnpaired);
    EXPECT_EQ(Logged("Bluetooth#Bluetoothunknown not found"), 1U);
    EXPECT_EQ(Drain(manager.UnpairByAddress(0x010203040506ULL)), Status::AlreadyUnpaired);
    EXPECT_EQ(Logged("Device not found"), 1U);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST(BtPairingUtilsTest, TheMatchingRecordDescribesTheOtherTransport) {
    for (const auto type : {BluetoothType::CLASSIC, BluetoothType::LE}) {
        PairingDeviceInfo original;
        original.Id = "original";
        original.Name = "Pixel";
        original.Paired = true;
        original.Type = type;
        original.ServiceUuids = {plat::Guid::NewGuid()};
        const DeviceInformation found("counterpart", "ignored",
                                      plat::devices::DeviceInformationKind::AssociationEndpoint,
                                      {});
        const auto matching = BtPairingUtils::CreateMatchingBtDeviceInfo(original, found);
        EXPECT_EQ(matching->Id, "counterpart");
        EXPECT_EQ(matching->Name, "Pixel");
        EXPECT_TRUE(matching->Paired);
        EXPECT_EQ(matching->Type,
                  type == BluetoothType::LE ? BluetoothType::CLASSIC : BluetoothType::LE);
        EXPECT_TRUE(matching->ServiceUuids.empty());
    }
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
