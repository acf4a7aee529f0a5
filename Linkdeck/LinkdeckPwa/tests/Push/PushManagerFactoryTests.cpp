#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <plat/appmodel/LocalSettings.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "Support/PushFixture.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckPwa::PushManagerFactory;
using LinkdeckPwa::SubscribeOptions;
using LinkdeckPwa::Testing::Await;
using LinkdeckPwa::WebObjects::Push::PushSettingsManager;

class PushManagerFactoryTest : public LinkdeckPwa::Testing::PushFixture {
protected:
    void SetUp() override { (void)PushSettingsManager::Context(); }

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
    const auto expiry = clock_->WallNow() + plat::notifications::InMemoryPushNotificationChannelManager::kChannelLifetime;
    EXPECT_EQ(json->get_expirationTime(),
              static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(expiry.time_since_epoch()).count()));
    EXPECT_EQ(b->get_endpoint(), a->get_endpoint());
    EXPECT_EQ(b->toJSON()->get_keys()->get_auth(), json->get_keys()->get_auth());
    EXPECT_EQ(FileJson()["push"].size(), 1U);
}

TEST_F(PushManagerFactoryTest, AMissingKeyOrAFailingChannelResolvesNull) {
    EXPECT_EQ(Await(factory_.Subscribe({true, std::nullopt})), nullptr);
    EXPECT_EQ(Await(factory_.GetSubscription("")), nullptr);
    EXPECT_TRUE(channels_->Requests().empty());
    EXPECT_TRUE(reporting_->Exceptions().empty());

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
    channels_->FailNextClose(static_cast<std::int32_t>(0x80070005));
    EXPECT_FALSE(Await(subscription->unsubscribe()));
    EXPECT_EQ(ParkedCount(), 0U);
    EXPECT_TRUE(channels_->ClosedUris().empty());

    PushSettingsManager::SetValue(2, "parked");
    EXPECT_TRUE(Await(subscription->unsubscribe()));
    EXPECT_EQ(ParkedCount(), 0U);
    EXPECT_EQ(channels_->ClosedUris(), std::vector<std::string>{subscription->get_endpoint()});
}

}  // namespace
