#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BleClient/BleConnectionManager.h"
#include "BleClient/BlePairingState.h"
#include "BleClient/Gatt/AncsGattService.h"
#include "BleComposition.h"
#include "Common/Factory/IClassFactory.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"
#include "SimFixture.h"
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

    Brindlewave::Bluetooth::BleClient::Testing::ScopedBleComposition composition;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory =
        Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
    LinkdeckBtPwa::Testing::BtWebScriptRig script{[this] { return loop->RunUntilIdle() > 0; }};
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

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Ble
