#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BtWebTestSupport.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using plat::bluetooth::BluetoothTransport;
using Ids = std::vector<std::string>;

class BtConnectionMonitorTest : public Testing::DeviceFixture {
protected:
    BtConnectionMonitorTest() {
        for (std::uint64_t i = 1; i <= 2; ++i) {
            plat::bluetooth::sim::SimPhoneConfig config;
            config.ClassicAddress = 0x001122330000ULL + i;
            config.LeAddress = 0x00AABB330000ULL + i;
            others.push_back(sim->AddPhone(config));
        }
        // As script hands it over: the factory as a native object.
        monitor->Init(plat::jsengine::ScriptAny(plat::jsengine::NativeObject::Of(factory)));
        (void)monitor->ConnectionStateChanged().Add([this](const std::string& id) { changed.push_back(id); });
    }
    ~BtConnectionMonitorTest() override {
        monitor->Dispose();
        loop->RunUntilIdle();
    }
    std::string A() const { return ClassicId(); }
    std::string B() const { return others[0]->DeviceId(BluetoothTransport::Classic); }
    std::string C() const { return others[1]->DeviceId(BluetoothTransport::Classic); }
    std::size_t OpenDevices() const { return sim->OpenCounts().Devices; }
    // Toggles the link of `phone` and waits for its report, if one is expected.
    void Toggle(plat::bluetooth::sim::SimPhone& which, std::size_t expected) {
        ASSERT_TRUE(which.ConnectLink(BluetoothTransport::Classic));
        WaitUntil([&] { return changed.size() >= expected; });
        Settle();
    }

    std::vector<std::shared_ptr<plat::bluetooth::sim::SimPhone>> others;
    std::shared_ptr<BtConnectionMonitor> monitor = BtConnectionMonitor::Create();
    Ids changed;
};

TEST_F(BtConnectionMonitorTest, ANewListReleasesTheDroppedKeepsTheKeptAndFetchesTheNew) {
    Finish(monitor->MonitorDevices({A(), B()}));
    EXPECT_EQ(OpenDevices(), 2U);
    Finish(monitor->MonitorDevices({B(), C()}));
    EXPECT_EQ(OpenDevices(), 2U);
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "removing device "), 1U);
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "getting device "), 3U);
    Toggle(*phone, 0);
    EXPECT_TRUE(changed.empty());
    Toggle(*others[0], 1);
    Toggle(*others[1], 2);
    EXPECT_EQ(changed, (Ids{B(), C()}));

    Finish(monitor->MonitorDevices({}));
    EXPECT_EQ(OpenDevices(), 0U);
}

TEST_F(BtConnectionMonitorTest, AnIdDroppedAndNamedAgainIsMonitoredAnew) {
    Finish(monitor->MonitorDevices({A()}));
    Finish(monitor->MonitorDevices({}));
    Finish(monitor->MonitorDevices({A()}));
    EXPECT_EQ(OpenDevices(), 1U);
    Toggle(*phone, 1);
    EXPECT_EQ(changed, Ids{A()});
}

TEST_F(BtConnectionMonitorTest, AnIdNamedTwiceFailsAndIsTrackedOnce) {
    auto twice = monitor->MonitorDevices({A(), A()});
    EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(*loop, [&] { return twice.IsCompleted(); }));
    EXPECT_THROW(twice.Get(), plat::ArgumentException);
    EXPECT_EQ(OpenDevices(), 1U);
    Toggle(*phone, 1);
    EXPECT_EQ(changed, Ids{A()});
    Finish(monitor->MonitorDevices({}));
    EXPECT_EQ(OpenDevices(), 0U);
}

TEST_F(BtConnectionMonitorTest, AnUnknownIdFailsAndTheIdsBeforeItStayMonitored) {
    const std::string unknown = "Bluetooth#Bluetooth00:00:00:00:00:01-00:00:00:00:00:02";
    auto failing = monitor->MonitorDevices({A(), unknown, B()});
    EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(*loop, [&] { return failing.IsCompleted(); }));
    EXPECT_THROW(failing.Get(), plat::NullReferenceException);
    EXPECT_EQ(OpenDevices(), 1U);
    Toggle(*phone, 1);
    EXPECT_EQ(changed, Ids{A()});
}

// A failing open ends the work wherever it comes from; only the known Bluetooth kinds get
// their own error line first.
TEST_F(BtConnectionMonitorTest, AFailingOpenEndsTheWorkAndOnlyAKnownBluetoothFailureIsLogged) {
    struct Case {
        const char* name;
        std::uint32_t hresult;
        std::size_t logged;
    };
    const Case cases[] = {
        {"device not available", 0x800710DFU, 1},
        {"remote procedure call failed", 0x800706BEU, 1},
        {"out of memory", 0x8007000EU, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phone->DropLink(BluetoothTransport::Classic);
        others[1]->DropLink(BluetoothTransport::Classic);
        Settle();
        Finish(monitor->MonitorDevices({A()}));
        const auto before = Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "got exception ");
        sim->FailNext(plat::bluetooth::sim::SimOperation::BluetoothDeviceFromId,
                      static_cast<std::int32_t>(c.hresult));
        auto failing = monitor->MonitorDevices({A(), B(), C()});
        EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(
            *loop, [&] { return failing.IsCompleted(); }));
        EXPECT_THROW(failing.Get(), plat::PlatformException);
        EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "got exception ") - before,
                  c.logged);
        // A stays, B failed, C was never asked for.
        EXPECT_EQ(OpenDevices(), 1U);
        changed.clear();
        Toggle(*others[1], 0);
        Toggle(*phone, 1);
        EXPECT_EQ(changed, Ids{A()});
        Finish(monitor->MonitorDevices({}));
        EXPECT_EQ(OpenDevices(), 0U);
    }
}

TEST_F(BtConnectionMonitorTest, WithTheGateOffOrAfterDisposeNothingIsReported) {
    Finish(monitor->MonitorDevices({A()}));
    monitor->SetIsInvocable(false);
    Toggle(*phone, 0);
    monitor->SetIsInvocable(true);
    Settle();
    EXPECT_TRUE(changed.empty());
    phone->DropLink(BluetoothTransport::Classic);
    monitor->Dispose();
    std::weak_ptr<BtConnectionMonitor> weak = monitor;
    monitor.reset();
    Settle();
    WaitUntil([&] { return weak.expired(); });
    EXPECT_EQ(OpenDevices(), 0U);
    EXPECT_TRUE(changed.empty());
    monitor = BtConnectionMonitor::Create();
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects
