/*
 * Runs the two push factories against an in-memory channel manager and notification hub, covering
 * what a subscription exposes, how overlapping calls take turns, and what happens when a channel
 * or the hub fails. Failures are set up just before the call they should hit; the factory calls
 * answer them with null and a reported exception, and a later call that succeeds proves that the
 * lock was released. The second fixture builds on the first and swaps in its own hub for the
 * length of a test. Unsubscribing is checked through the closed channels and through the parked
 * payloads, which must be gone either way.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <plat/appmodel/LocalSettings.h>
#include <plat/notifications/InMemoryNotificationHubClient.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "LinkdeckPwa/WebObjects/Push/WnsPushManagerFactory.h"
#include "Support/PushFixture.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckPwa::PushManagerFactory;
using LinkdeckPwa::SubscribeOptions;
using LinkdeckPwa::Testing::Await;
using LinkdeckPwa::WebObjects::Push::PushSettingsManager;

class PushManagerFactoryTest : public LinkdeckPwa::Testing::PushFixture {
protected:
    // Takes the store's context up front, so that its first use does not happen somewhere inside a
    // factory call.
    void SetUp() override { (void)PushSettingsManager::Context(); }

    // Counting drains the store, so a second call gives 0 unless something was parked in between.
    [[nodiscard]] static std::size_t ParkedCount() {
        return Await(PushSettingsManager::DequeueLocalPayloadPairsAsync()).size();
    }

    plat::appmodel::ScopedLocalSettings settings_;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reporting_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter scopedReporter_{reporting_};
    PushManagerFactory factory_;
};

TEST_F(PushManagerFactoryTest, SubscribeGivesTheStoredEntrysEndpointAndKeysAlsoWhenTwoRunAtOnce) {
    const std::string key = NewServerKey();
    auto first = factory_.Subscribe({true, key});
    // A separate factory object, started before the first result is awaited. Both calls must still
    // end up with the same subscription, so whatever keeps them apart cannot belong to one
    // factory.
    auto second = PushManagerFactory().Subscribe({true, key});
    const auto a = Await(first);
    const auto b = Await(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto stored = FileJson()["push"][0];
    EXPECT_EQ(a->get_endpoint(), stored["ChannelUri"].get<std::string>());
    const auto json = a->toJSON();
    EXPECT_EQ(json->get_endpoint(), a->get_endpoint());
    EXPECT_EQ(json->get_keys()->get_auth(), stored["Keys"]["auth"].get<std::string>());
    EXPECT_EQ(json->get_keys()->get_p256dh(), stored["Keys"]["p256dh"].get<std::string>());
    // The expiry is the current time plus the channel's lifetime, in milliseconds since the epoch.
    // A double holds whole numbers of this size exactly, so comparing with == works.
    const auto expiry = clock_->WallNow() + plat::notifications::InMemoryPushNotificationChannelManager::kChannelLifetime;
    EXPECT_EQ(json->get_expirationTime(),
              static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(expiry.time_since_epoch()).count()));
    EXPECT_EQ(b->get_endpoint(), a->get_endpoint());
    EXPECT_EQ(b->toJSON()->get_keys()->get_auth(), json->get_keys()->get_auth());
    // One stored entry for two calls: the later one reused what the earlier one had saved.
    EXPECT_EQ(FileJson()["push"].size(), 1U);
}

TEST_F(PushManagerFactoryTest, AMissingKeyOrAFailingChannelResolvesNull) {
    // A missing or empty key is answered with null before a channel is requested, and it is not
    // reported as an error.
    EXPECT_EQ(Await(factory_.Subscribe({true, std::nullopt})), nullptr);
    EXPECT_EQ(Await(factory_.GetSubscription("")), nullptr);
    EXPECT_TRUE(channels_->Requests().empty());
    EXPECT_TRUE(reporting_->Exceptions().empty());

    // The literal is above the int32 maximum and therefore unsigned; the cast turns it into the
    // negative code of the same bits.
    channels_->FailNextCreation(static_cast<std::int32_t>(0x80070005));
    EXPECT_EQ(Await(factory_.GetSubscription(NewServerKey())), nullptr);
    EXPECT_EQ(reporting_->Exceptions().size(), 1U);
    // The lock was let go: the next subscribe goes through.
    EXPECT_NE(Await(factory_.GetSubscription(NewServerKey())), nullptr);
}

TEST_F(PushManagerFactoryTest, UnsubscribeAnswersWhetherTheChannelClosedAndClearsParkedPayloadsEitherWay) {
    const std::string key = NewServerKey();
    auto subscription = Await(factory_.GetSubscription(key));
    ASSERT_NE(subscription, nullptr);

    PushSettingsManager::SetValue(1, "parked");
    // Makes the first close fail. The caller gets false and no URI is listed as closed, yet the
    // parked payload must be gone.
    channels_->FailNextClose(static_cast<std::int32_t>(0x80070005));
    EXPECT_FALSE(Await(subscription->unsubscribe()));
    EXPECT_EQ(ParkedCount(), 0U);
    EXPECT_TRUE(channels_->ClosedUris().empty());

    // Parked anew because the count above has already emptied the store; without it, the second
    // clearing would prove nothing.
    PushSettingsManager::SetValue(2, "parked");
    EXPECT_TRUE(Await(subscription->unsubscribe()));
    EXPECT_EQ(ParkedCount(), 0U);
    // The same subscription object can be used to try again after a failed close, and the channel
    // is then closed once.
    EXPECT_EQ(channels_->ClosedUris(), std::vector<std::string>{subscription->get_endpoint()});
}

}  // namespace

namespace {

using LinkdeckPwa::PushChannel;
using LinkdeckPwa::WnsPushManagerFactory;
using plat::notifications::InMemoryNotificationHubClient;
using plat::notifications::Installation;
using plat::notifications::NotificationHubClient;

class WnsPushManagerFactoryTest : public PushManagerFactoryTest {
protected:
    // Puts the earlier hub back. A destructor's body runs before the members are destroyed, so
    // previousHub_ is still there to read.
    ~WnsPushManagerFactoryTest() override { (void)NotificationHubClient::SetCurrent(previousHub_); }

    // Whether the hub saw `count` requests within the deadline.
    [[nodiscard]] bool RequestsReach(std::size_t count) const {
        // The request comes from another thread, so the test has to poll for it. The deadline uses
        // the real steady clock, because time set by hand would not pass during the loop.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (hub_->Requests().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    // Must stay above previousHub_, whose initializer installs this hub as the current one and
    // keeps the hub it replaced.
    std::shared_ptr<InMemoryNotificationHubClient> hub_ = std::make_shared<InMemoryNotificationHubClient>();
    std::shared_ptr<plat::notifications::INotificationHubClient> previousHub_ = NotificationHubClient::SetCurrent(hub_);
    WnsPushManagerFactory wns_;
};

TEST_F(WnsPushManagerFactoryTest, GetChannelRegistersThePrimaryChannelOnceTheHubAcceptsIt) {
    // The hub records requests but leaves them open until ReleaseHeld, which keeps the first call
    // inside its locked section for as long as the test wants.
    hub_->HoldCompletions(true);
    auto first = wns_.GetChannel("Endpoint=sb://hub/;SharedAccessKey=k", "phones", "device-1");
    // The second starts only once the first holds the lock, so which one the hub sees first is known.
    ASSERT_TRUE(RequestsReach(1));
    auto second = WnsPushManagerFactory().GetChannel("Endpoint=sb://hub/;SharedAccessKey=k", "phones", "device-1");
    // One registration at a time: while the hub holds the first, the second waits its turn.
    EXPECT_FALSE(second.WaitFor(50ms));
    EXPECT_FALSE(first.WaitFor(0ms));
    EXPECT_EQ(hub_->Requests().size(), 1U);
    EXPECT_EQ(hub_->ReleaseHeld(), 1U);
    const auto channel = Await(first);
    ASSERT_NE(channel, nullptr);
    // Releasing the first call lets the second one in. Its request must have arrived before the
    // next release, which would otherwise find nothing held.
    ASSERT_TRUE(RequestsReach(2));
    EXPECT_EQ(hub_->ReleaseHeld(), 1U);
    ASSERT_NE(Await(second), nullptr);

    const auto requests = hub_->Requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].HubName, "phones");
    // The installation carries the URI of the channel that was just opened, so the hub's
    // registration and the returned channel agree.
    EXPECT_EQ(requests[0].Installation, (Installation{"device-1", channel->get_Uri(), "wns"}));
    EXPECT_EQ(channels_->Requests().at(0).ChannelId,
              plat::notifications::InMemoryPushNotificationChannelManager::kApplicationChannelId);
    const auto expiry = clock_->WallNow() + plat::notifications::InMemoryPushNotificationChannelManager::kChannelLifetime;
    EXPECT_EQ(channel->get_ExpirationTime(),
              static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(expiry.time_since_epoch()).count()));
}

TEST_F(WnsPushManagerFactoryTest, AFailingChannelOrHubResolvesNullWithAReportAndTheHubsKeyIsNeverLogged) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    // The channel is opened before the hub is called, so when this step fails the hub sees no
    // request.
    channels_->FailNextCreation(static_cast<std::int32_t>(0x80070490));
    EXPECT_EQ(Await(wns_.GetChannel("Endpoint=sb://hub/;SharedAccessKey=k", "phones", "device-1")), nullptr);
    EXPECT_TRUE(hub_->Requests().empty());
    // This time the channel opens and the hub refuses. The caller gets null again, and the reports
    // add up to two.
    hub_->FailNext(static_cast<std::int32_t>(0x80131500));
    EXPECT_EQ(Await(wns_.GetChannel("Endpoint=sb://hub/;SharedAccessKey=k", "phones", "device-1")), nullptr);
    EXPECT_EQ(reporting_->Exceptions().size(), 2U);
    // The lock was let go.
    EXPECT_NE(Await(wns_.GetChannel("Endpoint=sb://hub/;SharedAccessKey=k", "phones", "device-1")), nullptr);
    // Without this check the loop would pass on an empty log. Both the ordinary text and the
    // separate pii text of a line are searched.
    ASSERT_FALSE(log->Lines().empty());
    for (const auto& line : log->Lines()) {
        EXPECT_EQ(line.line.find("SharedAccessKey"), std::string::npos) << line.line;
        EXPECT_EQ(line.pii.find("SharedAccessKey"), std::string::npos) << line.pii;
    }
}

TEST_F(WnsPushManagerFactoryTest, UnsubscribeClosesTheChannelAndClearsParkedPayloadsEvenWhenClosingFails) {
    const auto channel = Await(wns_.GetChannel("Endpoint=sb://hub/;SharedAccessKey=k", "phones", "device-1"));
    ASSERT_NE(channel, nullptr);
    PushSettingsManager::SetValue(1, "parked");
    channels_->FailNextClose(static_cast<std::int32_t>(0x80070005));
    // Gives back no result to check, unlike unsubscribe on a subscription, so the outcome is read
    // from the parked count and the closed URIs.
    channel->Unsubscribe();
    EXPECT_EQ(ParkedCount(), 0U);
    EXPECT_TRUE(channels_->ClosedUris().empty());
    // The failed close has not used the channel up: a second call on the same object closes it,
    // and its URI is listed once.
    channel->Unsubscribe();
    EXPECT_EQ(channels_->ClosedUris(), std::vector<std::string>{channel->get_Uri()});
}

}  // namespace
