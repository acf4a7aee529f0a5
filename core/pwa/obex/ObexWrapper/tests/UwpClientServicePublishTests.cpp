/*
 * Publishes a service record through a background task on an in-memory platform and checks the
 * registration, the replacement of a running task, the bounded wait for a task to end, and the
 * failures. The fixture's activation handler plays the system's part: a fired trigger creates an
 * SdpAdvertiseTask, runs it and hands its instance to the test. Time comes from a clock that the
 * test moves by hand, and steps that return nothing are checked through the recorded log.
 */
#include <gtest/gtest.h>

#include "ObexWrapper/BackgroundTasks/SdpAdvertiseTask.h"
#include "ObexWrapper/UwpClientServicePublish.h"
#include "ObexWrapper/Utils.h"
#include "ObexWrapperTestSupport.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/bluetooth/RfcommConnectionTrigger.h"

namespace ObexWrapper::Testing {
namespace {

using Brindlewave::UiCommon::level_enum;
using plat::appmodel::BackgroundTaskPlatform;

const Bytes kRecord{0x35, 0x03, 0x19, 0x11, 0x32};

class PublishTest : public ::testing::Test {
public:
    PublishTest() {
        platform->SetActivationHandler(
            [this](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
                auto task = BackgroundTasks::SdpAdvertiseTask::Create();
                // Run comes before the result is set, so a test that has awaited started sees the
                // instance after Run returned and can count its deferrals.
                task->Run(instance);
                (void)started.TrySetResult(instance);
            });
    }

    plat::Task<bool> Publish(std::optional<Bytes> sdp) {
        return UwpClientServicePublish::Publish(std::move(sdp), 0x1132, platform, clock);
    }
    [[nodiscard]] int Lines(level_enum level, std::string_view text) const {
        return ObexLib::Testing::CountLines(*log, level, text);
    }

    std::shared_ptr<BackgroundTaskPlatform> platform = BackgroundTaskPlatform::CreateInMemory();
    std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
    plat::TaskCompletionSource<std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>> started;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(PublishTest, RegistersOneTaskWithTheEntryPointAndTheServiceRecord) {
    ASSERT_TRUE(Await(Publish(kRecord)));
    // Publish looks for an earlier task of this name before it registers, so the first publish
    // logs one miss.
    EXPECT_EQ(Lines(level_enum::debug, "unregister task was not found: ClientSdpAdvertiseTask"), 1);
    const auto tasks = platform->AllTasks();
    ASSERT_EQ(tasks.size(), 1U);
    EXPECT_EQ(tasks[0]->Name(), "ClientSdpAdvertiseTask");
    EXPECT_EQ(platform->EntryPointOf("ClientSdpAdvertiseTask"),
              std::optional<std::string>("ObexWrapper.BackgroundTasks.SdpAdvertiseTask"));
    const auto fields = platform->DescribedTriggerFields("ClientSdpAdvertiseTask");
    ASSERT_TRUE(fields.has_value());
    // The expected trigger is built separately from the published one, so a wrong service id or
    // record shows up as a difference in the fields.
    plat::bluetooth::RfcommConnectionTrigger expected;
    expected.InboundConnection().LocalServiceId =
        plat::bluetooth::RfcommServiceId::FromShortId(0x1132);
    expected.InboundConnection().SdpRecord = kRecord;
    EXPECT_EQ(*fields, expected.Fields());
}

TEST_F(PublishTest, ASecondPublishEndsTheRunningTaskFirstAndTheTaskHoldsOnUntilCanceled) {
    ASSERT_TRUE(Await(Publish(kRecord)));
    EXPECT_EQ(platform->FireDescribedTrigger(plat::bluetooth::RfcommConnectionTrigger::kKindName,
                                             nullptr),
              1U);
    const auto instance = Await(started.GetTask());
    // The open deferral is what keeps the task running after Run has returned, which gives the
    // second publish something to end.
    EXPECT_EQ(platform->PendingDeferrals(instance->InstanceId()), 1U);

    ASSERT_TRUE(Await(Publish(kRecord)));
    EXPECT_EQ(Lines(level_enum::debug, "unregister task completed: ClientSdpAdvertiseTask"), 1);
    EXPECT_EQ(Lines(level_enum::debug,
                    "after waiting for task to endClientSdpAdvertiseTask finished: True"),
              2);  // the first publish found nothing to wait for
    EXPECT_EQ(platform->AllTasks().size(), 1U);
}

TEST_F(PublishTest, AWaitForATaskThatDoesNotEndGivesUpAfterOneSecond) {
    ASSERT_TRUE(Await(Publish(kRecord)));
    // Registered but not running: unregistering raises no Completed.
    const auto timers = clock->Created();
    auto waiting = Utils::UnregisterTaskWait("ClientSdpAdvertiseTask", platform, clock);
    // The timer must exist before time moves, or the wait would start its second from the later
    // instant. After 999 ms it is still pending; one more millisecond ends it with false.
    clock->WaitForTimers(timers + 1);
    clock->Advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(waiting.IsCompleted());
    clock->Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(Await(waiting));
    // Giving up the wait does not bring the registration back.
    EXPECT_TRUE(platform->AllTasks().empty());
}

TEST_F(PublishTest, ARefusedOrFailedRegistrationOrAMissingRecordAnswersFalse) {
    struct Case {
        const char* name;
        std::function<void(BackgroundTaskPlatform&)> arrange;
        std::optional<Bytes> sdp;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"refused", [](auto& p) { p.RefuseNextRegister(); }, kRecord, "declined"},
        {"failed", [](auto& p) { p.FailNextRegister(static_cast<std::int32_t>(0x80004005)); },
         kRecord, "could not be registered"},
        {"no record", [](auto&) {}, std::nullopt, "(Parameter 'source')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*platform);
        EXPECT_FALSE(Await(Publish(c.sdp)));
        // The log is kept across the cases. Each reason belongs to one case and is counted once,
        // while the shared line checked after the loop reaches 3.
        EXPECT_EQ(Lines(level_enum::err, c.reason), 1);
        EXPECT_TRUE(platform->AllTasks().empty());
    }
    EXPECT_EQ(Lines(level_enum::err, "Background task for service publishing not registered. "), 3);
}

}  // namespace
}  // namespace ObexWrapper::Testing
