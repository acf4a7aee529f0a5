/*
 * These tests drive the helpers that post, lock and dispatch work, and the conditional calls of
 * DelegateExtensions. The fixture makes a DirectDispatcher the process's main dispatcher, so
 * main-thread work runs on whichever thread posts it, and restores the former one afterwards.
 * Order is controlled by hand: a ManualLoop runs its posts only when drained, a held lock keeps
 * work waiting, and completion sources stop work halfway. Failures are then looked for in the
 * returned tasks and in the recorded log lines.
 */
#include "Common/Threading/ThreadUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "Common/Threading/DispatcherUtils.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Threading {
namespace {

using Testing::Await;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Testing::ScopedRecordingLogger;
using ::testing::StartsWith;
using UiCommon::level_enum;

// Keeps what is posted to it, to run when the test says; thread access is set by the test.
class HeldDispatcher final : public IDispatcher {
public:
    bool access = false;
    std::vector<AsyncAction> held;

    [[nodiscard]] bool HasThreadAccess() const override { return access; }

protected:
    // Wraps the synchronous work as an async action so that both kinds share one list. The
    // completed task says only that the post was accepted; the work has not run.
    plat::Task<void> DoInvoke(Action work) override {
        held.emplace_back([work] {
            work();
            return plat::CompletedTask();
        });
        return plat::CompletedTask();
    }
    plat::Task<void> DoInvokeTask(AsyncAction work) override {
        held.push_back(std::move(work));
        return plat::CompletedTask();
    }
};

class ThreadUtilsTest : public ::testing::Test {
protected:
    // The old dispatcher is read in the initialiser, before the body replaces it; the other way
    // round, the destructor would restore the replacement.
    ThreadUtilsTest() : _previous(MainThreadDispatcher::Dispatcher()) {
        MainThreadDispatcher::SetDispatcher(std::make_shared<DirectDispatcher>());
    }
    ~ThreadUtilsTest() override { MainThreadDispatcher::SetDispatcher(_previous); }

    [[nodiscard]] std::vector<Testing::LoggedLine> LinesTagged(const std::string& tag) const {
        std::vector<Testing::LoggedLine> lines;
        for (const auto& line : log->Lines()) {
            if (line.tag == tag) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    ScopedRecordingLogger log;
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();

private:
    std::shared_ptr<IDispatcher> _previous;
};

TEST_F(ThreadUtilsTest, PostCatchLogLogsAFailureAndPassesNothingOn) {
    DirectDispatcher direct;
    // The direct dispatcher runs this at once, while the two loop posts wait for RunUntilIdle,
    // which fixes the order of the log lines as a, b, c.
    const auto posted = ThreadUtils::PostCatchLog(direct, [] { throw std::runtime_error("a"); });
    ThreadUtils::PostCatchLog(loop, [] { throw plat::IOException("b"); });
    ThreadUtils::PostCatchLog(loop, []() -> plat::Task<void> {
        co_await plat::CompletedTask();
        throw plat::FormatException("c");
    });
    // Two posts, two callbacks: the coroutine awaits a task that is already finished, so it queues
    // no further step.
    EXPECT_EQ(loop->RunUntilIdle(), 2U);

    // The failure was caught inside the posted work, so the dispatcher saw it succeed.
    EXPECT_TRUE(posted.IsCompletedSuccessfully());
    EXPECT_THAT(LinesTagged("Threading.ThreadUtils"),
                ElementsAre(Testing::Line(level_enum::debug, "Threading.ThreadUtils",
                                          "PostCatchLog() failed calling method: "
                                          "std::runtime_error - a HResult=-2146233088\n"),
                            Testing::Line(level_enum::debug, "Threading.ThreadUtils",
                                          "PostCatchLog() failed calling method: "
                                          "System.IO.IOException - b HResult=-2146232800\n"),
                            Testing::Line(level_enum::debug, "Threading.ThreadUtils",
                                          "PostCatchLog() failed calling method: "
                                          "System.FormatException - c HResult=-2146233033\n")));
}

TEST_F(ThreadUtilsTest, PostOrRunRunsInlineWithoutAContextAndPostsWithOne) {
    int runs = 0;
    ThreadUtils::PostOrRun(nullptr, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // Without a context there is no catch in between, so the exception reaches the caller
    // directly.
    EXPECT_THROW(ThreadUtils::PostOrRun(nullptr, [] { throw std::runtime_error("inline"); }),
                 std::runtime_error);

    ThreadUtils::PostOrRun(loop, [&] { ++runs; });
    // Still 1: the post only queued the work, which runs when the loop is drained below.
    EXPECT_EQ(runs, 1);
    loop->RunUntilIdle();
    EXPECT_EQ(runs, 2);
}

TEST_F(ThreadUtilsTest, RunSafeTaskOnMainThreadLogsAFailureOnceUnderTheCallersTag) {
    Tasks::AsyncLock alock;
    const auto failing = [] {
        return plat::FromException(plat::IOException("disk gone"));
    };

    // The last argument decides whether the failure also comes back through the returned task; it
    // is logged in both cases. The two runs share one lock, so the second gets its turn only if
    // the first let go after failing.
    const auto quiet = ThreadUtils::RunSafeTaskOnMainThread(alock, failing, "Caller.Tag", false);
    const auto loud = ThreadUtils::RunSafeTaskOnMainThread(alock, failing, "Caller.Tag", true);

    EXPECT_NO_THROW(Await(quiet));
    EXPECT_THROW(Await(loud), plat::IOException);
    const auto errors = LinesTagged("Caller.Tag");
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_EQ(errors[0].level, level_enum::err);
    EXPECT_THAT(errors[0].line,
                StartsWith("RunSafeTaskOnMainThread() System.IO.IOException - disk gone"));
    EXPECT_TRUE(alock.LockAsync().AsTask().IsCompleted()) << "the lock was released";
}

TEST_F(ThreadUtilsTest, RunSafeTaskOnMainThreadRunsTheWorkUnderTheLock) {
    Tasks::AsyncLock alock;
    // The test holds the lock itself, so the run below has to queue although the main dispatcher
    // would execute its work inline.
    const auto holder = Await(alock.LockAsync().AsTask());
    plat::TaskCompletionSource<void> started;
    plat::TaskCompletionSource<void> gate;
    const auto work = [&]() -> plat::Task<void> {
        started.SetResult();
        co_await gate.GetTask();
    };

    const auto running = ThreadUtils::RunSafeTaskOnMainThread(alock, work, "Caller.Tag", true);
    EXPECT_FALSE(started.GetTask().IsCompleted());
    holder->Dispose();  // the grant resumes the work on the pool
    // Awaited instead of checked, since the work starts on another thread. It then stops at the
    // gate, so the run must still be pending: its task follows the work to the end.
    Await(started.GetTask());
    EXPECT_FALSE(running.IsCompleted());
    gate.SetResult();

    EXPECT_NO_THROW(Await(running));
}

TEST_F(ThreadUtilsTest, RunSafeTaskOnMainThreadCompletesWhenTheWorkNeverRuns) {
    Tasks::AsyncLock alock;
    const auto holder = Await(alock.LockAsync().AsTask());
    const auto never = [] {
        return plat::CompletedTask();
    };
    const auto quiet = ThreadUtils::RunSafeTaskOnMainThread(alock, never, "Caller.Tag", false);
    const auto loud = ThreadUtils::RunSafeTaskOnMainThread(alock, never, "Caller.Tag", true);

    // Both runs are still waiting for the lock, and this cancels their waits. The quiet one
    // completes normally, the loud one throws TaskCanceledException.
    alock.CancelAll();

    EXPECT_NO_THROW(Await(quiet));
    EXPECT_THROW(Await(loud), plat::TaskCanceledException);

    MainThreadDispatcher::SetDispatcher(nullptr);
    // The lock is still held here, so with no dispatcher the call has to finish without waiting
    // for its release. Neither this nor a cancelled wait counts as a failure to log.
    EXPECT_NO_THROW(Await(ThreadUtils::RunSafeTaskOnMainThread(alock, never, "Caller.Tag", false)));
    EXPECT_THAT(LinesTagged("Caller.Tag"), IsEmpty());
    holder->Dispose();
}

TEST_F(ThreadUtilsTest, DispatchSafelyRunsInlineOnlyOnTheDispatchersThread) {
    HeldDispatcher dispatcher;
    plat::TaskCompletionSource<void> gate;
    int started = 0;
    const auto work = [&]() -> plat::Task<void> {
        ++started;
        co_await gate.GetTask();
    };

    dispatcher.access = true;
    const auto inlineRun = DispatcherUtils::DispatchSafely(dispatcher, work);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(dispatcher.held.empty());
    // The returned task is tied to the work, which is stopped at the gate; a held post would have
    // returned a finished one.
    EXPECT_FALSE(inlineRun.IsCompleted()) << "the work's own completion";

    dispatcher.access = false;
    (void)DispatcherUtils::DispatchSafely(dispatcher, work);
    // Unchanged, because without thread access the work goes into the held list, and this test
    // never runs it.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(dispatcher.held.size(), 1U);

    gate.SetResult();
    EXPECT_TRUE(inlineRun.IsCompletedSuccessfully());
}

TEST(DelegateExtensionsTest, InvokesOnlyWhileTheTargetIsInvocable) {
    CommonComponent::Subscribable target;
    std::vector<int> received;
    // The handler records the value and the event's subscriber its negative, so the list shows
    // which of them ran.
    const std::function<void(int)> handler = [&](int value) {
        received.push_back(value);
    };
    plat::Event<int> event;
    const auto token = event.Add([&](int value) { received.push_back(-value); });

    Delegates::DelegateExtensions::InvokeConditionally(handler, target, 1);
    target.SetIsInvocable(false);
    Delegates::DelegateExtensions::InvokeConditionally(handler, target, 2);
    Delegates::DelegateExtensions::InvokeConditionally(event, target, 2);
    target.SetIsInvocable(true);
    Delegates::DelegateExtensions::InvokeConditionally(event, target, 3);
    Delegates::DelegateExtensions::InvokeConditionally(std::function<void(int)>{}, target, 4);

    // 1 arrives through the handler, both 2s are dropped while the target is not invocable, 3
    // arrives through the event as -3, and the empty function given 4 is skipped instead of
    // throwing std::bad_function_call.
    EXPECT_THAT(received, ElementsAre(1, -3));
    // Only the call is conditional: what a handler throws still reaches the caller.
    EXPECT_THROW(Delegates::DelegateExtensions::InvokeConditionally(
                     [](int) { throw std::runtime_error("handler"); }, target, 5),
                 std::runtime_error);
    event.Remove(token);
}

}  // namespace
}  // namespace Brindlewave::Threading
