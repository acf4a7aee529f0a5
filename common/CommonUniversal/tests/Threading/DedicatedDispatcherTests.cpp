#include "CommonUniversal/Threading/DedicatedDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"
#include "plat/ThreadNumber.h"

namespace Brindlewave::Threading {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::ScopedRecordingLogger;

constexpr auto kDeadline = 20s;
constexpr const char* kTag = "Threading.DedicatedDispatcher";

template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw std::runtime_error("the task did not complete within the deadline");
    }
    return task.Get();
}

// Records events from several threads in order.
class Journal {
public:
    void Add(std::string entry) {
        std::lock_guard lock(_mutex);
        _entries.push_back(std::move(entry));
    }
    [[nodiscard]] std::vector<std::string> Entries() const {
        std::lock_guard lock(_mutex);
        return _entries;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _entries;
};

// Keeps the dispatcher's thread busy until released (the test waits on events, never sleeps).
class Blocker {
public:
    explicit Blocker(DedicatedDispatcher& dispatcher) {
        auto entered = std::make_shared<std::promise<void>>();
        _entered = entered->get_future();
        auto release = _release.get_future().share();
        (void)dispatcher.InvokeAsync([entered, release] {
            entered->set_value();
            (void)release.wait_for(kDeadline);
        });
        EXPECT_EQ(_entered.wait_for(kDeadline), std::future_status::ready);
    }
    ~Blocker() { Release(); }
    void Release() {
        if (!_released) {
            _released = true;
            _release.set_value();
        }
    }

private:
    std::future<void> _entered;
    std::promise<void> _release;
    bool _released = false;
};

class DedicatedDispatcherTest : public ::testing::Test {
protected:
    [[nodiscard]] std::vector<std::string> DispatcherLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log->Lines()) {
            if (line.tag == kTag) {
                lines.push_back(line.line);
            }
        }
        return lines;
    }

    ScopedRecordingLogger log;
    std::vector<std::exception_ptr> hooked;
    std::mutex hookedMutex;
    plat::ScopedUnhandledExceptionHook hook{[this](std::exception_ptr failure) {
        std::lock_guard lock(hookedMutex);
        hooked.push_back(std::move(failure));
    }};
};

TEST_F(DedicatedDispatcherTest, RunsWorkOnItsNamedThreadAndLogsTheThreadFirst) {
    DedicatedDispatcher dispatcher("Worker", true);
    std::int32_t ranOn = 0;
    bool access = false;

    Await(dispatcher.InvokeAsync([&] {
        ranOn = plat::CurrentThreadNumber();
        access = dispatcher.HasThreadAccess();
    }));

    EXPECT_TRUE(access);
    EXPECT_FALSE(dispatcher.HasThreadAccess());
    EXPECT_EQ(dispatcher.ThreadUniqueId(), ranOn);
    EXPECT_NE(ranOn, plat::CurrentThreadNumber());
    EXPECT_THAT(DispatcherLines(),
                ElementsAre(".ctor() Dispatcher Worker is using thread " + std::to_string(ranOn)));
}

TEST_F(DedicatedDispatcherTest, WithoutSerializationCallersGetNeitherTheWaitNorTheFailure) {
    DedicatedDispatcher dispatcher("Loose");
    Blocker busy(dispatcher);
    bool ran = false;

    const auto posted = dispatcher.InvokeAsync([&] {
        ran = true;
        throw plat::IOException("item failed");
    });

    EXPECT_TRUE(posted.IsCompletedSuccessfully());
    EXPECT_FALSE(ran);
    busy.Release();
    Await(dispatcher.WaitForIdle());
    EXPECT_TRUE(ran);
    // The failure reaches the hook just after the item's finish signal; an item posted behind
    // it runs only once the failing one has fully returned.
    (void)dispatcher.InvokeAsync([] {});
    Await(dispatcher.WaitForIdle());
    std::lock_guard lock(hookedMutex);
    ASSERT_EQ(hooked.size(), 1U);
    EXPECT_THROW(std::rethrow_exception(hooked.front()), plat::IOException);
}

TEST_F(DedicatedDispatcherTest, WithSerializationCallersGetTheOutcome) {
    DedicatedDispatcher dispatcher("Strict", true);
    plat::TaskCompletionSource<void> gate;

    const auto slow =
        dispatcher.InvokeAsync([&]() -> plat::Task<void> { co_await gate.GetTask(); });
    const auto failing = dispatcher.InvokeAsync([] { throw plat::IOException("item failed"); });

    EXPECT_THROW(Await(failing), plat::IOException);
    EXPECT_FALSE(slow.IsCompleted());
    gate.SetResult();
    EXPECT_NO_THROW(Await(slow));
    std::lock_guard lock(hookedMutex);
    EXPECT_THAT(hooked, IsEmpty());
}

TEST_F(DedicatedDispatcherTest, APostFromItsOwnThreadQueuesBehindTheRunningItem) {
    DedicatedDispatcher dispatcher("Reentrant", true);
    Journal journal;
    plat::Task<void> inner;

    Await(dispatcher.InvokeAsync([&] {
        inner = dispatcher.InvokeAsync([&] { journal.Add("inner"); });
        journal.Add("outer done");
    }));
    Await(inner);

    EXPECT_THAT(journal.Entries(), ElementsAre("outer done", "inner"));
}

TEST_F(DedicatedDispatcherTest, AsyncItemsInterleaveAtTheirAwaits) {
    DedicatedDispatcher dispatcher("Interleave", true);
    Journal journal;
    plat::TaskCompletionSource<void> first;
    plat::TaskCompletionSource<void> second;
    const auto item = [&journal](std::string name, plat::Task<void> gate) -> plat::Task<void> {
        journal.Add(name + " starts");
        co_await gate;
        journal.Add(name + " ends");
    };

    const auto a = dispatcher.InvokeAsync([&] { return item("a", first.GetTask()); });
    const auto b = dispatcher.InvokeAsync([&] { return item("b", second.GetTask()); });
    Await(dispatcher.InvokeAsync([] {}));  // both have started and are suspended
    second.SetResult();
    Await(b);
    first.SetResult();
    Await(a);

    EXPECT_THAT(journal.Entries(), ElementsAre("a starts", "b starts", "b ends", "a ends"));
}

TEST_F(DedicatedDispatcherTest, WaitForIdleWithNothingPendingLogsOnlyBeginAndEnd) {
    DedicatedDispatcher dispatcher("Idle");
    Await(dispatcher.WaitForIdle());
    std::vector<std::string> waitLines;
    for (const auto& line : DispatcherLines()) {
        if (line.starts_with("WaitForIdle()")) {
            waitLines.push_back(line);
        }
    }
    EXPECT_THAT(waitLines, ElementsAre("WaitForIdle() Begin", "WaitForIdle() End"));
}

TEST_F(DedicatedDispatcherTest, WaitForIdleWaitsForEarlierItemsOnly) {
    DedicatedDispatcher dispatcher("Snapshot", true);
    Await(dispatcher.InvokeAsync([] {}));  // item 1: the thread is known
    plat::TaskCompletionSource<void> earlierGate;
    plat::TaskCompletionSource<void> laterGate;
    (void)dispatcher.InvokeAsync([&]() -> plat::Task<void> { co_await earlierGate.GetTask(); });

    const auto idle = dispatcher.WaitForIdle();
    (void)dispatcher.InvokeAsync([&]() -> plat::Task<void> { co_await laterGate.GetTask(); });
    EXPECT_FALSE(idle.IsCompleted());
    earlierGate.SetResult();

    EXPECT_NO_THROW(Await(idle));
    EXPECT_THAT(DispatcherLines(),
                Contains("WaitForIdle() task id: 2 is waiting for activation, is it deadlocked? "
                         "dispatcher id: " +
                         std::to_string(dispatcher.ThreadUniqueId())));
    laterGate.SetResult();
    Await(dispatcher.WaitForIdle());
}

TEST_F(DedicatedDispatcherTest, QuitSafelyReturnsAfterEveryEarlierItemAndLaterPostsAreRefused) {
    DedicatedDispatcher strict("Graceful", true);
    Await(strict.InvokeAsync([] {}));  // the thread is known
    plat::TaskCompletionSource<void> gate;
    bool finished = false;
    (void)strict.InvokeAsync([&]() -> plat::Task<void> {
        co_await gate.GetTask();
        finished = true;
    });

    const auto quitting = strict.QuitSafely();
    EXPECT_FALSE(quitting.IsCompleted());
    gate.SetResult();
    Await(quitting);

    EXPECT_TRUE(finished);
    EXPECT_THROW(Await(strict.InvokeAsync([] {})), plat::ObjectDisposedException);
    const auto id = std::to_string(strict.ThreadUniqueId());
    EXPECT_THAT(DispatcherLines(),
                ::testing::IsSupersetOf(
                    {"QuitSafely() Gracefully quitting dispatcher Graceful for thread id " + id,
                     "QuitSafely() Gracefully quitting dispatcher Graceful for thread id " + id +
                         " done"}));

    DedicatedDispatcher loose("LooseQuit");
    Await(loose.QuitSafely());
    bool ran = false;
    EXPECT_TRUE(loose.InvokeAsync([&] { ran = true; }).IsCompletedSuccessfully());
    EXPECT_FALSE(ran);
    Await(loose.WaitForIdle());
}

TEST_F(DedicatedDispatcherTest, QuitWithItemsQueuedHangsNoCaller) {
    DedicatedDispatcher dispatcher("Forceful", true);
    Await(dispatcher.InvokeAsync([] {}));  // the thread is known
    auto busy = std::make_unique<Blocker>(dispatcher);
    bool ran = false;
    const auto queued = {dispatcher.InvokeAsync([&] { ran = true; }),
                         dispatcher.InvokeAsync([&] { ran = true; })};

    const auto quitting = dispatcher.Quit();
    for (const auto& caller : queued) {
        EXPECT_THROW(Await(caller), plat::ObjectDisposedException);
    }
    busy.reset();
    Await(quitting);
    Await(dispatcher.WaitForIdle());  // the dropped items' signals completed

    EXPECT_FALSE(ran);
    const auto id = std::to_string(dispatcher.ThreadUniqueId());
    EXPECT_THAT(
        DispatcherLines(),
        Contains("Quit() Forcefully quitting dispatcher Forceful for thread id " + id + " done"));
}

TEST_F(DedicatedDispatcherTest, DestroyedUnquitItDropsItsQueueWithoutHangingCallers) {
    std::vector<plat::Task<void>> callers;
    {
        DedicatedDispatcher dispatcher("Dropped", true);
        for (int i = 0; i < 20; ++i) {
            callers.push_back(dispatcher.InvokeAsync([] {}));
        }
    }
    for (const auto& caller : callers) {
        EXPECT_TRUE(caller.WaitFor(kDeadline));
    }
}

TEST_F(DedicatedDispatcherTest, DestroyedOnItsOwnThreadItDoesNotJoinItself) {
    struct Signal {
        std::promise<void> destroyed;
        ~Signal() { destroyed.set_value(); }
    };
    // Members go in reverse order: the dispatcher first, then the signal.
    struct LastReference {
        std::shared_ptr<Signal> signal;
        std::shared_ptr<DedicatedDispatcher> dispatcher;
    };
    auto signal = std::make_shared<Signal>();
    auto wasDestroyed = signal->destroyed.get_future();
    auto owner = std::make_shared<DedicatedDispatcher>("SelfOwned", true);
    auto& dispatcher = *owner;
    auto last = std::make_shared<LastReference>(LastReference{std::move(signal), std::move(owner)});

    // The work holds the last reference; it goes on the dispatcher's thread once the item ran.
    (void)dispatcher.InvokeAsync([last = std::move(last)] {});

    EXPECT_EQ(wasDestroyed.wait_for(kDeadline), std::future_status::ready);
}

}  // namespace
}  // namespace Brindlewave::Threading
