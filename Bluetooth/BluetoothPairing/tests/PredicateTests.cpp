#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "Common/Testing/RecordingLogger.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using plat::devices::DeviceInformation;
using plat::devices::DeviceInformationKind;
using plat::devices::DeviceProperties;

std::shared_ptr<PairingDeviceInfo> Candidate(std::string name, std::vector<plat::Guid> uuids) {
    auto candidate = std::make_shared<PairingDeviceInfo>();
    candidate->Id = "candidate";
    candidate->Name = std::move(name);
    candidate->ServiceUuids = std::move(uuids);
    return candidate;
}

DeviceInformation Device(std::string name, std::string instanceId = {}) {
    DeviceProperties properties{{"System.ItemNameDisplay", name}};
    if (!instanceId.empty()) {
        properties.Set("System.Devices.DeviceInstanceId", instanceId);
    }
    return DeviceInformation("device-id", std::move(name), DeviceInformationKind::Device,
                             std::move(properties), nullptr);
}

TEST(PairingDevicePredicateTest, EachTestAcceptsExactlyItsDevices) {
    PairingDevicePredicateProvider provider;
    const auto wanted = plat::Guid::NewGuid();
    const auto other = plat::Guid::NewGuid();
    struct Case {
        const char* name;
        std::function<bool()> passes;
        bool expected;
    };
    const std::vector<Case> cases{
        // Candidates by name: exact.
        {"candidate same name",
         [&] { return provider.GetMatchNamePredicate("Pixel")(*Candidate("Pixel", {})); }, true},
        {"candidate letter case",
         [&] { return provider.GetMatchNamePredicate("pixel")(*Candidate("Pixel", {})); }, false},
        {"candidate trailing space",
         [&] { return provider.GetMatchNamePredicate("Pixel ")(*Candidate("Pixel", {})); }, false},
        {"candidate without name",
         [&] { return provider.GetMatchNamePredicate("")(*Candidate("", {})); }, false},
        // Candidates by UUID.
        {"uuid list empty",
         [&] { return provider.GetMatchUuidPredicate(wanted)(*Candidate("Pixel", {})); }, false},
        {"uuid list containing",
         [&] {
             return provider.GetMatchUuidPredicate(wanted)(*Candidate("Pixel", {other, wanted}));
         },
         true},
        {"uuid list not containing",
         [&] { return provider.GetMatchUuidPredicate(wanted)(*Candidate("Pixel", {other})); },
         false},
        // Devices by name: white space around ignored, case kept.
        {"device spaces at both ends",
         [&] { return provider.GetByNamePredicate(" Pixel")(Device("Pixel  ")); }, true},
        {"device trailing space",
         [&] { return provider.GetByNamePredicate("Pixel ")(Device("Pixel")); }, true},
        {"device letter case",
         [&] { return provider.GetByNamePredicate("pixel")(Device("Pixel")); }, false},
        {"device without name", [&] { return provider.GetByNamePredicate("")(Device("")); }, false},
        // Raw LE devices: the name first, then the instance id.
        {"raw le instance id",
         [&] {
             return provider.GetRawBleByNamePredicate("Pixel")(Device("Pixel", "BTHLE\\DEV_1"));
         },
         true},
        {"other instance id",
         [&] {
             return provider.GetRawBleByNamePredicate("Pixel")(Device("Pixel", "BTHENUM\\DEV_1"));
         },
         false},
        {"no instance id",
         [&] { return provider.GetRawBleByNamePredicate("Pixel")(Device("Pixel")); }, false},
        {"raw le other name",
         [&] {
             return provider.GetRawBleByNamePredicate("Pixel")(Device("Other", "BTHLE\\DEV_1"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.passes(), c.expected);
    }
}

TEST(PairingDevicePredicateTest, OnlyDevicesThatPassTheirNameTestAreLoggedWithTheirProperties) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    PairingDevicePredicateProvider provider;
    const auto uuid = plat::Guid::Parse("0000FE2C-0000-1000-8000-00805F9B34FB");
    (void)provider.GetMatchNamePredicate("Pixel")(*Candidate("", {}));
    (void)provider.GetMatchUuidPredicate(uuid)(*Candidate("Pixel", {uuid}));
    (void)provider.GetByNamePredicate("Other")(Device("Pixel"));
    (void)provider.GetByNamePredicate("Pixel")(Device("Pixel", "BTHLE\\DEV_1"));
    std::vector<std::string> texts;
    for (const auto& line : log->Lines()) {
        EXPECT_TRUE(line.is_private);
        texts.push_back(line.pii);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "device uuids=0000fe2c-0000-1000-8000-00805f9b34fb, search "
                         "uuid=0000fe2c-0000-1000-8000-00805f9b34fb",
                         "found Pixel, id=device-id",
                         "key=System.ItemNameDisplay, value=Pixel",
                         "key=System.Devices.DeviceInstanceId, value=BTHLE\\DEV_1",
                     }));
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
