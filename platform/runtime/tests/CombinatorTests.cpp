/*
 * Checks how tasks are combined and moved between threads: waiting for all or for the first of
 * several, running work on the pool, and hopping to another context. Completion sources let the
 * tests choose the order in which inputs finish, and ready-made tasks give outcomes that are known
 * at once. Failures are looked for where they should surface, which is sometimes the call itself
 * and sometimes Get on the resulting task.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestSupport.h"
#include "plat/TaskCombinators.h"

namespace plat {
namespace {

using namespace plat::testing;

TEST(WhenAll, GivesTheValuesInTaskOrder) {
    TaskCompletionSource<int> first;
    TaskCompletionSource<int> second;
    // The third input is already complete and the second finishes before the first, so completion
    // order is 3, 2, 1 while the result must be 1, 2, 3.
    auto all = WhenAll(std::vector<Task<int>>{first.GetTask(), second.GetTask(), FromResult(3)});
    second.SetResult(2);
    EXPECT_FALSE(all.IsCompleted());
    first.SetResult(1);
    EXPECT_EQ(all.Get(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(WhenAll(std::vector<Task<int>>{}).Get().empty());
}

TEST(WhenAll, OutcomeTable) {
    struct Case {
        const char* name;
        std::vector<Task<void>> tasks;
        TaskStatus expected;
    };
    std::vector<Case> cases;
    cases.push_back({"all succeed", {CompletedTask(), CompletedTask()}, TaskStatus::RanToCompletion});
    cases.push_back({"one canceled", {CompletedTask(), FromCanceled()}, TaskStatus::Canceled});
    // The canceled task stands first, so the faulted status cannot come from position. Among the
    // two failures, position does decide: IOException precedes FormatException.
    cases.push_back({"failure beats cancellation",
                     {FromCanceled(), FromException(IOException("io")),
                      FromException(FormatException("format"))},
                     TaskStatus::Faulted});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every input has finished beforehand, so the combined task must be complete on return,
        // without a wait.
        auto all = WhenAll(std::move(c.tasks));
        ASSERT_TRUE(all.IsCompleted());
        EXPECT_EQ(all.Status(), c.expected);
        if (c.expected == TaskStatus::Faulted) {
            EXPECT_THROW(all.Get(), IOException);  // the first failure in task order
        }
    }
}

TEST(WhenAll, ObservesEveryFailure) {
    // Get rethrows only one of the two failures. The inner block drops all tasks before the count
    // is read, so a report for the second failure made on their destruction would show up here.
    int unobserved = 0;
    EventRegistration<UnobservedTaskExceptionEventArgs&> subscription(
        UnobservedTaskException(), [&](auto&) { ++unobserved; });
    {
        auto all = WhenAll(FromException<int>(IOException()), FromException<int>(IOException()));
        EXPECT_THROW(all.Get(), IOException);
    }
    EXPECT_EQ(unobserved, 0);
}

TEST(WhenAll, HeterogeneousTasksAreWaitedFor) {
    TaskCompletionSource<std::string> text;
    // Mixes int, string and void tasks; the string task is the only pending one and alone holds
    // back completion.
    auto all = WhenAll(FromResult(1), text.GetTask(), CompletedTask());
    EXPECT_FALSE(all.IsCompleted());
    text.SetResult("done");
    EXPECT_TRUE(all.IsCompletedSuccessfully());
}

TEST(WhenAny, CompletesWithTheFirstWhateverItsOutcome) {
    TaskCompletionSource<int> slow;
    TaskCompletionSource<int> failing;
    auto any = WhenAny(std::vector<Task<int>>{slow.GetTask(), failing.GetTask()});
    EXPECT_FALSE(any.IsCompleted());
    // A failed input still makes WhenAny succeed, because its value is the finished task itself.
    // The exception appears only when that inner task is read.
    failing.SetException(TimeoutException());
    ASSERT_TRUE(any.IsCompletedSuccessfully());
    EXPECT_TRUE(any.Get() == failing.GetTask());
    EXPECT_THROW((void)any.Get().Get(), TimeoutException);
    slow.SetResult(1);

    // Both inputs are complete now, so the earlier one in the list is chosen, although it finished
    // later.
    auto already = WhenAny(std::vector<Task<int>>{slow.GetTask(), failing.GetTask()});
    EXPECT_TRUE(already.Get() == slow.GetTask());
    // An empty list could never complete; it is refused by the call itself, not through a returned
    // task.
    EXPECT_THROW((void)WhenAny(std::vector<Task<int>>{}), ArgumentException);
}

TEST(Run, RunsOnThePoolAndUnwrapsTasks) {
    // The qualification is needed: inside a test body, plain Run would find the member of
    // testing::Test first.
    auto on_pool = plat::Run([] { return ThreadPool::Default()->HasThreadAccess(); });
    ASSERT_TRUE(on_pool.WaitFor(kDeadline));
    EXPECT_TRUE(on_pool.Get());
    EXPECT_FALSE(ThreadPool::Default()->HasThreadAccess());

    auto unwrapped = plat::Run([]() -> Task<int> { co_return 7; });
    // A function that returns a task gives Task<int>, not Task<Task<int>>, so callers wait once
    // for the inner result.
    static_assert(std::is_same_v<decltype(unwrapped), Task<int>>);
    ASSERT_TRUE(unwrapped.WaitFor(kDeadline));
    EXPECT_EQ(unwrapped.Get(), 7);

    auto failing = plat::Run([] { throw NotImplementedException(); });
    ASSERT_TRUE(failing.WaitFor(kDeadline));
    EXPECT_THROW(failing.Get(), NotImplementedException);
}

TEST(SwitchTo, RefusedHopFailsAtTheAwait) {
    auto loop = EventLoop::Start("closed");
    auto context = loop->Context();
    // Waiting for the shutdown makes sure the context is closed before the hop is tried. The
    // context pointer was taken earlier and is used after the loop has ended.
    ASSERT_TRUE(loop->ShutdownGracefully().WaitFor(kDeadline));
    // The lambda captures nothing and takes its target by value, so the coroutine does not depend
    // on the temporary lambda object, which is gone after this statement.
    auto hop = [](std::shared_ptr<SyncContext> target) -> Task<void> {
        co_await SwitchTo(std::move(target));
    }(context);
    EXPECT_THROW(hop.Get(), ObjectDisposedException);
}

}  // namespace
}  // namespace plat
