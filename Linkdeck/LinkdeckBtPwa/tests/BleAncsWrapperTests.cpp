#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BleWebTestSupport.h"
#include "plat/Exception.h"
#include "plat/bluetooth/sim/SimAncsServer.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"
#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"

namespace LinkdeckBtPwa::WebObjects::Ble {
namespace {

using Brindlewave::Bluetooth::BleClient::Gatt::AncsCategoryId;
using Brindlewave::Bluetooth::BleClient::Gatt::AncsNotification;
using Brindlewave::Bluetooth::BleClient::Gatt::AncsTime;
using Brindlewave::Bluetooth::BleClient::Gatt::IAncsService;
using common::ProfileConnState;
using States = std::vector<ProfileConnState>;
using namespace std::chrono;

AncsNotification MakeNotification(std::uint32_t id, AncsTime time = AncsTime{},
                                  AncsCategoryId category = AncsCategoryId::Social) {
    return {id, "Title " + std::to_string(id), "Sub", "Body", time, "com.app", "App", false, category};
}

class AncsWrapperTest : public Testing::BleWebFixture {
protected:
    AncsWrapperTest() {
        wrapper->Init(factory);
        service = Row<IAncsService>();
        (void)wrapper->NotificationAdded().Add(
            [this](const AncsGattServiceWrapper::Notification& n) { added.push_back(n); });
        (void)wrapper->NotificationRemoved().Add([this](std::uint32_t id) { removed.push_back(id); });
        (void)wrapper->ConnectionStateChanged().Add([this](ProfileConnState s) { states.push_back(s); });
    }
    ~AncsWrapperTest() override {
        if (wrapper) {
            wrapper->Dispose();
        }
        loop->RunUntilIdle();
    }

    std::shared_ptr<AncsGattServiceWrapper> wrapper = AncsGattServiceWrapper::Create();
    std::shared_ptr<IAncsService> service;
    std::vector<AncsGattServiceWrapper::Notification> added;
    std::vector<std::uint32_t> removed;
    States states;
};

struct EventCase {
    const char* name;
    std::function<void(IAncsService&)> raise;
    States states;
    std::vector<std::uint32_t> removed;
    std::size_t added;
};

const std::vector<EventCase>& EventCases() {
    static const std::vector<EventCase> cases{
        {"connected", [](IAncsService& s) { s.ConnectionStateUpdated().Raise(true); },
         {ProfileConnState::Connected}, {}, 0},
        {"not connected", [](IAncsService& s) { s.ConnectionStateUpdated().Raise(false); },
         {ProfileConnState::Disconnected}, {}, 0},
        {"prevented", [](IAncsService& s) { s.SubscriptionPrevented().Raise(); },
         {ProfileConnState::Disconnected}, {}, 0},
        {"tentative", [](IAncsService& s) { s.PermissionTentative().Raise(); },
         {ProfileConnState::Blocked}, {}, 0},
        {"removed", [](IAncsService& s) { s.NotificationRemoved().Raise(7U); }, {}, {7U}, 0},
        {"added", [](IAncsService& s) { s.NotificationAdded().Raise(MakeNotification(3)); }, {}, {}, 1},
    };
    return cases;
}

TEST_F(AncsWrapperTest, EachServiceEventBecomesItsScriptEventOnlyWhileTheGateIsOpen) {
    for (const auto& c : EventCases()) {
        SCOPED_TRACE(c.name);
        for (const bool open : {true, false}) {
            states.clear();
            removed.clear();
            added.clear();
            wrapper->SetIsInvocable(open);
            c.raise(*service);
            loop->RunUntilIdle();
            wrapper->SetIsInvocable(true);
            loop->RunUntilIdle();
            EXPECT_EQ(states, open ? c.states : States{});
            EXPECT_EQ(removed, open ? c.removed : std::vector<std::uint32_t>{});
            EXPECT_EQ(added.size(), open ? c.added : 0U);
        }
    }
}

TEST_F(AncsWrapperTest, TheModelCarriesTheNotificationsFields) {
    service->NotificationAdded().Raise(MakeNotification(9, AncsTime{}, AncsCategoryId{12}));
    service->NotificationAdded().Raise(MakeNotification(10, AncsTime{}, AncsCategoryId{200}));
    loop->RunUntilIdle();
    ASSERT_EQ(added.size(), 2U);
    const auto& n = *added[0];
    EXPECT_EQ(n.id(), 9U);
    EXPECT_EQ(n.title(), "Title 9");
    EXPECT_EQ(n.subtitle(), "Sub");
    EXPECT_EQ(n.message(), "Body");
    EXPECT_EQ(n.appId(), "com.app");
    EXPECT_EQ(n.appName(), "App");
    EXPECT_FALSE(n.notified());
    EXPECT_EQ(n.category(), 12);
    EXPECT_EQ(added[1]->category(), 200);
}

// The wrapper over the container's notification service, with the phone's notification
// center on the simulated iPhone's LE link.
class AncsPhoneTest : public AncsWrapperTest {
protected:
    AncsPhoneTest() {
        EXPECT_TRUE(phone->ConnectLink(plat::bluetooth::BluetoothTransport::LowEnergy));
        loop->RunUntilIdle();
        PairPhone();
        device = OpenLe();
        phoneAncs->SetAppName("com.example.mail", "Mail");
    }
    ~AncsPhoneTest() override {
        device->Dispose();
        loop->RunUntilIdle();
    }
    void Post(std::uint32_t uid, std::uint8_t flags = 0) {
        plat::bluetooth::sim::AncsNotification n;
        n.Uid = uid;
        n.Category = 4;
        n.Flags = flags;
        n.Attributes = {{0, "com.example.mail"}, {1, "Hi " + std::to_string(uid)}, {2, ""},
                        {3, "Body"}, {5, "20240131T235959"}};
        phoneAncs->Post(n);
        loop->RunUntilIdle();
    }

    std::shared_ptr<plat::bluetooth::sim::SimAncsServer> phoneAncs =
        plat::bluetooth::sim::SimAncsServer::Create(phone->Gatt());
    std::shared_ptr<Brindlewave::Bluetooth::Proxies::IBluetoothLEDeviceProxy> device;
};

TEST_F(AncsPhoneTest, AfterSetOsALinkThatComesBackIsPreventedUntilALaterConnect) {
    EXPECT_EQ(Finish(wrapper->SetOs(false)), 0);
    (void)Finish(service->InitService(device, plat::CancellationToken::None()));
    loop->RunUntilIdle();
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    Post(5, 8);
    EXPECT_TRUE(added.empty());

    EXPECT_EQ(Finish(wrapper->Connect("")), 0);
    WaitUntil([&] { return !added.empty(); });
    ASSERT_EQ(added.size(), 1U);
    EXPECT_EQ(added[0]->title(), "Hi 5");
    EXPECT_EQ(added[0]->appName(), "Mail");
    EXPECT_EQ(added[0]->category(), 4);

    wrapper->Activate(5);
    WaitUntil([&] { return !phoneAncs->Actions().empty(); });
    EXPECT_EQ(phoneAncs->Actions(), (std::vector<plat::bluetooth::sim::AncsAction>{{5, 0}}));
    phoneAncs->Remove(5);
    WaitUntil([&] { return !removed.empty(); });
    EXPECT_EQ(removed, std::vector<std::uint32_t>{5});
}

TEST(AncsNotificationUwpTest, TimeIsThePhonesLocalTimeInThePcsZoneAsMillisecondsSince1970) {
    struct Case {
        const char* zone;
        AncsTime local;
        std::int64_t expected;
    };
    const auto epoch = AncsTime{};
    const std::vector<Case> cases{
        {"UTC0", epoch, 0},
        {"UTC0", epoch + seconds(1), 1000},
        {"UTC0", epoch - seconds(1), -1000},
        {"EST5", epoch, 5LL * 3600 * 1000},
        {"CET-1", local_days{year{2024} / 7 / 1} + hours(12), 1719831600000LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const Testing::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(Model::AncsNotificationUwp(MakeNotification(1, c.local)).time(), c.expected);
    }
}

TEST_F(AncsWrapperTest, TheConnectionOperationsAnswerZeroOnceTheirServiceCallRan) {
    EXPECT_EQ(Finish(wrapper->Connect("")), 0);
    EXPECT_EQ(Finish(wrapper->Connect("any id")), 0);
    EXPECT_EQ(Finish(wrapper->SetOs(true)), 0);
    EXPECT_EQ(Finish(wrapper->SetOs(false)), 0);
    EXPECT_EQ(Finish(wrapper->Disconnect()), 0);
    EXPECT_EQ(Finish(wrapper->ForceDisconnect()), 0);
    EXPECT_GE(Count("ForceDisconnect()"), 1U);
    EXPECT_GE(Count("Disconnect()"), 3U);
}

TEST_F(AncsWrapperTest, DisposeRemovesTheHandlersAndReleasingTheObjectRunsNothingIntoIt) {
    wrapper->Dispose();
    service->PermissionTentative().Raise();
    loop->RunUntilIdle();
    EXPECT_TRUE(states.empty());

    auto second = AncsGattServiceWrapper::Create();
    second->Init(factory);
    service->NotificationAdded().Raise(MakeNotification(4));
    service->NotificationRemoved().Raise(4U);
    second.reset();
    loop->RunUntilIdle();
    service->ConnectionStateUpdated().Raise(true);
    loop->RunUntilIdle();
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Ble

namespace LinkdeckBtPwa::WebObjects::Ble {
namespace {

// A notification service whose subscription calls fail, as a service that lost its
// characteristics under the call would.
class RefusingAncsService final : public IAncsService {
public:
    plat::Event<bool>& ConnectionStateUpdated() override { return _connection; }
    plat::Event<>& ServiceInvalidated() override { return _unused; }
    plat::Task<void> InitService(std::shared_ptr<Brindlewave::Bluetooth::Proxies::IBluetoothLEDeviceProxy>,
                                 plat::CancellationToken) override {
        return plat::CompletedTask();
    }
    plat::Task<void> DisposeService() override { return plat::CompletedTask(); }
    void Dispose() override {}
    plat::Event<const AncsNotification&>& NotificationAdded() override { return _added; }
    plat::Event<std::uint32_t>& NotificationRemoved() override { return _removed; }
    plat::Event<>& NotificationsReset() override { return _unused; }
    plat::Event<>& SubscriptionPrevented() override { return _unused; }
    plat::Event<>& PermissionTentative() override { return _unused; }
    void SubscribeNotifications() override { throw plat::InvalidOperationException("refused"); }
    void PreventNotificationsSubscription() override { throw plat::InvalidOperationException("refused"); }
    void ActivateNotification(std::uint32_t) override {}
    void DismissNotification(std::uint32_t) override {}

private:
    plat::Event<bool> _connection;
    plat::Event<> _unused;
    plat::Event<const AncsNotification&> _added;
    plat::Event<std::uint32_t> _removed;
};

class RefusingAncsRows final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        container.Register(plat::ioc::Component<IAncsService>().For<IAncsService>().UsingFactory(
            [](plat::ioc::Resolver&) -> std::shared_ptr<IAncsService> {
                return std::make_shared<RefusingAncsService>();
            }));
    }
};

TEST(AncsWrapperFailureTest, AFailingServiceCallRejectsItsOperation) {
    auto loop = plat::ManualLoop::Create();
    const plat::SyncContextScope onLoop(loop);
    auto bluetooth = std::make_shared<Brindlewave::Bluetooth::BleClient::Testing::LoopDispatcher>(loop);
    const Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBluetooth(bluetooth);
    Brindlewave::DI::ClassContainer::Register({std::make_shared<RefusingAncsRows>()});
    {
        auto wrapper = AncsGattServiceWrapper::Create();
        wrapper->Init(Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>());
        for (auto operation : {wrapper->Connect(""), wrapper->Disconnect(), wrapper->SetOs(true)}) {
            loop->RunUntilIdle();
            ASSERT_TRUE(operation.IsCompleted());
            EXPECT_THROW((void)operation.Get(), plat::InvalidOperationException);
        }
        wrapper->Dispose();
    }
    Brindlewave::DI::ClassContainer::Unregister();
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Ble
