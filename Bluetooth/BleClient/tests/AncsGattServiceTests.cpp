#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/AncsGattService.h"
#include "BleClient/Gatt/GattServiceContainer.h"
#include "BleFixture.h"
#include "plat/bluetooth/sim/SimAncsServer.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue;
using plat::bluetooth::sim::SimAncsServer;
using plat::bluetooth::sim::SimOperation;
namespace Ancs = plat::bluetooth::sim::Ancs;

constexpr const char* kMailApp = "com.example.mail";
constexpr const char* kFollowUp = "com.apple.followup";

class AncsServiceTest : public Testing::BleFixture {
protected:
    explicit AncsServiceTest(std::uint16_t mtu = 23) {
        phone->Gatt()->SetMtu(mtu);
        EXPECT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        loop->RunUntilIdle();
        PairPhone();
        device = OpenLe();
        phoneAncs->SetAppName(kMailApp, "Mail");
        service->NotificationAdded().Add(
            [this](const AncsNotification& notification) { added.push_back(notification); });
        service->NotificationRemoved().Add([this](std::uint32_t id) { removed.push_back(id); });
        service->NotificationsReset().Add([this] { ++resets; });
        service->SubscriptionPrevented().Add([this] { ++prevented; });
        service->PermissionTentative().Add([this] { ++tentative; });
        service->ConnectionStateUpdated().Add([this](bool up) { states.push_back(up); });
    }
    ~AncsServiceTest() override {
        service->Dispose();
        device->Dispose();
        loop->RunUntilIdle();
    }

    void Start(bool subscribe = true) {
        if (subscribe) {
            service->SubscribeNotifications();
        }
        Drain(service->InitService(device, plat::CancellationToken::None()));
    }
    static plat::bluetooth::sim::AncsNotification Notification(std::uint32_t uid,
                                                              const std::string& app,
                                                              std::uint8_t flags = 0) {
        plat::bluetooth::sim::AncsNotification n;
        n.Uid = uid;
        n.Category = 6;
        n.Flags = flags;
        n.Attributes = {{Ancs::AppIdentifier, app},
                        {Ancs::Title, "Title " + std::to_string(uid)},
                        {Ancs::Subtitle, "Subtitle"},
                        {Ancs::Message, std::string(200, 'm')},
                        {Ancs::Date, "20240131T235959"}};
        return n;
    }
    void Post(std::uint32_t uid, const std::string& app, std::uint8_t flags = 0) {
        phoneAncs->Post(Notification(uid, app, flags));
        loop->RunUntilIdle();
    }
    [[nodiscard]] std::size_t LoggedPrivate(const std::string& text) const {
        const auto lines = log->Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.is_private && l.pii.find(text) != std::string::npos;
        }));
    }
    [[nodiscard]] std::size_t ControlPointWrites() const {
        return Calls(SimOperation::WriteValue).size();
    }
    [[nodiscard]] std::vector<std::uint32_t> AddedIds() const {
        std::vector<std::uint32_t> ids;
        for (const auto& n : added) {
            ids.push_back(n.Id());
        }
        return ids;
    }

    std::shared_ptr<SimAncsServer> phoneAncs = SimAncsServer::Create(phone->Gatt());
    std::shared_ptr<GattServiceContainer> container = std::make_shared<GattServiceContainer>();
    std::shared_ptr<AncsGattService> service =
        GattServiceBase::Construct<AncsGattService>(container);
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device;
    std::vector<AncsNotification> added;
    std::vector<std::uint32_t> removed;
    std::vector<bool> states;
    int resets = 0;
    int prevented = 0;
    int tentative = 0;
};

class AncsSplitTest : public AncsServiceTest, public ::testing::WithParamInterface<std::uint16_t> {
protected:
    AncsSplitTest() : AncsServiceTest(GetParam()) {}
};

TEST_P(AncsSplitTest, EverySplitOfAnAnswerGivesTheNotificationOnce) {
    Start();
    // The first notification names its app through an app answer.
    Post(1, kMailApp);
    ASSERT_EQ(AddedIds(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(added[0].AppName(), "Mail");
    EXPECT_EQ(added[0].Message(), std::string(200, 'm'));
    EXPECT_EQ(added[0].Time(), std::chrono::local_days{std::chrono::year{2024} / 1 / 31} + 23h +
                                   59min + 59s);
    EXPECT_EQ(added[0].Category(), AncsCategoryId::Email);

    // 5 + 5 headers + the values.
    const std::size_t length = 5 + 15 + 15 + 16 + 8 + 200 + 7;
    std::vector<std::vector<std::size_t>> splits;
    for (std::size_t cut = 1; cut < length; ++cut) {
        splits.push_back({cut});
    }
    std::mt19937 random(39);
    for (int i = 0; i < 40; ++i) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < length - 2;) {
            at += 1 + random() % 30;
            if (at < length - 1) {
                cuts.push_back(at);
            }
        }
        cuts.push_back(length - 1);  // a one-byte last piece
        splits.push_back(cuts);
    }
    std::uint32_t uid = 100;
    for (const auto& cuts : splits) {
        phoneAncs->SetSplitPoints(cuts);
        added.clear();
        Post(++uid, kMailApp);
        ASSERT_EQ(AddedIds(), std::vector<std::uint32_t>{uid}) << "first cut " << cuts[0];
        EXPECT_EQ(added[0].Title(), "Title " + std::to_string(uid));
        EXPECT_EQ(added[0].Message(), std::string(200, 'm'));
        EXPECT_EQ(added[0].AppName(), "Mail");
    }
    EXPECT_EQ(states, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Mtus, AncsSplitTest, ::testing::Values(23, 185, 517));

TEST_F(AncsServiceTest, NotificationsOfAnAppShareOneNameRequestAndKeepTheirOrder) {
    Start();
    const auto before = ControlPointWrites();
    Post(1, kFollowUp);
    EXPECT_EQ(ControlPointWrites(), before + 1);
    ASSERT_EQ(AddedIds(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(added[0].AppName(), "Settings");

    phoneAncs->Post(Notification(2, kMailApp));
    phoneAncs->Post(Notification(3, kMailApp));
    loop->RunUntilIdle();
    // Two attribute requests and one app request.
    EXPECT_EQ(ControlPointWrites(), before + 4);
    EXPECT_EQ(LoggedPrivate("Waiting for app name for appId="), 1U);
    EXPECT_EQ(AddedIds(), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(added[2].AppName(), "Mail");

    Post(4, kMailApp);
    EXPECT_EQ(ControlPointWrites(), before + 5);
    EXPECT_EQ(added.back().AppName(), "Mail");
}

TEST_F(AncsServiceTest, AnAppTheStrictPhoneWillNotNameIsShownByItsIdentifier) {
    phoneAncs->SetStrictParsing(true);
    Start();
    phoneAncs->Post(Notification(1, kMailApp));
    phoneAncs->Post(Notification(2, kMailApp));
    loop->RunUntilIdle();
    ASSERT_EQ(AddedIds(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(added[0].AppName(), kMailApp);
    EXPECT_EQ(added[1].AppName(), kMailApp);
    // Each answer asked again, as the refusal dropped the mark.
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "logic failure with ex="), 2U);
    EXPECT_EQ(service->Status(), GattServiceBase::CharacStatus::VALID);
    // The mark is dropped, so a later notification asks again.
    Post(3, kMailApp);
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "logic failure with ex="), 3U);
    EXPECT_EQ(AddedIds(), (std::vector<std::uint32_t>{1, 2, 3}));
    // Units came back through the raise step: a batch of five still flows.
    for (std::uint32_t uid = 10; uid < 17; ++uid) {
        Post(uid, kFollowUp);
    }
    EXPECT_EQ(added.size(), 10U);
}

TEST_F(AncsServiceTest, RemovalsActAtOnceAndStopLaterRaises) {
    phoneAncs->SetAnswerDelay(1s);
    Start();
    Post(1, kFollowUp);
    phoneAncs->Remove(1);
    loop->RunUntilIdle();
    EXPECT_EQ(removed, std::vector<std::uint32_t>{1});
    Advance(1s);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "notif already removed for id=1"), 1U);

    // Removed while waiting for its app's name.
    Post(2, kMailApp);
    Advance(1s);
    EXPECT_EQ(LoggedPrivate("Requesting app name for appId="), 1U);
    phoneAncs->Remove(2);
    loop->RunUntilIdle();
    Advance(1s);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(Logged("notifId=2 already removed"), 1U);
}

TEST_F(AncsServiceTest, AModifiedNotificationRaisesNothing) {
    Start();
    Post(1, kFollowUp);
    const auto writes = ControlPointWrites();
    Post(1, kFollowUp);
    EXPECT_EQ(ControlPointWrites(), writes);
    EXPECT_EQ(added.size(), 1U);
    EXPECT_TRUE(removed.empty());
}

TEST_F(AncsServiceTest, SevenAtOnceAreFetchedFiveThenTwo) {
    phoneAncs->SetAnswerDelay(1s);
    Start();
    for (std::uint32_t uid = 1; uid <= 7; ++uid) {
        phoneAncs->Post(Notification(uid, kFollowUp));
    }
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("getting more info for notifId="), 5U);
    Advance(1s);
    EXPECT_EQ(added.size(), 5U);
    EXPECT_EQ(Logged("getting more info for notifId="), 7U);
    Advance(1s);
    EXPECT_EQ(AddedIds(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(AncsServiceTest, ActionsNeedTheirFlagAndADeclinedOneLeavesTheServiceUp) {
    Start();
    Post(1, kFollowUp, Ancs::NegativeAction);
    const auto writes = ControlPointWrites();
    service->ActivateNotification(1);
    loop->RunUntilIdle();
    EXPECT_EQ(ControlPointWrites(), writes);
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "invalid action positive=True on notifId=1"),
              1U);
    service->DismissNotification(1);
    service->DismissNotification(99);
    loop->RunUntilIdle();
    EXPECT_EQ(phoneAncs->Actions(), (std::vector<plat::bluetooth::sim::AncsAction>{{1, 1}}));
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "invalid notifId=99"), 1U);

    phone->Gatt()->FailNext(Ancs::kControlPoint, Ancs::ActionFailed);
    service->DismissNotification(1);
    loop->RunUntilIdle();
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "logic failure with ex="), 1U);
    EXPECT_EQ(service->Status(), GattServiceBase::CharacStatus::VALID);
    EXPECT_EQ(states, std::vector<bool>{true});
}

TEST_F(AncsServiceTest, WithoutPermissionOnlyTheDataSourceIsSubscribed) {
    Start(false);
    EXPECT_EQ(prevented, 1);
    EXPECT_EQ(Calls(SimOperation::WriteCccd).size(), 1U);
    EXPECT_EQ(phone->Gatt()->Subscription(Ancs::kNotificationSource),
              GattClientCharacteristicConfigurationDescriptorValue::None);
    EXPECT_EQ(phone->Gatt()->Subscription(Ancs::kDataSource),
              GattClientCharacteristicConfigurationDescriptorValue::Notify);
    // Allowing it subscribes at once.
    phoneAncs->Post(Notification(5, kFollowUp));
    service->SubscribeNotifications();
    loop->RunUntilIdle();
    EXPECT_EQ(AddedIds(), std::vector<std::uint32_t>{5});
    EXPECT_TRUE(added[0].Notified());
    EXPECT_EQ(states, std::vector<bool>{true});
}

TEST_F(AncsServiceTest, ASilentPhoneMakesThePermissionTentative) {
    Start();
    Advance(900ms);
    EXPECT_EQ(tentative, 0);
    Advance(100ms);
    EXPECT_EQ(tentative, 1);
    EXPECT_EQ(Logged("timeout waiting for notifs"), 1U);
    EXPECT_TRUE(states.empty());
    // Later events are still processed.
    Post(1, kFollowUp);
    EXPECT_EQ(added.size(), 1U);
}

TEST_F(AncsServiceTest, CleanUpDuringAThrottleWaitDropsTheEvent) {
    phoneAncs->SetAnswerDelay(1s);
    Start();
    for (std::uint32_t uid = 1; uid <= 6; ++uid) {
        phoneAncs->Post(Notification(uid, kFollowUp));
    }
    loop->RunUntilIdle();
    Drain(service->DisposeService());
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::warn, "semaphore exception occurred"), 1U);
    EXPECT_EQ(resets, 1);
    Advance(1s);
    EXPECT_TRUE(added.empty());
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
