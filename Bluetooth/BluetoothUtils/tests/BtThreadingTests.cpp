/*
 * Checks the static functions that post work to the Bluetooth thread: results, failures and
 * cancellations arrive through the returned task, and a failure nobody can await is logged and
 * reported. The dispatcher in use is shared by the whole process, so tests install their own
 * through a scoped object. The later tests cover which dispatcher is used before, during and after
 * the allocation of a dedicated one, and what becomes of posts once it has quit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"
#include "plat/ui/CoreDispatcher.h"

namespace Brindlewave::Bluetooth::Threading {
namespace {

using namespace std::chrono_literals;
using Brindlewave::Threading::DedicatedDispatcher;
using Brindlewave::Threading::DirectDispatcher;
using Brindlewave::Threading::IDispatcher;

// Reached only when a post hangs, so a deadlock ends as a failed test.
constexpr auto kDeadline = 30s;

// Blocks the calling thread. Called on the Bluetooth thread, it would hold up the very work it
// waits for.
template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the post did not complete in time");
    }
    return task.Get();
}

// The parameters are taken by value because a coroutine copies them into its frame; the lambda
// that starts it may be gone by the time the body runs or resumes.
plat::Task<int> ReturnOnBluetoothThread(std::shared_ptr<IDispatcher> dispatcher,
                                        std::shared_ptr<std::atomic<bool>> onThread, int value) {
    onThread->store(dispatcher->HasThreadAccess());
    co_return value;
}

class BtThreadingTest : public ::testing::Test {
protected:
    std::shared_ptr<DedicatedDispatcher> dispatcher =
        std::make_shared<DedicatedDispatcher>("BtThreadingTest", true);
    // Declared after dispatcher, which has to be built before it can be installed.
    ScopedBtDispatcher installed{dispatcher};

    ~BtThreadingTest() override { (void)Await(dispatcher->Quit()); }

    // Posts a marker and waits for it: everything posted before has had its turn.
    void Flush() {
        EXPECT_EQ(Await(BtThreading::PostAsync<int>([] { return plat::FromResult(1); })), 1);
    }
};

TEST_F(BtThreadingTest, PostAsyncYieldsTheResultAndRunsOnTheBluetoothThread) {
    auto onThread = std::make_shared<std::atomic<bool>>(false);
    // The dispatcher is a member and cannot be captured by its name alone, hence the copy in d,
    // which also keeps it alive for the work.
    auto task = BtThreading::PostAsync<int>(
        [d = dispatcher, onThread] { return ReturnOnBluetoothThread(d, onThread, 7); });
    EXPECT_EQ(Await(task), 7);
    EXPECT_TRUE(onThread->load());
}

// Fails from a resumed coroutine, after the posted function has returned its task, and so takes
// another path than a throw on the first call.
plat::Task<int> FailAfter(plat::Task<void> signal) {
    co_await signal;
    throw plat::IOException("failed later");
}

TEST_F(BtThreadingTest, FailuresEndThePostAndTheNextPostStillRuns) {
    plat::TaskCompletionSource<void> later;
    struct Case {
        const char* name;
        BtWork<int> run;
        std::function<void()> release;
    };
    // Each release runs once the work is posted. In the first row there is nothing to release; in
    // the second the signal may be set before the await is reached, which then just finds it
    // complete.
    const std::vector<Case> cases{
        {"throws at once", []() -> plat::Task<int> { throw plat::IOException("failed at once"); },
         [] {
         }},
        {"fails later", [later] { return FailAfter(later.GetTask()); },
         [later] {
             later.SetResult();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = BtThreading::PostAsync<int>(c.run);
        c.release();
        EXPECT_THROW((void)Await(task), plat::IOException);
        // Proves that the failure did not stop the thread from taking further work.
        Flush();
    }
}

// A canceled task ends in OperationCanceledException both with a result type and without, and
// never in a default value.
TEST_F(BtThreadingTest, ACanceledFunctionEndsThePostWithTheCancellationError) {
    auto task = BtThreading::PostAsync<int>([] { return plat::FromCanceled<int>(); });
    EXPECT_THROW((void)Await(task), plat::OperationCanceledException);
    auto voidTask = BtThreading::PostAsync([] { return plat::FromCanceled<void>(); });
    EXPECT_THROW(Await(voidTask), plat::OperationCanceledException);
    Flush();
}

TEST_F(BtThreadingTest, PostOrRunAsyncRunsInlineOnTheBluetoothThreadAndQueuesElsewhere) {
    auto ranInline = std::make_shared<std::atomic<bool>>(false);
    auto outer = BtThreading::PostAsync<bool>([ranInline] {
        auto inner = BtThreading::PostOrRunAsync([ranInline] {
            ranInline->store(true);
            return plat::CompletedTask();
        });
        // Read before the inner post could have been queued behind this item.
        return plat::FromResult(ranInline->load() && inner.IsCompleted());
    });
    EXPECT_TRUE(Await(outer));

    // Called from the test's thread, the same function has to queue: had it run inline here,
    // onThread would stay false.
    auto onThread = std::make_shared<std::atomic<bool>>(false);
    auto queued = BtThreading::PostOrRunAsync<int>(
        [d = dispatcher, onThread] { return ReturnOnBluetoothThread(d, onThread, 3); });
    EXPECT_EQ(Await(queued), 3);
    EXPECT_TRUE(onThread->load());
}

// Post returns no task, so the log and the error reporter are the only places where its failure
// can show. The hook's count must stay at 0, since a failure that reached it would have been left
// unhandled.
TEST_F(BtThreadingTest, AFailingPostIsLoggedAndReportedAndTheProcessGoesOn) {
    // The log, the reporter and the hook are all in place before the post, because the failure may
    // occur at any moment after it.
    Testing::ScopedRecordingLogger log;
    auto reporting = std::make_shared<Testing::RecordingErrorReporting>();
    Testing::ScopedErrorReporter reporter(reporting);
    std::atomic<int> unhandled{0};
    plat::ScopedUnhandledExceptionHook hook([&unhandled](std::exception_ptr) { ++unhandled; });

    BtThreading::Post([]() -> plat::Task<void> { throw plat::IOException("bad phone data"); });
    // Stands in for the task that Post does not return: the marker runs behind the failing item.
    Flush();

    // Fatal on purpose, as front() on an empty list is undefined.
    ASSERT_EQ(reporting->Exceptions().size(), 1U);
    EXPECT_THROW(std::rethrow_exception(reporting->Exceptions().front()), plat::IOException);
    EXPECT_EQ(unhandled.load(), 0);
    const auto lines = log->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Testing::LoggedLine& line) {
        return line.level == UiCommon::level_enum::err &&
               line.line.find("System.IO.IOException - bad phone data") != std::string::npos;
    }));
}

TEST(BtThreadingAllocationTest, ASecondAllocationChangesNothing) {
    Testing::ScopedRecordingLogger log;
    // Gives the first allocation a dispatcher that is not a dedicated one, so there is something
    // to replace; the log lines below name it.
    ScopedBtDispatcher direct(std::make_shared<DirectDispatcher>());
    BtThreading::AllocateDedicatedDispatcher();
    const auto first = BtThreading::Dispatcher();
    // Must be fatal: the static cast on the next line relies on this type.
    ASSERT_NE(dynamic_cast<DedicatedDispatcher*>(first.get()), nullptr);
    EXPECT_EQ(std::static_pointer_cast<DedicatedDispatcher>(first)->Name(), "BtThreading");
    BtThreading::AllocateDedicatedDispatcher();
    EXPECT_EQ(BtThreading::Dispatcher(), first);

    const auto texts = log->Texts();
    const auto count = [&texts](const std::string& part) {
        return std::count_if(texts.begin(), texts.end(), [&part](const std::string& text) {
            return text.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(count("allocating dedicated dispatcher"), 1);
    // Both calls get past the lock, but only the first allocates. It finds the direct dispatcher
    // there and the second finds the dedicated one, which gives one line for each.
    EXPECT_EQ(count("inside lock, maing dispatcher is: "), 2);
    EXPECT_EQ(count("our dispatcher is:Brindlewave.Threading.DirectDispatcher"), 1);
    EXPECT_EQ(count("our dispatcher is:Brindlewave.Threading.DedicatedDispatcher"), 1);
}

// Here the main dispatcher is itself a DedicatedDispatcher, so its type alone would make it look
// like a finished allocation. Allocation has to compare it with the main dispatcher and make a
// separate one, or Bluetooth work would run on the main thread.
TEST(BtThreadingAllocationTest, TheMainDispatcherIsNeverTakenForTheBluetoothThread) {
    // The Bluetooth state outlives the process's statics and starts from the main dispatcher
    // of its first use: create it before this test's main dispatcher, so that one can end.
    (void)BtThreading::Dispatcher();
    auto main = std::make_shared<DedicatedDispatcher>("Main", true);
    const auto previousMain = Brindlewave::Threading::MainThreadDispatcher::Dispatcher();
    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(main);
    {
        // The inner scope takes main out of use for Bluetooth before the main dispatcher is put
        // back and quit.
        ScopedBtDispatcher sameAsMain(main);
        BtThreading::AllocateDedicatedDispatcher();
        EXPECT_NE(BtThreading::Dispatcher(), main);
        EXPECT_NE(dynamic_cast<DedicatedDispatcher*>(BtThreading::Dispatcher().get()), nullptr);
    }
    // Put back before the quit, so that later tests do not find a main dispatcher that no longer
    // takes work.
    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(previousMain);
    (void)Await(main->Quit());
}

TEST(BtThreadingBeforeAllocationTest, PostsRunOnTheDispatcherOfTheMomentOrInline) {
    {
        ScopedBtDispatcher direct(std::make_shared<DirectDispatcher>());
        // Capturing a local by reference works because the direct dispatcher runs the work before
        // PostAsync returns.
        bool ran = false;
        auto task = BtThreading::PostAsync([&ran] {
            ran = true;
            return plat::CompletedTask();
        });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_TRUE(BtThreading::WaitForIdle().IsCompleted());
    }
    {
        ScopedBtDispatcher none(nullptr);
        auto task = BtThreading::PostAsync<int>([] { return plat::FromResult(5); });
        // Read without waiting: with no dispatcher installed the work has already run inline.
        EXPECT_EQ(task.Get(), 5);
    }
    {
        auto loop = plat::ManualLoop::Create();
        ScopedBtDispatcher ui(std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
            std::make_shared<plat::ui::CoreDispatcher>(loop)));
        auto task = BtThreading::PostAsync<int>([] { return plat::FromResult(6); });
        EXPECT_FALSE(task.IsCompleted());
        // Complete although the post above is still queued, so on a UI dispatcher this task says
        // nothing about pending posts. The work runs when the loop does.
        EXPECT_TRUE(BtThreading::WaitForIdle().IsCompleted());
        loop->RunUntilIdle();
        EXPECT_EQ(task.Get(), 6);
    }
}

TEST(BtThreadingShutdownTest, PostsToAQuitDispatcherFailAsDisposed) {
    auto dispatcher = std::make_shared<DedicatedDispatcher>("Quit", true);
    ScopedBtDispatcher installed(dispatcher);
    (void)Await(dispatcher->Quit());
    // The call itself does not throw; the refusal comes back as a failed task, so a caller that
    // never awaits it will not notice.
    auto task = BtThreading::PostAsync<int>([] { return plat::FromResult(1); });
    EXPECT_THROW((void)Await(task), plat::ObjectDisposedException);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Threading
