// The Bluetooth web objects driven from script through the binder, as the web application
// drives them, against the simulated phone.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"
#include "plat/Guid.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/net/StreamSocket.h"
#include "support/BtWebScriptRig.h"

namespace LinkdeckBtPwa {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using Reports = std::vector<std::string>;

constexpr const char* kServiceUuid = "a1b2c3d4-0000-1000-8000-00805f9b34fb";

class BtFlowScriptTest : public ::testing::Test {
protected:
    BtFlowScriptTest() {
        rig.Run("const btId = '" + rig.ClassicId() + "', leId = '" + rig.LeId() + "', name = '" +
                Testing::BtWebScriptRig::kPhoneName + "';");
    }
    // Reports that start with `prefix`, in order.
    [[nodiscard]] Reports ReportsStartingWith(const std::string& prefix) const {
        Reports picked;
        for (const auto& report : rig.Reports()) {
            if (report.rfind(prefix, 0) == 0) {
                picked.push_back(report);
            }
        }
        return picked;
    }

    Testing::BtWebScriptRig rig;
};

constexpr const char* kPairingScript = R"js(
(async () => {
    const pm = BtPairingManager;
    let changes = 0;
    pm.addEventListener('deviceschanged', () => { if (changes++ === 0) report('deviceschanged'); });
    pm.addEventListener('devicepairingrequested', e => {
        report('prompt ' + e.detail[0] + ' ' + e.detail[1]);
        pm.acceptPairing(e.detail[0]);
    });
    pm.addEventListener('devicepaired', e => report('paired ' + e.detail[0].id + ' ' + e.detail[0].type));
    report('start ' + await pm.startPairingSession(0));
    report('wait ' + await pm.waitForDevice(name, 30000));
    const devices = pm.getDevices().filter(d => d.name === name);
    report('listed ' + devices.map(d => d.id + ' ' + d.type).join());
    report('pair ' + await pm.pairWithAnyDevice(devices, true));
    report('match ' + await pm.findMatchingDualModeDeviceId(btId, name, 0));
    report('unpair ' + await pm.unpairDevice(btId, leId, name));
    report('end');
})().catch(e => { report('failed: ' + e.message); report('end'); });
)js";

TEST_F(BtFlowScriptTest, ScriptPairsThePhoneOnBothTransportsAndUnpairsIt) {
    plat::bluetooth::sim::PairingSetup setup;
    setup.Prompt = plat::devices::DevicePairingKinds::ConfirmPinMatch;
    setup.Pin = "482913";
    rig.phone->SetPairing(BluetoothTransport::Classic, setup);
    auto wrapper = WebObjects::Pairing::BtPairingManagerWrapper::Create();
    wrapper->Init(rig.factory);
    rig.Expose("BtPairingManager", wrapper);

    rig.Run(kPairingScript);
    ASSERT_TRUE(rig.PassTimeUntilReport("end", 120s));
    const auto btId = rig.ClassicId();
    const auto leId = rig.LeId();
    EXPECT_EQ(ReportsStartingWith("failed"), Reports{});
    EXPECT_EQ(ReportsStartingWith("deviceschanged"), Reports{"deviceschanged"});
    EXPECT_EQ(ReportsStartingWith("start"), Reports{"start 0"});
    EXPECT_EQ(ReportsStartingWith("wait"), Reports{"wait 0"});
    EXPECT_EQ(ReportsStartingWith("listed"), Reports{"listed " + btId + " 0"});
    EXPECT_EQ(ReportsStartingWith("prompt"), Reports{"prompt 482913 8"});
    EXPECT_EQ(ReportsStartingWith("paired"), (Reports{"paired " + btId + " 0", "paired " + leId + " 1"}));
    EXPECT_EQ(ReportsStartingWith("pair "), Reports{"pair 0"});
    EXPECT_EQ(ReportsStartingWith("match"), Reports{"match " + leId});
    EXPECT_EQ(ReportsStartingWith("unpair"), Reports{"unpair 0"});
    EXPECT_FALSE(rig.phone->IsPaired(BluetoothTransport::Classic));
    EXPECT_FALSE(rig.phone->IsPaired(BluetoothTransport::LowEnergy));
}

TEST_F(BtFlowScriptTest, ScriptHoldsAStreamToAPhoneServiceUntilThePhoneClosesIt) {
    std::mutex endsMutex;
    std::vector<std::shared_ptr<plat::net::IStreamSocket>> phoneEnds;
    const auto serviceId = plat::bluetooth::RfcommServiceId::FromUuid(plat::Guid::Parse(kServiceUuid));
    ASSERT_TRUE(rig.phone
                    ->OfferRfcomm(serviceId,
                                  [&](std::shared_ptr<plat::net::IStreamSocket> end) {
                                      const std::lock_guard lock(endsMutex);
                                      phoneEnds.push_back(std::move(end));
                                  })
                    .WaitFor(Testing::BtWebScriptRig::kDeadline));
    auto service = WebObjects::GenericRfcommService::Create(rig.rfcomm, rig.clock);
    service->Init(rig.factory);
    rig.Expose("GenericRfcommService", service);

    rig.Run(std::string("const rf = GenericRfcommService;"
                        "rf.addEventListener('connectionstatechanged', e => report('state ' + e.detail[0]));"
                        "rf.setUuid('") +
            kServiceUuid +
            "');"
            "rf.connect(btId).then(v => report('connect ' + v), e => report('failed: ' + e.message));");
    ASSERT_TRUE(rig.WaitForReport("state 1"));
    rig.Settle();
    EXPECT_EQ(rig.Reports(), Reports{"state 1"});
    {
        const std::lock_guard lock(endsMutex);
        ASSERT_EQ(phoneEnds.size(), 1U);
        phoneEnds[0]->Close();
    }
    ASSERT_TRUE(rig.WaitForReport("connect 0"));
    EXPECT_EQ(rig.Reports(), (Reports{"state 1", "state 0", "connect 0"}));
}

TEST_F(BtFlowScriptTest, ScriptFollowsThePhonesClassicLink) {
    ASSERT_TRUE(rig.phone->ConnectLink(BluetoothTransport::Classic));
    auto service = WebObjects::BtConnectionService::Create();
    service->Init(rig.factory);
    rig.Expose("BtConnectionService", service);

    rig.Run("BtConnectionService.addEventListener('connectionstatechanged', e => report('state ' + e.detail[0]));"
            "BtConnectionService.connect(btId).then(v => report('connect ' + v), e => report('failed: ' + e.message));");
    ASSERT_TRUE(rig.WaitForReport("state 1"));
    ASSERT_TRUE(rig.WaitForReport("connect 0"));
    rig.phone->DropLink(BluetoothTransport::Classic);
    ASSERT_TRUE(rig.WaitForReport("state 0"));
    rig.Settle();
    EXPECT_EQ(ReportsStartingWith("state"), (Reports{"state 1", "state 0"}));
    EXPECT_EQ(ReportsStartingWith("failed"), Reports{});
}

TEST_F(BtFlowScriptTest, ScriptHearsOfALinkChangeOfAMonitoredDevice) {
    auto monitor = WebObjects::BtConnectionMonitor::Create();
    monitor->Init(rig.factory);
    rig.Expose("BtConnectionMonitor", monitor);

    rig.Run("BtConnectionMonitor.addEventListener('connectionstatechanged', e => report('changed ' + e.detail[0]));"
            "BtConnectionMonitor.monitorDevices([btId]).then(() => report('monitoring'),"
            "                                               e => report('failed: ' + e.message));");
    ASSERT_TRUE(rig.WaitForReport("monitoring"));
    ASSERT_TRUE(rig.phone->ConnectLink(BluetoothTransport::Classic));
    ASSERT_TRUE(rig.WaitForReport("changed " + rig.ClassicId()));
    rig.Settle();
    EXPECT_EQ(rig.Reports(), (Reports{"monitoring", "changed " + rig.ClassicId()}));
}

}  // namespace
}  // namespace LinkdeckBtPwa
