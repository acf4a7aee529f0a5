/*
 * Checks how a count reaches the taskbar badge and the listeners, and how a toast activation
 * reaches its handlers. The updater lives on its own UI event loop: setters are called from the
 * test thread, the badge lands in an in-memory platform, and the count event is recorded on the
 * loop. Tests must therefore flush the loop, or read through it, before they look at results. The
 * activator has no loop and calls its handlers directly on the calling thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <plat/EventLoop.h>
#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ValueSet.h>
#include <plat/notifications/InMemoryToastPlatform.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/NotificationCountUpdater.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "Support/Loops.h"
#include "Toasts/ToastTestSupport.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using Brindlewave::UiCommon::level_enum;
using plat::notifications::InMemoryToastPlatform;
using plat::notifications::ToastOperation;
using Testing::Finish;
using Testing::HasLine;

// One raised event together with the thread it arrived on, so that a test can check the thread as
// well as the values.
struct CountEvent {
    std::shared_ptr<NotificationCountUpdater> sender;
    std::int32_t count = 0;
    std::thread::id thread;
};

class NotificationCountUpdaterTest : public ::testing::Test {
protected:
    // The updater is built on the loop because its constructor throws on a thread without a
    // synchronization context.
    NotificationCountUpdaterTest() {
        updater_ = Testing::RunOn(*ui_, [this] {
            return std::make_shared<NotificationCountUpdater>(platform_);
        });
        // The handler appends without a lock. That holds only while events_ is touched on the UI
        // loop alone.
        updater_->add_NotificationCountUpdate(
            [this](std::shared_ptr<NotificationCountUpdater> sender, std::int32_t count) {
                events_.push_back({std::move(sender), count, std::this_thread::get_id()});
            });
    }
    // Runs what is still queued while the members exist; the handler captures this and writes to
    // events_, which is the first member to be destroyed.
    ~NotificationCountUpdaterTest() override { Testing::Flush(*ui_); }

    // Every event is raised on the UI loop: read them there.
    std::vector<CountEvent> Events() {
        // The read takes its turn behind updates queued earlier, so calling Events() also waits
        // for them.
        return Testing::RunOn(*ui_, [this] { return events_; });
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reports_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter installedReports_{reports_};
    // Declared ahead of the platform, the updater and the event list, so the loop outlives all
    // three.
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<InMemoryToastPlatform> platform_ = std::make_shared<InMemoryToastPlatform>();
    std::shared_ptr<NotificationCountUpdater> updater_;
    std::vector<CountEvent> events_;
};

// Both setters write the badge and raise the count: 5 and then 6 give two events and two badge
// updates, with "6" left showing.
TEST_F(NotificationCountUpdaterTest, SetNumberUpdatesTheBadgeThenRaisesTheCountOnItsThread) {
    updater_->SetNumber(5);
    updater_->SetBadgeNumber(6);
    const auto events = Events();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].sender, updater_);
    EXPECT_EQ(events[0].count, 5);
    EXPECT_EQ(events[1].count, 6);
    EXPECT_EQ(events[0].thread, Testing::ThreadOf(*ui_));
    EXPECT_EQ(platform_->BadgeValue(), "6");
    EXPECT_EQ(platform_->BadgeUpdates(), 2U);
    EXPECT_TRUE(HasLine(*log_, level_enum::debug, "UpdateBadge() Updated tastkbar badge with value 5"));
}

// Clearing the invocable flag silences the event but not the badge. A badge set by value has no
// number to pass on, so it raises nothing even when the flag is set again.
TEST_F(NotificationCountUpdaterTest, TheBadgeAloneChangesWhenNotInvocableOrSetByValue) {
    updater_->SetIsInvocable(false);
    updater_->SetNumber(7);
    Testing::Flush(*ui_);
    EXPECT_EQ(platform_->BadgeValue(), "7");
    updater_->SetIsInvocable(true);
    updater_->SetBadgeValue("alert");
    Testing::Flush(*ui_);
    EXPECT_EQ(platform_->BadgeValue(), "alert");
    EXPECT_TRUE(Events().empty());
}

// The platform refuses one update, so the badge stays unset, yet the event with count 3 is still
// raised and the refusal goes to error reporting.
TEST_F(NotificationCountUpdaterTest, AFailedBadgeIsReportedAndTheCountStillFollows) {
    platform_->FailNext(ToastOperation::UpdateBadge, plat::notifications::kRpcServerUnavailableHResult);
    updater_->SetNumber(3);
    const auto events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].count, 3);
    EXPECT_FALSE(platform_->BadgeValue().has_value());
    // The HResult is printed as a signed decimal: 0x800706BA read as a signed 32-bit number is
    // -2147023174.
    const std::vector<Brindlewave::Testing::RecordingErrorReporting::Error> expected = {
        {"Webview",
         "Failed to update taskbar badge: System.Runtime.InteropServices.COMException - The "
         "notification platform refused the call. HResult=-2147023174"}};
    EXPECT_EQ(reports_->Errors(), expected);
}

TEST(NotificationCountUpdaterContextTest, NeedsASynchronizationContext) {
    EXPECT_THROW((void)std::make_shared<NotificationCountUpdater>(
                     std::make_shared<InMemoryToastPlatform>()),
                 plat::InvalidOperationException);
}

// Covers four states in turn: no handler, a working handler, a cleared invocable flag and a
// handler that throws.
TEST(ToastActivatorTest, RaisesOnTheCallersThreadOnlyWhileInvocableAndLogsHandlerFailures) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ToastActivator activator;
    activator.OnActivated(std::make_shared<ToastData>());  // nobody listens: nothing happens

    plat::ValueSet input;
    input.Insert("k", plat::Value(std::string("typed")));
    const auto data = std::make_shared<ToastData>(
        ToastType::Sms, "a b", ActivationType::Reply, std::make_shared<StringDictionary>(input));
    std::vector<std::shared_ptr<ToastData>> received;
    std::vector<std::thread::id> threads;
    const auto token = activator.add_Activated([&](std::shared_ptr<ToastData> d) {
        received.push_back(std::move(d));
        threads.push_back(std::this_thread::get_id());
    });
    activator.OnActivated(data);
    activator.SetIsInvocable(false);
    // This activation is dropped, not queued: after the flag is set again the handler has still
    // been called just once.
    activator.OnActivated(data);
    activator.SetIsInvocable(true);
    ASSERT_EQ(received.size(), 1U);
    // Compares pointers, so the handler must get the same object and not a copy.
    EXPECT_EQ(received[0], data);
    EXPECT_EQ(received[0]->get_userInput()->Get("k"), "typed");
    EXPECT_EQ(threads[0], std::this_thread::get_id());

    // The first handler goes away so that only the throwing one runs; its exception must end in
    // the log and not reach the caller.
    activator.remove_Activated(token);
    activator.add_Activated([](std::shared_ptr<ToastData>) { throw plat::InvalidOperationException("boom"); });
    EXPECT_NO_THROW(activator.OnActivated(data));
    bool logged = false;
    for (const auto& line : log->Lines()) {
        // Only the start of the line is compared, which leaves whatever follows the message open.
        logged |= line.level == level_enum::err &&
                  line.line.starts_with("OnActivated() System.InvalidOperationException - boom");
    }
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
