/*
 * Checks that BackgroundTaskKeeper holds a background task open through one deferral and completes
 * it once, however the release comes about. A fake task instance counts deferrals taken and
 * completed and raises the cancellation. Keep() takes the deferral, and Release(), a cancellation
 * or a newer instance gives it up. Subscribers to the release each get a share in a common
 * deferral object, and the task ends when the last share is completed or one of them disposes it.
 * Two tests race these paths on separate threads.
 */
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "plat/Exception.h"

namespace Brindlewave::Background {
namespace {

using namespace std::chrono_literals;
using plat::appmodel::BackgroundTaskCancellationReason;
using UiCommon::level_enum;

// Long enough for a slow machine, yet a release that doesn't finish fails the test instead of
// hanging it.
constexpr auto kDeadline = 20s;

void Await(const plat::Task<void>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the release did not run in time");
    }
    // Rethrows an exception stored in the task, so a failed release fails the test too.
    task.Get();
}

// A task instance whose deferrals the test inspects and whose cancellation it raises.
class FakeTaskInstance final : public plat::appmodel::IBackgroundTaskInstance {
public:
    plat::Guid InstanceId() const override { return id_; }
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> Task() const override {
        return nullptr;
    }
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> TriggerDetails()
        const override {
        return nullptr;
    }
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> GetDeferral() override {
        ++deferrals_taken;
        // The callback holds a plain pointer to this instance, so the instance must outlive the
        // deferrals it hands out.
        return std::make_shared<plat::appmodel::BackgroundTaskDeferral>(
            [this] { ++deferrals_completed; });
    }
    CanceledEvent& Canceled() override { return canceled_; }

    // The tests read the counters right after this call, so the keeper's handler has to finish its
    // release before Cancel returns.
    void Cancel(BackgroundTaskCancellationReason reason) { canceled_.Raise(*this, reason); }

    // Atomic because the race test below lets two threads reach the instance at once.
    std::atomic<int> deferrals_taken{0};
    std::atomic<int> deferrals_completed{0};

private:
    plat::Guid id_ = plat::Guid::NewGuid();
    CanceledEvent canceled_;
};

class BackgroundTaskKeeperTest : public ::testing::Test {
protected:
    [[nodiscard]] std::vector<std::string> Lines() const { return log_->Texts(); }
    [[nodiscard]] bool Logged(level_enum level, const std::string& line) const {
        for (const auto& logged : log_->Lines()) {
            // Compares the whole line, not a part of it. That keeps "completing deferral1", logged
            // without subscribers, apart from "completing deferral", logged when the shares are
            // used up.
            if (logged.level == level && logged.line == line) {
                return true;
            }
        }
        return false;
    }

    Testing::ScopedRecordingLogger log_;
    std::shared_ptr<BackgroundTaskKeeper> keeper_ = std::make_shared<BackgroundTaskKeeper>();
    std::shared_ptr<FakeTaskInstance> task_ = std::make_shared<FakeTaskInstance>();
};

TEST_F(BackgroundTaskKeeperTest, WithoutSubscribersReleaseCompletesTheDeferralAtOnce) {
    Await(keeper_->Release());  // nothing held: nothing happens
    keeper_->Keep(task_);
    EXPECT_EQ(task_->deferrals_taken, 1);
    Await(keeper_->Release());
    EXPECT_EQ(task_->deferrals_completed, 1);
    EXPECT_TRUE(Logged(level_enum::debug, "CompleteBackgroundTask() completing deferral1"));
    // The first release let go of the instance, so this one finds nothing held and the count stays
    // at 1.
    Await(keeper_->Release());
    EXPECT_EQ(task_->deferrals_completed, 1);
}

TEST_F(BackgroundTaskKeeperTest, ThreeSubscribersEachCompleteTheirShareOneHandsItsOn) {
    std::vector<std::shared_ptr<BackgroundTaskKeeperDeferral>> shares;
    std::mutex mutex;
    // Three subscriptions give the shared object a count of 3 when the release starts.
    for (int i = 0; i < 3; ++i) {
        (void)keeper_->ReleasingTask([&](std::shared_ptr<BackgroundTaskKeeperDeferral> share) {
            std::lock_guard lock(mutex);
            shares.push_back(std::move(share));
        });
    }
    keeper_->Keep(task_);
    Await(keeper_->Release());
    ASSERT_EQ(shares.size(), 3U);
    EXPECT_EQ(shares[0], shares[2]) << "one shared object";
    // Raises the count from 3 to 4. The three Complete() calls that follow bring it to 1, so the
    // task is still held, and the fourth brings it to 0 and completes the deferral.
    shares[2]->AddRef();  // the third hands its share on to one more party
    shares[0]->Complete();
    shares[1]->Complete();
    shares[2]->Complete();
    EXPECT_EQ(task_->deferrals_completed, 0);
    shares[2]->Complete();
    EXPECT_EQ(task_->deferrals_completed, 1);
    shares[0]->Complete();  // a stray extra call does nothing
    EXPECT_EQ(task_->deferrals_completed, 1);
    for (const char* line :
         {"CompleteBackgroundTask() notifying 1", "CompleteBackgroundTask() notifying 2",
          "CompleteBackgroundTask() notifying 3", "CompleteBackgroundTask() completing deferral"}) {
        EXPECT_TRUE(Logged(level_enum::debug, line)) << line;
    }
}

// Dispose ends the task although the other two shares are still open. The three later Complete()
// calls would be enough to use up the count by themselves, yet must not complete the deferral a
// second time.
TEST_F(BackgroundTaskKeeperTest, DisposeByOneSubscriberEndsTheTaskAtOnce) {
    std::shared_ptr<BackgroundTaskKeeperDeferral> kept;
    (void)keeper_->ReleasingTask([&](auto share) { kept = share; });
    (void)keeper_->ReleasingTask([](auto share) { share->Dispose(); });
    (void)keeper_->ReleasingTask([](auto) {});
    keeper_->Keep(task_);
    Await(keeper_->Release());
    EXPECT_EQ(task_->deferrals_completed, 1);
    kept->Complete();
    kept->Complete();
    kept->Complete();
    EXPECT_EQ(task_->deferrals_completed, 1);
}

TEST_F(BackgroundTaskKeeperTest, ThrowingSubscriberIsLoggedAndTheOthersStillDecide) {
    std::shared_ptr<BackgroundTaskKeeperDeferral> second;
    const auto failing = keeper_->ReleasingTask([](auto) { throw plat::IOException("pipe gone"); });
    (void)keeper_->ReleasingTask([&](auto share) { second = share; });
    keeper_->Keep(task_);
    Await(keeper_->Release());
    ASSERT_NE(second, nullptr);
    // Two shares were given out. The subscriber that threw will not complete its own, so the
    // keeper has to account for it, but the other share must still hold the task open.
    EXPECT_EQ(task_->deferrals_completed, 0);
    // A single Complete() is enough here; if the failed subscriber's share were left open, the
    // task would stay held.
    second->Complete();
    EXPECT_EQ(task_->deferrals_completed, 1);
    EXPECT_TRUE(Logged(level_enum::warn,
                       "CompleteBackgroundTask() subscriber failed, "
                       "ex=System.IO.IOException - pipe gone HResult=-2146232800"));
    keeper_->ReleasingTask(failing);
}

TEST_F(BackgroundTaskKeeperTest, KeepingTheSameInstanceTwiceIsIgnored) {
    keeper_->Keep(task_);
    keeper_->Keep(task_);
    // The second Keep() must take no further deferral and add no further Canceled handler. An
    // extra deferral would need its own completion, and an extra handler would react twice to one
    // cancellation.
    EXPECT_EQ(task_->deferrals_taken, 1);
    EXPECT_TRUE(Logged(level_enum::warn, "Keep() already holding this task"));
    EXPECT_EQ(task_->Canceled().HandlerCount(), 1U);
}

TEST_F(BackgroundTaskKeeperTest, CancellationLogsTheReasonAndReleases) {
    std::atomic<int> notified{0};
    (void)keeper_->ReleasingTask([&](auto share) {
        ++notified;
        share->Complete();
    });
    keeper_->Keep(task_);
    // No Release() is called or awaited here: the cancellation itself notifies the subscriber and
    // completes the deferral.
    task_->Cancel(BackgroundTaskCancellationReason::Abort);
    EXPECT_TRUE(Logged(level_enum::debug, "OnTaskCanceled() reason=Abort"));
    EXPECT_EQ(task_->deferrals_completed, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(task_->Canceled().HandlerCount(), 0U) << "a released instance is not listened to";
    // A release after the cancellation finds nothing left to complete.
    Await(keeper_->Release());
    EXPECT_EQ(task_->deferrals_completed, 1);
}

TEST_F(BackgroundTaskKeeperTest, NewInstanceReleasesTheOldFirstAndIgnoresItsLateCancellation) {
    auto next = std::make_shared<FakeTaskInstance>();
    std::vector<std::string> seen;
    (void)keeper_->ReleasingTask([&](auto share) {
        // Reads the new instance's counter at the moment the old one is released, which records
        // the order of the two steps.
        seen.push_back("released old, new deferral taken=" + std::to_string(next->deferrals_taken));
        share->Complete();
    });
    keeper_->Keep(task_);
    keeper_->Keep(next);
    EXPECT_TRUE(Logged(level_enum::warn, "Keep() releasing previous task"));
    EXPECT_EQ(task_->deferrals_completed, 1);
    // A count of 1 shows that the new instance's deferral was taken before the old one was
    // released; the other order would have recorded 0. The check has to stand before next is
    // canceled, as that release adds another entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"released old, new deferral taken=1"}));

    // The keeper now holds next, so a late cancellation of the old instance must not end it.
    task_->Cancel(BackgroundTaskCancellationReason::Terminating);
    EXPECT_EQ(next->deferrals_completed, 0) << "the old instance's cancellation ends nothing";
    next->Cancel(BackgroundTaskCancellationReason::IdleTask);
    EXPECT_EQ(next->deferrals_completed, 1);
    EXPECT_TRUE(Logged(level_enum::debug, "OnTaskCanceled() reason=IdleTask"));
}

TEST(BackgroundTaskKeeperRaceTest, ReleaseRacingACancellationCompletesOnce) {
    Testing::ScopedRecordingLogger log;
    // One round may happen to run the two threads one after the other, so the race is repeated
    // with fresh objects.
    for (int round = 0; round < 50; ++round) {
        auto keeper = std::make_shared<BackgroundTaskKeeper>();
        auto task = std::make_shared<FakeTaskInstance>();
        std::atomic<int> notified{0};
        (void)keeper->ReleasingTask([&](auto share) {
            ++notified;
            share->Complete();
        });
        keeper->Keep(task);
        // Both threads wait here for each other, so that Release() and Cancel() start as close
        // together as possible.
        std::latch start(2);
        {
            // The jthreads join at the end of this block, so the counters are read after both
            // paths have finished.
            std::jthread releasing([&] {
                start.arrive_and_wait();
                Await(keeper->Release());
            });
            std::jthread canceling([&] {
                start.arrive_and_wait();
                task->Cancel(BackgroundTaskCancellationReason::Abort);
            });
        }
        // Whichever thread comes first does the release and the other finds it done, so both
        // counts are exactly 1.
        ASSERT_EQ(task->deferrals_completed, 1) << "round " << round;
        ASSERT_EQ(notified, 1) << "round " << round;
    }
}

TEST(BackgroundTaskKeeperDeferralTest, CompleteAndDisposeRacingRunTheHandlerOnce) {
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> ran{0};
        // With a single share, Complete() would run the handler by itself, and so would Dispose().
        // Each thread could therefore run it, and exactly one may.
        BackgroundTaskKeeperDeferral deferral([&] { ++ran; }, 1);
        std::latch start(2);
        {
            std::jthread completing([&] {
                start.arrive_and_wait();
                deferral.Complete();
            });
            std::jthread disposing([&] {
                start.arrive_and_wait();
                deferral.Dispose();
            });
        }
        ASSERT_EQ(ran, 1) << "round " << round;
    }
}

}  // namespace
}  // namespace Brindlewave::Background

#include "plat/ioc/Container.h"

namespace Brindlewave::Background {
namespace {

// A transient registration gives each Resolve a separate keeper, so two users don't replace each
// other's task. The keeper is then used for a full Keep and Release, which shows that it works as
// resolved, with no further setup.
TEST(BackgroundTaskKeeperContainerTest, EachResolutionOfTheTransientKeeperIsANewWorkingKeeper) {
    plat::ioc::Container container;
    container.Register(plat::ioc::Component<BackgroundTaskKeeper>().LifestyleTransient());
    const auto first = container.Resolve<BackgroundTaskKeeper>();
    EXPECT_NE(first, container.Resolve<BackgroundTaskKeeper>());
    auto task = std::make_shared<FakeTaskInstance>();
    first->Keep(task);
    Await(first->Release());
    EXPECT_EQ(task->deferrals_completed, 1);
}

}  // namespace
}  // namespace Brindlewave::Background
