/*
 * Feeds raw notifications to the push adapter and checks what reaches the handler behind it. Under
 * a default configuration, content that cannot be decrypted or parsed ends in an error report and
 * a task that completes normally. Under the configuration that uses WNS push, content is read as
 * JSON directly and a parse failure comes out of the task instead. Each test installs a recording
 * error reporter for its duration, so reports can be counted.
 */
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <plat/Exception.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckSession::Configuration::BuildConfig;
using namespace LinkdeckSession::Notifications;

// Ends the chain right behind the adapter. It claims every notification, so an empty list means
// the adapter never called it.
class RecordingHandler final : public IPushNotificationHandler {
public:
    [[nodiscard]] plat::Task<bool> Handle(PushNotificationPtr notif) override {
        handled.push_back(std::move(notif));
        co_return true;
    }
    std::vector<PushNotificationPtr> handled;
};

class PushAdapterTest : public testing::Test {
protected:
    // Get() rethrows whatever the task failed with, so using this helper also asserts that the
    // adapter let no exception out. A timeout ends only this function, not the calling test.
    void Deliver(plat::notifications::RawNotification raw) {
        auto done = adapter_.Handle(std::move(raw));
        ASSERT_TRUE(done.WaitFor(20s));
        done.Get();
    }

    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reporting_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter scopedReporter_{reporting_};
    std::shared_ptr<RecordingHandler> handler_ = std::make_shared<RecordingHandler>();
    // Must stay below handler_, because members are initialized in declaration order and the
    // adapter is given that pointer.
    PushNotificationAdapter adapter_{handler_, std::make_shared<NotificationsUtils>(), std::make_shared<BuildConfig>()};
};

TEST_F(PushAdapterTest, ContentWithoutEncryptionHeadersReachesTheChain) {
    plat::notifications::RawNotification raw;
    raw.Content = R"({"type": "SMS", "title": "Ann"})";
    Deliver(raw);
    ASSERT_EQ(handler_->handled.size(), 1U);
    EXPECT_EQ(handler_->handled[0]->get_Title(), "Ann");
    EXPECT_TRUE(reporting_->Exceptions().empty());
}

TEST_F(PushAdapterTest, ContentThatDoesNotDecryptOrParseIsDroppedWithOneReport) {
    plat::notifications::RawNotification undecryptable;
    undecryptable.Content = "c2VjcmV0";
    // emplace() makes the header map present but empty, which is a different input from the
    // previous test, where no headers were set at all.
    undecryptable.Headers.emplace();  // headers, but none of the encryption's
    Deliver(undecryptable);
    EXPECT_EQ(reporting_->Exceptions().size(), 1U);

    plat::notifications::RawNotification notJson;
    notJson.Content = "[1, 2]";
    Deliver(notJson);
    // The count runs on from the first delivery: 1 after the undecryptable content and 2 now, so
    // each dropped push adds exactly one report.
    EXPECT_EQ(reporting_->Exceptions().size(), 2U);
    EXPECT_TRUE(handler_->handled.empty());
}

TEST(PushAdapterWnsTest, AnEditionOnThePrimaryChannelReadsContentAsPlainJsonWithoutDecrypting) {
    Brindlewave::Testing::ScopedErrorReporter scopedReporter{
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>()};
    auto config = std::make_shared<BuildConfig>();
    config->Init(BuildConfig::Flavor::Zelvan, false, "", false);
    // Stops the test if the chosen flavor does not use WNS, since the checks below would then
    // exercise the other path.
    ASSERT_TRUE(config->UseWnsPush());
    const auto handler = std::make_shared<RecordingHandler>();
    PushNotificationAdapter adapter{handler, std::make_shared<NotificationsUtils>(), config};

    // Encryption headers change nothing: the hub's pushes are not Web Push messages.
    plat::notifications::RawNotification plain;
    plain.Content = R"({"type": "APP", "title": "Ann"})";
    plain.Headers = plat::notifications::RawNotification::HeaderMap{{"Content-Encoding", "aesgcm"}};
    auto done = adapter.Handle(plain);
    ASSERT_TRUE(done.WaitFor(20s));
    done.Get();
    ASSERT_EQ(handler->handled.size(), 1U);
    EXPECT_EQ(handler->handled[0]->get_Type(), "APP");

    plat::notifications::RawNotification notJson;
    notJson.Content = "c2VjcmV0";
    auto refused = adapter.Handle(notJson);
    ASSERT_TRUE(refused.WaitFor(20s));
    // The failure surfaces only when Get() is called; waiting on the task merely shows that it has
    // finished. Unlike the default configuration, this one leaves the error to the caller.
    EXPECT_THROW(refused.Get(), plat::FormatException);
    // Still the single notification from the first push, so the refused one never got to the
    // handler.
    EXPECT_EQ(handler->handled.size(), 1U);
}

}  // namespace
