#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BleClient/BleConnectionManager.h"
#include "BleClient/BlePairingState.h"
#include "BleClient/Gatt/AncsGattService.h"
#include "BleComposition.h"
#include "BleWebTestSupport.h"
#include "Common/Factory/IClassFactory.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"
#include "SimFixture.h"
#include "plat/bluetooth/sim/SimAmsServer.h"
#include "plat/bluetooth/sim/SimAncsServer.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/devices/DevicePairing.h"
#include "support/BtWebScriptRig.h"

namespace LinkdeckBtPwa::WebObjects::Ble {
namespace {

using namespace Brindlewave::Bluetooth::BleClient;

constexpr const char* kListen = R"(
    function answer(name, promise) {
        promise.then(r => report(name + ' ' + r), e => report(name + ' rejected ' + e.message));
    }
    BleConnectionService.addEventListener('bleconnectionstatechanged', e => report('ble ' + e.detail[0]));
    BleConnectionService.addEventListener('connectionstatechanged', e => report('link ' + e.detail[0]));
    AncsService.addEventListener('notificationadded', e => {
        const n = e.detail[0];
        report(['added', n.id, n.title, n.message, n.appName, n.category, n.time].join('|'));
    });
    AncsService.addEventListener('notificationremoved', e => report('removed ' + e.detail[0]));
    BleInfoProvider.addEventListener('pairingstatechanged',
        e => report('pairing ' + e.detail.length + ' ' + BleInfoProvider.isPcPaired()));
)";

// The LE objects under the names the page knows, over the LE rows and the simulated phone;
// the phone's platform answers come on the fixture's loop, which the rig drains.
class LeScriptTest : public Brindlewave::Bluetooth::Testing::SimFixture {
protected:
    LeScriptTest() {
        ancs->Init(factory);
        le->Init(factory);
        info->Init(factory);
        btPolicy->Init(factory, false);
        lePolicy->Init(factory, true);
        ping->Init(factory);
        script.AddObject("BleConnectionService", plat::jsengine::NativeObject::Of(le));
        script.AddObject("AncsService", plat::jsengine::NativeObject::Of(ancs));
        script.AddObject("BleInfoProvider", plat::jsengine::NativeObject::Of(info));
        script.AddObject("BtConnectionPolicy", plat::jsengine::NativeObject::Of(btPolicy));
        script.AddObject("BleConnectionPolicy", plat::jsengine::NativeObject::Of(lePolicy));
        script.AddObject("PingGattService", plat::jsengine::NativeObject::Of(ping));
        script.Text("leId", LeId());
        script.Text("btId", ClassicId());
        script.Eval(kListen);
    }
    ~LeScriptTest() override {
        btPolicy->stop();
        lePolicy->stop();
        for (const auto& object : std::vector<std::shared_ptr<plat::IDisposable>>{ancs, le, ping}) {
            object->Dispose();
        }
        info->Dispose();
        auto flushed = script.Bluetooth()->InvokeAsync([] {});
        EXPECT_TRUE(script.WaitUntil([&](const auto&) { return flushed.IsCompleted(); }));
    }
    bool Reported(const std::string& text) { return script.WaitForReport(text); }

    // Before the LE rows: the container disposes its services on the rig's Bluetooth thread,
    // which must still take work then.
    LinkdeckBtPwa::Testing::BtWebScriptRig script{[this] { return loop->RunUntilIdle() > 0; }};
    Brindlewave::Bluetooth::BleClient::Testing::ScopedBleComposition composition;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory =
        Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
    std::shared_ptr<AncsGattServiceWrapper> ancs = AncsGattServiceWrapper::Create();
    std::shared_ptr<BleConnectionManagerWrapper> le = BleConnectionManagerWrapper::Create();
    std::shared_ptr<BleInfoProvider> info = BleInfoProvider::Create();
    std::shared_ptr<ConnectionPolicy> btPolicy = ConnectionPolicy::Create();
    std::shared_ptr<ConnectionPolicy> lePolicy = ConnectionPolicy::Create();
    std::shared_ptr<PingGattServiceWrapper> ping = PingGattServiceWrapper::Create(clock);
};

TEST_F(LeScriptTest, TheLinkStatesReachScriptRawFirstThenSettled) {
    auto manager = factory->Resolve<IBleConnectionManager>();
    manager->ConnectionStateUpdated().Raise(BleConnectionState::CONNECTING, "p");
    manager->ConnectionStateUpdated().Raise(BleConnectionState::CONNECTED, "p");
    ASSERT_TRUE(script.WaitForReports(3));
    EXPECT_EQ(script.Reports(), (std::vector<std::string>{"ble 1", "ble 2", "link 1"}));
    EXPECT_EQ(script.OffThreadReports(), 0U);
}

TEST_F(LeScriptTest, ANotificationReachesScriptWithItsFieldsAndItsRemoval) {
    script.Eval("answer('connect', AncsService.connect(''));");
    ASSERT_TRUE(Reported("connect 0"));
    auto service = factory->Resolve<Gatt::IAncsService>();
    service->NotificationAdded().Raise(Gatt::AncsNotification(
        42, "Hello", "", "See you", Gatt::AncsTime{} + std::chrono::hours(1), "com.chat", "Chat",
        false, Gatt::AncsCategoryId{12}));
    ASSERT_TRUE(script.WaitForReports(2));
    EXPECT_EQ(script.Reports()[1].substr(0, 30), "added|42|Hello|See you|Chat|12");
    script.Eval("AncsService.activate(42); AncsService.dismiss(42); report('acted');");
    service->NotificationRemoved().Raise(42U);
    ASSERT_TRUE(Reported("removed 42"));
}

TEST_F(LeScriptTest, QueriesPolicyAndPingAnswerScript) {
    EXPECT_EQ(script.Eval("BleInfoProvider.isPcPaired()"), "false");
    factory->Resolve<IBlePairingState>()->SetIsPcPaired(true);
    ASSERT_TRUE(Reported("pairing 0 true"));
    EXPECT_EQ(script.Eval("BleConnectionPolicy.canConnect()"), "false");
    script.Eval("answer('start', BleConnectionPolicy.start(btId, leId));");
    ASSERT_TRUE(Reported("start 0"));
    EXPECT_EQ(script.Eval("String(BtConnectionPolicy.canConnect())"), "false");
    script.Eval("PingGattService.setUuids('', '', ''); answer('ping', PingGattService.ping(7));");
    ASSERT_TRUE(Reported("ping undefined"));
    script.Eval("answer('setOs', BleConnectionService.setOs(false));");
    ASSERT_TRUE(Reported("setOs 0"));
    EXPECT_EQ(script.Eval("BleInfoProvider.isPcPaired()"), "false");
}

// The whole way from script to the simulated iPhone and back: the phone is paired on both
// transports and offers its notification center and an echo service; nothing is raised by
// hand, every event starts on the phone.
class LePhoneScriptTest : public LeScriptTest {
protected:
    LePhoneScriptTest() {
        Pair(ClassicId());
        Pair(LeId());
        phoneAncs->SetAppName("com.example.chat", "Chat");
        plat::bluetooth::sim::AddEchoService(phone->Gatt(), echoService, echoCharacteristic);
        script.Text("echoService", echoService.ToString());
        script.Text("echoCharacteristic", echoCharacteristic.ToString());
        script.Eval(R"(
            PingGattService.addEventListener('connectionstatechanged', e => report('ping link ' + e.detail[0]));
            BleConnectionPolicy.addEventListener('policychanged',
                () => report('policy ' + BleConnectionPolicy.canConnect()));
        )");
    }
    ~LePhoneScriptTest() override {
        // The link's loop ends before the phone goes.
        script.Eval("answer('disconnect', BleConnectionService.disconnect());");
        EXPECT_TRUE(Reported("disconnect 0"));
    }

    void Pair(const std::string& id) {
        const auto info = Drain(plat::devices::Enumeration()->CreateFromIdAsync(id, {}));
        ASSERT_NE(info.Pairing(), nullptr);
        (void)Drain(info.Pairing()->PairAsync(plat::devices::DevicePairingProtectionLevel::Default));
    }
    [[nodiscard]] std::vector<std::string> ReportsStartingWith(const std::string& prefix) const {
        auto reports = script.Reports();
        std::erase_if(reports, [&](const std::string& r) { return !r.starts_with(prefix); });
        return reports;
    }

    // The phone's 23:59:59 is 21:59:59 UTC here.
    LinkdeckBtPwa::Testing::ScopedTimeZone zone{"XYZ-2"};
    std::shared_ptr<plat::bluetooth::sim::SimAncsServer> phoneAncs =
        plat::bluetooth::sim::SimAncsServer::Create(phone->Gatt());
    const plat::Guid echoService = plat::Guid::NewGuid();
    const plat::Guid echoCharacteristic = plat::Guid::NewGuid();
};

TEST_F(LePhoneScriptTest, ScriptConnectsReceivesActsOnNotificationsPingsAndAsksThePolicy) {
    ASSERT_TRUE(phone->IsPaired(plat::bluetooth::BluetoothTransport::Classic));
    ASSERT_TRUE(phone->IsPaired(plat::bluetooth::BluetoothTransport::LowEnergy));
    // The page names its ping service before the link is up, so the link's first service pass
    // brings it up with the others.
    script.Eval("PingGattService.setUuids(echoService, '', echoCharacteristic);");
    script.Eval("answer('connect', BleConnectionService.connect(leId));");
    ASSERT_TRUE(Reported("connect 0"));
    ASSERT_TRUE(script.WaitUntil([](const std::vector<std::string>& reports) {
        return std::count(reports.begin(), reports.end(), "link 1") > 0;
    }));
    EXPECT_EQ(ReportsStartingWith("ble "), (std::vector<std::string>{"ble 1", "ble 2"}));
    const auto reports = script.Reports();
    const auto connected = std::find(reports.begin(), reports.end(), "ble 2");
    ASSERT_NE(connected, reports.end());
    ASSERT_NE(connected + 1, reports.end());
    EXPECT_EQ(*(connected + 1), "link 1");

    script.Eval("answer('ancs', AncsService.connect(''));");
    ASSERT_TRUE(Reported("ancs 0"));
    // The phone hears of the subscription through the link; one posted before that would come
    // as pre-existing.
    ASSERT_TRUE(script.WaitUntil([&](const auto&) {
        return phone->Gatt()->Subscription(plat::bluetooth::sim::Ancs::kNotificationSource) ==
               plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue::Notify;
    }));
    plat::bluetooth::sim::AncsNotification posted;
    posted.Uid = 31;
    posted.Category = 4;
    posted.Flags = plat::bluetooth::sim::Ancs::PositiveAction;
    posted.Attributes = {{plat::bluetooth::sim::Ancs::AppIdentifier, "com.example.chat"},
                         {plat::bluetooth::sim::Ancs::Title, "Dinner?"},
                         {plat::bluetooth::sim::Ancs::Subtitle, ""},
                         {plat::bluetooth::sim::Ancs::Message, "At eight"},
                         {plat::bluetooth::sim::Ancs::Date, "20240131T235959"}};
    phoneAncs->Post(posted);
    const std::string added = "added|31|Dinner?|At eight|Chat|4|1706738399000";
    ASSERT_TRUE(Reported(added)) << ::testing::PrintToString(script.Reports());

    script.Eval("AncsService.activate(31);");
    ASSERT_TRUE(script.WaitUntil([&](const auto&) { return !phoneAncs->Actions().empty(); }));
    EXPECT_EQ(phoneAncs->Actions(), (std::vector<plat::bluetooth::sim::AncsAction>{{31, 0}}));
    phoneAncs->Remove(31);
    ASSERT_TRUE(Reported("removed 31"));

    EXPECT_EQ(script.Eval("BleInfoProvider.isPcPaired()"), "true");

    ASSERT_TRUE(Reported("ping link 1"));
    script.Eval("answer('ping', PingGattService.ping(7));");
    ASSERT_TRUE(Reported("ping undefined"));
    EXPECT_EQ(phone->Gatt()->Value(echoCharacteristic), (plat::bluetooth::Bytes{7}));

    // The LE side of the policy follows the classic link.
    EXPECT_EQ(script.Eval("BleConnectionPolicy.canConnect()"), "false");
    script.Eval("answer('start', BleConnectionPolicy.start(btId, leId));");
    ASSERT_TRUE(Reported("start 0"));
    ASSERT_TRUE(phone->ConnectLink(plat::bluetooth::BluetoothTransport::Classic));
    ASSERT_TRUE(Reported("policy true"));
    EXPECT_EQ(script.Eval("BleConnectionPolicy.canConnect()"), "true");
    phone->DropLink(plat::bluetooth::BluetoothTransport::Classic);
    ASSERT_TRUE(Reported("policy false"));
    EXPECT_EQ(script.Eval("BleConnectionPolicy.canConnect()"), "false");
    EXPECT_EQ(script.OffThreadReports(), 0U);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Ble
