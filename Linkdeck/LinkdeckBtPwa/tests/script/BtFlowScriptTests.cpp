// The Bluetooth web objects driven from script through the binder, as the web application
// drives them, against the simulated phone.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BluetoothPairing/BtPairingManager.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Os/WindowsVersion.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"
#include "PairingInstaller.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/Guid.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/net/StreamSocket.h"
#include "plat/registry/InMemoryRegistry.h"
#include "support/BtWebScriptRig.h"
#include "support/SimulatedPhone.h"

namespace LinkdeckBtPwa {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using Reports = std::vector<std::string>;

constexpr const char* kServiceUuid = "a1b2c3d4-0000-1000-8000-00805f9b34fb";

// The rig over the simulated phone: the simulator's events on a loop of their own and its time
// on a manual clock, the session's pairing rows in the class container.
//
// Time passes only through PassTimeUntilReport, in small steps taken after every thread has
// caught up, so timers fire in the order the code under test set them.
class BtFlowScriptTest : public ::testing::Test {
protected:
    static constexpr const char* kPhoneName = Testing::SimulatedPhone::kClassicName;
    static constexpr auto kDeadline = Testing::BtWebScriptRig::kDeadline;

    BtFlowScriptTest() {
        Brindlewave::Bluetooth::Pairing::Testing::PairingRows rows;
        rows.registry = registry;
        rows.customActivator = true;
        Brindlewave::DI::ClassContainer::Register(
            {std::make_shared<Brindlewave::Bluetooth::Pairing::Testing::PairingInstaller>(rows)});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        // Each search pass would otherwise start the next at once, and the simulator would never
        // be idle for time to pass.
        factory->Resolve<Brindlewave::Bluetooth::Pairing::BtPairingConfig>()->SetWatcherAutoContinue(false);
        rig.Text("btId", ClassicId());
        rig.Text("leId", LeId());
        rig.Text("name", kPhoneName);
    }
    ~BtFlowScriptTest() override {
        // The objects go before the simulator and the rows they use.
        rig.Close();
        Settle();
        factory.reset();
        Brindlewave::DI::ClassContainer::Unregister();
        (void)events->ShutdownGracefully().WaitFor(kDeadline);
    }

    // Returns once the Bluetooth dispatcher and both loops have run what was queued. (The
    // simulator's own idleness would also wait for its timers, which only passing time ends.)
    void Settle() { rig.Settle({*events}); }
    // Lets simulated time pass, 10 ms a step, until script has reported `text` or `limit` has
    // passed. Every step waits first for the threads to catch up.
    [[nodiscard]] bool PassTimeUntilReport(const std::string& text, plat::Duration limit) {
        for (plat::Duration passed{};; passed += std::chrono::milliseconds(10)) {
            Settle();
            if (rig.HasReported(text)) {
                return true;
            }
            if (passed >= limit) {
                return false;
            }
            clock->Advance(std::chrono::milliseconds(10));
        }
    }

    [[nodiscard]] std::string ClassicId() const { return phone->DeviceId(BluetoothTransport::Classic); }
    [[nodiscard]] std::string LeId() const { return phone->DeviceId(BluetoothTransport::LowEnergy); }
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
    std::unique_ptr<plat::EventLoop> events = plat::EventLoop::Start("SimEvents");
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock onClock{clock};
    Brindlewave::Os::ScopedWindowsVersion version{
        Brindlewave::Bluetooth::Pairing::Testing::PackedWindowsBuild(22621)};
    std::shared_ptr<plat::registry::InMemoryRegistry> registry =
        std::make_shared<plat::registry::InMemoryRegistry>();
    Testing::SimulatedPhone simulated{clock, events->Context(), registry};
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone = simulated.phone;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory;
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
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
    phone->SetPairing(BluetoothTransport::Classic, setup);
    auto wrapper = WebObjects::Pairing::BtPairingManagerWrapper::Create();
    wrapper->Init(factory);
    rig.Expose("BtPairingManager", wrapper);

    rig.Eval(kPairingScript);
    ASSERT_TRUE(PassTimeUntilReport("end", 120s));
    const auto btId = ClassicId();
    const auto leId = LeId();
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
    EXPECT_FALSE(phone->IsPaired(BluetoothTransport::Classic));
    EXPECT_FALSE(phone->IsPaired(BluetoothTransport::LowEnergy));
}

TEST_F(BtFlowScriptTest, ScriptHoldsAStreamToAPhoneServiceUntilThePhoneClosesIt) {
    std::mutex endsMutex;
    std::vector<std::shared_ptr<plat::net::IStreamSocket>> phoneEnds;
    const auto serviceId = plat::bluetooth::RfcommServiceId::FromUuid(plat::Guid::Parse(kServiceUuid));
    ASSERT_TRUE(phone
                    ->OfferRfcomm(serviceId,
                                  [&](std::shared_ptr<plat::net::IStreamSocket> end) {
                                      const std::lock_guard lock(endsMutex);
                                      phoneEnds.push_back(std::move(end));
                                  })
                    .WaitFor(kDeadline));
    auto service = WebObjects::GenericRfcommService::Create(rfcomm, clock);
    service->Init(factory);
    rig.Expose("GenericRfcommService", service);

    rig.Eval(std::string("const rf = GenericRfcommService;"
                        "rf.addEventListener('connectionstatechanged', e => report('state ' + e.detail[0]));"
                        "rf.setUuid('") +
            kServiceUuid +
            "');"
            "rf.connect(btId).then(v => report('connect ' + v), e => report('failed: ' + e.message));");
    ASSERT_TRUE(rig.WaitForReport("state 1"));
    Settle();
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
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    auto service = WebObjects::BtConnectionService::Create();
    service->Init(factory);
    rig.Expose("BtConnectionService", service);

    rig.Eval("BtConnectionService.addEventListener('connectionstatechanged', e => report('state ' + e.detail[0]));"
            "BtConnectionService.connect(btId).then(v => report('connect ' + v), e => report('failed: ' + e.message));");
    ASSERT_TRUE(rig.WaitForReport("state 1"));
    ASSERT_TRUE(rig.WaitForReport("connect 0"));
    phone->DropLink(BluetoothTransport::Classic);
    ASSERT_TRUE(rig.WaitForReport("state 0"));
    Settle();
    EXPECT_EQ(ReportsStartingWith("state"), (Reports{"state 1", "state 0"}));
    EXPECT_EQ(ReportsStartingWith("failed"), Reports{});
}

TEST_F(BtFlowScriptTest, ScriptHearsOfALinkChangeOfAMonitoredDevice) {
    auto monitor = WebObjects::BtConnectionMonitor::Create();
    monitor->Init(factory);
    rig.Expose("BtConnectionMonitor", monitor);

    rig.Eval("BtConnectionMonitor.addEventListener('connectionstatechanged', e => report('changed ' + e.detail[0]));"
            "BtConnectionMonitor.monitorDevices([btId]).then(() => report('monitoring'),"
            "                                               e => report('failed: ' + e.message));");
    ASSERT_TRUE(rig.WaitForReport("monitoring"));
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    ASSERT_TRUE(rig.WaitForReport("changed " + ClassicId()));
    Settle();
    EXPECT_EQ(rig.Reports(), (Reports{"monitoring", "changed " + ClassicId()}));
}

}  // namespace
}  // namespace LinkdeckBtPwa
