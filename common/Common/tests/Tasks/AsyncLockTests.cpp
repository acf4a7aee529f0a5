/*
 * Exercises an awaitable lock: how it grants, queues, hands over, cancels and releases, and how it
 * runs work while held. Most tests share a fixture that pairs a fresh lock with a recording
 * logger, and they read the logged lines as a trace of the path a request took. A request yields a
 * task, the finished task yields a grant, and disposing that grant either frees the lock or
 * completes the next waiter's task. Waits without a synchronization context are checked straight
 * after the releasing call. The last two tests use real threads and install a null logger instead.
 */
#include "Common/Tasks/AsyncLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/ManualLoop.h"
#include "plat/SyncContext.h"

namespace Brindlewave::Tasks {
namespace {

using Testing::Await;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::ScopedRecordingLogger;

// The recording logger hears every component, so exact line sequences can be compared only after
// filtering by this tag.
constexpr const char* kLockTag = "Tasks.AsyncLock";
// The last folder and the file name without its extension, joined by a dot. The fixture's lock is
// built without a path, so this file's own path supplies the name, and moving or renaming the file
// changes the expected text.
constexpr const char* kName = "Tasks.AsyncLockTests";
// How a request passing "Open" as its member is logged: the requesting file's name, a dot, the
// member and a pair of parentheses.
constexpr const char* kCaller = "Tasks.AsyncLockTests.Open()";

class AsyncLockTest : public ::testing::Test {
protected:
    // The lines the lock logged, in order.
    [[nodiscard]] std::vector<std::string> LockLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log->Lines()) {
            if (line.tag == kLockTag) {
                // Each reading also checks the level. The non-fatal macro is needed because a
                // fatal one cannot be used in a function that returns a value.
                EXPECT_EQ(line.level, UiCommon::level_enum::debug);
                lines.push_back(line.line);
            }
        }
        return lines;
    }

    // Declared before the lock, so the logger is in place when the lock is built and is still
    // there when the lock is destroyed.
    ScopedRecordingLogger log;
    AsyncLock lock;
};

TEST_F(AsyncLockTest, IsNamedAfterItsCreatorsFile) {
    EXPECT_EQ(lock.Name(), kName);
    // A backslash path works too. Only the last extension is cut: "App.xaml.cs" becomes
    // "App.xaml", with its folder in front.
    EXPECT_EQ(AsyncLock("C:\\src\\LinkdeckUniversalClient\\App.xaml.cs").Name(),
              "LinkdeckUniversalClient.App.xaml");
}

TEST_F(AsyncLockTest, FreeLockGrantsAtOnceLoggingOnlyTheRequestAndReleaseFreesIt) {
    const auto grant = lock.LockAsync("Open").AsTask();

    ASSERT_TRUE(grant.IsCompletedSuccessfully());
    // Exactly one line: a request that finds the lock free is granted without any Enqueue() line.
    EXPECT_THAT(LockLines(),
                ElementsAre(std::string("RequestLockAsync() ") + kName + " by " + kCaller));

    // Get() on the same task returns the same releaser both times, so the second Dispose() reaches
    // an object that has already released.
    grant.Get()->Dispose();
    grant.Get()->Dispose();  // released once only

    // Three lines in all, so the repeated Dispose() logged nothing and did not release again.
    EXPECT_THAT(LockLines(), ElementsAre(HasSubstr("RequestLockAsync()"),
                                         std::string("Dispose() ") + kName + " by " + kCaller,
                                         std::string("ReleaseLock() ") + kName + " released"));
    EXPECT_TRUE(lock.LockAsync().AsTask().IsCompleted());
}

// Records the lock's lines behind a gate the test moves, like a log level changed at run time.
class GatedLockLog final : public UiCommon::ILogger {
public:
    // Stores what reaches it without asking the gate, so a missing line means it was held back
    // before this call.
    void Log(UiCommon::level_enum, std::string_view tag, std::string_view line) override {
        if (tag == kLockTag) {
            lines.emplace_back(line);
        }
    }
    void LogPrivate(UiCommon::level_enum, std::string_view, std::string_view,
                    std::string_view) override {}
    void Dispose() override {}
    // Points into this object, so the pointer is good only while the logger lives.
    [[nodiscard]] const UiCommon::LevelGate* Gate() const noexcept override { return &gate; }

    // Starts at info, which holds back the lock's debug lines until a test opens the gate.
    UiCommon::LevelGate gate{UiCommon::level_enum::info};
    std::vector<std::string> lines;
};

TEST(AsyncLockTrace, LinesWrittenAfterTheLevelDropsToDebugNameTheCallerInFull) {
    auto log = std::make_shared<GatedLockLog>();
    Testing::ScopedLoggerImpl guard(log);
    AsyncLock lock;
    // Declared outside the block so that the grant is still held after the member string is
    // destroyed.
    plat::Task<AsyncLock::Grant> grant;
    {
        // The caller's name outlives the text it came from.
        const std::string member = "OpenWithAName";
        grant = lock.LockAsync(member).AsTask();
    }
    // Queues behind the first grant, so that the Dispose() below hands the lock over instead of
    // freeing it.
    auto second = lock.LockAsync("Second").AsTask();
    // Two requests and one enqueue have happened by now, all unlogged at info.
    EXPECT_TRUE(log->lines.empty());

    log->gate.Open(UiCommon::level_enum::debug);
    grant.Get()->Dispose();
    const std::string name = kName;
    // The caller's name appears in full although its request was never logged, so the grant
    // carries the name itself and does not depend on the log level at request time.
    EXPECT_THAT(log->lines,
                ElementsAre("Dispose() " + name + " by " + name + ".OpenWithAName()",
                            "Dequeue() " + name, "Dequeue() " + name + " dequeued, queue size=0"));
    log->lines.clear();
    Await(second)->Dispose();
    // This holder got the lock by hand-over, so its line has the bare caller text without the
    // lock's name and "by". The queue is now empty, hence ReleaseLock() instead of Dequeue().
    EXPECT_THAT(log->lines, ElementsAre("Dispose() " + name + ".Second()",
                                        "ReleaseLock() " + name + " released"));
}

TEST_F(AsyncLockTest, WaitersAreGrantedInArrivalOrderAndHandOverKeepsTheLockTaken) {
    const auto holder = Await(lock.LockAsync("Open").AsTask());
    std::vector<plat::Task<AsyncLock::Grant>> waiters;
    for (const char* member : {"First", "Second", "Third"}) {
        // Converts the returned awaitable to a task, which lets the test look at each wait without
        // awaiting it.
        waiters.push_back(lock.LockAsync(member));
    }
    for (const auto& waiter : waiters) {
        EXPECT_FALSE(waiter.IsCompleted());
    }

    holder->Dispose();
    // The waiter's task is already complete when Dispose() returns, so no waiting is needed here.
    ASSERT_TRUE(waiters[0].IsCompletedSuccessfully());
    EXPECT_FALSE(waiters[1].IsCompleted());
    // A request arriving while the lock is handed over queues behind the waiters.
    const auto late = lock.LockAsync("Late").AsTask();
    // The lock was never free during the hand-over. Had it been, this request would have been
    // granted ahead of "Second" and "Third".
    EXPECT_FALSE(late.IsCompleted());

    waiters[0].Get()->Dispose();
    ASSERT_TRUE(waiters[1].IsCompletedSuccessfully());
    waiters[1].Get()->Dispose();
    ASSERT_TRUE(waiters[2].IsCompletedSuccessfully());
    waiters[2].Get()->Dispose();
    ASSERT_TRUE(late.IsCompletedSuccessfully());
    late.Get()->Dispose();

    const std::string name = kName;
    // The queue size traces the order: three waiters raise it to 3, the first hand-over leaves 2,
    // "Late" makes it 3 again, and the following hand-overs count 2, 1, 0. ReleaseLock() appears
    // once, at the end, because only a release that finds no waiter frees the lock.
    EXPECT_THAT(LockLines(),
                ElementsAre("RequestLockAsync() " + name + " by " + kCaller,
                            "RequestLockAsync() " + name + " by Tasks.AsyncLockTests.First()",
                            "Enqueue() " + name, "Enqueue() " + name + " enqueued, queue size=1",
                            "RequestLockAsync() " + name + " by Tasks.AsyncLockTests.Second()",
                            "Enqueue() " + name, "Enqueue() " + name + " enqueued, queue size=2",
                            "RequestLockAsync() " + name + " by Tasks.AsyncLockTests.Third()",
                            "Enqueue() " + name, "Enqueue() " + name + " enqueued, queue size=3",
                            "Dispose() " + name + " by " + kCaller, "Dequeue() " + name,
                            "Dequeue() " + name + " dequeued, queue size=2",
                            "RequestLockAsync() " + name + " by Tasks.AsyncLockTests.Late()",
                            "Enqueue() " + name, "Enqueue() " + name + " enqueued, queue size=3",
                            // A handed-over holder is named by its bare caller text.
                            "Dispose() Tasks.AsyncLockTests.First()", "Dequeue() " + name,
                            "Dequeue() " + name + " dequeued, queue size=2",
                            "Dispose() Tasks.AsyncLockTests.Second()", "Dequeue() " + name,
                            "Dequeue() " + name + " dequeued, queue size=1",
                            "Dispose() Tasks.AsyncLockTests.Third()", "Dequeue() " + name,
                            "Dequeue() " + name + " dequeued, queue size=0",
                            "Dispose() Tasks.AsyncLockTests.Late()",
                            "ReleaseLock() " + name + " released"));
}

TEST_F(AsyncLockTest, NoGrantResumesInsideTheReleasingCall) {
    // Runs posted work only when the test asks, which makes the moment of resumption visible.
    const auto loop = plat::ManualLoop::Create();
    const auto holder = Await(lock.LockAsync().AsTask());
    std::atomic<bool> resumed{false};
    // Takes the lock by value: a copy refers to the same underlying lock, so the holder's release
    // reaches this waiter. The flag is taken by reference and must outlive the coroutine. Passing
    // both as parameters, not captures, keeps them independent of the lambda object's lifetime.
    auto waiter = [](AsyncLock lock, std::atomic<bool>& resumed) -> plat::Task<void> {
        auto grant = co_await lock.LockAsync();
        resumed = true;
        grant->Dispose();
    };
    plat::Task<void> waiting;
    {
        // The coroutine starts and suspends inside this scope, so its wait captures the loop as
        // the place to resume, even after the scope has ended.
        plat::SyncContextScope onLoop(loop);
        waiting = waiter(lock, resumed);
    }

    holder->Dispose();
    // The grant has been handed over, but the code after co_await is only posted to the loop.
    // Running it inside Dispose() would let a waiter's code run in the middle of the releaser's.
    EXPECT_FALSE(resumed);
    // One posted item carries the coroutine from its grant to its end.
    EXPECT_EQ(loop->RunUntilIdle(), 1U);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(waiting.IsCompletedSuccessfully());
}

TEST_F(AsyncLockTest, CancelAllEndsEveryWaitWhileTheHolderKeepsTheLock) {
    const auto holder = Await(lock.LockAsync("Open").AsTask());
    const auto first = lock.LockAsync().AsTask();
    const auto second = lock.LockAsync().AsTask();

    lock.CancelAll();

    ASSERT_TRUE(Testing::Completes(first));
    ASSERT_TRUE(Testing::Completes(second));
    EXPECT_THROW(first.Get(), plat::TaskCanceledException);
    EXPECT_THROW(second.Get(), plat::TaskCanceledException);
    // Cancelling the waits did not free the lock, so a new request has to queue.
    EXPECT_FALSE(lock.LockAsync("Blocked").AsTask().IsCompleted());
    // Ends the "Blocked" wait as well, so that the holder's Dispose() finds an empty queue and
    // really frees the lock.
    lock.CancelAll();

    holder->Dispose();
    EXPECT_TRUE(lock.LockAsync().AsTask().IsCompletedSuccessfully());
    const std::string name = kName;
    // Four lines in total from the two calls above.
    EXPECT_THAT(LockLines(), ::testing::Contains("CancelAll() " + name).Times(4));
    EXPECT_THAT(LockLines(), ::testing::Contains("ReleaseLock() " + name + " released"));
}

TEST_F(AsyncLockTest, CancelledWaitGivesTheCancelledValueWithoutRunningTheWork) {
    const auto holder = Await(lock.LockAsync().AsTask());
    bool ran = false;
    // The second argument is the value the task gives if the wait is cancelled, here -1, which the
    // work itself (7) cannot produce.
    const auto withResult = lock.InvokeTaskWithResultLocked(
        [&ran]() -> plat::Task<int> {
            ran = true;
            co_return 7;
        },
        -1, "Fetch");
    const auto plain = lock.InvokeLocked([&ran] { ran = true; }, "Store");

    lock.CancelAll();

    EXPECT_EQ(Await(withResult), -1);
    // Work without a result has no value to stand for cancellation, so its task simply ends
    // without an exception.
    EXPECT_NO_THROW(Await(plain));
    EXPECT_FALSE(ran);
    const std::string name = kName;
    EXPECT_THAT(LockLines(),
                ::testing::IsSupersetOf({"InvokeTaskWithResultLocked() cancelled wait for " + name +
                                             " by Tasks.AsyncLockTests.Fetch()",
                                         "InvokeLocked() cancelled wait for " + name +
                                             " by Tasks.AsyncLockTests.Store()"}));
    // The lock stays held up to this point, so neither piece of work could have started by being
    // granted.
    holder->Dispose();
}

TEST_F(AsyncLockTest, CancelledWorkGivesTheCancelledValueAndReleases) {
    // The lock is free here, so the work does run and the cancellation comes from inside it, not
    // from the wait.
    const auto result = lock.InvokeWithResultLocked(
        []() -> bool { throw plat::OperationCanceledException(); }, false, "Probe");

    EXPECT_FALSE(Await(result));
    // Cancelled work is logged with the same words as a cancelled wait, so the log alone does not
    // tell the two apart.
    EXPECT_THAT(LockLines(), ::testing::Contains(std::string("InvokeWithResultLocked() cancelled "
                                                             "wait for ") +
                                                 kName + " by Tasks.AsyncLockTests.Probe()"));
    EXPECT_TRUE(lock.LockAsync().AsTask().IsCompleted());
}

TEST_F(AsyncLockTest, FailingWorkReachesTheCallerAfterTheNextWaiterIsGranted) {
    const auto holder = Await(lock.LockAsync().AsTask());
    // Queues behind the holder, and the request below queues behind it, so one Dispose() sets off
    // the whole chain: grant, failure, release, next grant.
    const auto failing = lock.InvokeTaskLocked([]() -> plat::Task<void> {
        // Makes the lambda a coroutine, so the exception is stored in its task instead of being
        // thrown from the call.
        co_await plat::CompletedTask();
        throw plat::InvalidOperationException("broken");
    });
    const auto next = lock.LockAsync().AsTask();

    holder->Dispose();

    ASSERT_TRUE(Testing::Completes(failing));
    EXPECT_TRUE(next.IsCompletedSuccessfully());  // released before the failure surfaced
    EXPECT_THROW(failing.Get(), plat::InvalidOperationException);
    next.Get()->Dispose();
}

TEST_F(AsyncLockTest, AGrantIsReleasedWithItsLastReference) {
    (void)lock.LockAsync().AsTask();
    // The previous grant was never disposed. Dropping the finished task dropped its last
    // reference, and that alone freed the lock.
    EXPECT_TRUE(lock.LockAsync().AsTask().IsCompleted());
}

TEST_F(AsyncLockTest, AReleaserOutlivesItsLock) {
    AsyncLock::Grant grant;
    {
        AsyncLock shortLived;
        // The grant outlives the lock object, and another request is left queued behind it.
        grant = Await(shortLived.LockAsync().AsTask());
        (void)shortLived.LockAsync();
    }
    grant->Dispose();
    // The releaser still reached the queue and took the waiter out, so the grant itself keeps the
    // lock's state alive.
    EXPECT_THAT(log->Texts(), ::testing::Contains(HasSubstr("dequeued, queue size=0")));
}

TEST_F(AsyncLockTest, AnEmptyGrantTaskOrANullGrantIsRejected) {
    using Awaitable = AsyncLock::AwaitableDisposable<AsyncLock::Grant>;
    // A default-constructed task stands for no operation, so it is refused at construction instead
    // of failing at a later await.
    EXPECT_THROW(Awaitable(plat::Task<AsyncLock::Grant>{}), plat::ArgumentNullException);
    EXPECT_THROW((void)Awaitable::Granted(nullptr), plat::ArgumentNullException);
}

// Holds the awaitable by reference, so the caller must keep it alive until the coroutine has
// finished.
plat::Task<AsyncLock::Grant> AwaitTwice(const AsyncLock::AwaitableDisposable<AsyncLock::Grant>& a) {
    auto first = co_await a;
    auto second = co_await a;
    EXPECT_EQ(first, second);
    co_return first;
}

TEST_F(AsyncLockTest, AFreeLocksGrantIsOneReleaserThroughEveryAwaitAndTask) {
    // A single request. Everything below reaches its result by a different route and must not
    // request the lock again.
    const auto granted = lock.LockAsync();
    const auto viaTask = Await(granted.AsTask());
    const auto viaConversion = Await(plat::Task<AsyncLock::Grant>(granted));
    const auto viaAwait = Await(AwaitTwice(granted));

    EXPECT_EQ(viaTask, viaConversion);
    EXPECT_EQ(viaTask, viaAwait);
    EXPECT_FALSE(lock.LockAsync().AsTask().IsCompleted());
    // One Dispose() is enough although several variables hold the grant, because they all share
    // one releaser.
    viaTask->Dispose();
    EXPECT_TRUE(lock.LockAsync().AsTask().IsCompletedSuccessfully());
}

// Under ThreadSanitizer: the unguarded counter races unless the lock excludes.
TEST(AsyncLockThreads, FourThreadsOnOneLockRunTheirWorkOneAtATime) {
    Testing::ScopedLoggerImpl quiet(nullptr);
    AsyncLock lock;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // Deliberately not atomic: the lock is its only protection.
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    // Sized before the threads start, so each thread appends to its own inner vector and the outer
    // one never changes.
    std::vector<std::vector<plat::Task<void>>> runs(kThreads);
    {
        // The threads join at the end of this block, so the lists are complete before they are
        // read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Copies the index, since the loop variable changes while the threads run.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRounds; ++i) {
                    runs[t].push_back(lock.InvokeLocked([&] {
                        // fetch_add returns the earlier value, so anything but 0 means another
                        // thread's work was still inside.
                        if (inside.fetch_add(1) != 0) {
                            overlapped = true;
                        }
                        ++counter;
                        inside.fetch_sub(1);
                    }));
                }
            });
        }
    }
    for (const auto& perThread : runs) {
        for (const auto& run : perThread) {
            // InvokeLocked may return before its work has run, so joining the threads alone would
            // not prove that the work is done.
            Await(run);
        }
    }
    EXPECT_FALSE(overlapped);
    // Reads the counter under the same lock. The result should be 4 * 200 = 800, and -1 would show
    // a cancelled wait.
    const int total = Await(lock.InvokeWithResultLocked([&] { return counter; }, -1));
    EXPECT_EQ(total, kThreads * kRounds);
}

// A cancel racing the releases that hand the lock over: every wait still ends, granted or
// canceled, and the lock ends free.
TEST(AsyncLockThreads, CancelAllRacingHandOversLeavesNoWaitBehindAndTheLockFree) {
    Testing::ScopedLoggerImpl quiet(nullptr);
    AsyncLock lock;
    constexpr int kRounds = 300;
    // Only the requesting thread touches this until both threads have joined.
    std::vector<plat::Task<void>> runs;
    {
        std::jthread requester([&] {
            for (int i = 0; i < kRounds; ++i) {
                // The work is empty, so the threads spend their time in the lock's own granting,
                // queueing and releasing.
                runs.push_back(lock.InvokeLocked([] {}));
            }
        });
        std::jthread canceller([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.CancelAll();
            }
        });
    }
    for (const auto& run : runs) {
        Await(run);  // a canceled wait ends normally
    }
    // Fails if a hand-over went to a wait that had already been cancelled, which would leave the
    // lock taken for good.
    EXPECT_TRUE(lock.LockAsync().AsTask().IsCompletedSuccessfully());
}

}  // namespace
}  // namespace Brindlewave::Tasks
