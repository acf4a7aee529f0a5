/*
 * Checks how push payloads are parked in local settings until script collects them, and how the
 * data handler and the listener raise their events. Store changes are posted to one serial
 * context, so a test drains or calls FlushStore before it relies on them. The fixture gives each
 * test its own settings, a clock that starts at a fixed time and a recorder for reported errors.
 * Handler and listener objects are created on an event loop of their own through RunOn.
 */
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <plat/Clock.h>
#include <plat/EventLoop.h>
#include <plat/TaskCompletionSource.h>
#include <plat/appmodel/LocalSettings.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "Support/Loops.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckPwa::Testing::Flush;
using LinkdeckPwa::Testing::RunOn;
using LinkdeckPwa::WebObjects::PushNotifListener;
using LinkdeckPwa::WebObjects::Push::PushNotification;
using LinkdeckPwa::WebObjects::Push::PushNotificationDataHandler;
using LinkdeckPwa::WebObjects::Push::PushNotificationDataPairList;
using LinkdeckPwa::WebObjects::Push::PushSettingsManager;

constexpr std::int64_t kStartMs = 1'767'225'600'000;  // 2026-01-01T00:00:00Z

// A copy by value of one parked pair, so that whole lists can be compared with == and a mismatch
// prints as timestamp:data.
struct Parked {
    std::int64_t timestamp;
    std::string data;
    friend bool operator==(const Parked&, const Parked&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Parked& parked) {
        return out << parked.timestamp << ":" << parked.data;
    }
};

// Returns once every change posted to the store before the call has run.
void FlushStore() {
    // Posts a marker behind the pending changes. The context runs its work in order, so once the
    // marker has run, so have they.
    plat::TaskCompletionSource<bool> done;
    PushSettingsManager::Context()->Post([done] { done.SetResult(true); });
    ASSERT_TRUE(done.GetTask().WaitFor(20s));
}

// The store hands out pointers, and comparing those would compare identity instead of content.
std::vector<Parked> Plain(const PushNotificationDataPairList& pairs) {
    std::vector<Parked> plain;
    for (const auto& pair : pairs) {
        plain.push_back({pair->get_Timestamp(), pair->get_Data()});
    }
    return plain;
}

std::vector<Parked> Drain() {
    auto task = PushSettingsManager::DequeueLocalPayloadPairsAsync();
    if (!task.WaitFor(20s)) {
        // A fatal assertion cannot be used in a function that returns a value, so the timeout is
        // recorded as a failure and an empty list is returned.
        ADD_FAILURE() << "the drain did not complete";
        return {};
    }
    return Plain(task.Get());
}

class ParkedPayloadTest : public testing::Test {
protected:
    void SetUp() override {
        // The store's serial context is taken at its first use: from here, a loop of its own.
        (void)PushSettingsManager::Context();
    }
    // Changes posted here are made in this test's settings, not the next one's.
    void TearDown() override { FlushStore(); }

    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>(
        plat::WallTime(std::chrono::milliseconds(kStartMs)));
    plat::ScopedDefaultClock scopedClock_{clock_};
    plat::appmodel::ScopedLocalSettings settings_;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reporting_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter scopedReporter_{reporting_};
};

TEST_F(ParkedPayloadTest, PayloadsOfOneMillisecondAreAllKeptAndDrainInOrderOnce) {
    PushSettingsManager::PutPayload("a");
    PushSettingsManager::PutPayload("b");
    // Stores both payloads before the clock moves, so that "a" and "b" really compete for the same
    // millisecond.
    FlushStore();
    clock_->Advance(1ms);
    PushSettingsManager::PutPayload("c");
    // "a" takes the start time. "b" finds it taken and moves to +1. The clock then reaches +1 as
    // well, so "c" has to move on to +2.
    EXPECT_EQ(Drain(), (std::vector<Parked>{{kStartMs, "a"}, {kStartMs + 1, "b"}, {kStartMs + 2, "c"}}));
    EXPECT_TRUE(Drain().empty());
    // Looks into the settings directly: a drain must delete the entries, not just skip them the
    // next time.
    EXPECT_EQ(settings_.Root().CreateContainer("PushNotificationsPayload")->Values()->Size(), 0U);
}

TEST_F(ParkedPayloadTest, DrainFollowsKeyTextOrderAndClearRemovesEverything) {
    // Keys sort as text, so "10" comes before "9". Present-day millisecond timestamps all have 13
    // digits, so for them text order and time order agree.
    PushSettingsManager::SetValue(10, "ten");
    PushSettingsManager::SetValue(9, "nine");
    EXPECT_EQ(Drain(), (std::vector<Parked>{{10, "ten"}, {9, "nine"}}));

    PushSettingsManager::PutPayload("x");
    PushSettingsManager::ClearList();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ParkedPayloadTest, APayloadTheSettingsRefuseIsReportedAndLosesNothingElse) {
    PushSettingsManager::PutPayload("kept");
    // The refusal happens inside the posted change, so it shows up as one reported exception and
    // not as a throw from PutPayload.
    PushSettingsManager::PutPayload(std::string(9000, 'x'));  // over the 8 KB a setting holds
    EXPECT_EQ(Drain(), (std::vector<Parked>{{kStartMs, "kept"}}));
    EXPECT_EQ(reporting_->Exceptions().size(), 1U);
}

TEST_F(ParkedPayloadTest, ExpirationIsTheMinutesInWholeMilliseconds) {
    auto loop = plat::EventLoop::Start("Handler");
    auto handler = RunOn(*loop, [] { return std::make_shared<PushNotificationDataHandler>(); });
    // The default is three minutes: 3 * 60000 ms.
    EXPECT_EQ(handler->GetPushNotificationDataExpiration(), 180000);
    // Fractions of a millisecond are cut off: 1.00001 minutes is 60000.6 ms and gives 60000. A
    // value beyond the 64-bit range stops at INT64_MAX.
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0.5, 30000}, {1.00001, 60000}, {0.0, 0}, {1e300, INT64_MAX}};
    for (const auto& [minutes, milliseconds] : cases) {
        handler->SetExpireTimeMinutes(minutes);
        EXPECT_EQ(handler->GetPushNotificationDataExpiration(), milliseconds) << minutes;
    }
}

TEST_F(ParkedPayloadTest, ScriptDrainsThroughTheHandlerOnItsThread) {
    auto loop = plat::EventLoop::Start("Handler");
    auto handler = RunOn(*loop, [] { return std::make_shared<PushNotificationDataHandler>(); });
    PushSettingsManager::SetValue(kStartMs, "payload");
    auto drained = handler->DequeuePendingPushNotificationDataPairs();
    ASSERT_TRUE(drained.WaitFor(20s));
    EXPECT_EQ(Plain(drained.Get()), (std::vector<Parked>{{kStartMs, "payload"}}));
    // Awaited from the handler's own thread as well, without blocking it.
    auto fromLoop = RunOn(*loop, [&] { return handler->DequeuePendingPushNotificationDataPairs(); });
    ASSERT_TRUE(fromLoop.WaitFor(20s));
    // The first drain already took the single payload.
    EXPECT_TRUE(fromLoop.Get().empty());
}

TEST_F(ParkedPayloadTest, DataReadyReachesHandlersOnlyWhileInvocable) {
    auto loop = plat::EventLoop::Start("Handler");
    auto handler = RunOn(*loop, [] { return std::make_shared<PushNotificationDataHandler>(); });
    handler->DispatchOnPushNotificationDataReady();  // no handler: nothing happens
    // A plain int is enough: it is read right after the dispatch with no flush between, so the
    // handlers must have run by the time the call returns.
    int calls = 0;
    (void)handler->add_OnPushNotificationDataReady([&] { ++calls; });
    handler->DispatchOnPushNotificationDataReady();
    handler->SetIsInvocable(false);
    handler->DispatchOnPushNotificationDataReady();
    EXPECT_EQ(calls, 1);
}

TEST(PushNotifListenerTest, RaisesTheScriptCopyOnItsOwnThreadWhileInvocable) {
    auto loop = plat::EventLoop::Start("Listener");
    auto listener = RunOn(*loop, [] { return std::make_shared<PushNotifListener>(); });
    // Filled on the listener's loop without a lock. The flushes below make sure that work is
    // finished before the test reads them.
    std::vector<std::shared_ptr<PushNotification>> received;
    std::vector<std::thread::id> threads;
    (void)listener->add_PushNotifReceived([&](std::shared_ptr<PushNotification> notif) {
        received.push_back(std::move(notif));
        threads.push_back(std::this_thread::get_id());
    });
    listener->OnPushNotifReceived(PushNotification::FromJson(R"({"type": "SMS"})"));
    // Must come before the switch is turned off, or the first notification might still be queued
    // and be dropped along with the second.
    Flush(*loop);
    listener->SetIsInvocable(false);
    listener->OnPushNotifReceived(PushNotification::FromJson(R"({"type": "App"})"));
    Flush(*loop);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0]->get_Type(), "SMS");
    // A title missing from the JSON reads as an empty string.
    EXPECT_EQ(received[0]->get_Title(), "");
    EXPECT_EQ(threads[0], LinkdeckPwa::Testing::ThreadOf(*loop));
}

}  // namespace
