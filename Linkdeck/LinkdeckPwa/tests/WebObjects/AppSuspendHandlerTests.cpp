/*
 * Runs AppSuspendHandler through suspension and resumption under a manually advanced clock, so
 * deadlines pass only when a test advances it. A suspension with subscribers stays open until
 * DoneSuspending is called or its time runs out, and a resume that arrives in between waits for
 * it. The fixture counts the raised events and records the log, and the tests read both to tell a
 * normal end from a time-out. A last small test covers AppPropertiesProvider, which needs none of
 * this set-up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/App/AppPropertiesProvider.h"
#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"
#include "plat/Clock.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::App {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;

class AppSuspendHandlerTest : public ::testing::Test {
protected:
    // Declaration order matters here: the clock must exist before it is installed as the default,
    // and it is installed before the handler is built.
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock installedClock_{clock_};
    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<AppSuspendHandler> handler_ = std::make_shared<AppSuspendHandler>();
    int suspending_ = 0;
    int resuming_ = 0;

    // Without this call a suspension has nobody to wait for and completes at once, so each test
    // that needs a pending one calls it first.
    void Subscribe() {
        static_cast<void>(handler_->add_SuspendingApp([this] { ++suspending_; }));
        static_cast<void>(handler_->add_ResumingApp([this] { ++resuming_; }));
    }
    // Compares whole lines, not parts of them, so the text must match the log exactly.
    [[nodiscard]] int Count(const std::string& line) const {
        int count = 0;
        for (const auto& text : log_->Texts()) {
            count += text == line ? 1 : 0;
        }
        return count;
    }
};

TEST_F(AppSuspendHandlerTest, WithoutSubscribersSuspensionCompletesAtOnce) {
    const auto suspension = handler_->HandleSuspending(5s, true);
    ASSERT_TRUE(suspension.IsCompletedSuccessfully());
    EXPECT_THAT(log_->Texts(), ::testing::ElementsAre("HandleSuspending() App is suspending",
                                                      "HandleSuspending() done"));
    handler_->DoneSuspending();  // nothing pending: nothing happens
}

TEST_F(AppSuspendHandlerTest, PageAnswersBeforeTheDeadline) {
    Subscribe();
    const auto suspension = handler_->HandleSuspending(5000);
    EXPECT_EQ(suspending_, 1);
    EXPECT_FALSE(suspension.IsCompleted());
    handler_->DoneSuspending();
    ASSERT_TRUE(suspension.IsCompletedSuccessfully());
    EXPECT_EQ(Count("HandleSuspending() done"), 1);
    // An answer in time must also cancel the deadline; a timer left behind would still be counted
    // here.
    EXPECT_EQ(clock_->PendingTimers(), 0u);
}

// With throwErr false the time-out is logged and the suspension still completes successfully. The
// steps straddle the deadline: at 9.999 s both tasks are open, and one millisecond later both are
// complete.
TEST_F(AppSuspendHandlerTest, SilentPageTimesOutAndAWaitingResumeProceedsThen) {
    Subscribe();
    const auto suspension = handler_->HandleSuspending(10s, false);
    const auto resume = handler_->HandleResuming();
    EXPECT_THAT(log_->Texts(), Contains("HandleResuming() waiting for suspend task to finish"));
    clock_->Advance(10s - 1ms);
    EXPECT_FALSE(suspension.IsCompleted());
    EXPECT_FALSE(resume.IsCompleted());
    clock_->Advance(1ms);
    ASSERT_TRUE(suspension.IsCompletedSuccessfully());
    ASSERT_TRUE(resume.IsCompletedSuccessfully());
    EXPECT_EQ(resuming_, 1);
    EXPECT_THAT(log_->Texts(), Contains(::testing::HasSubstr("ex=System.TimeoutException")));
    // The "done" line belongs to an answered suspension, so a timed-out one must not write it.
    EXPECT_EQ(Count("HandleSuspending() done"), 0);
    EXPECT_EQ(Count("HandleResuming() done"), 1);
}

// The same time-out as above, but the second argument is true, so the exception ends up in the
// task instead of only in the log.
TEST_F(AppSuspendHandlerTest, WithThrowErrTheCallerGetsTheTimeOut) {
    Subscribe();
    const auto suspension = handler_->HandleSuspending(2s, true);
    clock_->Advance(2s);
    ASSERT_TRUE(suspension.IsFaulted());
    EXPECT_THROW(suspension.Get(), plat::TimeoutException);
}

// Each suspension keeps its own deadline. At 5 s the older one fails while the newer one has 5 s
// left, and the answer that follows completes the newer one.
TEST_F(AppSuspendHandlerTest, OverlappingSuspensionsEachEndOnTheirOwnAnswer) {
    Subscribe();
    const auto older = handler_->HandleSuspending(5s, true);
    const auto newer = handler_->HandleSuspending(10s, true);
    clock_->Advance(5s);
    ASSERT_TRUE(older.IsFaulted());
    EXPECT_FALSE(newer.IsCompleted());  // the older one's end leaves the newer one waiting
    handler_->DoneSuspending();
    EXPECT_TRUE(newer.IsCompletedSuccessfully());
}

// With the flag off, a suspension still raises its event and takes its answer. HandleResuming also
// completes successfully, but its subscribers are not called.
TEST_F(AppSuspendHandlerTest, NotInvocableSilencesOnlyResuming) {
    Subscribe();
    handler_->SetIsInvocable(false);
    const auto suspension = handler_->HandleSuspending(1s, true);
    handler_->DoneSuspending();
    EXPECT_TRUE(suspension.IsCompletedSuccessfully());
    EXPECT_TRUE(handler_->HandleResuming().IsCompletedSuccessfully());
    EXPECT_EQ(suspending_, 1);
    EXPECT_EQ(resuming_, 0);
}

// An exception from a subscriber ends the suspension without any clock movement. The second
// argument decides whether it is swallowed or reaches the caller, as it does for a time-out.
TEST_F(AppSuspendHandlerTest, AFailingSubscriberFailsTheSuspension) {
    static_cast<void>(handler_->add_SuspendingApp([] { throw plat::InvalidOperationException("page gone"); }));
    const auto quiet = handler_->HandleSuspending(1s, false);
    EXPECT_TRUE(quiet.IsCompletedSuccessfully());
    const auto loud = handler_->HandleSuspending(1s, true);
    EXPECT_THROW(loud.Get(), plat::InvalidOperationException);
    EXPECT_TRUE(handler_->HandleResuming().IsCompletedSuccessfully());  // nothing left pending
}

// The first comparison is between the returned pointers, so a provider that built an equal
// dictionary on each call would fail it.
TEST(AppPropertiesProviderTest, SameDictionaryEveryTime) {
    const AppPropertiesProvider provider({{"env", "prod"}, {"ring", "retail"}});
    const auto props = provider.GetAppProperties();
    EXPECT_EQ(provider.GetAppProperties(), props);
    EXPECT_EQ(props->Get("env"), plat::Value("prod"));
    EXPECT_EQ(props->Count(), 2);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::App
