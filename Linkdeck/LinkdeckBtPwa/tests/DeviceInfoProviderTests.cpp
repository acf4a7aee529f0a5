// Device information on the simulated phone and on records of the tests' own: the wrapper's
// properties, the LE services of the extended forms and their fall-backs, and the failures.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BtWebTestSupport.h"
#include "LinkdeckBtPwa/WebObjects/DeviceInfoProvider.h"
#include "plat/Exception.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/bluetooth/sim/SimAncsServer.h"
#include "plat/bluetooth/sim/SimTypes.h"
#include "plat/devices/InMemoryDeviceStore.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using plat::bluetooth::AepProperties::ContainerId;
using plat::bluetooth::AepProperties::DeviceAddress;
using plat::bluetooth::AepProperties::DeviceContainerId;
using plat::devices::DeviceProperties;
using Wrappers = std::vector<DeviceInfoProvider::Wrapper>;

// A property that the tests put on their own records, so a selector on it picks out those and not
// the phone's endpoints.
constexpr const char* kRowKey = "Test.Row";
// The two container ids differ so that a record holding both shows which one the wrapper takes.
const plat::Guid kAepContainer = plat::Guid::Parse("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0");
const plat::Guid kDeviceContainer = plat::Guid::Parse("11111111-2222-3333-4444-555555555555");

// Runs the provider against the simulator's device store, which holds the phone's endpoints, and
// lets a test add hand-made records beside them. Errors and private log text are read back from
// the fixture's log.
class DeviceInfoTest : public Testing::DeviceFixture {
protected:
    // Devices of the row's own, found by its key.
    DeviceInfoProvider::Wrapper Row(const std::string& row, DeviceProperties properties) {
        // The key goes into the by-value copy, so the caller's case table stays as it was.
        properties.Set(kRowKey, row);
        // The last three values are what the properties test reads back: no pairing information,
        // default, not enabled.
        sim->Store()->Add({"row#" + row, "Row " + row, plat::devices::DeviceInformationKind::AssociationEndpoint,
                           std::move(properties), nullptr, true, false});
        // For the row "aep" the selector becomes Test.Row:="aep", which matches that record alone.
        const auto found = Finish(provider->FindAllDevices(std::string(kRowKey) + ":=\"" + row + "\""));
        EXPECT_EQ(found.size(), 1U);
        // A function that returns a value cannot use ASSERT, so a miss comes back as null and the
        // caller has to check it before use.
        return found.empty() ? nullptr : found.front();
    }
    // The PC met the phone's services once, so the cache the lookups read holds them.
    void CacheGattServices() {
        ASSERT_TRUE(phone->ConnectLink(plat::bluetooth::BluetoothTransport::LowEnergy));
        const auto le = Finish(plat::bluetooth::Platform()->BluetoothLEDeviceFromIdAsync(LeId()));
        ASSERT_NE(le, nullptr);
        // Uncached makes the read go to the phone itself, and that read is what fills the cache.
        const auto services = Finish(le->GetGattServicesAsync(plat::bluetooth::BluetoothCacheMode::Uncached));
        for (const auto& service : services->Services) {
            // Services and device are released here so that a later check of the simulator's open
            // counts sees just what the provider left open.
            service->Dispose();
        }
        le->Dispose();
    }
    // Looks at the task's state and does not fetch its result, so a failure comes back as true
    // instead of as an exception in the test.
    template <typename T>
    bool Fails(const plat::Task<T>& task) {
        WaitUntil([&] { return task.IsCompleted(); });
        return task.IsFaulted();
    }

    std::shared_ptr<DeviceInfoProvider> provider = DeviceInfoProvider::Create();
};

TEST_F(DeviceInfoTest, TheWrappersPropertiesComeFromTheDevicesRecord) {
    struct Case {
        const char* row;
        DeviceProperties properties;
        std::string containerId;
        std::string address;
    };
    // The endpoint's container id wins over the device's: "both" holds the two and gives 0b1c...,
    // while "device" has the second one alone and gives 1111.... A value of the wrong type counts
    // as missing: "text" stores the id as a string and the address as the number 7, and both read
    // as empty.
    const std::vector<Case> cases = {
        {"bare", {}, "", ""},
        {"aep", {{ContainerId, kAepContainer}, {DeviceAddress, "a4:c3:f0:11:22:33"}},
         "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0", "a4:c3:f0:11:22:33"},
        {"device", {{DeviceContainerId, kDeviceContainer}}, "11111111-2222-3333-4444-555555555555", ""},
        {"both", {{ContainerId, kAepContainer}, {DeviceContainerId, kDeviceContainer}},
         "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0", ""},
        {"text", {{ContainerId, "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0"}, {DeviceAddress, std::int64_t{7}}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto wrapper = Row(c.row, c.properties);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->Id(), std::string("row#") + c.row);
        EXPECT_EQ(wrapper->Name(), std::string("Row ") + c.row);
        // The records were added as AssociationEndpoint, which the wrapper gives as the number 5.
        EXPECT_EQ(wrapper->Kind(), 5);
        EXPECT_TRUE(wrapper->IsDafault());
        EXPECT_FALSE(wrapper->IsEnabled());
        EXPECT_FALSE(wrapper->IsPaired());  // no pairing information
        EXPECT_EQ(wrapper->ContainerId(), c.containerId);
        EXPECT_EQ(wrapper->DeviceAddress(), c.address);
        // The plain enumeration was used, which leaves the service list empty.
        EXPECT_TRUE(wrapper->ServiceUuids().empty());
    }
}

TEST_F(DeviceInfoTest, TheExtendedEnumerationListsTheLeEndpointsGattServices) {
    // The server has to be in the phone's GATT table before the cache is filled, or its service
    // would not be among those read.
    const auto ancs = plat::bluetooth::sim::SimAncsServer::Create(phone->Gatt());
    CacheGattServices();
    const auto all = Finish(provider->FindAllDevices2(plat::bluetooth::Selectors::LowEnergy()));
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0]->Id(), LeId());
    const auto& uuids = all[0]->ServiceUuids();
    // The uuid is searched for rather than compared by position, as the phone may list other
    // services too.
    EXPECT_NE(std::find(uuids.begin(), uuids.end(), plat::bluetooth::sim::Ancs::kService.ToString()), uuids.end());
    // Whatever the lookup opened has been released by the time the list is returned.
    EXPECT_EQ(sim->OpenCounts(), plat::bluetooth::sim::SimOpenCounts{});
    for (const auto& line : log->Lines()) {
        // Log lines that name a service have to be marked private.
        if (line.pii.find("service=") != std::string::npos) {
            EXPECT_TRUE(line.is_private);
        }
    }
}

TEST_F(DeviceInfoTest, ClassicDevicesFailingGattAndLookupsByIdHaveNoServices) {
    const auto classic = Finish(provider->FindAllDevices2(plat::bluetooth::Selectors::Classic()));
    ASSERT_EQ(classic.size(), 1U);
    EXPECT_TRUE(classic[0]->ServiceUuids().empty());

    const auto ancs = plat::bluetooth::sim::SimAncsServer::Create(phone->Gatt());
    CacheGattServices();
    // Set after CacheGattServices, which makes the same call itself and would otherwise use up the
    // failure.
    sim->FailNext(plat::bluetooth::sim::SimOperation::GetGattServices, static_cast<std::int32_t>(0x80070490));
    const auto failing = Finish(provider->FindAllDevices2(plat::bluetooth::Selectors::LowEnergy()));
    // A failed service lookup does not fail the enumeration: the device is still listed, with no
    // services.
    ASSERT_EQ(failing.size(), 1U);
    EXPECT_TRUE(failing[0]->ServiceUuids().empty());

    // The injected failure is spent and the cache is full, yet the list stays empty, because the
    // lookup by id yields no services.
    const auto byId = Finish(provider->GetDeviceById2(LeId()));
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->Id(), LeId());
    EXPECT_TRUE(byId->ServiceUuids().empty());
}

// Separates finding nothing from failing. A valid selector without a match gives an empty list and
// an unknown id gives null, while a malformed selector, an empty id or an error of the store makes
// the task fail.
TEST_F(DeviceInfoTest, NoMatchUnknownIdsAndFailures) {
    EXPECT_TRUE(Finish(provider->FindAllDevices("Test.Row:=\"none\"")).empty());
    EXPECT_EQ(Finish(provider->GetDeviceById("Bluetooth#Bluetooth00:00:00:00:00:00-00:00:00:00:00:01")), nullptr);
    EXPECT_TRUE(Fails(provider->FindAllDevices("this is (not a selector")));
    // Each injected error is aimed at the store operation behind the call that follows it: FindAll
    // for the enumeration, CreateFromId for the lookup by id.
    sim->Store()->FailNext(plat::devices::DeviceStoreOperation::FindAll, static_cast<std::int32_t>(0x8007001F));
    EXPECT_TRUE(Fails(provider->FindAllDevices2("")));
    sim->Store()->FailNext(plat::devices::DeviceStoreOperation::CreateFromId, static_cast<std::int32_t>(0x8007001F));
    EXPECT_TRUE(Fails(provider->GetDeviceById(ClassicId())));
    EXPECT_TRUE(Fails(provider->GetDeviceById("")));
    // Two lookups by id failed, the one with the store's error and the one with the empty id, and
    // each logs one error. The unknown id that gave null adds none.
    std::size_t lookupErrors = 0;
    for (const auto& line : log->Lines()) {
        lookupErrors += (line.level == Brindlewave::UiCommon::level_enum::err &&
                         line.line.find("GetDeviceByIdInternal") != std::string::npos) ? 1 : 0;
    }
    EXPECT_EQ(lookupErrors, 2U);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects
